#pragma once
// What the library keeps for the whole process: the program's names, notice
// numbers, switches and callbacks from velcor_init, the service settings (factory
// mode, frame-rate percentage) and the open sessions (velcor_fini closes what is
// still open).

#include "libs/velcor/core/Notices.h"
#include "libs/velcor/sources/DeviceWatcher.h"
#include "libs/velcor/velcor.h"

#include <QString>

#include <atomic>
#include <mutex>
#include <vector>

namespace velcor {

class LiveSession;

struct LibraryConfig
{
    QString maker;
    QString product;
    QString version;
    QString cameraSdkFile = QStringLiteral("libwrenlox.so");
    QString networkSdkFile = QStringLiteral("libquorbel.so");
    NoticeNumbers numbers;
    bool astronomy = false;
    bool networkCameras = true;
    bool videoClassCameras = true;
    QObject* mainWindow = nullptr;
    bool antialias = false;
    bool rgbGain = false;
    std::uint32_t uvcsam = 0;
    void (*triggeredCapture)() = nullptr;
    void (*waitDialog)(std::uint32_t) = nullptr;
    std::int32_t (*demosaic)(std::uint32_t, std::int32_t, std::int32_t, const void*, void*, std::uint32_t,
                             std::uint32_t) = nullptr;
};

class Library
{
public:
    static Library& Instance();

    void Init(const VelcorInitRecord& record);
    void Fini();
    LibraryConfig Config() const;

    bool FactoryMode() const { return m_factoryMode.load(); }
    void SetFactoryMode(bool on) { m_factoryMode = on; }
    unsigned RatePercent() const { return m_ratePercent.load(); }
    void SetRatePercent(unsigned percent);

    void Register(LiveSession* session);
    // Once it returns, no RouteToOpenSession call runs on the session, and none
    // will find it open.
    void Unregister(LiveSession* session);
    bool IsOpen(const LiveSession* session) const;

    // Runs `route` on the session if it is still open, keeping it from closing
    // meanwhile. Frames come back from other threads (the live stack's) through a
    // route that holds the bare session: one may arrive after the source closed.
    template <class Route>
    void RouteToOpenSession(void* session, Route&& route)
    {
        std::lock_guard lock(m_routeMutex);
        if (IsOpen(static_cast<const LiveSession*>(session)))
            route(static_cast<LiveSession*>(session));
    }

    // The triggered-capture callback of the record (library threads).
    void TriggeredCapture() const;

private:
    Library() = default;

    mutable std::mutex m_mutex;
    // Held while a frame is routed to a session; taken before m_mutex.
    std::mutex m_routeMutex;
    LibraryConfig m_config;
    std::vector<LiveSession*> m_sessions;
    std::atomic<bool> m_factoryMode{false};
    std::atomic<unsigned> m_ratePercent{100};
    DeviceWatcher m_watcher;
};

} // namespace velcor
