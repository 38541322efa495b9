#pragma once
// The two controls of the trigger sequence page: the step list, which greys the
// cells the chosen sequence type does not use, and the "Preset" button with the
// menu of saved sequences.

#include "core/SequenceList.h"
#include "platform/WinTypes.h"

#include <QPushButton>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <vector>

class QMenu;

class CMFCListCtrlSequence : public QTreeWidget
{
    Q_OBJECT
public:
    enum Column { kIndexColumn, kExposureColumn, kGainColumn, kDelayColumn };

    explicit CMFCListCtrlSequence(QWidget* parent = nullptr);
    // The page's sequence type (0 off, 1 software, 2 camera sequencer).
    void SetTypeSource(std::function<int()> type) { m_type = std::move(type); }

    // Row 0's exposure and gain stand for the trigger group's current values; type
    // 0 uses no column but the index, the camera sequencer no delay.
    bool IsGreyCell(int row, int column) const;
    QColor OnGetCellTextColor(int row, int column) const;
    // Gives every cell its colour again (after rows or the type changed).
    void UpdateCellColours();

private:
    std::function<int()> m_type;
};

class CMFCMenuButtonSequence : public QPushButton
{
    Q_OBJECT
public:
    explicit CMFCMenuButtonSequence(QWidget* parent = nullptr);
    ~CMFCMenuButtonSequence() override;
    // Where the library comes from and where the chosen command goes.
    void SetLibrary(const std::vector<SequenceItem>* library) { m_library = library; }
    void SetCommandHandler(std::function<void(UINT)> handler) { m_handler = std::move(handler); }

    // Builds the menu as it is about to drop down: Save, Management, a separator,
    // then one item per saved sequence (ids ID_SEQUENCE_FIRST and up).
    QMenu* OnShowMenu();
    QMenu* Menu() const { return m_menu.get(); }

private:
    const std::vector<SequenceItem>* m_library = nullptr;
    std::function<void(UINT)> m_handler;
    std::unique_ptr<QMenu> m_menu;
};
