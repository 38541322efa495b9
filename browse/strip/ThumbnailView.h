#pragma once
// The thumbnail strip: one small picture for each open image window (SER windows
// excepted) and for the live window, in a grid that wraps to the width. The user
// selects thumbnails by click, Ctrl+click and rubber band and runs the multi-image
// commands on them; a double click brings a thumbnail's window to the front. The
// strip owns no image but the small 24-bit copies of high-depth pictures.

#include "browse/CompareView.h"
#include "browse/strip/ThumbnailInputs.h"
#include "browse/ThumbnailStrip.h"
#include "imaging/PackedDib.h"
#include "platform/CommandRouter.h"
#include "platform/PostedMessage.h"

#include <QAbstractScrollArea>

#include <functional>
#include <map>
#include <vector>

class ColorComposites;
class CScopeFrame;
class CScopeView;
class CThumbnailView;
class QMenu;
class QPainter;
struct MeasureRowTable;

class CThumbnailView : public MessageReceiver<QAbstractScrollArea>, public CommandTarget
{
    Q_OBJECT
public:
    // Takes the live window `live` (when there is one) first, then every image
    // window that has a picture. Its Color Composite command opens the dialogs of
    // `composites`, which must outlive the view.
    explicit CThumbnailView(ColorComposites& composites, CScopeFrame* live = nullptr, QWidget* parent = nullptr);
    ~CThumbnailView() override;

    // Adds the view, or drops its small copy and redraws its cell when on screen.
    void UpdateThumbnail(CScopeView* view);
    // The view is closing: its cell goes and the grid re-flows.
    void RemoveView(CScopeView* view);
    void RecalcLayout();
    // Draws the cells meeting `clip` (client coordinates); with `videoOnly` only the
    // live cells, without backgrounds.
    void DrawItems(QPainter& painter, const QRect& clip, bool videoOnly);
    // A live view painted: its cells follow the video while the strip is the active
    // tab and does not hold the mouse.
    void RefreshLiveCells();

    const ThumbnailStrip& Strip() const { return m_strip; }
    int GetSelectedCount() const { return m_strip.SelectedCount(); }
    CScopeView* ViewAt(int index) const;
    // The selected views, in strip order or sorted by selection order.
    std::vector<CScopeView*> SelectedViews() const;
    std::vector<CScopeView*> SelectedViewsBySelectionOrder() const;
    std::vector<CScopeView*> AllViews() const;
    // Cell `index` in client coordinates.
    QRect GetCellRect(int index) const;
    bool HasSmallCopy(const CScopeView* view) const { return m_copies.count(view) != 0; }
    // How often a small copy was made (tests watch that it is made once).
    int SmallCopiesMade() const { return m_copiesMade; }

    void OnSelectAll();
    void OnSelectNone();

    // The image thumbnails a multi-image command works on: the selected ones, or all
    // when none is selected; live thumbnails never.
    std::vector<CScopeView*> Candidates() const;
    // The candidates' images of one depth, with their capture flag and resolution.
    MultiImageInputs CollectInputs() const;
    // The selected thumbnails in strip order as compare cells; false when they are
    // not 2 or 4 of one size, or the live video is in a compare window already.
    bool BuildCompareSet(CompareCells& cells) const;
    void OnDelete();
    // Asks every selected (or, with `others`, unselected) window to close.
    void OnClose(bool others);
    void OnHdr();
    // At least two candidates have a 24-bit image.
    bool CanFocusStack() const;
    void OnEdf();
    // Stitches private copies of the candidates' images on a worker thread.
    void OnStitch();
    bool CanBatchSave() const;
    bool CanColorComposite() const;
    void OnColorComposite();
    // The selected image windows' export images (in selection order) and their
    // measurement rows, for a report; false when the user refused the export
    // options or nothing was collected. The caller owns the images.
    bool CollectReportData(std::vector<DibHandle>& images, std::vector<MeasureRowTable>& tables);
    void OnReport(const QString* templateName);
    bool CanInsertIntoDatabase() const;
    // Stores the selected image windows in one database record; a window that
    // cannot be written stops it with a message before anything is stored.
    void OnDatabaseInsert();

    // Tests replace the context menu's showing; it gets the built menu.
    std::function<void(QMenu* menu, const QPoint& globalPoint)> showContextMenu;
    // Tests replace the file manager's properties window; false falls back to the
    // program's own properties box.
    std::function<bool(const QString& path)> showShellProperties;

    LRESULT OnMessage(Message& m) override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void RegisterCommands();
    bool IsActiveTab() const;
    QPoint ScrollPosition() const;
    QPoint ViewPoint(const QPoint& clientPoint) const;
    QPoint ClampToClient(const QPoint& clientPoint) const;
    void RepaintViewRect(const QRect& viewRect);
    void DrawCell(QPainter& painter, int index, const QRect& cell, bool videoOnly, bool& fontSet);
    const PackedDib* SmallCopyFor(CScopeView* view, const QRect& destination);
    void OnRightButtonUp(const QPoint& clientPoint);
    // The context menu's Report popup lists the report templates.
    void FillReportMenu(QMenu* menu);

    ColorComposites& m_composites;
    ThumbnailStrip m_strip;
    std::map<const CScopeView*, DibHandle> m_copies;
    int m_copiesMade = 0;
    bool m_banding = false;
    QPoint m_bandAnchor;  // view coordinates
    QPoint m_bandCurrent; // view coordinates
};

// The view's file path; empty for an untitled image (whose path holds only its
// number).
QString ViewFilePath(const CScopeView* view);

// Connects the image views' hooks to the strip and declares its commands.
void InstallThumbnailHooks();
// View > Thumbnail: activates the strip or makes it, with the live window `live`
// (null while there is none) and the run's colour composites.
bool ShowThumbnailFrame(CScopeFrame* live, ColorComposites& composites);
// Declares the strip's commands, so that their items show before a strip exists.
void DeclareThumbnailCommands();

// The folders pane, shown after Browse Containing Folder.
constexpr unsigned kThumbnailFoldersPane = 421;
