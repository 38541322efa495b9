/*
 * Compares the video node names in the folder with the last set seen, each time the watcher
 * reports a change, and posts what differs. Nodes present at construction are the baseline and are
 * not announced.
 */
#include "platform/DeviceNotifications.h"

#include "platform/Messages.h"
#include "platform/PostedMessage.h"

#include <QDir>
#include <QFileSystemWatcher>

DeviceNotifications::DeviceNotifications(QObject* receiver, const QString& folder, QObject* parent)
    : QObject(parent), m_receiver(receiver), m_folder(folder), m_watcher(new QFileSystemWatcher(this))
{
    m_devices = VideoDevices();
    m_watcher->addPath(m_folder);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &DeviceNotifications::OnFolderChanged);
}

QSet<QString> DeviceNotifications::VideoDevices() const
{
    // Device nodes are not regular files; QDir::System is what lists them.
    const QStringList names = QDir(m_folder).entryList({QStringLiteral("video*")}, QDir::System | QDir::Files);
    return QSet<QString>(names.begin(), names.end());
}

void DeviceNotifications::OnFolderChanged()
{
    const QSet<QString> now = VideoDevices();
    // Going from {video0} to {video1} posts both an arrival and a removal; two new nodes seen
    // together post one arrival.
    const bool arrived = !(now - m_devices).isEmpty();
    const bool removed = !(m_devices - now).isEmpty();
    m_devices = now;
    if (arrived)
        PostMessage(m_receiver, WM_DEVICECHANGE, DBT_DEVICEARRIVAL);
    if (removed)
        PostMessage(m_receiver, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE);
}
