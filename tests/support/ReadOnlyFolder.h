#pragma once
// A folder nobody may write to while the object lives, also when the tests run as
// root: root passes every permission check through the capability
// CAP_DAC_OVERRIDE, which is lowered here from the calling thread's effective set
// (its permitted set keeps it, so it comes back at the end).

#include <QFile>
#include <QString>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString& folder) : m_folder(folder)
    {
        m_overrideDropped = SetPermissionOverride(false);
        QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::ExeOwner);
    }
    ~ReadOnlyFolder()
    {
        QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (m_overrideDropped)
            SetPermissionOverride(true);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // True when writing into the folder really fails (a test skips otherwise).
    bool Holds() const
    {
        QFile probe(m_folder + QStringLiteral("/.write-probe"));
        if (!probe.open(QIODevice::WriteOnly))
            return true;
        probe.remove();
        return false;
    }

    // Lowers or raises CAP_DAC_OVERRIDE for the calling thread; false when the thread
    // does not hold it (an ordinary user), which changes nothing.
    static bool SetPermissionOverride(bool on)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (syscall(SYS_capget, &header, data) != 0)
            return false;
        constexpr unsigned kBit = 1u << CAP_DAC_OVERRIDE;
        if ((data[0].permitted & kBit) == 0)
            return false;
        data[0].effective = on ? data[0].effective | kBit : data[0].effective & ~kBit;
        return syscall(SYS_capset, &header, data) == 0;
    }

private:
    QString m_folder;
    bool m_overrideDropped = false;
};
