#pragma once
// The main frame's status bar and its layouts: which of the nine layouts shows,
// the texts windows hand in for their panes (kept for a layout still to come), the
// stitching quality icon, and the idle refresh of the panes from the command
// handlers. The main frame owns it and decides when a layout changes.

#include "platform/WinTypes.h"

#include <QFont>
#include <QHash>
#include <QIcon>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <functional>

class CMFCStatusBarMoreClick;
class CommandUi;
class LiveFrameSlot;
class QMainWindow;

class MainStatusBar : public QObject
{
    Q_OBJECT
public:
    // Answers the update of a pane the program's commands do not answer (the
    // default pane's text): the frame's own handlers.
    using FrameUpdate = std::function<void(CommandUi& ui)>;

    // `telescopeLayouts`: the panes of the telescope program's layouts. The live
    // layout asks `liveFrame` whether its camera reads a temperature.
    MainStatusBar(QMainWindow& frame, const LiveFrameSlot& liveFrame, bool telescopeLayouts, FrameUpdate frameUpdate);
    ~MainStatusBar() override;

    // Makes the bar in the frame with the default layout and starts the idle
    // refresh of its panes.
    void Create();

    CMFCStatusBarMoreClick* Bar() const { return m_bar; }
    // The layout shown now (StatusLayout); 0 before the first.
    int Layout() const { return m_layout; }
    // The stitching quality icon shown now: 0 none, 1 to 3 a quality.
    int StitchIconState() const { return m_stitchIconState; }

    // The icon of the default layout's one pane (the program's small icon).
    void SetDefaultIcon(const QIcon& icon) { m_defaultIcon = icon; }
    // What the layouts' widths are measured with instead of the screen and the
    // bar's font.
    void SetMeasures(int maximizedWidth, const QFont& font);

    // The panes' texts and states from the commands' update handlers, then from
    // the texts windows handed in.
    void UpdatePanes();

    // The text of a pane by its id; a text handed in for a pane of a layout still to
    // come is what it will show.
    QString PaneText(UINT paneId) const;
    // A text a window hands in directly: kept until the default layout, and shown
    // by every layout with that pane.
    void SetPaneText(UINT paneId, const QString& text);
    void SetPaneTip(UINT paneId, const QString& tip);
    // The pane's progress bar at `percent`; negative hides it.
    void SetPaneProgress(UINT paneId, int percent);
    void SetPaneIcon(int index, const QIcon& icon);

    // Shows layout 1 to 8 (StatusLayoutPanes), or the default layout, which also
    // forgets the handed-in texts.
    void ApplyLayout(int layout);
    void ApplyDefaultLayout();
    // The stitch layout's quality icon: 0 none, 1 to 3 a quality (4 counts as 2).
    void SetStitchIcon(int state);

private:
    QMainWindow& m_frame;
    const LiveFrameSlot& m_liveFrame;
    const bool m_telescopeLayouts;
    FrameUpdate m_frameUpdate;
    CMFCStatusBarMoreClick* m_bar = nullptr;
    int m_layout = 0;
    int m_maximizedWidth = 0;
    QFont m_font;
    bool m_fontSet = false;
    QTimer m_idleTimer;
    QIcon m_defaultIcon;
    std::array<QIcon, 4> m_stitchIcons;
    bool m_stitchIconsLoaded = false;
    int m_stitchIconState = 0;
    // Pane texts that windows hand in directly, shown while their panes exist.
    QHash<UINT, QString> m_paneTexts;
};
