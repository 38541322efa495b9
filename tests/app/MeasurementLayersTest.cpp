// The image windows drive their measurement layers: each view's set joins the
// list, follows the view's zoom and scrolling, marks the view modified, hears its
// changes back through the application hook, and carries the block of the
// program's own file.

#include "app/BrandInfo.h"
#include "app/MainFrame.h"
#include "app/MeasurementChangeHook.h"
#include "app/ProcessState.h"
#include "app/ScopeApp.h"
#include "imaging/DibGeometry.h"
#include "libs/parlo/parlo.h"
#include "libs/tessaro/Tessaro.h"
#include "measure/layers/LayerSet.h"
#include "measure/layers/MeasurementHooks.h"
#include "measure/tools/DrawingTools.h"
#include "platform/MessageBox.h"
#include "res/CommandIds.h"
#include "tests/support/MsmBlocks.h"
#include "tests/support/TestEnvironment.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/UndoHistory.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <vector>

namespace {

void ProcessEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

std::vector<int>& Heard()
{
    static std::vector<int> heard;
    return heard;
}

// The application's hook, with every code it is given noted first.
void RecordingHook(int code, QWidget* window, const void* detail)
{
    Heard().push_back(code);
    MeasurementChangeHook(code, window, detail);
}

bool Listed(const LayerSet* set)
{
    const auto& list = LayerSetList();
    return std::find(list.begin(), list.end(), set) != list.end();
}

class MeasurementLayersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(BinDir() + "/../parlo", "en");
        g_bAstronomy = false;
        InitUndoHistories();
        g_pMainFrame = &m_main;
        m_main.resize(1000, 800);
        m_main.show();
        Heard().clear();
        MeasurementHooks().changeHook = &RecordingHook;
    }
    void TearDown() override
    {
        for (QMdiSubWindow* child : m_main.MdiClient()->subWindowList())
            delete child;
        ProcessEvents();
        MeasurementHooks().changeHook = nullptr;
        g_pMainFrame = nullptr;
    }

    CScopeView* Open(const QString& name, int width, int height, const QByteArray& block = QByteArray())
    {
        DibHandle image(DibCreate(width, height, 24));
        ImageFileInfo info;
        ClearImageFileInfo(info);
        QByteArray copy = block;
        if (!copy.isEmpty()) {
            info.TftCompress = 1;
            info.ExtraData = copy.data();
            info.ExtraSize = std::uint32_t(copy.size());
        }
        const QString path = m_dir.filePath(name);
        EXPECT_EQ(Tessaro_Save(path, image.get(), &info), 1);
        CScopeFrame* frame = theApp.OpenImageFile(path);
        return frame ? frame->View() : nullptr;
    }

    CMainFrame m_main;
    QTemporaryDir m_dir;
    MessageBoxRecorder m_boxes;
};

TEST_F(MeasurementLayersTest, EachImageWindowDrivesItsOwnSet)
{
    CScopeView* first = Open(QStringLiteral("first.png"), 64, 48);
    CScopeView* second = Open(QStringLiteral("second.png"), 800, 600);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(Listed(&first->Layers()));
    EXPECT_TRUE(Listed(&second->Layers()));
    EXPECT_EQ(second->Layers().imageRect, (ShapeRect{0, 0, 800, 600}));
    EXPECT_EQ(second->Layers().image, second->Image());

    SetActiveLayerSet(first);
    Heard().clear();
    SetActiveLayerSet(second);
    EXPECT_EQ(ActiveLayerSet(), &second->Layers());
    EXPECT_TRUE(Heard().empty()) << "activation raises no change";
    EXPECT_EQ(second->Layers().selection->enabled, 1);

    // The set maps the viewport as the view does.
    second->SetZoomRatio(2, 1);
    second->horizontalScrollBar()->setValue(70);
    second->verticalScrollBar()->setValue(45);
    ProcessEvents();
    for (const QPoint pixel : {QPoint(100, 80), QPoint(137, 91)}) {
        QPoint point = second->ImageToClientPoint(pixel);
        WindowToImagePoint(point, second);
        EXPECT_EQ(point, pixel);
    }

    EXPECT_FALSE(second->Flags() & CScopeView::FlagLayersModified);
    const int firstHeard = first->LastMeasureChange();
    LayerSetAddLayer(&second->Layers());
    EXPECT_TRUE(second->Flags() & CScopeView::FlagLayersModified);
    EXPECT_EQ(Heard(), (std::vector<int>{MC_LAYER_ADDED, MC_CURRENT_LAYER}));
    EXPECT_EQ(second->LastMeasureChange(), MC_CURRENT_LAYER) << "code 8 came back to the view";
    EXPECT_EQ(first->LastMeasureChange(), firstHeard) << "the other window hears nothing of it";

    LayerSet* closed = &second->Layers();
    delete m_main.MdiClient()->subWindowList().back();
    ProcessEvents();
    EXPECT_FALSE(Listed(closed));
    EXPECT_EQ(ActiveLayerSet(), &first->Layers()) << "the window that became active brought its set";
    EXPECT_TRUE(Listed(&first->Layers()));
}

TEST_F(MeasurementLayersTest, TheProgramsOwnFileCarriesItsBlock)
{
    const QByteArray block = MsmBlock(3.25, 2);
    CScopeView* view = Open(QStringLiteral("measured.tft"), 40, 30, block);
    ASSERT_TRUE(view);
    EXPECT_NE(std::find(Heard().begin(), Heard().end(), int(MC_LOADED)), Heard().end());
    EXPECT_EQ(ActiveLayerSet(), &view->Layers());

    QByteArray written(int(LayerSetGetMsmSize(&view->Layers())), '\0');
    ASSERT_TRUE(LayerSetWriteMsm(&view->Layers(), written.data()));
    EXPECT_EQ(written, block);

    // Saved again with that block and opened once more: still the same bytes.
    ImageFileInfo info;
    ClearImageFileInfo(info);
    info.TftCompress = 1;
    info.ExtraData = written.data();
    info.ExtraSize = std::uint32_t(written.size());
    const QString again = m_dir.filePath(QStringLiteral("again.tft"));
    ASSERT_EQ(Tessaro_Save(again, view->Image(), &info), 1);
    CScopeFrame* frame = theApp.OpenImageFile(again);
    ASSERT_TRUE(frame);
    QByteArray reread(int(LayerSetGetMsmSize(&frame->View()->Layers())), '\0');
    ASSERT_TRUE(LayerSetWriteMsm(&frame->View()->Layers(), reread.data()));
    EXPECT_EQ(reread, block);
    EXPECT_EQ(ActiveLayerSet(), &frame->View()->Layers());
    EXPECT_TRUE(m_boxes.Boxes().empty()) << m_boxes.Texts().join('\n').toStdString();
}

// While an object is half drawn in one image window, the others are shut out.
TEST_F(MeasurementLayersTest, AClickIntoAnotherWindowWhileDrawingBeepsAndDoesNothing)
{
    InstallMeasurementTools();
    CScopeView* first = Open(QStringLiteral("first.png"), 200, 100);
    CScopeView* second = Open(QStringLiteral("second.png"), 200, 100);
    ASSERT_TRUE(first && second);
    // Side by side, each large enough for its image.
    m_main.MdiClient()->setViewMode(QMdiArea::SubWindowView);
    int left = 0;
    for (QMdiSubWindow* child : m_main.MdiClient()->subWindowList()) {
        child->showNormal();
        child->setGeometry(left, 0, 400, 300);
        left += 450;
    }
    ProcessEvents();
    int beeps = 0;
    const auto previous = SetMessageBeepHook([&beeps] { ++beeps; });
    SetActiveLayerSet(first);
    ASSERT_TRUE(first->RunCommand(ID_MEASURE_LINE));
    const auto inImage = [](CScopeView* view) { return view->ImageToClientPoint(QPoint(20, 20)); };
    QTest::mouseClick(first->viewport(), Qt::LeftButton, {}, inImage(first));
    ASSERT_EQ(DrawingWindow, first);
    ASSERT_TRUE(first->Layers().currentLayer);
    EXPECT_EQ(first->Layers().currentLayer->shapes.size(), 1u);

    QTest::mouseClick(second->viewport(), Qt::LeftButton, {}, inImage(second));
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(DrawingWindow, first) << "the line is still being drawn";
    EXPECT_TRUE(!second->Layers().currentLayer || second->Layers().currentLayer->shapes.empty());

    EndAllToolInteractions();
    EXPECT_TRUE(first->Layers().currentLayer->shapes.empty());
    EXPECT_EQ(DrawingWindow, nullptr);
    SetMessageBeepHook(previous);
}

} // namespace
