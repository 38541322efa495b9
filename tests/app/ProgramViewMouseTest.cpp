// The image view's mouse in the program as start-up assembles it: the pipette's
// colour reaches the main window's status bar, and drawing mode works on the
// image's real layers, making one current before the tool gets the press.

#include "app/MainFrame.h"
#include "measure/objects/LayerSet.h"
#include "res/CommandIds.h"
#include "tests/support/ProgramFixture.h"
#include "view/MouseMode.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ViewMouseMode.h"
#include "view/ViewTools.h"
#include "view/ViewZoom.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The status bar's pane of the pipette's read-out.
constexpr UINT kPipettePane = 179;

DibHandle DeepImage(int width, int height, std::uint16_t b, std::uint16_t g, std::uint16_t r)
{
    DibHandle dib(DibCreate(width, height, 48));
    const std::uint16_t samples[3] = {b, g, r};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(DibRow(dib.get(), y) + 6 * x, samples, sizeof samples);
    return dib;
}

class ViewMouseProgramTest : public OrdinaryProgramTest
{
protected:
    CScopeView* OpenPicture(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(qRgb(90, 120, 150));
        const QString path = m_dir.filePath(QStringLiteral("picture.png"));
        EXPECT_TRUE(image.save(path));
        CScopeFrame* frame = Program::OpenImage(path);
        EXPECT_TRUE(frame);
        if (!frame)
            return nullptr;
        frame->View()->Zooming().SetRatio(1, 1);
        ProcessEvents();
        return frame->View();
    }
    static QString PipettePane() { return Program::MainFrame().StatusPaneText(kPipettePane); }

    QTemporaryDir m_dir;
};

TEST_F(ViewMouseProgramTest, ThePipetteShowsTheColourInItsPane)
{
    CScopeView* view = OpenPicture(64, 48);
    ASSERT_TRUE(view);
    view->SetImage(DeepImage(1000, 800, 3000, 2000, 1000), CScopeView::UpdateGeometry);
    view->Zooming().SetRatio(1, 1);
    ProcessEvents();
    ASSERT_TRUE(view->RunCommand(ID_VIEW_PIPETTE));
    EXPECT_EQ(view->MouseMode().Current(), MouseModePipette);
    view->OnMouseMove({}, view->ImageToClientPoint(QPoint(30, 40)));
    EXPECT_EQ(PipettePane(), QStringLiteral("RGB: 1000, 2000, 3000"));

    // Off the image the pane empties.
    view->SetImage(DeepImage(100, 80, 3000, 2000, 1000), CScopeView::UpdateGeometry);
    ProcessEvents();
    const QPoint off = view->ImageToClientPoint(QPoint(-3, -3));
    ASSERT_FALSE(view->IsPointOnImage(off));
    view->OnMouseMove({}, off);
    EXPECT_EQ(PipettePane(), QString());
    view->MouseMode().Set(MouseModeTrack);
}

class RecordingTool : public CTool
{
public:
    void OnLButtonDown(LayerSet*, QWidget*, Qt::KeyboardModifiers, const QPoint& p) override { downs.push_back(p); }
    std::vector<QPoint> downs;
};

TEST_F(ViewMouseProgramTest, DrawingModeMakesALayerCurrentBeforeTheToolGetsThePress)
{
    CScopeView* view = OpenPicture(400, 300);
    ASSERT_TRUE(view);
    LayerSet& set = view->Document()->Layers();
    ASSERT_EQ(LayerSetLayerTotal(&set), 0);
    ToolChoice& tools = view->Tools();
    CTool* lineTool = tools.ToolForKind(5);
    RecordingTool tool;
    // On purpose: a tool that records its presses in place of the program's rectangle tool.
    tools.SetTool(ToolSlot::Rect, &tool);
    tools.SetKind(5);
    view->MouseMode().Set(MouseModeTool);
    const QPoint first = view->ImageToClientPoint(QPoint(20, 30));
    const QPoint second = view->ImageToClientPoint(QPoint(25, 35));

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, first);
    EXPECT_EQ(LayerSetLayerTotal(&set), 1);
    EXPECT_EQ(LayerSetCurrentLayer(&set), 0);
    // No layer current (which ends drawing mode), then drawing mode again.
    LayerSetSetCurrentLayer(&set, -1);
    view->MouseMode().Set(MouseModeTool);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(LayerSetLayerTotal(&set), 1) << "layer 0 made current, none added";
    EXPECT_EQ(LayerSetCurrentLayer(&set), 0);
    EXPECT_EQ(tool.downs, (std::vector<QPoint>{first, second}));

    // Without a current layer a right click leaves drawing mode.
    LayerSetSetCurrentLayer(&set, -1);
    view->MouseMode().Set(MouseModeTool);
    ASSERT_EQ(view->MouseMode().Current(), MouseModeTool);
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, first);
    EXPECT_EQ(view->MouseMode().Current(), MouseModeTrack);
    tools.SetTool(ToolSlot::Rect, lineTool);
    tools.SetKind(0);
}

} // namespace
