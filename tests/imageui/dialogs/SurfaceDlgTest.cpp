// The 3D surface dialog and its two option pages: opening folded, the fold-out, the
// sliders, the coupling of true colour and lighting, the stored choices, reset, the
// mouse and the wheel. The picture itself needs OpenGL: that test runs on an X
// display (Xvfb with Mesa's software renderer) and skips elsewhere.

#include "imageui/dialogs/3DDlg.h"
#include "tests/support/SkipOrFail.h"

#include "imageui/commands/ProcessingSettings.h"
#include "imageui/dialogs/ImageDialogs.h"
#include "imageui/dialogs/LightingDlg.h"
#include "imageui/dialogs/RenderModeDlg.h"
#include "imageui/dialogs/Surface3D.h"
#include "libs/parlo/parlo.h"
#include "platform/CommandRouter.h"
#include "platform/MessageBox.h"
#include "res/CommandIds.h"
#include "tests/support/TestEnvironment.h"
#include "ui/Texts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <functional>

namespace {

// A 24-bit image whose pixel (column, row from the top) has the colour given.
DibHandle MakeImage(int width, int height, const std::function<QRgb(int, int)>& color)
{
    // DibRow is given y counted from the top and returns the bytes of that row, so color sees the
    // coordinates of the picture as it is looked at.
    DibHandle image(DibCreate(width, height, 24));
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = DibRow(image.get(), y);
        for (int x = 0; x < width; ++x) {
            const QRgb c = color(x, y);
            // A pixel takes three bytes in the order blue, green, red: pixel 2 fills bytes 6, 7
            // and 8.
            row[3 * x] = std::uint8_t(qBlue(c));
            row[3 * x + 1] = std::uint8_t(qGreen(c));
            row[3 * x + 2] = std::uint8_t(qRed(c));
        }
    }
    return image;
}

// Hills of colour, like a stained sample under the microscope.
DibHandle Photo()
{
    // hill and ridge both stay within 0 and 1, so red runs from 40 to 240, green from 60 to 210 at
    // most and blue from 80 to 200, and no channel wraps when it is cut to a byte. The size
    // matters too: the opening test expects the light at 120 and 90, half of 240 and half of 180.
    return MakeImage(240, 180, [](int x, int y) {
        const double hill = 0.5 + 0.5 * std::sin(x / 19.0) * std::cos(y / 23.0);
        const double ridge = std::exp(-std::pow((x - 150) / 30.0, 2) - std::pow((y - 70) / 25.0, 2));
        return qRgb(int(40 + 200 * ridge), int(60 + 150 * hill * (1 - ridge)), int(200 - 120 * hill));
    });
}

// Pixels of the picture that are not the white background.
int Drawn(const QImage& picture)
{
    // The mask drops the alpha byte, so a white pixel counts as background whatever its alpha.
    int drawn = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            drawn += (picture.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    return drawn;
}

// The tests compare the result with 0 or 1, so the 77 passed along cannot be taken for either of
// them.
DWORD Stored(const char* name)
{
    return ReadProcessingDword(QStringLiteral("3DDlg"), QString::fromLatin1(name), 77);
}

// The stored choices outlive a dialog and even a test: the reset test ends with both at 1. SetUp
// therefore writes them back to 0 before each test, which is why the boxes for axes and light can
// be expected unchecked at the first opening.
class SurfaceDlgTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The tests compare captions such as "3D Surface" and "Render Mode" literally, so the
        // English texts have to be loaded before a dialog is made.
        parlo_init(SourceDir() + "/res/parlo", "en");
        g_zentilKey.path = QStringLiteral("zentil");
        WriteProcessingDword(QStringLiteral("3DDlg"), QStringLiteral("Axis"), 0);
        WriteProcessingDword(QStringLiteral("3DDlg"), QStringLiteral("EnableLight"), 0);
    }
    void TearDown() override { g_zentilKey.path.clear(); }

    // Returns the dialog already shown. The tests pass images that live longer than the dialog:
    // photo belongs to the fixture, and local images are declared before the dialog, so they are
    // destroyed after it.
    std::unique_ptr<C3DDlg> Open(const PackedDib* image)
    {
        // On a real display the pointer stays away from the view: only the test moves
        // over it.
        QCursor::setPos(0, 0);
        auto dialog = std::make_unique<C3DDlg>(image);
        dialog->show();
        return dialog;
    }

    // A control is found by its object name, which is its id written in decimal. The result is
    // null if no child of type T has that name, and the callers use it unchecked, so both the type
    // and the parent must fit.
    template <class T>
    static T* Item(const QWidget* parent, int id)
    {
        return parent->findChild<T*>(QString::number(id));
    }

    // Delivers the event straight to the widget and returns once it is handled, so the next line
    // can check the effect. The point is in the widget's own coordinates; button is the one that
    // changed, buttons the state after the change, so a release leaves its own button out of the
    // second.
    static void Send(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, to->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(to, &event);
    }
    // The position is (5, 5) in each call, yet the mouse test expects a zoom only after a move
    // over the view. What counts is therefore the last mouse move, not the place the wheel event
    // carries.
    static void Wheel(QWidget* to, int delta)
    {
        const QPointF at(5, 5);
        QWheelEvent event(at, to->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(to, &event);
    }

    // A new fixture object is made for each test, so no test sees an image another one has used.
    DibHandle photo = Photo();
};

TEST_F(SurfaceDlgTest, OpensFoldedWithTheInitialAnglesAndUnfoldsToRenderMode)
{
    auto dialog = Open(photo.get());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("3D Surface"));
    EXPECT_FALSE(dialog->IsExpanded());
    // Folded, the window ends exactly where the tab control begins; the tab is cut off by the
    // window's edge.
    EXPECT_EQ(dialog->width(), dialog->Tab()->x());
    auto* tilt = Item<QSlider>(dialog.get(), C3DDlg::kTiltSlider);
    auto* turn = Item<QSlider>(dialog.get(), C3DDlg::kTurnSlider);
    // These are the sliders' values. The surface itself gets its initial angles only at its first
    // paint, so they are not compared with it here.
    EXPECT_EQ(tilt->value(), -44);
    EXPECT_EQ(tilt->minimum(), -90);
    EXPECT_EQ(tilt->maximum(), -10);
    EXPECT_EQ(turn->value(), 10);
    EXPECT_EQ(Item<QLabel>(dialog.get(), C3DDlg::kTiltText)->text(), QStringLiteral("-44"));

    auto* toggle = Item<QPushButton>(dialog.get(), C3DDlg::kToggle);
    toggle->click();
    EXPECT_TRUE(dialog->IsExpanded());
    EXPECT_EQ(toggle->text(), QStringLiteral("<<"));
    // right() is the last pixel column inside the tab, so a greater width means that the tab is
    // visible over its full width.
    EXPECT_GT(dialog->width(), dialog->Tab()->geometry().right());
    EXPECT_EQ(dialog->Tab()->currentWidget(), dialog->RenderModePage());
    EXPECT_EQ(dialog->Tab()->tabText(0), QStringLiteral("Render Mode"));
    toggle->click();
    EXPECT_EQ(toggle->text(), QStringLiteral(">>"));
    EXPECT_EQ(dialog->width(), dialog->CollapsedWidth());

    // The first opening of the pages: Quads, "Polygon" and "True Color" checked,
    // both steps 10, the light over the middle at the peak luma.
    const CRenderModeDlg* render = dialog->RenderModePage();
    EXPECT_TRUE(Item<QRadioButton>(render, CRenderModeDlg::kQuads)->isChecked());
    EXPECT_TRUE(render->PolygonBox()->isChecked());
    EXPECT_EQ(Item<QSlider>(render, CRenderModeDlg::kHorizontalSlider)->value(), 10);
    const CLightingDlg* lighting = dialog->LightingPage();
    EXPECT_EQ(lighting->Slider(CLightingDlg::kAmbientSlider)->value(), 100);
    // The label does not repeat the slider's number: position 50 reads as 1.00.
    EXPECT_EQ(lighting->Slider(CLightingDlg::kSpecularSlider)->value(), 50);
    EXPECT_EQ(Item<QLabel>(lighting, CLightingDlg::kSpecularText)->text(), QStringLiteral("1.00"));
    EXPECT_EQ(lighting->Slider(CLightingDlg::kXSlider)->value(), 120);
    // The light starts in the middle of its height range, which runs up to twice the peak luma.
    EXPECT_EQ(lighting->Slider(CLightingDlg::kYSlider)->value(), dialog->Surface()->peakLuma);
    EXPECT_EQ(lighting->Slider(CLightingDlg::kYSlider)->maximum(), 2 * dialog->Surface()->peakLuma);
    EXPECT_EQ(lighting->Slider(CLightingDlg::kZSlider)->value(), 90);
}

TEST_F(SurfaceDlgTest, LightAndTrueColourAreCoupledAndTheLightIsRemembered)
{
    {
        // The inner block destroys this dialog before the second one opens, so whatever the second
        // shows about the light can only come from the stored choice.
        auto dialog = Open(photo.get());
        CLightingDlg* lighting = dialog->LightingPage();
        CRenderModeDlg* render = dialog->RenderModePage();
        EXPECT_FALSE(lighting->EnableLightBox()->isChecked());
        EXPECT_FALSE(lighting->Slider(CLightingDlg::kZSlider)->isEnabled());
        // Bands first, then the light: it brings true colour back.
        render->TrueColorBox()->click();
        // Without true colour the light's box is disabled, and click() on a disabled button does
        // nothing. True colour has to come back first for the click on the light below to count.
        EXPECT_FALSE(dialog->Surface()->trueColor);
        EXPECT_FALSE(lighting->EnableLightBox()->isEnabled());
        render->TrueColorBox()->click();
        lighting->EnableLightBox()->click();
        EXPECT_TRUE(dialog->Surface()->lighting);
        EXPECT_TRUE(lighting->Slider(CLightingDlg::kZSlider)->isEnabled());
        EXPECT_EQ(Stored("EnableLight"), 1u);
        // setValue emits the slider's change signal just as a drag would, so the page passes the
        // value on to the surface at once.
        lighting->Slider(CLightingDlg::kZSlider)->setValue(33);
        EXPECT_EQ(dialog->Surface()->lightPosition.z, 33.0f);
        lighting->Slider(CLightingDlg::kShininessSlider)->setValue(0);
        EXPECT_EQ(dialog->Surface()->shininess, 0.0f);
        EXPECT_EQ(Item<QLabel>(lighting, CLightingDlg::kShininessText)->text(), QStringLiteral("0.00"));
    }
    auto dialog = Open(photo.get());
    CLightingDlg* lighting = dialog->LightingPage();
    EXPECT_TRUE(lighting->EnableLightBox()->isChecked());
    // The first dialog left EnableLight at 1, so the new one starts with the light on, together
    // with true colour, although nothing was clicked in it.
    EXPECT_TRUE(dialog->Surface()->lighting);
    EXPECT_TRUE(dialog->Surface()->trueColor);

    // Unchecking "True Color" puts the light out without touching the stored choice.
    dialog->RenderModePage()->TrueColorBox()->click();
    EXPECT_FALSE(dialog->Surface()->lighting);
    EXPECT_FALSE(lighting->EnableLightBox()->isChecked());
    for (int id : {CLightingDlg::kAmbientSlider, CLightingDlg::kSpecularSlider, CLightingDlg::kShininessSlider,
                   CLightingDlg::kXSlider, CLightingDlg::kYSlider, CLightingDlg::kZSlider})
        EXPECT_FALSE(lighting->Slider(id)->isEnabled()) << id;
    // Box and stored value now differ: only a click on the light's own box writes the choice, not
    // the unchecking that comes with true colour.
    EXPECT_EQ(Stored("EnableLight"), 1u);
}

TEST_F(SurfaceDlgTest, LineThenQuadsMakesTheFillFollowPolygonAgain)
{
    auto dialog = Open(photo.get());
    CRenderModeDlg* render = dialog->RenderModePage();
    Item<QRadioButton>(render, CRenderModeDlg::kLine)->click();
    EXPECT_EQ(dialog->Surface()->renderMode, 0);
    // Line mode switches the fill off but leaves the "Polygon" box checked while disabled. The box
    // keeps the user's choice, and going back to Quads reads the fill from it again.
    EXPECT_FALSE(dialog->Surface()->filled);
    EXPECT_FALSE(render->PolygonBox()->isEnabled());
    EXPECT_TRUE(render->PolygonBox()->isChecked());
    Item<QRadioButton>(render, CRenderModeDlg::kQuads)->click();
    EXPECT_EQ(dialog->Surface()->renderMode, 1);
    EXPECT_TRUE(dialog->Surface()->filled);
    EXPECT_TRUE(render->PolygonBox()->isEnabled());
    EXPECT_FALSE(Item<QRadioButton>(render, CRenderModeDlg::kLine)->isChecked());

    Item<QSlider>(render, CRenderModeDlg::kVerticalSlider)->setValue(3);
    // The vertical slider sets the step between sampled rows; 3 takes one row in three.
    EXPECT_EQ(dialog->Surface()->rowStep, 3);
    EXPECT_EQ(Item<QLabel>(render, CRenderModeDlg::kVerticalText)->text(), QStringLiteral("3"));
}

TEST_F(SurfaceDlgTest, ResetRestoresTheDefaultsAndKeepsTheStoredChoices)
{
    auto dialog = Open(photo.get());
    // Four settings are moved away from their defaults first, two of them stored ones, so that the
    // reset has something to undo in the dialog, on both pages and in the surface.
    Item<QCheckBox>(dialog.get(), C3DDlg::kAxisShown)->click();
    dialog->LightingPage()->EnableLightBox()->click();
    Item<QSlider>(dialog.get(), C3DDlg::kTurnSlider)->setValue(-60);
    Item<QRadioButton>(dialog->RenderModePage(), CRenderModeDlg::kTriangle)->click();
    EXPECT_EQ(dialog->Surface()->turn, -60.0f);
    EXPECT_TRUE(dialog->Surface()->axesShown);
    ASSERT_EQ(Stored("Axis"), 1u);

    Item<QPushButton>(dialog.get(), C3DDlg::kReset)->click();
    const C3DSurface* surface = dialog->Surface();
    EXPECT_FALSE(surface->axesShown);
    EXPECT_FALSE(surface->lighting);
    EXPECT_EQ(surface->renderMode, 1);
    // The surface stands at 0 while the slider below already shows 10. With setupPending set, the
    // next paint adds the initial angles and brings the two together; setting 10 here as well
    // would give 20 after that paint.
    EXPECT_EQ(surface->turn, 0.0f);
    EXPECT_TRUE(surface->setupPending);
    EXPECT_FALSE(Item<QCheckBox>(dialog.get(), C3DDlg::kAxisShown)->isChecked());
    EXPECT_FALSE(dialog->LightingPage()->EnableLightBox()->isChecked());
    EXPECT_TRUE(Item<QRadioButton>(dialog->RenderModePage(), CRenderModeDlg::kQuads)->isChecked());
    EXPECT_EQ(Item<QSlider>(dialog.get(), C3DDlg::kTurnSlider)->value(), 10);
    // Reset unchecks both boxes without writing to the settings, so the choices made by the clicks
    // above stay stored for the next opening.
    EXPECT_EQ(Stored("Axis"), 1u);
    EXPECT_EQ(Stored("EnableLight"), 1u);

    // The next opening shows the stored axes again.
    auto next = Open(photo.get());
    EXPECT_TRUE(Item<QCheckBox>(next.get(), C3DDlg::kAxisShown)->isChecked());
    EXPECT_TRUE(next->Surface()->axesShown);
}

TEST_F(SurfaceDlgTest, ABlackImageGivesTheHeightOfTheLightOnePosition)
{
    // With all pixels black the peak luma is 0, so the upper limit of twice the peak is 0 too and
    // the slider has a single position.
    const DibHandle black = MakeImage(50, 40, [](int, int) { return qRgb(0, 0, 0); });
    auto dialog = Open(black.get());
    const QSlider* y = dialog->LightingPage()->Slider(CLightingDlg::kYSlider);
    EXPECT_EQ(y->minimum(), 0);
    EXPECT_EQ(y->maximum(), 0);
    EXPECT_EQ(y->value(), 0);
}

TEST_F(SurfaceDlgTest, MouseTurnsAndPansAndTheWheelZoomsOverTheViewOnly)
{
    auto dialog = Open(photo.get());
    C3DSurface* surface = dialog->Surface();
    // No move over the view yet: the last point (0, 0) lies outside it.
    Wheel(dialog.get(), -120);
    // 0.1 is the scale the surface starts with, so the first turn of the wheel changed nothing.
    EXPECT_FLOAT_EQ(surface->scale, 0.1f);

    // The events go to the dialog, so the point is taken from the surface's geometry within it,
    // not from the surface's own rectangle.
    const QPoint inside = surface->geometry().center();
    Send(dialog.get(), QEvent::MouseMove, inside, Qt::NoButton, Qt::NoButton);
    Wheel(dialog.get(), -120);
    EXPECT_EQ(surface->wheelLevel, 1);
    // One notch of -120 halves the scale here, from 0.1 to 0.05, and raises the level by one.
    EXPECT_NEAR(surface->scale, 0.05f, 1e-6f);

    // Turning: the sliders follow; a release outside the view keeps the drag.
    surface->turn = 10.0f;
    // Writing both angles directly gives the drag a known start, whether or not a first paint has
    // already added the initial ones.
    surface->tilt = -44.0f;
    Send(dialog.get(), QEvent::MouseButtonPress, inside, Qt::LeftButton, Qt::LeftButton);
    // Both buttons go down at the same point, so the next move could turn as well as pan.
    Send(dialog.get(), QEvent::MouseButtonPress, inside, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    Send(dialog.get(), QEvent::MouseMove, inside + QPoint(-5, 4), Qt::NoButton, Qt::LeftButton | Qt::RightButton);
    // The move is 5 to the left and 4 down. Left adds to the turn, 10 + 5 = 15, and down takes
    // from the tilt, -44 - 4 = -48.
    EXPECT_EQ(surface->turn, 15.0f);
    EXPECT_EQ(surface->tilt, -48.0f);
    EXPECT_EQ(surface->panX, 0); // turning wins
    EXPECT_EQ(Item<QSlider>(dialog.get(), C3DDlg::kTurnSlider)->value(), 15);
    EXPECT_EQ(Item<QLabel>(dialog.get(), C3DDlg::kTiltText)->text(), QStringLiteral("-48"));
    const QPoint outside(dialog->width() - 2, dialog->height() - 2);
    // The release below proves something only if its point really lies off the view, so the layout
    // is checked first.
    ASSERT_FALSE(surface->geometry().contains(outside));
    Send(dialog.get(), QEvent::MouseButtonRelease, outside, Qt::LeftButton, Qt::RightButton);
    EXPECT_TRUE(surface->turning);
    Send(dialog.get(), QEvent::MouseButtonRelease, inside, Qt::LeftButton, Qt::RightButton);
    EXPECT_FALSE(surface->turning);
    // Now the right drag pans; turning past the limits stops there.
    Send(dialog.get(), QEvent::MouseMove, inside + QPoint(7, 3), Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(surface->panX, 7); // from the press: the turning moves did not pan
    // Measured from the last turning move, which ended at (-5, 4), the pan would have been 12 and
    // -1 instead of 7 and 3.
    EXPECT_EQ(surface->panY, 3);
    surface->turning = true;
    // From 1000 to 0 is a move of 1000 to the left, which would take the turn from 15 to 1015; it
    // is held at 90.
    surface->lastTurnX = 1000;
    surface->TrackMouse(0, 0);
    EXPECT_EQ(surface->turn, 90.0f);
}

TEST_F(SurfaceDlgTest, TheSurfacePlotCommandOpensItForTwentyFourBitImagesOnly)
{
    // The command itself reaching the plot: CommandDialogsTest, on image views.
    ImageCommandTable commands;
    InstallImageDialogs(commands);
    ASSERT_TRUE(HasCommandHandler(ID_PROCESS_SURFACE_PLOT));
    DibHandle grey(DibCreate(20, 20, 8));
    // An 8-bit image and no image at all both end in IDCANCEL without a dialog, so a caller can
    // treat them like a plot the user closed.
    EXPECT_EQ(RunSurfacePlot(grey.get()), IDCANCEL);
    EXPECT_EQ(RunSurfacePlot(nullptr), IDCANCEL);
}

TEST_F(SurfaceDlgTest, WithoutOpenGLThePlotSaysSoInsteadOfOpening)
{
    // The offscreen platform has no OpenGL, like a display without GLX: a window
    // with the surface would crash Qt when painted.
    ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("offscreen"));
    EXPECT_FALSE(SurfaceCanBeDrawn());
    QStringList boxes;
    // The handler writes into a local list, so the previous one has to be back before this test
    // returns.
    const MessageBoxHandler previous = SetMessageBoxHandler([&](const MessageBoxRequest& box) {
        boxes << box.text;
        return IDOK;
    });
    // photo has 24 bits and would pass the check on the image, so the cancel here comes from
    // OpenGL alone.
    EXPECT_EQ(RunSurfacePlot(photo.get()), IDCANCEL);
    SetMessageBoxHandler(previous);
    EXPECT_EQ(boxes, QStringList{Text(u"ids_3dnoopengl")});
    // value(0) gives an empty string when no box came up, so the check fails instead of reading
    // past the end of the list.
    EXPECT_TRUE(boxes.value(0).contains(QLatin1String("OpenGL")));
}

TEST_F(SurfaceDlgTest, ThePictureShowsTheSurface)
{
    // Only the xcb platform draws the surface in these tests.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        SkipOrFailWithoutTool("OpenGL needs an X display");
    auto dialog = Open(photo.get());
    Item<QCheckBox>(dialog.get(), C3DDlg::kAxisShown)->click();
    dialog->LightingPage()->EnableLightBox()->click();
    // The window has to be on the screen before the picture is taken; a slow software renderer
    // gets up to ten seconds.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), 10000));
    const QImage picture = dialog->Surface()->grabFramebuffer();
    ASSERT_FALSE(picture.isNull());
    EXPECT_FALSE(dialog->Surface()->setupPending);
    // At least a twentieth of the picture must differ from white: of 400 x 300 pixels, more than
    // 6000.
    EXPECT_GT(Drawn(picture), picture.width() * picture.height() / 20);
    // If the variable is set, the picture is also saved under the path it holds, for looking at it
    // by eye.
    if (qEnvironmentVariableIsSet("NORVANE_SURFACE_SHOT"))
        picture.save(qEnvironmentVariable("NORVANE_SURFACE_SHOT"));
    // Only the first paint after a reset adds the initial angles.
    EXPECT_EQ(dialog->Surface()->turn, 10.0f);
    dialog->Surface()->grabFramebuffer();
    // A second paint that added the angles again would show 20 here and -88 below.
    EXPECT_EQ(dialog->Surface()->turn, 10.0f);
    EXPECT_EQ(dialog->Surface()->tilt, -44.0f);
}

TEST_F(SurfaceDlgTest, AUniformImageDrawsAFlatSurface)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        SkipOrFailWithoutTool("OpenGL needs an X display");
    // One grey for the whole image leaves no difference between its lowest and highest value. The
    // picture must still show the surface, though a smaller share of it than the hills do: a
    // fiftieth is enough.
    const DibHandle grey = MakeImage(120, 90, [](int, int) { return qRgb(90, 90, 90); });
    auto dialog = Open(grey.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), 10000));
    const QImage picture = dialog->Surface()->grabFramebuffer();
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(Drawn(picture), picture.width() * picture.height() / 50);
}

} // namespace
