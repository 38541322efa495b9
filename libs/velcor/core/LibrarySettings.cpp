#include "libs/velcor/core/LibrarySettings.h"

#include "platform/ProfileStore.h"
#include "platform/RegistryFile.h"

#include <QCoreApplication>
#include <QFile>

#include <sys/stat.h>

namespace velcor {

namespace {
const QString kSection = QStringLiteral("Velcor");

std::unique_ptr<ProfileStore> MakeStore(const QString& maker, const QString& product)
{
    return std::make_unique<ProfileStore>(std::make_shared<RegistryFile>(UserStorePath(maker, product)), product);
}
} // namespace

LibrarySettings::FileStamp LibrarySettings::StampOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // Every write of the store puts a new file in place: its inode tells a change
    // that the time, as coarse as the kernel's clock tick, may not.
    return {true, std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::int64_t(st.st_size),
            std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

LibrarySettings& LibrarySettings::Instance()
{
    static LibrarySettings settings;
    return settings;
}

void LibrarySettings::Open(const QString& maker, const QString& product)
{
    if (maker.isEmpty() || product.isEmpty())
        return;
    std::lock_guard lock(m_mutex);
    // Opened again for the same file, unchanged on disk since it was read, the
    // store is the one already read: reading the user's whole file again was most
    // of the library's initialisation.
    const QString path = UserStorePath(maker, product);
    const FileStamp stamp = StampOf(path);
    if (m_store && path == m_storePath && stamp == m_storeStamp)
        return;
    m_store = MakeStore(maker, product);
    m_storePath = path;
    m_storeStamp = stamp;
}

ProfileStore& LibrarySettings::Store() const
{
    if (!m_store) {
        QString maker = QCoreApplication::organizationName();
        QString product = QCoreApplication::applicationName();
        if (maker.isEmpty())
            maker = QStringLiteral("velcor");
        if (product.isEmpty())
            product = QStringLiteral("velcor");
        m_storePath = UserStorePath(maker, product);
        m_storeStamp = StampOf(m_storePath);
        m_store = MakeStore(maker, product);
    }
    return *m_store;
}

int LibrarySettings::Int(const QString& name, int defaultValue) const
{
    std::lock_guard lock(m_mutex);
    return Store().GetInt(kSection, name, defaultValue);
}

QString LibrarySettings::Text(const QString& name, const QString& defaultValue) const
{
    std::lock_guard lock(m_mutex);
    return Store().GetString(kSection, name, defaultValue);
}

std::optional<QByteArray> LibrarySettings::Binary(const QString& name) const
{
    std::lock_guard lock(m_mutex);
    return Store().GetBinary(kSection, name);
}

void LibrarySettings::SetInt(const QString& name, int value)
{
    std::lock_guard lock(m_mutex);
    Store().WriteInt(kSection, name, value);
}

void LibrarySettings::SetText(const QString& name, const QString& value)
{
    std::lock_guard lock(m_mutex);
    Store().WriteString(kSection, name, value);
}

void LibrarySettings::SetBinary(const QString& name, const QByteArray& value)
{
    std::lock_guard lock(m_mutex);
    Store().WriteBinary(kSection, name, value);
}

} // namespace velcor
