/*
 * Turns the playback toolbar and the seek slider into calls on the velcor source whose handle
 * CaptureHandle() returns. The constructor binds the commands and their enabling rules. A speed
 * command reads the current speed from the source, changes it by one and writes it back through a
 * clamp, so this window stores no speed of its own. Without a handle the speed and step commands
 * are greyed and do nothing.
 */
#include "view/PlaybackFrame.h"

#include "libs/velcor/velcor.h"
#include "platform/CommandRouter.h"
#include "res/CommandIds.h"
#include "ui/MenuResource.h"
#include "view/CaptureRules.h"

#include <QAction>
#include <QSlider>

#include <algorithm>

namespace {
// Playback speeds: 0 normal, n > 0 (n + 1) times faster, n < 0 (1 - n) times slower.
constexpr int kSlowest = -4;
constexpr int kFastest = 4;

// Without a source this reads as 0, the same as normal speed, so the enabling rules test the
// handle as well.
int Speed(HVELCOR handle)
{
    return handle ? velcor_get_speed(handle) : 0;
}

// Clamps to -4..4 before the library gets the value: a faster step at 4 writes 4 again. Without a
// source nothing is written.
void PutSpeed(HVELCOR handle, int speed)
{
    if (handle)
        velcor_put_speed(handle, std::clamp(speed, kSlowest, kFastest));
}
} // namespace

CPlaybackFrame::CPlaybackFrame(ProgramSettings& settings, const WindowOffers& offers, const WindowServices& services)
    : CVideoFrame(ViewKindPlayback, settings, offers, services, FrameFeatures{.seekSlider = true, .playbackToolBar = true})
{
    // The playback toolbar's pause button freezes the video.
    OnCommand(ID_VIDEO_PAUSE, [this] { OnFreeze(); });
    OnUpdateCommand(ID_VIDEO_PAUSE, [this](CommandUi& ui) { ui.Enable(CanFreeze()); });
    // The playback toolbar: a speed step down or up, normal speed, one frame on.
    OnCommand(ID_PLAYBACK_SLOWER, [this] { PutSpeed(CaptureHandle(), Speed(CaptureHandle()) - 1); });
    OnUpdateCommand(ID_PLAYBACK_SLOWER,
                    [this](CommandUi& ui) { ui.Enable(CaptureHandle() && Speed(CaptureHandle()) > kSlowest); });
    OnCommand(ID_PLAYBACK_FASTER, [this] { PutSpeed(CaptureHandle(), Speed(CaptureHandle()) + 1); });
    OnUpdateCommand(ID_PLAYBACK_FASTER,
                    [this](CommandUi& ui) { ui.Enable(CaptureHandle() && Speed(CaptureHandle()) < kFastest); });
    OnCommand(ID_PLAYBACK_NORMAL, [this] { PutSpeed(CaptureHandle(), 0); });
    OnUpdateCommand(ID_PLAYBACK_NORMAL, [this](CommandUi& ui) { ui.Enable(CaptureHandle() != nullptr); });
    OnCommand(ID_PLAYBACK_STEP, [this] {
        HVELCOR handle = CaptureHandle();
        if (!handle)
            return;
        // The step comes first, so that the slider, the status and the pause button are refreshed
        // after the source was told to move.
        velcor_step(handle);
        UpdateSeekPosition();
        emit liveStatusDue();
        UpdatePauseButton();
    });
    OnUpdateCommand(ID_PLAYBACK_STEP, [this](CommandUi& ui) { ui.Enable(CaptureHandle() != nullptr); });
}

// The most derived destructor ends the source, before the window starts to come
// apart under a callback that is still using it.
CPlaybackFrame::~CPlaybackFrame() { EndLiveSource(); }

CScopeFrame* CPlaybackFrame::CreateObject(ProgramSettings& settings, const WindowOffers& offers, const WindowServices& services)
{
    return new CPlaybackFrame(settings, offers, services);
}

void CPlaybackFrame::FollowSeekSlider(QSlider& slider)
{
    // A unique connection ignores a repeated call with the same slider; otherwise one drag would
    // run the slot twice.
    connect(&slider, &QAbstractSlider::actionTriggered, this, &CPlaybackFrame::OnSeekAction, Qt::UniqueConnection);
    connect(&slider, &QAbstractSlider::sliderReleased, this, &CPlaybackFrame::OnSeekReleased, Qt::UniqueConnection);
}

bool CPlaybackFrame::FreezeAllowed(bool telescopeCamera, bool previewing, bool recording) const
{
    return FreezeEnabled(true, telescopeCamera, previewing, recording);
}

void CPlaybackFrame::ShowPauseState(bool paused)
{
    AppCommands().Action(ID_VIDEO_PAUSE)->setIcon(ToolbarIcon(paused ? QStringLiteral("resume") : QStringLiteral("pause")));
}
