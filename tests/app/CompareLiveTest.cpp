// The live video in compare windows, with a camera of the simulated SDK: it can be
// in one compare window at most.

#include "tests/app/BrandFixtures.h"
#include "app/BrandInfo.h"
#include "app/CameraSdks.h"
#include "app/CaptureContract.h"
#include "app/CaptureDevices.h"
#include "app/LiveGeometry.h"
#include "app/MainFrame.h"
#include "app/ProcessState.h"
#include "app/ScopeApp.h"
#include "browse/CompareDlg.h"
#include "browse/CompareFrame.h"
#include "browse/CompareView.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/libs/velcor/VelcorTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

class CompareLiveTest : public testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("WRENLOX_MODELS", "SCM1200C");
        qputenv("WRENLOX_SCENE", "still");
        parlo_init(SourceDir() + "/res/parlo", "en");
        AppProfile().DeleteSection("Workspace");
        QFile xml(SourceDir() + "/tools/brandfile/dev/norvane.xml");
        ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
        const BrandOutcome read = ReadBrandXml(xml.readAll());
        ASSERT_TRUE(read.message.isEmpty()) << qPrintable(read.message);
        Brand() = read.info;
        g_bAstronomy = false;
        static_cast<BrandLists&>(theApp) = read.lists;
        main = std::make_unique<CMainFrame>();
        g_pMainFrame = main.get();
        ASSERT_TRUE(main->LoadFrame(128));
        main->resize(1600, 1200);
        main->show();
        BrandInfo brand = Brand();
        brand.wrenloxSdk = QStringLiteral("libwrenlox.so");
        const VelcorInitRecord record = MakeCaptureContractRecord(brand, false, false, main.get(), false);
        velcor_init(&record);
        EnumerateCameras();
        ASSERT_TRUE(EnumeratedCaptureDevices().has_value());
    }

    void TearDown() override
    {
        if (main) {
            for (QMdiSubWindow* child : main->MdiClient()->subWindowList())
                child->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        main.reset();
        g_pMainFrame = nullptr;
        const VelcorInitRecord none{};
        velcor_init(&none);
    }

    static CVideoFrame* Live() { return qobject_cast<CVideoFrame*>(g_pLiveFrame.Get()); }

    bool OpenCamera(const char* key)
    {
        const std::vector<CaptureDevice>& devices = *EnumeratedCaptureDevices();
        for (std::size_t i = 0; i < devices.size(); ++i) {
            if (devices[i].kind == VELCOR_KIND_CAMERA_SDK && devices[i].name == QString::fromLatin1(key)) {
                main->RunCommand(ID_DEVICE_FIRST + UINT(i));
                return WaitUntil([] { return Live() && Live()->CaptureHandle() && LiveImageWidth() > 0; }, 15000);
            }
        }
        ADD_FAILURE() << "no device " << key;
        return false;
    }

    CScopeView* OpenImage(const QString& name)
    {
        DibHandle image(DibCreate(LiveImageWidth(), LiveImageHeight(), 24));
        return theApp.OpenDibInNewWindow(image, QByteArray(), nullptr, false, 0.0, true, 0, 0, name);
    }

    // Closing the unsaved images at the end answers No.
    MessageBoxRecorder boxes{IDNO};
    std::unique_ptr<CMainFrame> main;
};

TEST_F(CompareLiveTest, TheLiveVideoIsComparedInOneWindowAtMost)
{
    ASSERT_TRUE(OpenCamera("SCM1200C"));
    CScopeView* live = Live()->View();
    CScopeView* a = OpenImage(QStringLiteral("a.png"));
    CScopeView* b = OpenImage(QStringLiteral("b.png"));
    ASSERT_TRUE(a && b);

    // From an image window the live video is a candidate, but a camera has no path
    // and is not offered in the dialog.
    OpenImageRef source;
    std::vector<OpenImageRef> candidates = GatherCompareCandidates(a, source);
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0].view, live);
    EXPECT_TRUE(candidates[0].path.isEmpty());
    EXPECT_TRUE(CanCompare(live));

    CompareCells cells;
    cells.push_back({live, nullptr});
    cells.push_back({a, nullptr});
    CCompareFrame* frame = OpenCompareWindow(cells);
    ASSERT_TRUE(frame);
    EXPECT_EQ(LiveCompareView, frame->View());
    EXPECT_TRUE(LiveCompareHasVideo());
    EXPECT_EQ(frame->View()->CommonSize(), QSize(LiveImageWidth(), LiveImageHeight()));
    // The live window's Compare is disabled, and a second window holds only images.
    EXPECT_FALSE(CanCompare(live));
    candidates = GatherCompareCandidates(b, source);
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0].view, a);

    // A painted live frame reaches the compare window's live cells.
    frame->View()->viewport()->grab();
    live->viewport()->repaint();

    // Closing the image closes the compare window and frees the video again.
    delete qobject_cast<QMdiSubWindow*>(a->Frame()->parentWidget());
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(LiveCompareView, nullptr);
    EXPECT_FALSE(LiveCompareHasVideo());
    EXPECT_TRUE(CanCompare(live));
}

} // namespace
