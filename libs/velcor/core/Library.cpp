/*
 * Holds the process-wide state that the sessions share: the configuration, the rate percentage and
 * the list of open sessions. Init turns the program's record into a configuration and opens the
 * settings store before it reads the saved rate from it. Sessions enter and leave the list
 * themselves, and Fini stops those still in it. m_mutex guards the configuration and the list, and
 * it is released before sessions are shut down or the program's callback runs.
 */
#include "libs/velcor/core/Library.h"

#include "libs/velcor/core/LibrarySettings.h"
#include "libs/velcor/core/LiveSession.h"

#include <algorithm>

namespace velcor {

namespace {
QString Text(const char16_t* s) { return s ? QString::fromUtf16(s) : QString(); }
} // namespace

Library& Library::Instance()
{
    static Library library;
    return library;
}

void Library::Init(const VelcorInitRecord& r)
{
    LibraryConfig c;
    c.maker = Text(r.makerName);
    c.product = Text(r.productName);
    c.version = Text(r.versionText);
    // A null or empty name keeps the default file of LibraryConfig.
    if (r.cameraSdkFile && *r.cameraSdkFile)
        c.cameraSdkFile = Text(r.cameraSdkFile);
    if (r.networkSdkFile && *r.networkSdkFile)
        c.networkSdkFile = Text(r.networkSdkFile);
    // A zero number keeps the default (a record filled by an older program).
    const std::uint32_t numbers[] = {r.msgCameraEvent, r.msgStreamStarted, r.msgCaptureState, r.msgDarkProgress,
                                     r.msgFlatProgress, r.msgNewFrame, r.msgDeviceCapture, r.msgBridgeNotify,
                                     r.msgCameraName, r.msgEnumerate};
    // The two arrays run in parallel: an entry here must stand at the same place as its number
    // above.
    UINT* targets[] = {&c.numbers.cameraEvent, &c.numbers.streamStarted, &c.numbers.captureState,
                       &c.numbers.darkProgress, &c.numbers.flatProgress, &c.numbers.newFrame,
                       &c.numbers.deviceCapture, &c.numbers.bridgeNotify, &c.numbers.cameraName,
                       &c.numbers.enumerate};
    for (int i = 0; i < 10; ++i)
        if (numbers[i])
            *targets[i] = numbers[i];
    c.astronomy = r.astronomyEdition != 0;
    c.networkCameras = r.networkCameras != 0;
    c.videoClassCameras = r.videoClassCameras != 0;
    c.mainWindow = r.mainWindow;
    c.antialias = r.direct2d != 0;
    c.rgbGain = r.rgbGain != 0;
    c.uvcsam = r.uvcsam;
    c.triggeredCapture = r.triggeredCapture;
    c.waitDialog = r.waitDialog;
    c.demosaic = r.demosaic;
    {
        std::lock_guard lock(m_mutex);
        m_config = c;
    }
    LibrarySettings::Instance().Open(c.maker, c.product);
    // Cameras plugged in or out: the main window enumerates them again.
    if (c.mainWindow && c.videoClassCameras)
        m_watcher.Start(c.mainWindow, c.numbers.enumerate);
    else
        m_watcher.Stop();
    // The stored value is clamped like one set by the program: a saved 0 becomes 1 percent. The
    // store has to be open by now.
    m_ratePercent = unsigned(std::clamp(LibrarySettings::Instance().Int(QStringLiteral("RatePercent"), 100), 1, 10000));
}

void Library::Fini()
{
    m_watcher.Stop();
    std::vector<LiveSession*> open;
    {
        std::lock_guard lock(m_mutex);
        // Shutdown works on a copy, without m_mutex: the source's thread may be waiting for that
        // lock, in TriggeredCapture for example, and could then not end.
        open = m_sessions;
    }
    // Sources still open are stopped (their threads end) but not freed: their
    // handles stay with the program, whose velcor_free then finds them stopped.
    for (LiveSession* s : open)
        s->Shutdown();
}

LibraryConfig Library::Config() const
{
    std::lock_guard lock(m_mutex);
    return m_config;
}

void Library::SetRatePercent(unsigned percent)
{
    m_ratePercent = std::clamp(percent, 1u, 10000u);
    LibrarySettings::Instance().SetInt(QStringLiteral("RatePercent"), int(m_ratePercent.load()));
    // Sources that run now take the new rate at once, as those started later do.
    std::lock_guard lock(m_mutex);
    // The lock keeps a session from leaving the list, and so from being freed, while its source is
    // used.
    for (LiveSession* s : m_sessions)
        if (FrameSource* source = s->Source())
            source->SetRatePercent(m_ratePercent.load());
}

void Library::Register(LiveSession* session)
{
    std::lock_guard lock(m_mutex);
    m_sessions.push_back(session);
}

void Library::Unregister(LiveSession* session)
{
    // The route lock comes first, as in RouteToOpenSession, which calls IsOpen under it; the
    // reverse order could deadlock.
    std::lock_guard route(m_routeMutex);
    std::lock_guard lock(m_mutex);
    m_sessions.erase(std::remove(m_sessions.begin(), m_sessions.end(), session), m_sessions.end());
}

bool Library::IsOpen(const LiveSession* session) const
{
    std::lock_guard lock(m_mutex);
    return std::find(m_sessions.begin(), m_sessions.end(), session) != m_sessions.end();
}

void Library::TriggeredCapture() const
{
    void (*callback)() = nullptr;
    {
        std::lock_guard lock(m_mutex);
        // Copied out so that the callback may call back into the library, Config included, without
        // meeting a held lock.
        callback = m_config.triggeredCapture;
    }
    if (callback)
        callback();
}

} // namespace velcor
