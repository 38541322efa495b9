#pragma once
// The stores behind the application's profile functions (platform/ProfileStore.h),
// kept together with the lock that guards which of them is open.

#include "platform/ProfileStore.h"
#include "platform/RegistryFile.h"

#include <QString>

#include <chrono>
#include <memory>
#include <mutex>

// The stores a program reads its settings from: the user's profile, opened once
// the maker and product are known, and the read-only machine-wide values. Any
// thread may ask for them; opening another profile or pointing at another
// machine-wide file is for the thread of the application object.
class SettingsStores
{
public:
    SettingsStores() = default;
    SettingsStores(const SettingsStores&) = delete;
    SettingsStores& operator=(const SettingsStores&) = delete;

    // Opens the profile of the maker and product; what the one before still held
    // in memory is written first. The profile name is the product name.
    void OpenProfile(const QString& maker, const QString& product);
    // The profile; before OpenProfile, the profile of the built-in names.
    ProfileStore& Profile();
    // For the profile open now and those opened later.
    void SetWriteDelay(std::chrono::milliseconds delay);
    // Writes what the profile holds in memory; false when it could not be
    // written, true when no profile is open.
    bool Flush();

    // $NORVANE_SYSTEM_STORE when set, else /etc/xdg/Drovetta/system.reg, unless a
    // path was given.
    const RegistryFile& System();
    // An empty path goes back to the default; the file is read anew when next asked.
    void SetSystemPath(const QString& path);

private:
    void OpenProfileLocked(const QString& maker, const QString& product);

    std::mutex m_mutex;
    // Shared with the profile, which writes through it.
    std::shared_ptr<RegistryFile> m_userStore;
    std::unique_ptr<ProfileStore> m_profile;
    std::chrono::milliseconds m_writeDelay{0};
    std::unique_ptr<RegistryFile> m_systemStore;
    QString m_systemPath;
};

// The running program's stores: the profile functions of platform/ProfileStore.h
// work on these.
SettingsStores& AppSettingsStores();
