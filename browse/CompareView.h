#pragma once
// The compare view: two or four images of one size side by side at one common zoom
// and one common scroll position. The compared image windows stay open elsewhere;
// the view draws their images (or the live video) and owns only scaled display
// copies.

#include "browse/CompareGeometry.h"
#include "imaging/PackedDib.h"
#include "platform/CommandRouter.h"
#include "platform/PostedMessage.h"
#include "view/IScroll.h"
#include "view/ScrollTracker.h"

#include <QAbstractScrollArea>
#include <QRegion>

#include <vector>

class CScopeView;
struct ProgramSettings;
class ImageDocument;
class QPainter;

// One compared image window and the cell's display copy.
struct CompareCell
{
    CScopeView* view = nullptr;   // null once that view has closed
    DibHandle copy;
};
using CompareCells = std::vector<CompareCell>;

class CCompareView;

// Every compare view of the main window, in creation order.
std::vector<CCompareView*> CompareViews();
// The compare view that shows the live video, or null.
CCompareView* LiveCompareView();
// True while LiveCompareView() still holds a live view in one of its cells.
bool LiveCompareHasVideo();

class CCompareView : public MessageReceiver<QAbstractScrollArea>, public CommandTarget, public IScroll
{
    Q_OBJECT
public:
    // The view zooms and keeps display copies as `settings` say, as the image views do.
    explicit CCompareView(const ProgramSettings& settings, QWidget* parent = nullptr);
    ~CCompareView() override;

    // Takes the cells over (the caller's vector gets the view's former cells),
    // fixes the common size from the first cell and fits the zoom (mode -4). The
    // cells then follow their views' documents: a new image or pixels changed in
    // place redraw the cell, a closing document empties it.
    void SetViews(CompareCells& cells);
    // A compared view is closing: its cell empties; below two remaining cells the
    // compare window closes.
    void RemoveView(CScopeView* view);

    // Negative: a fit mode; otherwise percent.
    void SetZoomPercent(int percent);
    // A typed percentage, to the nearest 1/1000.
    void SetZoomValue(double percent);
    void SetZoom(int num, int den);
    void ZoomFit(int mode);
    void ZoomIn();
    void ZoomOut();

    void UpdateScrollBars();
    void ClampScroll();
    void ScrollByDelta(int dx, int dy) override;

    // Draws the cells; with `videoOnly` only the live cells (and empty ones).
    void DrawImages(QPainter& painter, bool videoOnly);
    // Repaints the live cells (the live view painted a new frame).
    void RefreshLiveCells();

    // What the status panes and tests read.
    CompareZoom Zoom() const { return m_zoom; }
    QSize CommonSize() const { return m_common; }
    QPoint ScrollPosition() const { return m_scroll; }
    const CompareCells& Cells() const { return m_cells; }
    int SplitterWidth() const;
    CompareGrid Grid() const;
    QString ZoomPaneText() const;
    QString SizePaneText() const;

    LRESULT OnMessage(Message& m) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void RegisterCommands();
    QSize ZoomedSize() const;
    bool ImagesFit() const;
    void DropCopies();
    void SetBarPositions();
    void ShowZoom() const;
    void DrawImageCell(QPainter& painter, CompareCell& cell, const QRect& cellRect, const QRect& imageRect);
    void DrawLiveCell(QPainter& painter, CScopeView* view, const QRect& cellRect, const QRect& imageRect);
    void FillCellMargins(QPainter& painter, const QRect& cellRect, const QRect& imageRect) const;
    void MakeCopy(CompareCell& cell);
    QColor BackgroundColor() const;
    void CloseFrame();
    QRegion LiveCellRegion() const;
    void FollowDocuments();
    // The document's image or pixels changed: the display copy of its cell goes.
    void DocumentChanged(const ImageDocument* document);

    const ProgramSettings& m_settings;
    QSize m_common;
    CompareZoom m_zoom;
    QPoint m_scroll;
    CompareCells m_cells;
    std::vector<QMetaObject::Connection> m_documentLinks;
    CScrollTracker m_tracker{this};
    bool m_settingBars = false;
};
