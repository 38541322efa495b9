#pragma once
// The main window's status bar: a row of panes keyed by id, each with a style, a
// width, an optional icon, a text and an optional progress bar. The set of panes is
// replaced as a whole (SetIndicators) and keeps no saved state. A right click on a
// pane posts WM_USER+300 to the bar's owner with the pane's id and the point; a
// double click sends the owner WM_COMMAND with the pane's id.

#include "platform/WinTypes.h"

#include <QIcon>
#include <QPointer>
#include <QStatusBar>
#include <QString>

#include <functional>
#include <vector>

class CommandUi;
class StatusBarPane;
class StatusPaneRow;

// Pane styles.
constexpr UINT SBPS_NORMAL = 0x0000;
constexpr UINT SBPS_POPOUT = 0x0200;
constexpr UINT SBPS_STRETCH = 0x0800;

class CMFCStatusBarMoreClick : public QStatusBar
{
    Q_OBJECT
public:
    explicit CMFCStatusBarMoreClick(QWidget* parent = nullptr);
    ~CMFCStatusBarMoreClick() override;

    // The window that gets the right-click messages and double-click commands; the
    // parent window when none is set.
    void SetOwner(QObject* owner) { m_owner = owner; }

    // The bar keeps nothing from one run to the next.
    bool LoadState() const { return false; }
    bool SaveState() const { return true; }

    // Replaces every pane by one empty pane per id; false (and nothing changed) when
    // the list is empty.
    bool SetIndicators(const std::vector<UINT>& ids);
    int GetCount() const { return int(m_panes.size()); }
    // The index of a pane id, or -1.
    int CommandToIndex(UINT id) const;
    UINT GetItemID(int index) const;

    // A pane's id, style and width in pixels. The stretching pane takes what the
    // others leave; in a bar too narrow for every width it gives up its room first,
    // down to its text, and then the others give up the room their texts leave
    // free. An index outside the panes does nothing.
    void SetPaneInfo(int index, UINT id, UINT style, int width);
    UINT GetPaneStyle(int index) const;
    int GetPaneWidth(int index) const;

    void SetPaneText(int index, const QString& text);
    QString GetPaneText(int index) const;
    // The same by pane id; a text for a pane that is not shown is dropped.
    void SetPaneTextById(UINT id, const QString& text);
    QString PaneTextById(UINT id) const;

    // The pane's icon; a null icon takes it away. An index outside the panes does
    // nothing.
    void SetPaneIcon(int index, const QIcon& icon);
    QIcon GetPaneIcon(int index) const;
    bool HasPaneIcon(int index) const;

    // A progress bar behind the pane's text: total above 0 shows it.
    void SetPaneProgress(int index, long current, long total);

    // The pane's widget (object name: its id), for drawing and tests.
    QWidget* PaneWidget(int index) const;

    // The panes' command-update round: each pane asks `update` for its state; a pane
    // whose state no handler decides keeps its text and stays enabled.
    void OnUpdateCmdUI(const std::function<bool(CommandUi&)>& update);

    // The index of the pane under a point of the bar, or -1.
    int HitTest(const QPoint& point) const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QObject* Owner() const;
    // The panes are placed again: a width, a text or an icon changed.
    void Relayout();

    std::vector<StatusBarPane*> m_panes;
    StatusPaneRow* m_row;
    QPointer<QObject> m_owner;
};
