#pragma once
// The application's settings profile: sections of typed values below the
// profile's key (maker\product\product\section in the store of the maker and
// product). Each value is read where it is used, with its default; a value stored
// with another type than asked reads as the default.

#include "platform/RegistryFile.h"
#include "platform/WinTypes.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

class ProfileStore
{
public:
    // profileName: the first key level below the store's root (the product name).
    ProfileStore(std::shared_ptr<RegistryFile> file, QString profileName);

    int GetInt(const QString& section, const QString& entry, int defaultValue) const;
    QString GetString(const QString& section, const QString& entry,
                      const QString& defaultValue = QString()) const;
    // nullopt when the value is absent or not binary.
    std::optional<QByteArray> GetBinary(const QString& section, const QString& entry) const;
    // A 64-bit value; the default when absent or of another type (a DWORD too).
    std::uint64_t GetQword(const QString& section, const QString& entry, std::uint64_t defaultValue) const;

    bool WriteInt(const QString& section, const QString& entry, int value);
    bool WriteString(const QString& section, const QString& entry, const QString& value);
    bool WriteBinary(const QString& section, const QString& entry, const QByteArray& value);
    bool WriteQword(const QString& section, const QString& entry, std::uint64_t value);
    bool DeleteEntry(const QString& section, const QString& entry);
    bool DeleteSection(const QString& section);
    bool SectionExists(const QString& section) const;

    // Key path of a section inside the store.
    QString SectionKey(const QString& section) const;
    QString ProfileName() const { return m_profileName; }
    RegistryFile& Store() const { return *m_file; }

private:
    std::shared_ptr<RegistryFile> m_file;
    QString m_profileName;
};

// The store of HKEY_CURRENT_USER\Software\<maker>\<product>: the file
// $XDG_CONFIG_HOME/<maker>/<product>.reg.
QString UserStorePath(const QString& maker, const QString& product);

// Opens the application's profile for the maker and product (start-up, once the
// names are known). The profile name is the product name.
void OpenAppProfile(const QString& maker, const QString& product);
// The application's profile; before OpenAppProfile, a profile of the built-in
// names.
ProfileStore& AppProfile();
// The whole user store of the maker and product (profile, "plinary", "zentil").
RegistryFile& AppUserStore();
// The running program gathers the changes of a burst into one write (see
// RegistryFile::SetWriteDelay): for the profile open now and those opened later.
void SetAppProfileWriteDelay(std::chrono::milliseconds delay);
// Writes what the application's profile holds in memory: at exit, and before
// another process is told to read it. False when it could not be written; nothing
// when no profile is open.
bool FlushAppProfile();

// The read-only machine-wide values (HKEY_LOCAL_MACHINE\SYSTEM on Windows):
// $NORVANE_SYSTEM_STORE when set, else /etc/xdg/Drovetta/system.reg. Values lie in
// the key "SYSTEM".
const RegistryFile& SystemStore();
// The DWORD at SYSTEM\<name>, or the default when absent or of another type.
DWORD ReadSystemDword(const QString& name, DWORD defaultValue = 0);
// Tests point the machine-wide store at a file of theirs.
void SetSystemStorePath(const QString& path);
