// The browse window with its view and the folders pane in the program's real main
// frame, offscreen: folders shown, rescans, sorting, layout, selection by mouse,
// the status texts, opening into image windows, properties, the clipboard, drops,
// deleting, and the capture and record folders the main frame gives the pane.

#include "core/FileFormatTable.h"
#include "browse/BrowseFrame.h"
#include "browse/BrowseHost.h"
#include "browse/BrowseList.h"
#include "browse/BrowseSelection.h"
#include "browse/BrowseStore.h"
#include "browse/BrowseView.h"
#include "browse/FoldersPane.h"
#include "browse/ThumbnailCache.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "platform/ShellOpen.h"
#include "res/CommandIds.h"
#include "tests/support/EventLoop.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestMainFrame.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMainWindow>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTreeView>
#include <QUrl>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

// The picture is saved before its times are set back, since the save would move them to now.
// Rewriting a file with another secondsAgo thus gives a modification time that a rescan can tell
// from the old one, without waiting.
void MakeImage(const QString& path, int width, int height, int secondsAgo = 60)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    ASSERT_TRUE(image.save(path, "JPG"));
    timespec times[2] {};
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= secondsAgo;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// The list of the open browse view; empty without one.
BrowseItems Listed()
{
    // A copy of the list, but the items stay the view's: a pointer taken from it must not be used
    // once a rescan has dropped the item or the window is closed.
    const CBrowseView* view = CurrentBrowseView();
    return view ? view->Items() : BrowseItems();
}

QStringList Names()
{
    QStringList names;
    for (const BrowseItem* item : Listed())
        names << QFileInfo(item->FilePath).fileName();
    return names;
}

// Runs the browse window in a real main frame over three empty folders, A, B and C. The tests
// drive it through commands, events and direct calls, and use WaitUntil where the worker thread or
// posted messages have to finish first.
class BrowseViewTest : public ::testing::Test
{
protected:
    // The run's browse settings, which the main frame's host lends the browse window.
    static BrowseSettings& BrowsingSettings() { return RegisteredBrowseHost()->Browsing().settings; }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The language is fixed because tests compare questions and tooltips word for word.
        parlo_init(SourceDir() + QStringLiteral("/res/parlo"), QStringLiteral("en"));
        ASSERT_FALSE(ThumbnailCache::MakeRoot().isEmpty());
        FileFormats().Build(AppProfile(), false);
        // Settings and profile values outlive a test, so they are put back here;
        // FoldersPaneHistoryAndSettings switches both profile values off.
        BrowsingSettings() = BrowseSettings();
        for (const char* name : {"A", "B", "C"})
            ASSERT_TRUE(QDir().mkpath(Folder(name)));
        AppProfile().WriteInt("Settings", "SaveCurrentDirectory", 1);
        AppProfile().WriteInt("Settings", "DblclickFolders", 1);

        // The browse window and the images it opens come up in the main frame.
        main.MakeMainFrame();
        main.Window()->resize(1000, 800);
    }
    void TearDown() override
    {
        // The windows close while the pane is still there. The message handler is dropped because
        // it refers to locals of a test body that has ended.
        CloseAll();
        delete pane;
        SetMessageBoxHandler({});
        QApplication::clipboard()->clear();
        BrowsingSettings() = BrowseSettings();
    }
    void CloseAll()
    {
        main.MdiClient()->closeAllSubWindows();
        // Closed windows are deleted through deleteLater, and processEvents alone does not carry
        // out such deletions, so they are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    QString Folder(const char* name) const { return dir.path() + "/" + name + "/"; }
    // The pane selects the folder and the view shows it at once, before the
    // messages already posted to it.
    void ShowFolderNow(CBrowseView* view, const char* name)
    {
        pane->SelectFolder(Folder(name));
        view->OnChangeCurrentFolder();
    }

    // The pane on folder `name`, the browse window open and its first pass done.
    CBrowseView* Browse(const char* name)
    {
        // An existing pane is kept, so a test can close the window and call this again with the
        // same pane and its history.
        if (!pane)
            pane = new CFoldersPane;
        pane->SelectFolder(Folder(name));
        // EXPECT instead of ASSERT, which needs a function without a return value.
        EXPECT_TRUE(ShowBrowseFrame());
        CBrowseView* view = CurrentBrowseView();
        EXPECT_NE(view, nullptr);
        // Before the view's first folder, when its worker's thread starts.
        view->Thumbnails().SetIdlePriority(false);
        view->resize(600, 400);
        const QString folder = Folder(name);
        // The folder is checked too, because PassDone does not say which folder the pass was for.
        EXPECT_TRUE(WaitUntil([&] { return view->Folder() == folder && view->Thumbnails().PassDone(); }, 30000));
        QCoreApplication::processEvents();
        return view;
    }
    bool WaitForPass()
    {
        return WaitUntil(
            [] { return CurrentBrowseView() && CurrentBrowseView()->Thumbnails().PassDone(); }, 30000);
    }
    bool Enabled(CBrowseView* view, UINT id, bool* checked = nullptr)
    {
        // Runs the view's update handler on a fresh command state, so the answer reflects the view
        // at this moment.
        CommandUi ui(id);
        view->RunUpdate(ui);
        if (checked)
            *checked = ui.IsChecked();
        return ui.IsEnabled();
    }
    QPoint CellCentre(CBrowseView* view, int index)
    {
        // Cells are laid out in the coordinates of the whole content, so the scroll positions are
        // taken off to get a viewport point. A cell from (224, 136) to (336, 272) has its centre
        // at (280, 204); scrolled down by 100 it is clicked at (280, 104).
        const BrowseRect& c = view->Items()[std::size_t(index)]->LargeCell;
        return QPoint((c.left + c.right) / 2, (c.top + c.bottom) / 2) -
               QPoint(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
    }

    // The browse windows among the main frame's child windows.
    std::vector<CBrowseFrame*> BrowseFrames() const
    {
        std::vector<CBrowseFrame*> frames;
        for (QMdiSubWindow* sub : main.MdiClient()->subWindowList())
            if (auto* frame = qobject_cast<CBrowseFrame*>(sub->widget()))
                frames.push_back(frame);
        return frames;
    }
    // The files of the image windows the main frame opened, in the order they opened.
    QStringList OpenedImages() const
    {
        QStringList paths;
        for (QMdiSubWindow* sub : main.MdiClient()->subWindowList(QMdiArea::CreationOrder))
            if (auto* frame = qobject_cast<CScopeFrame*>(sub->widget()))
                paths << frame->View()->Document()->Path();
        return paths;
    }

    QTemporaryDir dir;
    TestMainFrame main;
    // Deleted in TearDown. A test that replaces the pane deletes the old one itself and stores the
    // new one here.
    CFoldersPane* pane = nullptr;
};

} // namespace

TEST_F(BrowseViewTest, OneWindowShowsTheSelectedFolderWithThumbnails)
{
    MakeImage(Folder("A") + "b.jpg", 64, 48);
    MakeImage(Folder("A") + "a.jpg", 32, 32);
    QFile(Folder("A") + "notes.txt").open(QIODevice::WriteOnly);
    CBrowseView* view = Browse("A");
    ASSERT_EQ(BrowseFrames().size(), 1u);
    // Becomes null when the frame is deleted, which shows later that reopening made a new window
    // and did not bring back the old one.
    const QPointer<CBrowseFrame> first = BrowseFrames().front();
    EXPECT_TRUE(ShowBrowseFrame());
    EXPECT_EQ(BrowseFrames(), std::vector<CBrowseFrame*>{first}) << "a second call only activates the window";
    EXPECT_EQ(main.MdiClient()->subWindowList().size(), 1);
    EXPECT_EQ(view->Folder(), Folder("A"));
    EXPECT_EQ(Names(), (QStringList{"a.jpg", "b.jpg"}));
    ASSERT_TRUE(WaitForPass());
    for (const BrowseItem* item : Listed())
        EXPECT_NE(item->LargeThumb.load(), nullptr) << item->FilePath.toStdString();
    EXPECT_EQ(Listed()[1]->SourceWidth, 64);

    // Another folder in the pane: the view follows; an empty one gives an empty list
    // and the sort commands stay disabled.
    pane->SelectFolder(Folder("B"));
    // The pane tells the view through posted messages, so the folder changes while WaitUntil runs
    // the event loop.
    ASSERT_TRUE(WaitUntil([view] { return view->Folder().endsWith("/B/"); }, 30000));
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(view->Columns(), 0);

    // Closing the window empties the list; reopening shows the pane's folder again.
    CloseAll();
    EXPECT_EQ(CurrentBrowseView(), nullptr);
    pane->SelectFolder(Folder("A"));
    Browse("A");
    EXPECT_EQ(Names().size(), 2);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(BrowseFrames().size(), 1u) << "a new window";
}

TEST_F(BrowseViewTest, ClosingTheWindowDuringAPassEndsItsWorkerAfterTheFileAtHand)
{
    // 40 files at 50 ms or more each need at least 2 seconds, so closing after the second one
    // falls well inside the pass.
    constexpr int kFiles = 40;
    for (int i = 0; i < kFiles; ++i)
        MakeImage(Folder("A") + QStringLiteral("%1.jpg").arg(i, 2, 10, QChar('0')), 8, 8);
    // Browse is not used here because it waits for the pass to end.
    pane = new CFoldersPane;
    pane->SelectFolder(Folder("A"));
    ASSERT_TRUE(ShowBrowseFrame());
    const QPointer<CBrowseView> view = CurrentBrowseView();
    ASSERT_FALSE(view.isNull());
    ASSERT_FALSE(view->Thumbnails().Started()) << "the thread starts with the first folder";
    // Each file keeps the worker a while, so that the window closes mid-pass.
    std::atomic<int> decoded{0};
    std::atomic<bool> decoding{false};
    view->Thumbnails().SetIdlePriority(false);
    // The hook runs on the worker's thread and refers to locals of this test, so the counters are
    // atomic and the worker must be done before they go. It is set while the thread has not
    // started yet.
    view->Thumbnails().SetDecodeHook([&](const QString&) {
        decoding = true;
        std::this_thread::sleep_for(50ms);
        ++decoded;
        decoding = false;
    });
    ASSERT_TRUE(WaitUntil([&] { return decoded.load() >= 2; }, 30000));

    QElapsedTimer clock;
    clock.start();
    CloseAll();
    EXPECT_TRUE(view.isNull());
    EXPECT_LT(clock.elapsed(), 5000) << "closing waits for one file, not for the pass";
    EXPECT_FALSE(decoding.load()) << "the file at hand was finished before the view went";
    const int atClose = decoded.load();
    // Fewer than 40 decoded shows that the rest of the pass was dropped.
    EXPECT_LT(atClose, kFiles);
    // Nothing is decoded, and no request of the worker arrives, once the view is gone.
    std::this_thread::sleep_for(200ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(decoded.load(), atClose);
    EXPECT_EQ(CurrentBrowseView(), nullptr);
}

TEST_F(BrowseViewTest, RescanNoticesNewGoneAndRewrittenFiles)
{
    for (const char* name : {"b.jpg", "d.jpg", "f.jpg"})
        MakeImage(Folder("A") + name, 20, 20);
    ASSERT_TRUE(QFile::link(Folder("C") + "t.jpg", Folder("A") + "s.lnk"));
    MakeImage(Folder("C") + "t.jpg", 10, 10);
    CBrowseView* view = Browse("A");
    ASSERT_TRUE(WaitForPass());
    ASSERT_EQ(Names(), (QStringList{"b.jpg", "d.jpg", "f.jpg", "s.lnk"}));

    // Copied in by another process: at the end until "Sort by Name".
    ASSERT_TRUE(QFile::copy(Folder("A") + "b.jpg", Folder("A") + "c.jpg"));
    // Called directly instead of waiting for the rescan period. New files are appended without a
    // sort, so c.jpg comes last and the list counts as unsorted.
    view->OnTimer1();
    EXPECT_EQ(Names().last(), "c.jpg");
    EXPECT_TRUE(view->IsUnsorted());
    // The new file needs a pass of its own, and sort commands do nothing until it is done.
    ASSERT_TRUE(WaitForPass());
    view->RunCommand(ID_BROWSE_SORT_NAME);
    EXPECT_EQ(Names(), (QStringList{"b.jpg", "c.jpg", "d.jpg", "f.jpg", "s.lnk"}));
    EXPECT_FALSE(view->IsUnsorted());

    // Deleted, rewritten in place, and a shortcut whose target went.
    ASSERT_TRUE(WaitForPass());
    QFile::remove(Folder("A") + "d.jpg");
    QFile::remove(Folder("C") + "t.jpg");
    // Index 3 of b, c, d, f, s is f.jpg. The pointer stays good over the rescan because a
    // rewritten file keeps its item; items of deleted files are dropped.
    BrowseItem* rewritten = Listed()[3];
    const QString cache = view->Cache().PathOf(rewritten->FilePath);
    ASSERT_TRUE(QFile::exists(cache));
    const std::int64_t before = rewritten->LastWrite;
    // 5 seconds back instead of 60, so the modification time differs and the item is loaded again
    // with its new size.
    MakeImage(Folder("A") + "f.jpg", 40, 30, 5);
    view->OnTimer1();
    // s.lnk has left the list too, although the link itself still exists: a shortcut without its
    // target counts as deleted.
    EXPECT_EQ(Names(), (QStringList{"b.jpg", "c.jpg", "f.jpg"}));
    ASSERT_TRUE(WaitForPass());
    EXPECT_NE(rewritten->LastWrite, before);
    EXPECT_EQ(rewritten->SourceWidth, 40);
    EXPECT_NE(rewritten->LargeThumb.load(), nullptr);
}

TEST_F(BrowseViewTest, SortItemsWaitForThePassAndSizeKeysSortAfterIt)
{
    MakeImage(Folder("A") + "a.jpg", 50, 50);
    MakeImage(Folder("A") + "b.jpg", 10, 10);
    MakeImage(Folder("A") + "c.jpg", 30, 30);
    // Set before the window opens, when the sizes are still unknown. Once the pass has read the
    // files, 100, 900 and 2500 pixels give b, c, a.
    BrowsingSettings().SortBy = 2;
    CBrowseView* view = Browse("A");
    ASSERT_TRUE(WaitForPass());
    QCoreApplication::processEvents();
    EXPECT_EQ(Names(), (QStringList{"b.jpg", "c.jpg", "a.jpg"})) << "sorted by size once the sizes are known";
    bool checked = false;
    EXPECT_TRUE(Enabled(view, ID_BROWSE_SORT_SIZE, &checked));
    EXPECT_TRUE(checked);
    EXPECT_TRUE(Enabled(view, ID_BROWSE_SORT_ASCENDING, &checked));
    EXPECT_TRUE(checked);

    // During a pass every sort item is disabled and does nothing.
    view->Thumbnails().ClearPassDone();
    // With the flag cleared the view behaves as during a pass, without depending on the timing of
    // a real one.
    EXPECT_FALSE(Enabled(view, ID_BROWSE_SORT_NAME));
    EXPECT_FALSE(Enabled(view, ID_BROWSE_SORT_DESCENDING));
    view->RunCommand(ID_BROWSE_SORT_DESCENDING);
    EXPECT_EQ(BrowsingSettings().SortMode, 0);
    // Runs the pass again, which sets the flag that was cleared; otherwise the wait below would
    // time out.
    view->Thumbnails().Suspend();
    view->Thumbnails().Resume(0);
    ASSERT_TRUE(WaitForPass());

    view->RunCommand(ID_BROWSE_SORT_DESCENDING);
    EXPECT_EQ(Names(), (QStringList{"a.jpg", "c.jpg", "b.jpg"}));
    view->RunCommand(ID_BROWSE_SORT_NAME);
    // Changing the key keeps the direction, so the names come in descending order.
    EXPECT_EQ(Names(), (QStringList{"c.jpg", "b.jpg", "a.jpg"}));
    // Name order is there at once after a refresh.
    view->RunCommand(ID_BROWSE_SORT_ASCENDING);
    // Names are known without loading a file, so this order is checked before the wait.
    view->Refresh();
    EXPECT_EQ(Names(), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
    ASSERT_TRUE(WaitForPass());

    // No menu item belongs to 7, so the items are enabled and none has a check mark. The loop
    // needs the ids from ID_BROWSE_SORT_NAME to ID_BROWSE_SORT_HEIGHT to be consecutive.
    BrowsingSettings().SortBy = 7;
    for (UINT id = ID_BROWSE_SORT_NAME; id <= ID_BROWSE_SORT_HEIGHT; ++id) {
        EXPECT_TRUE(Enabled(view, id, &checked));
        EXPECT_FALSE(checked) << id;
    }
}

TEST_F(BrowseViewTest, LayoutColumnsRowsAndRescanPeriod)
{
    for (int i = 0; i < 25; ++i)
        MakeImage(Folder("A") + QStringLiteral("%1.jpg").arg(i, 2, 10, QChar('0')), 8, 8);
    CBrowseView* view = Browse("A");
    view->resize(600, 300);
    QCoreApplication::processEvents();
    // The same numbers as the first case of the grid test: five columns and, for 25 files, five
    // rows, higher than the view, so the vertical bar can scroll.
    EXPECT_EQ(view->Columns(), 5);
    EXPECT_EQ(view->Rows(), 5);
    EXPECT_TRUE(view->verticalScrollBar()->maximum() > 0);
    EXPECT_EQ(view->RescanPeriod(), 2000);
    view->resize(60, 300);
    QCoreApplication::processEvents();
    // Narrower than a cell, the view keeps one column and scrolls sideways instead.
    EXPECT_EQ(view->Columns(), 1);
    EXPECT_GT(view->horizontalScrollBar()->maximum(), 0);
}

TEST_F(BrowseViewTest, SelectionByClickCtrlClickAndBand)
{
    for (int i = 0; i < 10; ++i)
        MakeImage(Folder("A") + QStringLiteral("%1.jpg").arg(i), 8, 8);
    CBrowseView* view = Browse("A");
    view->resize(600, 400);
    QCoreApplication::processEvents();
    QWidget* vp = view->viewport();
    auto selected = [] {
        QList<int> s;
        for (std::size_t i = 0; i < Listed().size(); ++i)
            if (Listed()[i]->Selected.load())
                s << int(i);
        return s;
    };
    QTest::mouseClick(vp, Qt::LeftButton, {}, CellCentre(view, 1));
    EXPECT_EQ(selected(), QList<int>{1});
    EXPECT_EQ(view->CountText(), "2/10");
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, CellCentre(view, 3));
    EXPECT_EQ(selected(), (QList<int>{1, 3}));
    EXPECT_EQ(view->CountText(), "2, 10");
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, CellCentre(view, 1));
    EXPECT_EQ(selected(), QList<int>{3});

    // Empty space: with Ctrl nothing changes; without, the selection clears on release.
    const QPoint empty(590, 390);
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, empty);
    EXPECT_EQ(selected(), QList<int>{3});
    // The press alone could be the start of a band, so the selection stays until the release shows
    // that it was a click.
    QTest::mousePress(vp, Qt::LeftButton, {}, empty);
    EXPECT_EQ(selected(), QList<int>{3});
    QTest::mouseRelease(vp, Qt::LeftButton, {}, empty);
    EXPECT_TRUE(selected().isEmpty());

    // Ctrl+band over items 6 and 7 keeps 3.
    QTest::mouseClick(vp, Qt::LeftButton, {}, CellCentre(view, 3));
    // From just before the centre of item 6 to just past that of item 7, so the band has a width
    // and a height and touches both cells.
    const QPoint from = CellCentre(view, 6) + QPoint(-5, -5);
    QTest::mousePress(vp, Qt::LeftButton, Qt::ControlModifier, from);
    // Built by hand because QTest::mouseMove takes no modifier keys, and the band needs the left
    // button and Ctrl held.
    QMouseEvent move(QEvent::MouseMove, CellCentre(view, 7) + QPoint(5, 5), vp->mapToGlobal(CellCentre(view, 7)),
                     Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::ControlModifier, CellCentre(view, 7) + QPoint(5, 5));
    EXPECT_EQ(selected(), (QList<int>{3, 6, 7}));
    // A purely horizontal band acts as a click.
    QTest::mousePress(vp, Qt::LeftButton, {}, empty);
    // 300 pixels to the left on the same line: the band has no height. As a click on empty space
    // it clears items 3, 6 and 7.
    QMouseEvent flat(QEvent::MouseMove, empty - QPoint(300, 0), vp->mapToGlobal(empty), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(vp, &flat);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, empty - QPoint(300, 0));
    EXPECT_TRUE(selected().isEmpty());

    // Select All renumbers every item in list order.
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, CellCentre(view, 5));
    // Item 5 has a selection number already; Select All must not keep it, or the numbers would not
    // rise by one from item to item.
    ASSERT_EQ(selected(), QList<int>{5});
    view->RunCommand(ID_EDIT_SELECT_ALL);
    for (std::size_t i = 1; i < Listed().size(); ++i)
        EXPECT_EQ(Listed()[i]->SelectionOrder, Listed()[i - 1]->SelectionOrder + 1);
    EXPECT_EQ(selected().size(), 10);
    view->RunCommand(ID_EDIT_SELECT_NONE);
    EXPECT_TRUE(selected().isEmpty());
}

TEST_F(BrowseViewTest, OpenPostsEachSourceAndPropertiesShowOurBox)
{
    MakeImage(Folder("A") + "a.jpg", 64, 48);
    MakeImage(Folder("C") + "t.jpg", 8, 8);
    ASSERT_TRUE(QFile::link(Folder("C") + "t.jpg", Folder("A") + "s.lnk"));
    CBrowseView* view = Browse("A");
    ASSERT_TRUE(WaitForPass());
    // Properties needs exactly one selected item: neither none nor two will do.
    EXPECT_FALSE(Enabled(view, ID_BROWSE_PROPERTIES));
    view->RunCommand(ID_EDIT_SELECT_ALL);
    EXPECT_FALSE(Enabled(view, ID_BROWSE_PROPERTIES));
    view->RunCommand(ID_BROWSE_OPEN);
    const QStringList both{Folder("A") + "a.jpg", Folder("C") + "t.jpg"};
    // The image windows come up while the event loop runs, not within the command. For the
    // shortcut the file it points to is opened, not the link.
    EXPECT_TRUE(WaitUntil([&] { return OpenedImages().size() >= 2; }, 10000));
    EXPECT_EQ(OpenedImages(), both);
    // 64 x 48 and 8 x 8 differ, so there is no common size to show.
    EXPECT_EQ(view->SizeText(), "");

    // Double click on one item opens it.
    for (QMdiSubWindow* sub : main.MdiClient()->subWindowList())
        if (qobject_cast<CScopeFrame*>(sub->widget()))
            sub->close();
    ASSERT_TRUE(WaitUntil([&] { return OpenedImages().isEmpty(); }, 5000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    view->RunCommand(ID_EDIT_SELECT_NONE);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, CellCentre(view, 0));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, CellCentre(view, 0));
    EXPECT_TRUE(WaitUntil([&] { return !OpenedImages().isEmpty(); }, 10000));
    EXPECT_EQ(OpenedImages(), QStringList{Folder("A") + "a.jpg"});
    EXPECT_EQ(view->SizeText(), "64 x 48");

    QString asked;
    // Called for the desktop's own properties window. False says that none was shown, and the view
    // then opens its own box.
    view->showShellProperties = [&](const QString& path) {
        asked = path;
        return false;
    };
    ASSERT_TRUE(Enabled(view, ID_BROWSE_PROPERTIES));
    view->RunCommand(ID_BROWSE_PROPERTIES);
    EXPECT_EQ(asked, Folder("A") + "a.jpg");
    ASSERT_NE(view->PropertiesBox(), nullptr);
    auto text = [view](const char* name) {
        const auto* label = view->PropertiesBox()->findChild<QLabel*>(name);
        // A label that is not found gives a text that fails the comparison, instead of a null
        // pointer.
        return label ? label->text() : QString("<none>");
    };
    EXPECT_EQ(text("name"), "a.jpg");
    EXPECT_TRUE(text("size").contains(QString::number(QFileInfo(Folder("A") + "a.jpg").size())));
    EXPECT_EQ(text("pixels"), "64 x 48");
    view->PropertiesBox()->close();
}

TEST_F(BrowseViewTest, CopyCutPasteAndShortcutsThroughTheClipboard)
{
    MakeImage(Folder("A") + "photo.jpg", 8, 8);
    MakeImage(Folder("A") + "q.jpg", 8, 8);
    CBrowseView* view = Browse("A");
    EXPECT_FALSE(Enabled(view, ID_EDIT_COPY));
    view->RunCommand(ID_EDIT_SELECT_ALL);
    view->RunCommand(ID_EDIT_COPY);
    ASSERT_TRUE(Enabled(view, ID_EDIT_PASTE));
    EXPECT_TRUE(Enabled(view, ID_EDIT_PASTE_SHORTCUT));
    // Into the folder the files came from, so the copies take the next free names.
    view->RunCommand(ID_EDIT_PASTE);
    EXPECT_TRUE(QFile::exists(Folder("A") + "photo (2).jpg"));

    pane->SelectFolder(Folder("B"));
    ASSERT_TRUE(WaitUntil([this, view] { return view->Folder() == Folder("B"); }, 30000));
    view->RunCommand(ID_EDIT_PASTE);
    EXPECT_EQ(QFile(Folder("B") + "photo.jpg").size(), QFile(Folder("A") + "photo.jpg").size());
    {
        QFile x(Folder("A") + "q.jpg"), y(Folder("B") + "q.jpg");
        ASSERT_TRUE(x.open(QIODevice::ReadOnly) && y.open(QIODevice::ReadOnly));
        EXPECT_EQ(x.readAll(), y.readAll());
    }
    // Paste Shortcut: photo.jpg.lnk; an existing one asks and Cancel stops the rest.
    QDir(Folder("B")).remove("q.jpg");
    view->RunCommand(ID_EDIT_PASTE_SHORTCUT);
    EXPECT_EQ(QFileInfo(Folder("B") + "photo.jpg.lnk").symLinkTarget(), Folder("A") + "photo.jpg");
    // photo.jpg.lnk stays and q.jpg.lnk goes: the next run meets a clash at photo.jpg, and whether
    // q.jpg.lnk comes back tells if Cancel ended the run.
    QDir(Folder("B")).remove("q.jpg.lnk");
    int asked = 0;
    SetMessageBoxHandler([&](const MessageBoxRequest& r) {
        ++asked;
        EXPECT_TRUE(r.text.contains("photo.jpg.lnk")) << r.text.toStdString();
        return IDCANCEL;
    });
    view->RunCommand(ID_EDIT_PASTE_SHORTCUT);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(QFileInfo::exists(Folder("B") + "q.jpg.lnk")) << "Cancel stops the remaining files";

    // Cut: Paste moves and empties the clipboard; Paste Shortcut is then disabled.
    pane->SelectFolder(Folder("A"));
    ASSERT_TRUE(WaitUntil([this, view] { return view->Folder() == Folder("A") && !view->Items().empty(); }, 30000));
    Listed()[0]->Selected.store(1);
    // The first paste added files to A, so the name is taken from the list and not assumed.
    const QString moved = QFileInfo(Listed()[0]->FilePath).fileName();
    view->RunCommand(ID_EDIT_CUT);
    // A cut offers a move and no link, so Paste Shortcut has nothing to work with.
    EXPECT_FALSE(Enabled(view, ID_EDIT_PASTE_SHORTCUT));
    pane->SelectFolder(Folder("C"));
    ASSERT_TRUE(WaitUntil([this, view] { return view->Folder() == Folder("C"); }, 30000));
    view->RunCommand(ID_EDIT_PASTE);
    EXPECT_TRUE(QFile::exists(Folder("C") + moved));
    EXPECT_FALSE(QFile::exists(Folder("A") + moved));
    // The files have moved, so the paths on the clipboard would be stale; a second paste is not
    // offered.
    EXPECT_FALSE(Enabled(view, ID_EDIT_PASTE));

    // A file manager's cut is a move too.
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(Folder("A") + "q.jpg")});
    mime->setData("x-special/gnome-copied-files", "cut\n" + QUrl::fromLocalFile(Folder("A") + "q.jpg").toEncoded());
    // The clipboard takes ownership of the object, which is why it is allocated with new and not
    // deleted here.
    QApplication::clipboard()->setMimeData(mime);
    view->RunCommand(ID_EDIT_PASTE);
    EXPECT_TRUE(QFile::exists(Folder("C") + "q.jpg"));
    EXPECT_FALSE(QFile::exists(Folder("A") + "q.jpg"));
}

TEST_F(BrowseViewTest, DropsAndDeletes)
{
    MakeImage(Folder("A") + "a.jpg", 8, 8);
    MakeImage(Folder("A") + "b.jpg", 8, 8);
    MakeImage(Folder("A") + "c.jpg", 8, 8);
    MakeImage(Folder("B") + "x.jpg", 8, 8);
    CBrowseView* view = Browse("A");

    // A drop from outside with no key moves into the folder of the drop time.
    QMimeData outside;
    outside.setUrls({QUrl::fromLocalFile(Folder("B") + "x.jpg")});
    const std::uint32_t effect = view->DropEffectFor(&outside, Qt::NoModifier);
    // 2 is a move, 1 a copy and 4 a link.
    EXPECT_EQ(effect, 2u);
    EXPECT_EQ(view->DropEffectFor(&outside, Qt::ControlModifier), 1u);
    // The files are moved when the events are processed below, with C already shown. x.jpg must
    // still land in A, the folder at the time of the drop.
    ASSERT_TRUE(view->DropData(&outside, effect));
    ShowFolderNow(view, "C"); // the block keeps the folder of the drop time
    QCoreApplication::processEvents();
    ShowFolderNow(view, "A");
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFile::exists(Folder("A") + "x.jpg"));
    EXPECT_FALSE(QFile::exists(Folder("B") + "x.jpg"));
    // Shortcuts of a drop go to the folder shown when they are made.
    QMimeData link;
    link.setUrls({QUrl::fromLocalFile(Folder("A") + "x.jpg")});
    EXPECT_EQ(view->DropEffectFor(&link, Qt::AltModifier), 4u);
    ASSERT_TRUE(view->DropData(&link, 4));
    // Here it is the other way round: the link lands in C, shown when the message is handled, and
    // not in A.
    ShowFolderNow(view, "C");
    QCoreApplication::processEvents();
    EXPECT_EQ(QFileInfo(Folder("C") + "x.jpg.lnk").symLinkTarget(), Folder("A") + "x.jpg");
    // Back to the three files the rest begins with.
    ASSERT_TRUE(QFile::remove(Folder("A") + "x.jpg"));
    ShowFolderNow(view, "A");
    QCoreApplication::processEvents();
    ASSERT_EQ(Names(), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));

    // Delete: to the trash at once, and the items leave the list.
    Listed()[0]->Selected.store(1);
    // Copied, because the item leaves the list together with its file.
    const QString first = Listed()[0]->FilePath;
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_TRUE(QFile::exists(qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/info/" + QFileInfo(first).fileName() +
                              ".trashinfo"));
    EXPECT_EQ(Listed().size(), 2u);

    // Shift+Delete asks first; No keeps the files.
    view->RunCommand(ID_EDIT_SELECT_ALL);
    QString question;
    // Read by the handler through a reference, so the later IDYES takes effect without a new
    // handler.
    int answer = IDNO;
    SetMessageBoxHandler([&](const MessageBoxRequest& r) {
        question = r.text;
        return answer;
    });
    QTest::keyClick(view, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(question, "Do you want to delete these 2 items?");
    EXPECT_EQ(Listed().size(), 2u);
    view->RunCommand(ID_EDIT_SELECT_NONE);
    Listed()[1]->Selected.store(1);
    answer = IDYES;
    const QString last = Listed()[1]->FilePath;
    QTest::keyClick(view, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(question, "Do you want to delete the selected item?");
    EXPECT_FALSE(QFile::exists(last));
    EXPECT_FALSE(QFile::exists(qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/info/" + QFileInfo(last).fileName() +
                               ".trashinfo"));
    EXPECT_EQ(Listed().size(), 1u);
}

TEST_F(BrowseViewTest, FoldersPaneHistoryAndSettings)
{
    pane = new CFoldersPane;
    auto folderOf = [this] {
        QString f;
        return pane->GetSelectedFolder(f) ? f : QString();
    };
    for (const char* name : {"A", "B", "C"})
        ASSERT_TRUE(pane->SelectFolder(Folder(name)));
    EXPECT_EQ(folderOf(), Folder("C"));
    EXPECT_TRUE(pane->Action(ID_FOLDERS_BACK)->isEnabled());
    EXPECT_FALSE(pane->Action(ID_FOLDERS_FORWARD)->isEnabled());
    pane->OnBack();
    // C to B to A. Each step back puts the folder it leaves at the end of the forward history,
    // giving C, B, without the closing slash; forward then takes the last one, B.
    pane->OnBack();
    EXPECT_EQ(folderOf(), Folder("A"));
    ASSERT_EQ(pane->ForwardHistory().size(), 2u);
    EXPECT_EQ(pane->ForwardHistory()[0] + "/", Folder("C"));
    EXPECT_EQ(pane->ForwardHistory()[1] + "/", Folder("B"));
    pane->OnForward();
    EXPECT_EQ(folderOf(), Folder("B"));

    // The last folder comes back at the next start; with the switch off nothing is written.
    delete pane;
    // Making a new pane repeats what happens at a program start: it reads the folder from the
    // profile.
    pane = new CFoldersPane;
    EXPECT_EQ(folderOf(), Folder("B"));
    EXPECT_EQ(pane->BackHistory().size(), 1u);
    // One entry does not enable Back, as there is no earlier folder to go to.
    EXPECT_FALSE(pane->Action(ID_FOLDERS_BACK)->isEnabled());
    AppProfile().WriteInt("Settings", "SaveCurrentDirectory", 0);
    // The stored value is compared before and after, to show that a folder change left it
    // untouched.
    const auto saved = AppProfile().GetBinary("titleext", "bdir");
    pane->SelectFolder(Folder("C"));
    EXPECT_EQ(AppProfile().GetBinary("titleext", "bdir"), saved);
    delete pane;
    pane = new CFoldersPane;
    // The old value is still stored, but with the switch off it is not used.
    EXPECT_EQ(folderOf(), QString());

    // Double click opens the browse window only while "DblclickFolders" is set.
    pane->SelectFolder(Folder("A"));
    emit pane->Tree()->doubleClicked(pane->Tree()->currentIndex());
    EXPECT_EQ(BrowseFrames().size(), 1u);
    CloseAll();
    AppProfile().WriteInt("Settings", "DblclickFolders", 0);
    delete pane;
    pane = new CFoldersPane;
    pane->SelectFolder(Folder("A"));
    emit pane->Tree()->doubleClicked(pane->Tree()->currentIndex());
    EXPECT_TRUE(BrowseFrames().empty());

    // The capture folder, the one the automatic saves go to: selected by
    // ID_FOLDERS_CAPTURE_FOLDER, handed to the file manager by
    // ID_FOLDERS_EXPLORE_CAPTURE. The record folder, the capture library's, by
    // ID_FOLDERS_EXPLORE_RECORD.
    AppProfile().WriteString("Auto", "Path", Folder("C"));
    const QString record = RecordFolder();
    ASSERT_FALSE(record.isEmpty());
    QStringList opened;
    // Takes over the call to the file manager for the whole program. The handler refers to locals,
    // so the previous one is put back at the end.
    const ShellOpenHandler previous = SetShellOpenHandler([&](const QString& path) {
        opened << path;
        return true;
    });
    pane->RunCommand(ID_FOLDERS_CAPTURE_FOLDER);
    EXPECT_EQ(folderOf(), Folder("C"));
    pane->RunCommand(ID_FOLDERS_EXPLORE_CAPTURE);
    EXPECT_EQ(opened, QStringList{Folder("C")});
    pane->RunCommand(ID_FOLDERS_EXPLORE_RECORD);
    EXPECT_EQ(opened, (QStringList{Folder("C"), record}));
    pane->UpdateToolBar();
    EXPECT_EQ(pane->Action(ID_FOLDERS_EXPLORE_CAPTURE)->toolTip(), "Open " + Folder("C"));
    EXPECT_EQ(pane->Action(ID_FOLDERS_EXPLORE_RECORD)->toolTip(), "Open " + record);
    SetShellOpenHandler(previous);
}
