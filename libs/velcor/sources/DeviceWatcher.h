#pragma once
// Watches for video-class cameras that come and go (capture nodes appearing in or
// leaving /dev) and tells the main window to enumerate the cameras again. The
// watch runs on a thread of its own through inotify.

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <thread>

namespace velcor {

class DeviceWatcher
{
public:
    DeviceWatcher() = default;
    ~DeviceWatcher();
    DeviceWatcher(const DeviceWatcher&) = delete;
    DeviceWatcher& operator=(const DeviceWatcher&) = delete;

    // Posts `message` to `window` whenever a "video*" entry of `folder` is created
    // or removed. False when the folder cannot be watched.
    bool Start(QObject* window, unsigned message, const QString& folder = QStringLiteral("/dev"));
    void Stop();

private:
    void Run();

    QPointer<QObject> m_window;
    unsigned m_message = 0;
    int m_inotify = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
};

} // namespace velcor
