// The compare window, the Compare command with its dialog and the mosaic sheets,
// in the real main window of a CScopeApp with images made in memory.

#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "core/ProgramSettings.h"
#include "browse/CompareDlg.h"
#include "browse/CompareFrame.h"
#include "browse/CompareView.h"
#include "browse/MosaicSheet.h"
#include "platform/CommandRouter.h"
#include "platform/Messages.h"
#include "res/CommandIds.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestEnvironment.h"
#include "view/OpenViews.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ViewGrid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <functional>

namespace {

// Runs `action` once the next modal window is up, with that window.
void WhenModal(std::function<void(QWidget*)> action)
{
    // The timer polls because the caller goes on to block in the dialog's own event loop, so this
    // must be called before the dialog opens. Until a modal window is active, each 10 ms tick does
    // nothing and the next one tries again.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopping comes before the action, which may process events itself: a further tick
            // would then run the action a second time. The timer is inside its own signal here, so
            // it is deleted later rather than at once.
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start();
}

// The order of the views is the order of the cells: the first one given becomes cell 0.
CompareCells Cells(std::initializer_list<CScopeView*> views)
{
    CompareCells cells;
    for (CScopeView* view : views)
        cells.push_back({view, nullptr});
    return cells;
}

// The ordinary edition as its start-up assembles it.
class CompareWindowTest : public OrdinaryProgramTest
{
protected:
    void SetUp() override
    {
        OrdinaryProgramTest::SetUp();
        // A skip in the base class only leaves the base SetUp(), so it has to be asked for here
        // before the main window is touched.
        if (IsSkipped())
            return;
        // A fixed size keeps the room for the child windows independent of the size the program
        // would start with.
        Main().resize(1400, 1000);
        ProcessEvents();
    }

    static CMainFrame& Main() { return Program::MainFrame(); }

    // A new image window; a name with an extension counts as a saved file.
    CScopeView* Open(int width, int height, int bits = 24, const QString& name = QString())
    {
        DibHandle image(DibCreate(width, height, bits));
        CScopeView* view =
                theApp.OpenDibInNewWindow(image, QByteArray(), nullptr, false, 0.0, true, 0, 0, name);
        ProcessEvents();
        return view;
    }

    // A compare view of its own size, outside any window, on the program's settings.
    std::unique_ptr<CCompareView> Compare(std::vector<CScopeView*> views, QSize client = QSize(1004, 600))
    {
        // The view has its size and is on screen before it gets its images, so the layout works
        // with the final client area. The caller owns the view, while the image windows must stay
        // open as long as it shows them.
        auto view = std::make_unique<CCompareView>(Program::MainFrame().Settings());
        view->resize(client);
        view->show();
        ProcessEvents();
        CompareCells cells;
        for (CScopeView* v : views)
            cells.push_back({v, nullptr});
        view->SetViews(cells);
        return view;
    }

    // Counts by the type of the widget inside each MDI child; qobject_cast gives null for image
    // windows, which then add 0.
    int CompareWindowCount() const
    {
        int count = 0;
        for (QMdiSubWindow* child : Main().MdiClient()->subWindowList())
            count += qobject_cast<CCompareFrame*>(child->widget()) ? 1 : 0;
        return count;
    }

    // Deleting the MDI child destroys the frame and the view inside it without a close event, so
    // no closing handler can ask or refuse. The events are processed afterwards so that compare
    // windows have reacted before the test looks. The pointer passed in is dangling on return.
    static void Close(CScopeView* view)
    {
        delete qobject_cast<QMdiSubWindow*>(view->Frame()->parentWidget());
        ProcessEvents();
    }

    // As a member it exists before SetUp() and until after TearDown(), so it also covers message
    // boxes raised while the program starts or ends.
    MessageBoxRecorder m_boxes;
};

TEST_F(CompareWindowTest, FitsZoomsAndShowsItsPanes)
{
    CScopeView* a = Open(1000, 800);
    CScopeView* b = Open(1000, 800);
    auto view = Compare({a, b});
    // The width decides: two cells share 1004 pixels, about 500 each, and 500 / 1000 gives 50 %,
    // while the height would allow up to 600 / 800.
    view->ZoomFit(-3);
    // Multiplying across accepts any form of the ratio, 1/2 as well as 500/1000.
    EXPECT_EQ(view->Zoom().num * 2, view->Zoom().den);
    EXPECT_EQ(view->ZoomPaneText(), QStringLiteral("Zoom: 50%"));
    EXPECT_EQ(view->SizePaneText(), QStringLiteral("1000 x 800"));

    // Small images open at 100 %, Best Fit enlarges them.
    auto small = Compare({Open(400, 300), Open(400, 300)});
    EXPECT_EQ(small->Zoom().num, small->Zoom().den);
    // Again about 500 pixels per cell: 500 / 400 is 125 %, and the height of 375 still fits into
    // 600.
    small->ZoomFit(-3);
    EXPECT_EQ(small->ZoomPaneText(), QStringLiteral("Zoom: 125%"));

    // A typed percent to the nearest 1/1000; below 0.05 % the ratio stays above 0.
    view->SetZoomValue(12.34);
    // 12.34 % is 123.4 thousandths, which rounds to 123/1000. The 0.04 % below is 0.4 thousandths
    // and would round to 0, a ratio that leaves no image at all.
    EXPECT_EQ(view->Zoom().num, 123);
    EXPECT_EQ(view->Zoom().den, 1000);
    view->SetZoomValue(0.04);
    EXPECT_GT(view->Zoom().num, 0);
    view->update();
    // update() only schedules a paint, whereas grab() paints at once, here with images shrunk to
    // about a pixel.
    view->grab();
}

TEST_F(CompareWindowTest, ZoomKeepsTheCentreAndHomeEndReachTheEnds)
{
    auto view = Compare({Open(1000, 800), Open(1000, 800)});
    view->SetZoom(2, 1);
    const QRect image = view->Grid().ImageRect(0, QSize(2000, 1600));
    // The image point under the centre of cell 0 stays there: (1000, 800) at 2:1.
    const QPoint centre(view->ScrollPosition().x() + image.width() / 2, view->ScrollPosition().y() + image.height() / 2);
    // Scroll positions count zoomed pixels, so going from 2:1 to 3:1 multiplies the centre by 3/2,
    // for example 1000 to 1500. The tolerance of 2 below allows for rounding in the halves and in
    // the scroll position.
    view->SetZoom(3, 1);
    const QRect after = view->Grid().ImageRect(0, QSize(3000, 2400));
    EXPECT_NEAR(view->ScrollPosition().x() + after.width() / 2, centre.x() * 3 / 2, 2);
    EXPECT_NEAR(view->ScrollPosition().y() + after.height() / 2, centre.y() * 3 / 2, 2);

    QTest::keyClick(view.get(), Qt::Key_End);
    const int right = view->ScrollPosition().x();
    // The furthest scroll position is the zoomed width less the visible width, which puts the last
    // image column at the right edge of the cell.
    EXPECT_EQ(right, 3000 - view->Grid().ImageRect(0, QSize(3000, 2400)).width());
    QTest::keyClick(view.get(), Qt::Key_Home);
    EXPECT_EQ(view->ScrollPosition().x(), 0);

    // The wheel scrolls toward the top while "CtrlZoom" is set, and zooms with Ctrl.
    Program::MainFrame().Settings().startup.ctrlZoom = true;
    // The check needs room above the view: from position 0 the wheel could not scroll any further
    // up.
    const int top = view->ScrollPosition().y();
    // An angle delta of 120 is one notch of the wheel, turned away from the user. The event goes
    // to the viewport, where a scroll area receives its wheel input, and sendEvent() delivers it
    // before returning.
    QWheelEvent forward(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &forward);
    EXPECT_LT(view->ScrollPosition().y(), top);
    EXPECT_EQ(view->Zoom().num, 3);
    QWheelEvent zoomIn(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                       Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &zoomIn);
    // Compared as a quotient because a zoom step may change the denominator too.
    EXPECT_GT(double(view->Zoom().num) / view->Zoom().den, 3.0);
}

TEST_F(CompareWindowTest, ClosingComparedWindowsEmptiesCellsThenClosesTheWindow)
{
    CScopeView* a = Open(64, 48);
    CScopeView* b = Open(64, 48);
    CompareCells two = Cells({a, b});
    ASSERT_TRUE(OpenCompareWindow(two));
    EXPECT_EQ(CompareWindowCount(), 1);
    // One image is left, which is nothing to compare, so the whole window goes. Image a stays open
    // and is used again below.
    Close(b);
    EXPECT_EQ(CompareWindowCount(), 0);

    CScopeView* c = Open(64, 48);
    CScopeView* d = Open(64, 48);
    CScopeView* e = Open(64, 48);
    CompareCells four = Cells({a, c, d, e});
    CCompareFrame* frame = OpenCompareWindow(four);
    ASSERT_TRUE(frame);
    // With four cells the window survives two closings, since d and e remain. Emptied cells keep
    // their place: d is still in cell 2 and does not move up.
    Close(c);
    Close(a);
    ASSERT_EQ(CompareWindowCount(), 1);
    EXPECT_EQ(frame->View()->Cells()[0].view, nullptr);
    EXPECT_EQ(frame->View()->Cells()[1].view, nullptr);
    EXPECT_EQ(frame->View()->Cells()[2].view, d);
    // Only e is left now, so the window closes; `frame` must not be used from here on.
    Close(d);
    EXPECT_EQ(CompareWindowCount(), 0);
    EXPECT_TRUE(CompareViews().empty());
}

TEST_F(CompareWindowTest, ZoomBoxAndCommandsReachTheActiveCompareWindow)
{
    CompareCells cells = Cells({Open(1000, 800), Open(1000, 800)});
    CCompareFrame* frame = OpenCompareWindow(cells);
    ASSERT_TRUE(frame);
    // The new window has to become the active one first, because the zoom box and the commands act
    // on the active compare window.
    ProcessEvents();
    ASSERT_EQ(ActiveCompareFrame(), frame);
    auto* box = qobject_cast<QComboBox*>(Main().ToolbarBoxes().ZoomBox());
    ASSERT_TRUE(box);
    box->setEditText(QStringLiteral("12.34%"));
    // Setting the text alone does not apply it; Return in the edit field does.
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(frame->View()->Zoom().num, 123);
    EXPECT_EQ(frame->View()->Zoom().den, 1000);
    AppCommands().Execute(ID_ZOOM_KEY_50);
    EXPECT_EQ(frame->View()->ZoomPaneText(), QStringLiteral("Zoom: 50%"));
}

TEST_F(CompareWindowTest, ImagesOfAnotherSizeShowTheImageAreaAndCopiesFollowTheRules)
{
    CScopeView* a = Open(200, 100, 8);
    CScopeView* b = Open(200, 100, 48);
    auto view = Compare({a, b}, QSize(604, 300));
    view->SetZoom(1, 1);
    view->show();
    // The copies are checked after a forced paint, so that whatever painting prepares is in place.
    view->grab();
    // 8 bits get no copy; a deep image at 1:1 gets a 24-bit copy of its own size.
    EXPECT_FALSE(view->Cells()[0].copy);
    ASSERT_TRUE(view->Cells()[1].copy);
    EXPECT_EQ(view->Cells()[1].copy->biBitCount, 24);
    EXPECT_EQ(view->Cells()[1].copy->biWidth, 200);
    view->SetZoom(1, 2);
    // No paint lies between the zoom change and this check, so changing the zoom itself must drop
    // the copy made for 1:1.
    EXPECT_FALSE(view->Cells()[1].copy);

    // Replacing an image by another size: its cell shows the image-area colour.
    b->SetImage(DibHandle(DibCreate(201, 100, 24)), CScopeView::UpdateGeometry);
    ProcessEvents();
    const QImage shot = view->viewport()->grab().toImage();
    // One pixel of difference in width, 201 against 200, is enough to keep the image out of its
    // cell. The centre is sampled because an image would cover it.
    const QRect cell = view->Grid().CellRect(1);
    EXPECT_EQ(QColor(shot.pixel(cell.center())).rgb(), GetWorkspaceColor(view.get()).rgb());
}

TEST_F(CompareWindowTest, CompareDialogOffersImagesOfTheSameSizeWithAFile)
{
    CScopeView* current = Open(1920, 1080, 24, QStringLiteral("current.png"));
    Open(1920, 1080, 24, QStringLiteral("one.png"));
    Open(1920, 1080, 24, QStringLiteral("two.png"));
    Open(1920, 1200, 24, QStringLiteral("tall.png"));
    Open(1920, 1080);   // never saved
    OpenImageRef source;
    const std::vector<OpenImageRef> candidates = GatherCompareCandidates(current, source);
    // The three are one.png, two.png and the image never saved; tall.png drops out by its height.
    // The dialog then lists only two, as the unsaved image has no file.
    EXPECT_EQ(candidates.size(), 3u);
    CCompareDlg dialog(candidates, source);
    dialog.show();
    ProcessEvents();
    QListWidget* list = dialog.List();
    ASSERT_EQ(list->count(), 2);
    EXPECT_TRUE(dialog.Tip().contains(QStringLiteral("current.png")));
    auto* ok = dialog.findChild<QPushButton*>(QString::number(IDOK));
    ASSERT_TRUE(ok);
    // OK needs exactly one tick: it is disabled with none, enabled with one and disabled again
    // with two.
    EXPECT_FALSE(ok->isEnabled());
    list->item(0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(ok->isEnabled());
    list->item(1)->setCheckState(Qt::Checked);
    EXPECT_FALSE(ok->isEnabled());
    dialog.reject();

    // A single candidate is ticked at once.
    CCompareDlg single({candidates[0]}, source);
    single.show();
    ProcessEvents();
    EXPECT_EQ(single.List()->item(0)->checkState(), Qt::Checked);
    single.reject();
}

TEST_F(CompareWindowTest, ComparingOpensAWindowWithTheCurrentImageFirst)
{
    CScopeView* other = Open(300, 200, 24, QStringLiteral("other.png"));
    CScopeView* current = Open(300, 200, 24, QStringLiteral("current.png"));
    EXPECT_TRUE(CanCompare(current));
    // Set up before OnCompare(), which does not return until the dialog is closed. The only
    // candidate is already ticked, so OK can be clicked straight away.
    WhenModal([](QWidget* modal) {
        auto* list = modal->findChild<QListWidget*>(QString::number(CCompareDlg::kListId));
        ASSERT_TRUE(list);
        modal->findChild<QPushButton*>(QString::number(IDOK))->click();
    });
    OnCompare(current);
    ProcessEvents();
    CCompareFrame* frame = ActiveCompareFrame();
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->View()->Cells().size(), 2u);
    // The image the command was given comes first, although it was opened after the other one.
    EXPECT_EQ(frame->View()->Cells()[0].view, current);
    EXPECT_EQ(frame->View()->Cells()[1].view, other);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Compare"));
}

TEST_F(CompareWindowTest, LongListsMakeTheDialogTallerByAtMostAThird)
{
    EXPECT_EQ(CompareDialogGrowth(200, 12), 0);
    // Three entries beyond 12 add 3/12 of the height, 50 of 200. At that rate 20 entries would add
    // 133, but the growth stops at 60, within a third of 200.
    EXPECT_EQ(CompareDialogGrowth(200, 15), 50);
    EXPECT_EQ(CompareDialogGrowth(200, 20), 60);
}

// --- Mosaic sheets ---------------------------------------------------------------------

class MosaicSheetTest : public CompareWindowTest
{
protected:
    // Each entry opens an image window of its own, so tests compare window counts with one taken
    // after this call. The widths differ by entry, 40, 41 and so on, which tells the pictures
    // apart by size.
    std::vector<MosaicImageEntry> Entries(int count)
    {
        std::vector<MosaicImageEntry> entries;
        for (int i = 0; i < count; ++i) {
            CScopeView* view = Open(40 + i, 30, 24, QStringLiteral("img%1.png").arg(i));
            entries.push_back({QStringLiteral("img%1.png").arg(i), view->Document()->ImageSlot()});
        }
        return entries;
    }
    // Counts image windows only; compare windows have another frame type and add 0.
    int ImageWindowCount() const
    {
        int count = 0;
        for (QMdiSubWindow* child : Main().MdiClient()->subWindowList())
            count += qobject_cast<CScopeFrame*>(child->widget()) ? 1 : 0;
        return count;
    }
    // The page values of one opening of the sheet; the pages go where the program sends them.
    MosaicPageSettings m_settings;
    // Replaces the selection rather than adding to it. Each row must exist, since item() returns
    // null beyond the end of the list.
    static void SelectAll(QListWidget* list, std::initializer_list<int> rows)
    {
        list->clearSelection();
        for (int row : rows)
            list->item(row)->setSelected(true);
    }
};

TEST_F(MosaicSheetTest, AddingFollowsTheGridRule)
{
    CMosaicSheet sheet(Entries(4), m_settings, theApp.MosaicPageHandOver());
    sheet.show();
    ProcessEvents();
    CPageImgList* images = sheet.ImagePage();
    CPagePageset* pageset = sheet.PagesetPage();
    // The list opens with its first entry selected.
    EXPECT_TRUE(images->AvailableList()->item(0)->isSelected());
    images->OnAdd();
    // One entry already gets two columns; the four entries after the next Add get 3 x 2.
    EXPECT_EQ(pageset->Columns, 2);
    EXPECT_EQ(pageset->Rows, 1);
    SelectAll(images->AvailableList(), {1, 2, 3});
    images->OnAdd();
    EXPECT_EQ(pageset->Columns, 3);
    EXPECT_EQ(pageset->Rows, 2);
    EXPECT_TRUE(sheet.PagesDirty);

    // "Auto" off with 2 x 2: Add all and Remove keep it, Add goes back to the rule.
    sheet.SetActivePage(1);
    // Switches "Auto" off. The grid is then written straight into the members, so the controls
    // have to be refreshed to show the same values.
    pageset->OnAutoToggled();
    pageset->Columns = pageset->Rows = 2;
    pageset->RefreshControls();
    // Adding does not use up the available entries, so the same image can be chosen twice: 4 + 4
    // makes 8, Remove leaves 7 and the last Add makes 8 again.
    images->OnAddAll();
    EXPECT_EQ(pageset->Columns, 2);
    SelectAll(images->SelectedList(), {0});
    images->OnRemove();
    EXPECT_EQ(pageset->Rows, 2);
    SelectAll(images->AvailableList(), {0});
    images->OnAdd();
    EXPECT_EQ(pageset->Columns, 3);   // 8 entries: 3 x 3
    EXPECT_EQ(pageset->Rows, 3);
    sheet.reject();
}

TEST_F(MosaicSheetTest, RemovingKeepsTheOthersInOrderAndClearRendersNothing)
{
    CMosaicSheet sheet(Entries(3), m_settings, theApp.MosaicPageHandOver());
    sheet.show();
    ProcessEvents();
    CPageImgList* images = sheet.ImagePage();
    images->OnAddAll();
    SelectAll(images->SelectedList(), {1});
    images->OnRemove();
    ASSERT_EQ(sheet.Selected.size(), 2u);
    EXPECT_EQ(sheet.Selected[0].Name, QStringLiteral("img0.png"));
    EXPECT_EQ(sheet.Selected[1].Name, QStringLiteral("img2.png"));
    EXPECT_EQ(images->SelectedList()->item(1)->text(), QStringLiteral("img2.png"));

    images->OnClear();
    // An empty selection leaves nothing to draw, so Apply() below succeeds without opening a
    // window.
    EXPECT_FALSE(sheet.PagesDirty);
    const int before = ImageWindowCount();
    EXPECT_TRUE(sheet.Apply());
    ProcessEvents();
    EXPECT_EQ(ImageWindowCount(), before);
    sheet.reject();
}

TEST_F(MosaicSheetTest, NineImagesOnTwoByTwoPagesOpenThreeWindows)
{
    CMosaicSheet sheet(Entries(9), m_settings, theApp.MosaicPageHandOver());
    sheet.show();
    ProcessEvents();
    sheet.SetActivePage(1);
    CPagePageset* pageset = sheet.PagesetPage();
    // "Auto" has to be off before the images are added, or the grid rule would replace the typed 2
    // x 2.
    pageset->OnAutoToggled();
    auto* columns = pageset->findChild<QLineEdit*>(QString::number(CPagePageset::kColumnsId));
    auto* rows = pageset->findChild<QLineEdit*>(QString::number(CPagePageset::kRowsId));
    columns->setText(QStringLiteral("2"));
    rows->setText(QStringLiteral("2"));
    sheet.ImagePage()->OnAddAll();
    const int before = ImageWindowCount();
    ASSERT_TRUE(sheet.Apply());
    ProcessEvents();
    // Nine images at four to a page make 4 + 4 + 1, so three pages. The loop below relies on this
    // check: with fewer than three views, size() - 3 would wrap around.
    ASSERT_EQ(ImageWindowCount(), before + 3);
    // The pages open in page order; each is a 24-bit 1024 x 1280 bottom-up block.
    const ScopeViewList& views = theApp.OpenViewList;
    for (std::size_t i = views.size() - 3; i < views.size(); ++i) {
        const PackedDib* page = views[i]->Document()->Image();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->biSize, 40u);
        // A row of 1024 pixels takes 3072 bytes, already a multiple of 4, so rows need no padding
        // and the image size is exactly width * 3 * height.
        EXPECT_EQ(page->biWidth, 1024);
        EXPECT_EQ(page->biHeight, 1280);
        EXPECT_EQ(page->biBitCount, 24);
        EXPECT_EQ(page->biSizeImage, 1024u * 3 * 1280);
    }
    // The third page holds one picture; its other cells stay white.
    const PackedDib* last = views.back()->Document()->Image();
    // Repeats the sheet's layout with the same count, grid, settings and font height; with other
    // values the rectangles would miss the cells that were drawn.
    const MosaicLayout layout = LayoutMosaic(9, false, 2, 2, m_settings, QFontMetrics(sheet.PageFont).height());
    const QRect second = layout.cells[0][1];
    const std::uint8_t* pixel = DibRow(last, second.center().y()) + 3 * second.center().x();
    EXPECT_EQ(pixel[0], 255);
    // The first picture of the third page is drawn (black, as made).
    const QRect first = MosaicPictureRect(QSize(48, 30), layout.cells[0][0], 16);
    const std::uint8_t* picture = DibRow(last, first.center().y()) + 3 * first.center().x();
    EXPECT_EQ(picture[0], 0);

    // Applying again without a change draws nothing.
    EXPECT_TRUE(sheet.Apply());
    // A page drawn again would open its window by now, so the unchanged count covers late windows
    // as well.
    ProcessEvents();
    EXPECT_EQ(ImageWindowCount(), before + 3);
    sheet.reject();
}

TEST_F(MosaicSheetTest, QuarterSizeAndGridRangeChecks)
{
    CMosaicSheet sheet(Entries(1), m_settings, theApp.MosaicPageHandOver());
    sheet.show();
    ProcessEvents();
    sheet.SetActivePage(1);
    CPagePageset* pageset = sheet.PagesetPage();
    pageset->OnQuarterSizeToggled();
    // The toggle multiplies both sides by 4, 1024 to 4096 and 1280 to 5120, and the second one
    // divides them again. The sheet works on the fixture's settings object itself, so the change
    // shows here without Apply().
    EXPECT_EQ(m_settings.PageWidth, 4096);
    EXPECT_EQ(m_settings.PageHeight, 5120);
    pageset->OnQuarterSizeToggled();
    EXPECT_EQ(m_settings.PageWidth, 1024);
    EXPECT_EQ(m_settings.PageHeight, 1280);

    pageset->OnAutoToggled();
    auto* rows = pageset->findChild<QLineEdit*>(QString::number(CPagePageset::kRowsId));
    // The two values lie just outside the range, one below 1 and one above 100000.
    for (const char* text : {"0", "100001"}) {
        // Cleared for each value, so that the message found below belongs to this one and not to
        // the previous round.
        m_boxes.Clear();
        rows->setText(QString::fromLatin1(text));
        EXPECT_FALSE(pageset->SaveExchange()) << text;
        ASSERT_FALSE(m_boxes.Texts().isEmpty());
        EXPECT_TRUE(m_boxes.Texts().last().contains(QStringLiteral("between 1 and 100000")));
        // The bad text is still in the field, so Apply() has to refuse as well.
        EXPECT_FALSE(sheet.Apply());
    }
    sheet.reject();
}

TEST_F(MosaicSheetTest, GridsWithoutRoomKeepTheSheetOpenWithAMessage)
{
    CMosaicSheet sheet(Entries(1), m_settings, theApp.MosaicPageHandOver());
    sheet.show();
    ProcessEvents();
    sheet.ImagePage()->OnAddAll();
    // A single image gets two columns, and a gap of 2000 between them is wider than the whole
    // 1024-pixel page. The sheet sees the new value although it was set after the images were
    // added.
    m_settings.ColSpacing = 2000;
    const int before = ImageWindowCount();
    EXPECT_FALSE(sheet.Apply());
    EXPECT_EQ(ImageWindowCount(), before);
    EXPECT_TRUE(m_boxes.Texts().last().contains(QStringLiteral("no room")));
    sheet.reject();
}

} // namespace
