#pragma once
// The order of the composite's sources: the channels' names in a list with Up,
// Down and Remove; OK hands back the edited copy of the channels.

#include "compose/composite/CompositeMath.h"
#include "ui/Dialog.h"

#include <vector>

class QListWidget;

class CCompositeAvaDlg : public CDialog
{
    Q_OBJECT
public:
    static constexpr int IDD = 1569;

    CCompositeAvaDlg(std::vector<CompositeChannel> channels, QWidget* parent = nullptr);
    const std::vector<CompositeChannel>& Channels() const { return m_channels; }
    QListWidget* List() const { return m_list; }

    void MoveUp();
    void MoveDown();
    void Remove();

protected:
    void OnInitDialog() override;

private:
    void Fill(int selected);
    void UpdateButtons();
    int Selected() const;

    std::vector<CompositeChannel> m_channels;
    QListWidget* m_list;
};
