// Child frames are made by the main frame, which tells its status bar the layout of
// the new frame's kind.

#include "core/LiveFrameSlot.h"
#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "compose/jobs/MultiImageCommands.h"
#include "platform/Messages.h"
#include "view/EdfFrame.h"
#include "view/ImageFrame.h"
#include "view/PlaybackFrame.h"
#include "view/ScopeView.h"
#include "view/SerFrame.h"
#include "view/StitchFrame.h"
#include "view/VideoFrame.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <memory>

namespace {

// Notes the messages posted to the main frame, and whether a child was being made
// when the frame's view appeared.
class RecordingFrame : public CMainFrame
{
public:
    RecordingFrame() : CMainFrame(theApp.Sdks(), theApp.ProgramEdition(), theApp.Settings()) {}
    LRESULT OnMessage(Message& m) override
    {
        received.push_back({m.id, m.wParam});
        return CMainFrame::OnMessage(m);
    }
    std::vector<std::pair<UINT, WPARAM>> received;
};

TEST(ChildFrameTest, EachFrameClassIsMadeActiveWithItsStatusLayout)
{
    struct Row
    {
        CScopeFrame* (*create)(ProgramSettings& settings, const WindowOffers& offers, const WindowServices& services);
        UINT layout;
    };
    const Row rows[] = {
        {&CImageFrame::CreateObject, wm::StatusLayoutImage},
        {&CSerFrame::CreateObject, wm::StatusLayoutImage},
        {&CVideoFrame::CreateObject, wm::StatusLayoutLive},
        {&CPlaybackFrame::CreateObject, wm::StatusLayoutLive},
        {&CreateLiveStitchFrame, wm::StatusLayoutLiveStitch},
        {&CreateLiveEdfFrame, wm::StatusLayoutLiveEdf},
    };
    RecordingFrame main;
    main.show();
    for (const Row& r : rows) {
        bool creating = false;
        QWidget* frame = main.CreateChildFrame(
            [&] {
                creating = main.IsCreatingChild();
                return r.create(main.Settings(), main.Offers(), main.Services());
            },
            130, true);
        ASSERT_TRUE(frame);
        EXPECT_TRUE(creating);
        EXPECT_FALSE(main.IsCreatingChild());
        EXPECT_EQ(main.MdiClient()->activeSubWindow()->widget(), frame);
        // Activation tells the main frame at once; the layout request is posted.
        main.received.clear();
        QCoreApplication::sendPostedEvents(&main);
        const std::pair<UINT, WPARAM> posted{r.layout, 1};
        EXPECT_NE(std::find(main.received.begin(), main.received.end(), posted), main.received.end())
            << static_cast<CScopeFrame*>(frame)->Kind();
        main.MdiClient()->activeSubWindow()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(main.MdiClient()->subWindowList().isEmpty());
    // The live windows left the main frame's live frame as they closed.
    EXPECT_EQ(main.LiveFrame().Get(), nullptr);
}

TEST(ChildFrameTest, WithoutTheLayoutFlagTheStatusBarIsNotTold)
{
    RecordingFrame main;
    QWidget* frame = main.CreateChildFrame([&] { return CImageFrame::CreateObject(main.Settings(), WindowOffers{}, main.Services()); }, 130, false);
    ASSERT_TRUE(frame);
    // The frame's activation has told the main frame at once; nothing more follows.
    main.received.clear();
    QCoreApplication::sendPostedEvents(&main);
    EXPECT_TRUE(main.received.empty());
    EXPECT_EQ(main.CreateChildFrame([] { return nullptr; }, 130, true), nullptr);
}

TEST(ChildFrameTest, ImageViewsAreInTheApplicationsOpenViewList)
{
    RecordingFrame main;
    auto* image = static_cast<CScopeFrame*>(main.CreateChildFrame([&] { return CImageFrame::CreateObject(main.Settings(), WindowOffers{}, main.Services()); }, 130, false));
    auto* live = static_cast<CScopeFrame*>(main.CreateChildFrame([&] { return CVideoFrame::CreateObject(main.Settings(), main.Offers(), main.Services()); }, 407, false));
    EXPECT_EQ(theApp.OpenViewList, (std::vector<CScopeView*>{image->View()}));
    EXPECT_EQ(main.LiveFrame().Get(), live);
    delete image->parentWidget();
    EXPECT_TRUE(theApp.OpenViewList.empty());
}

TEST(ChildFrameTest, ALiveWindowThatOutlivesItsMainFrameLeavesItsLiveFrameAfterwards)
{
    CVideoFrame* live = nullptr;
    std::weak_ptr<LiveFrameSlot> slot;
    {
        RecordingFrame main;
        live = new CVideoFrame(main.Settings(), main.Offers());
        slot = main.Offers().liveFrame;
        ASSERT_EQ(main.LiveFrame().Get(), live);
    }
    // The window's share keeps the slot it leaves as it goes.
    ASSERT_FALSE(slot.expired());
    EXPECT_EQ(slot.lock()->Get(), live);
    delete live;
    EXPECT_TRUE(slot.expired());
}

} // namespace
