// The live window's Freeze in the program as start-up assembles it: in the
// astronomy edition, whose toolbar keeps a pause and a resume image, the pause
// button shows the resume image while a recording is frozen and the pause image
// again once it runs on.

#include "libs/velcor/velcor.h"
#include "platform/CommandRouter.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/support/ProgramFixture.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"

#include <QAction>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class LiveFreezeProgramTest : public AstronomyProgramTest
{
protected:
    bool Enabled(CVideoFrame* live, UINT id)
    {
        CommandUi ui(id);
        EXPECT_TRUE(live->RunUpdate(ui) || live->View()->RunUpdate(ui)) << id;
        return ui.IsEnabled();
    }
};

TEST_F(LiveFreezeProgramTest, FreezingARecordingShowsTheResumeImageOnThePauseButton)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    AppProfile().WriteString("Record", "Path", dir.path());
    CVideoFrame* live = Program::OpenCamera(VELCOR_KIND_CAMERA_SDK);
    ASSERT_TRUE(live);
    HVELCOR handle = live->CaptureHandle();
    ASSERT_TRUE(handle);
    QAction* pause = AppCommands().Action(ID_VIDEO_PAUSE);
    const qint64 pauseImage = pause->icon().cacheKey();
    const qint64 resumeImage = AppCommands().Action(ID_VIDEO_RESUME)->icon().cacheKey();
    ASSERT_NE(pauseImage, resumeImage);
    EXPECT_FALSE(Enabled(live, ID_SETUP_FREEZE)) << "the astronomy edition freezes recordings only";

    ASSERT_TRUE(Program::RunCommand(ID_CAPTURE_RECORD));
    ASSERT_TRUE(WaitUntil([handle] { return velcor_fcapturing(handle) != 0; }));
    ASSERT_TRUE(Enabled(live, ID_SETUP_FREEZE));
    ASSERT_TRUE(live->RunCommand(ID_SETUP_FREEZE));
    ProcessEvents();
    EXPECT_EQ(velcor_get_state(handle), 2);
    EXPECT_EQ(pause->icon().cacheKey(), resumeImage) << "frozen: the resume image";

    live->RunCommand(ID_SETUP_FREEZE);
    ProcessEvents();
    EXPECT_EQ(velcor_get_state(handle), 1);
    EXPECT_EQ(pause->icon().cacheKey(), pauseImage) << "running again: the pause image";

    Program::RunCommand(ID_CAPTURE_RECORD);
    EXPECT_TRUE(WaitUntil([handle] { return velcor_fcapturing(handle) == 0; }));
}

} // namespace
