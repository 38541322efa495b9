#pragma once
// The main toolbar: customisable while the customise dialog is open (buttons are
// dragged along the bar, off it to remove them, and commands dropped onto it from
// the dialog), with a customise button at its end. Its state is kept only while it
// differs from the toolbar's table.

#include "ui/ToolBarEx.h"

#include <QPoint>
#include <QPointer>

#include <functional>
#include <vector>

class QMenu;
#include <QToolButton>

// The text of a command dropped onto the bar: for a command that is not
// user-defined every "..." goes, then the first "(X)" with X a capital letter that
// does not start the text (the access-key hint of a translated menu).
QString DroppedButtonText(const QString& text, bool userDefined);

// Whether the toolbars are being customised now (the customise dialog is open).
bool IsToolbarCustomizeMode();
void SetToolbarCustomizeMode(bool on);

class CMFCToolBarNoClose : public CMFCToolBarEx
{
    Q_OBJECT
public:
    // The MIME type of a command dragged from the customise dialog: its id as text.
    static const char* const kCommandMimeType;

    explicit CMFCToolBarNoClose(QWidget* parent = nullptr);

    // The buttons in order as command ids, 0 for a separator; the customise button
    // and buttons hidden through Add or Remove Buttons are left out.
    std::vector<UINT> ButtonIds() const;
    // The toolbar's table as it was built (set after each reset).
    void SetDefaultButtons(std::vector<UINT> ids) { m_defaults = std::move(ids); }
    const std::vector<UINT>& DefaultButtons() const { return m_defaults; }
    // Writes the button ids into the profile section, or removes the section when
    // the buttons are the table's. True when the section was removed.
    bool SaveState(const QString& section);

    // The button at the end of the bar whose menu holds Add or Remove Buttons and
    // Customize...; `fillMenu` builds the menu each time it opens.
    void AddCustomizeButton(const QString& text, std::function<void(QMenu&)> fillMenu);
    QToolButton* CustomizeButton() const { return m_customize; }

    // The buttons that Add or Remove Buttons lists, in order: every button but
    // separators and the customise button.
    QList<QAction*> ListedButtons() const;
    // Shows or hides a listed button.
    void SetButtonShown(QAction* action, bool shown);
    static bool IsButtonShown(const QAction* action);

    // Customise mode: a button moved to another place (index among the bar's
    // actions), removed, or a command inserted before `before` (null: at the end,
    // before the customise button) with its dropped text.
    void MoveButton(QAction* action, int toIndex);
    void RemoveButton(QAction* action);
    QAction* InsertCommand(UINT id, QAction* before);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The action whose button lies under a point of the bar, or null.
    QAction* ActionNear(const QPoint& point) const;
    void WatchButtons();

    std::vector<UINT> m_defaults;
    QPointer<QToolButton> m_customize;
    QPointer<QAction> m_customizeAction;
    QPointer<QAction> m_dragged;
    // The buttons this bar filters the events of; those that went are dropped.
    std::vector<QPointer<QWidget>> m_watched;
};
