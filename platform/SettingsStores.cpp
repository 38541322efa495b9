/*
 * Opens the user's and the machine-wide store on request and hands out references to them. One
 * mutex guards which are current, but not the use of a returned reference: that stays valid until
 * OpenProfile or SetSystemPath replaces its target. The free functions at the end forward to a
 * single shared instance.
 */
#include "platform/SettingsStores.h"

void SettingsStores::OpenProfile(const QString& maker, const QString& product)
{
    std::lock_guard lock(m_mutex);
    OpenProfileLocked(maker, product);
}

// The caller holds m_mutex, which is not recursive: Profile() would deadlock if it called
// OpenProfile() instead.
void SettingsStores::OpenProfileLocked(const QString& maker, const QString& product)
{
    // The old profile shares this store until it is replaced below, so the store's destructor
    // would write too late, after the new store is built.
    if (m_userStore)
        m_userStore->Flush();
    m_userStore = std::make_shared<RegistryFile>(UserStorePath(maker, product));
    m_userStore->SetWriteDelay(m_writeDelay);
    m_profile = std::make_unique<ProfileStore>(m_userStore, product);
}

ProfileStore& SettingsStores::Profile()
{
    std::lock_guard lock(m_mutex);
    // Opened under the lock: two threads asking first would otherwise each open
    // one, and the first would be handed a profile the second replaces.
    if (!m_profile)
        OpenProfileLocked(QStringLiteral("Drovetta"), QStringLiteral("Norvane"));
    return *m_profile;
}

void SettingsStores::SetWriteDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_mutex);
    m_writeDelay = delay;
    if (m_userStore)
        m_userStore->SetWriteDelay(delay);
}

bool SettingsStores::Flush()
{
    // This copy keeps the store alive if another profile is opened once the lock is released.
    std::shared_ptr<RegistryFile> store;
    {
        std::lock_guard lock(m_mutex);
        store = m_userStore;
    }
    // Outside the lock: the write waits for the file's lock, which other
    // processes hold while they write.
    return !store || store->Flush();
}

const RegistryFile& SettingsStores::System()
{
    std::lock_guard lock(m_mutex);
    if (!m_systemStore) {
        QString path = m_systemPath;
        // A variable that is set but empty counts as unset and falls through to the built-in path.
        if (path.isEmpty())
            path = qEnvironmentVariable("NORVANE_SYSTEM_STORE");
        if (path.isEmpty())
            path = QStringLiteral("/etc/xdg/Drovetta/system.reg");
        m_systemStore = std::make_unique<RegistryFile>(path, RegistryFile::Mode::ReadOnly);
    }
    return *m_systemStore;
}

void SettingsStores::SetSystemPath(const QString& path)
{
    std::lock_guard lock(m_mutex);
    m_systemPath = path;
    m_systemStore.reset();
}

SettingsStores& AppSettingsStores()
{
    static SettingsStores stores;
    return stores;
}

void OpenAppProfile(const QString& maker, const QString& product)
{
    AppSettingsStores().OpenProfile(maker, product);
}

void SetAppProfileWriteDelay(std::chrono::milliseconds delay)
{
    AppSettingsStores().SetWriteDelay(delay);
}

bool FlushAppProfile()
{
    return AppSettingsStores().Flush();
}

ProfileStore& AppProfile()
{
    return AppSettingsStores().Profile();
}

// With no profile open yet, this opens the one with the built-in names.
RegistryFile& AppUserStore()
{
    return AppProfile().Store();
}

void SetSystemStorePath(const QString& path)
{
    AppSettingsStores().SetSystemPath(path);
}

const RegistryFile& SystemStore()
{
    return AppSettingsStores().System();
}
