#pragma once
// The HDR dialog: the open images to merge, all of one size; OK once two or more
// are selected.

#include "compose/ImageSelector.h"
#include "ui/Dialog.h"

class QPushButton;

class CHdrDlg : public CDialog
{
    Q_OBJECT
public:
    static constexpr int IDD = 1363;

    explicit CHdrDlg(const ImageListEntries& available, QWidget* parent = nullptr);

    ImageSelector* Selector() const { return m_selector; }
    const ImageListEntries& Selected() const { return m_selector->Selected(); }
    QPushButton* OkButton() const { return m_ok; }

protected:
    void OnInitDialog() override;

private:
    ImageSelector* m_selector;
    QPushButton* m_ok = nullptr;
};
