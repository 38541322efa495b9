// What shows an image follows its document by itself: an image window, a compare
// window, the thumbnail strip and the line profile showing one document all show
// its pixels edited in place by a user's command, and the state an undo brings
// back, in the program as its start-up assembles it.

#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "browse/CompareFrame.h"
#include "browse/CompareView.h"
#include "browse/ThumbnailStrip.h"
#include "browse/strip/ThumbnailFrame.h"
#include "browse/strip/ThumbnailView.h"
#include "imageui/dialogs/Graph.h"
#include "imageui/profile/ProfileDlg.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/Rect.h"
#include "platform/CommandRouter.h"
#include "res/CommandIds.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ProgramFixture.h"
#include "view/ImageDocument.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/UrImplPane.h"
#include "view/ViewGrid.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Runs `action` once the next modal window is up, with that window.
void WhenModalUp(std::function<void(QWidget*)> action)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start();
}

// One colour everywhere, so that any copy of any size shows it; inverted, each
// channel's high byte becomes 255 less it.
constexpr QRgb kColour = qRgb(10, 20, 200);
constexpr QRgb kInverted = qRgb(245, 235, 55);

bool Near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 3 && std::abs(qGreen(a) - qGreen(b)) <= 3 &&
           std::abs(qBlue(a) - qBlue(b)) <= 3;
}

QString Describe(QRgb c) { return QColor(c).name(); }

class DocumentFollowersTest : public OrdinaryProgramTest
{
protected:
    void SetUp() override
    {
        OrdinaryProgramTest::SetUp();
        if (IsSkipped())
            return;
        Main().resize(1400, 1000);
        ProcessEvents();
    }

    static CMainFrame& Main() { return Program::MainFrame(); }

    // A window of a 1000 × 800 image of 16 bits a channel in one colour (shown
    // through its high bytes); a name with an extension counts as a saved file,
    // which Compare asks for. Deep and large, so that the image window, the
    // compare window and the strip each draw a copy of their own.
    static CScopeView* Open(const QString& name)
    {
        DibHandle image(DibCreate(1000, 800, 48));
        const std::uint16_t bgr[3] = {std::uint16_t(qBlue(kColour) << 8), std::uint16_t(qGreen(kColour) << 8),
                                      std::uint16_t(qRed(kColour) << 8)};
        for (int y = 0; y < 800; ++y) {
            std::uint8_t* row = DibRow(image.get(), y);
            for (int x = 0; x < 1000; ++x)
                std::memcpy(row + 6 * x, bgr, sizeof bgr);
        }
        CScopeView* view = theApp.OpenDibInNewWindow(image, QByteArray(), nullptr, false, 0.0, true, 0, 0, name);
        ProcessEvents();
        return view;
    }

    // Brings the window's tab to the front, as a click on it does.
    static void Activate(QWidget* window)
    {
        for (QWidget* w = window; w; w = w->parentWidget()) {
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
                Main().MdiClient()->setActiveSubWindow(sub);
                break;
            }
        }
        ProcessEvents();
    }

    // What each window shows of the document now, each looked at in turn.
    struct Shown
    {
        QRgb view = 0;
        QRgb compare = 0;
        QRgb strip = 0;
    };
    Shown Look(CScopeView* view, CCompareView* compare, CThumbnailView* strip)
    {
        Shown shown;
        Activate(view);
        const QPoint centre = view->GetImageDisplayRect().center() - view->ScrollPosition();
        shown.view = view->viewport()->grab().toImage().pixel(centre);
        Activate(compare);
        shown.compare = compare->viewport()->grab().toImage().pixel(compare->Grid().CellRect(0).center());
        Activate(strip);
        const int index = strip->Strip().IndexOf(view);
        EXPECT_GE(index, 0);
        const QRect picture = StripPictureRect(strip->GetCellRect(index), QSize(1000, 800), strip->Strip().Metrics());
        shown.strip = strip->viewport()->grab().toImage().pixel(picture.center());
        return shown;
    }

    static void ExpectAllShow(const Shown& shown, QRgb colour, const char* when)
    {
        EXPECT_TRUE(Near(shown.view, colour)) << when << ": image window shows " << Describe(shown.view).toStdString();
        EXPECT_TRUE(Near(shown.compare, colour))
            << when << ": compare window shows " << Describe(shown.compare).toStdString();
        EXPECT_TRUE(Near(shown.strip, colour)) << when << ": strip shows " << Describe(shown.strip).toStdString();
    }
};

TEST_F(DocumentFollowersTest, AnEditInPlaceAndItsUndoReachEveryWindowShowingTheDocument)
{
    CScopeView* other = Open(QStringLiteral("other.png"));
    CScopeView* edited = Open(QStringLiteral("edited.png"));
    ASSERT_TRUE(other && edited);

    // View > Thumbnails, then View > Compare from the edited window with the other
    // image, then the edited window at 50 %, which it draws from a scaled copy.
    ASSERT_TRUE(Main().RunCommand(ID_VIEW_THUMBNAIL));
    ProcessEvents();
    CThumbnailView* strip = OpenThumbnailView();
    ASSERT_TRUE(strip);
    Activate(edited);
    WhenModalUp([](QWidget* modal) {
        if (auto* ok = modal->findChild<QPushButton*>(QStringLiteral("1")))
            ok->click();
    });
    ASSERT_TRUE(Program::Trigger(ID_VIEW_COMPARE));
    ProcessEvents();
    CCompareFrame* frame = ActiveCompareFrame();
    ASSERT_TRUE(frame);
    CCompareView* compare = frame->View();
    ASSERT_EQ(compare->Cells().size(), 2u);
    ASSERT_EQ(compare->Cells()[0].view, edited);
    Activate(edited);
    ASSERT_TRUE(Program::RunCommand(ID_ZOOM_KEY_50));
    ProcessEvents();

    ExpectAllShow(Look(edited, compare, strip), kColour, "before");
    ASSERT_TRUE(compare->Cells()[0].copy);
    ASSERT_TRUE(strip->HasSmallCopy(edited));

    // Image > Invert changes the pixels of the same block.
    Activate(edited);
    const PackedDib* block = edited->Document()->Image();
    ASSERT_TRUE(Program::Trigger(ID_IMAGE_INVERT));
    ProcessEvents();
    ASSERT_EQ(edited->Document()->Image(), block);
    ExpectAllShow(Look(edited, compare, strip), kInverted, "after Invert");

    // The undo pane's Back puts the state before back, in another block.
    Activate(edited);
    QAction* back = Main().UndoPane()->Action(ID_UNDO_BACKWARD);
    ASSERT_TRUE(back && back->isEnabled());
    back->trigger();
    ProcessEvents();
    ExpectAllShow(Look(edited, compare, strip), kColour, "after Undo");
}

// The line profile reads the pixels along its line again when an edit changes
// them in place, and when the undo pane's Back brings the old ones back.
TEST_F(DocumentFollowersTest, TheLineProfileFollowsThePixelsOfTheDocumentItShows)
{
    CScopeView* view = Open(QStringLiteral("profiled.png"));
    ASSERT_TRUE(view);
    LayerSet& set = view->Document()->Layers();
    LayerSetAddLayer(&set);
    auto* line = new Rect(RectSubKind::Line, ShapeRect{0, 5, 300, 5});
    LayerSetAddShape(&set, line);
    LayerSetClearSelection(&set);
    LayerSetSelect(&set, line, false, false);
    ASSERT_TRUE(Program::Trigger(ID_PROCESS_PROFILE));
    ProcessEvents();
    const auto firstRed = [] {
        std::vector<COLORREF16> samples;
        int fullScale = 0;
        if (ProfileDialog())
            ProfileDialog()->Graph()->GetData(samples, &fullScale);
        return samples.empty() ? -1 : int(samples.front().red);
    };
    const int before = firstRed();
    ASSERT_GE(before, 0);

    ASSERT_TRUE(Program::Trigger(ID_IMAGE_INVERT));
    ProcessEvents();
    EXPECT_NE(firstRed(), before);

    QAction* back = Main().UndoPane()->Action(ID_UNDO_BACKWARD);
    ASSERT_TRUE(back && back->isEnabled());
    back->trigger();
    ProcessEvents();
    EXPECT_EQ(firstRed(), before);
    ProfileDialog()->close();
}

} // namespace
