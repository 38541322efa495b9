// The live video in compare windows, with a camera of the simulated SDK: it can be
// in one compare window at most.

#include "app/ScopeApp.h"
#include "browse/CompareDlg.h"
#include "browse/CompareFrame.h"
#include "browse/CompareView.h"
#include "libs/velcor/velcor.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestEnvironment.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"
#include "view/LiveViewPart.h"

#include <gtest/gtest.h>

#include <QMdiSubWindow>

namespace {

// The program with its one simulated camera of the camera SDK (the fixture's).
class CompareLiveTest : public OrdinaryProgramTest
{
protected:
    static CVideoFrame* Live() { return Program::LiveWindow(); }

    static bool OpenCamera(const char* key)
    {
        return Program::OpenCamera(VELCOR_KIND_CAMERA_SDK, QString::fromLatin1(key))
               && WaitUntil([] { return Live() && Live()->CaptureHandle() && LivePicture().ImageWidth() > 0; }, 15000);
    }

    CScopeView* OpenImage(const QString& name)
    {
        DibHandle image(DibCreate(LivePicture().ImageWidth(), LivePicture().ImageHeight(), 24));
        return theApp.OpenDibInNewWindow(image, QByteArray(), nullptr, false, 0.0, true, 0, 0, name);
    }

    // Closing the unsaved images at the end answers No.
    MessageBoxRecorder boxes{IDNO};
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
    EXPECT_EQ(LiveCompareView(), frame->View());
    EXPECT_TRUE(LiveCompareHasVideo());
    EXPECT_EQ(frame->View()->CommonSize(), QSize(LivePicture().ImageWidth(), LivePicture().ImageHeight()));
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
    ProcessEvents();
    EXPECT_EQ(LiveCompareView(), nullptr);
    EXPECT_FALSE(LiveCompareHasVideo());
    EXPECT_TRUE(CanCompare(live));
}

} // namespace
