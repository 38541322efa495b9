#pragma once
// The browse view: the files of the browsed folder as a grid of cells, each with
// its thumbnail and name, in large or small icons. It lays the cells out for its
// width, selects by click, Ctrl+click and rubber band, opens files, offers the
// browse commands and the status texts, rescans the folder on a timer and tells
// its thumbnail worker which row is visible. One exists at a time, inside the
// browse window; it owns the list of the browsed folder and the worker that makes
// its thumbnails, whose thread ends with the view.

#include "browse/BrowseSelection.h"
#include "browse/BrowseStore.h"
#include "browse/BrowseViewLink.h"
#include "browse/ThumbnailCache.h"
#include "browse/ThumbnailWorker.h"
#include "platform/CommandRouter.h"
#include "platform/PostedMessage.h"

#include <QAbstractScrollArea>
#include <QPoint>
#include <QTimer>

#include <cstdint>
#include <functional>

class QMimeData;

class CBrowseView : public MessageReceiver<QAbstractScrollArea>, public CommandTarget, public BrowseViewReceiver
{
    Q_OBJECT
public:
    // `telescopeFiles`: the worker reads the telescope program's files (see
    // ThumbnailWorker). `browsing`, the run's sorting, icon mode and metrics, is read
    // and changed by the view's commands; it must outlive the view.
    CBrowseView(bool telescopeFiles, BrowseState& browsing, QWidget* parent = nullptr);
    ~CBrowseView() override;

    // The items of the browsed folder in display order.
    const BrowseItems& Items() const { return m_thumbnails.Items(); }
    // The browsed folder with a trailing slash; empty when none.
    const QString& Folder() const { return m_folder; }
    ThumbnailWorker& Thumbnails() { return m_thumbnails; }
    // The thumbnail cache in the user's cache folder; without a root when that
    // cannot be made, and then the worker does not start.
    const ThumbnailCache& Cache() const { return m_cache; }
    // The program's exit: stops the worker, waiting for the file it is decoding,
    // and frees the list.
    void StopThumbnails();

    LRESULT OnMessage(Message& m) override;

    // The folder change, the refresh and the rescan (timer 1).
    void OnChangeCurrentFolder();
    void Refresh();
    void OnTimer1();
    void OnPassDone();
    // Sort key (0..4) and order (0, 1) commands.
    void OnSortKey(int key);
    void OnSortOrder(int order);

    void LayoutItems();
    int GetFirstVisibleIndex() const;
    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }
    int RescanPeriod() const { return m_rescanTimer.interval(); }
    bool IsUnsorted() const { return m_unsorted; }
    bool IsScanned() const { return m_scanned; }

    // Commands.
    void OnOpen();
    void OnSelectAll();
    void OnSelectNone();
    void OnLargeIcons();
    void OnSmallIcons();
    void OnProperties();
    void CopySelectionToClipboard(std::uint32_t effect);
    void OnPaste();
    void OnPasteShortcut();
    // Delete: to the trash, or for good (Shift) after a question.
    void DeleteSelectedFiles(bool permanent);

    // Runs a copy or move into `folder`, or makes shortcuts there (effect 4).
    bool PasteFiles(const QStringList& files, std::uint32_t effect, const QString& folder);
    // The effect a drag with these keys gets here.
    std::uint32_t DropEffectFor(const QMimeData* data, Qt::KeyboardModifiers keys) const;
    // Posts WM_USER+111 for a drop; false when the view takes none.
    bool DropData(const QMimeData* data, std::uint32_t effect);

    // The three status texts (panes 142, 141, 144).
    QString CountText() const;
    QString FocusText() const;
    QString SizeText() const;

    // Tests replace the file manager's properties window; false: none answered.
    std::function<bool(const QString& path)> showShellProperties;
    // The box shown when no file manager answers; null when none is open.
    QWidget* PropertiesBox() const { return m_propertiesBox; }

    // BrowseViewReceiver, from the worker's thread.
    void InvalidateItem(BrowseItem* item) override;
    void PassDone() override;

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
    QPoint ViewPoint(const QPoint& clientPoint) const;
    int CellWidth() const;
    int CellHeight() const;
    int Margin() const;
    int ItemAt(const QPoint& viewPoint) const;
    QRect CellRectInClient(int index) const;
    void RedrawItems(const std::vector<int>& changed);
    void UpdateBand(const QPoint& clientPoint, bool ctrl);
    void StartDrag();
    void OnRightButtonUp(const QPoint& clientPoint, bool ctrl);
    void OnDropFiles(Message& m);
    void ShowPropertiesBox(const QString& path);
    void OpenItems(bool onlySingle);

    int m_columns = 0;
    int m_rows = 0;
    bool m_unsorted = false;
    bool m_scanned = false;
    bool m_dragSourceActive = false;
    bool m_banding = false;
    bool m_dragArmed = false;
    QPoint m_pressPoint;
    QPoint m_bandAnchor;  // view coordinates
    QPoint m_bandCurrent; // view coordinates
    int m_lastFirstVisible = 0;
    QTimer m_rescanTimer;  // timer 1
    QTimer m_cleanupTimer; // timer 2
    QWidget* m_propertiesBox = nullptr;
    QString m_folder;
    BrowseState& m_browsing;
    // Each item selected takes the next number as its SelectionOrder.
    std::int32_t m_selections = 0;
    ThumbnailCache m_cache;
    // Made last and gone first, though its thread already ends in the destructor.
    ThumbnailWorker m_thumbnails;
};

// Declares the commands the browse view handles, so that their menu items show
// before the first browse window exists.
void DeclareBrowseViewCommands();
