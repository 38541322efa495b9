#pragma once
// Notices of video-capture devices coming and going: the receiver gets
// WM_DEVICECHANGE with DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE in wParam when a
// video device node appears in or leaves the device folder.

#include "platform/WinTypes.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class QFileSystemWatcher;

constexpr WPARAM DBT_DEVICEARRIVAL = 0x8000;
constexpr WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;

class DeviceNotifications : public QObject
{
    Q_OBJECT
public:
    // folder: where the device nodes appear ("/dev").
    explicit DeviceNotifications(QObject* receiver, const QString& folder = QStringLiteral("/dev"),
                                 QObject* parent = nullptr);

private:
    QSet<QString> VideoDevices() const;
    void OnFolderChanged();

    QPointer<QObject> m_receiver;
    QString m_folder;
    QFileSystemWatcher* m_watcher;
    QSet<QString> m_devices;
};
