#include "platform/ProfileStore.h"

#include "platform/KnownFolders.h"

#include <QDir>
#include <mutex>

ProfileStore::ProfileStore(std::shared_ptr<RegistryFile> file, QString profileName)
    : m_file(std::move(file)), m_profileName(std::move(profileName))
{
}

QString ProfileStore::SectionKey(const QString& section) const
{
    return m_profileName + '\\' + section;
}

int ProfileStore::GetInt(const QString& section, const QString& entry, int defaultValue) const
{
    const auto v = m_file->Value(SectionKey(section), entry);
    if (!v || v->type != RegValue::Type::Dword)
        return defaultValue;
    return int(v->dword);
}

QString ProfileStore::GetString(const QString& section, const QString& entry,
                                const QString& defaultValue) const
{
    const auto v = m_file->Value(SectionKey(section), entry);
    if (!v || v->type != RegValue::Type::String)
        return defaultValue;
    return v->string;
}

std::optional<QByteArray> ProfileStore::GetBinary(const QString& section, const QString& entry) const
{
    const auto v = m_file->Value(SectionKey(section), entry);
    if (!v || v->type != RegValue::Type::Binary)
        return std::nullopt;
    return v->binary;
}

std::uint64_t ProfileStore::GetQword(const QString& section, const QString& entry, std::uint64_t defaultValue) const
{
    const auto v = m_file->Value(SectionKey(section), entry);
    if (!v || v->type != RegValue::Type::Qword)
        return defaultValue;
    return v->qword;
}

bool ProfileStore::WriteInt(const QString& section, const QString& entry, int value)
{
    return m_file->SetValue(SectionKey(section), entry, RegValue::FromDword(std::uint32_t(value)));
}

bool ProfileStore::WriteString(const QString& section, const QString& entry, const QString& value)
{
    return m_file->SetValue(SectionKey(section), entry, RegValue::FromString(value));
}

bool ProfileStore::WriteBinary(const QString& section, const QString& entry, const QByteArray& value)
{
    return m_file->SetValue(SectionKey(section), entry, RegValue::FromBinary(value));
}

bool ProfileStore::WriteQword(const QString& section, const QString& entry, std::uint64_t value)
{
    return m_file->SetValue(SectionKey(section), entry, RegValue::FromQword(value));
}

bool ProfileStore::DeleteEntry(const QString& section, const QString& entry)
{
    return m_file->DeleteValue(SectionKey(section), entry);
}

bool ProfileStore::DeleteSection(const QString& section)
{
    return m_file->DeleteKey(SectionKey(section));
}

bool ProfileStore::SectionExists(const QString& section) const
{
    return m_file->KeyExists(SectionKey(section));
}

QString UserStorePath(const QString& maker, const QString& product)
{
    return ConfigHomeFolder() + '/' + maker + '/' + product + ".reg";
}

namespace {
std::mutex g_storesMutex;
std::shared_ptr<RegistryFile> g_userStore;
std::unique_ptr<ProfileStore> g_profile;
std::unique_ptr<RegistryFile> g_systemStore;
QString g_systemStorePath;
std::chrono::milliseconds g_appWriteDelay{0};
} // namespace

void OpenAppProfile(const QString& maker, const QString& product)
{
    std::lock_guard lock(g_storesMutex);
    if (g_userStore)
        g_userStore->Flush();
    g_userStore = std::make_shared<RegistryFile>(UserStorePath(maker, product));
    g_userStore->SetWriteDelay(g_appWriteDelay);
    g_profile = std::make_unique<ProfileStore>(g_userStore, product);
}

void SetAppProfileWriteDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(g_storesMutex);
    g_appWriteDelay = delay;
    if (g_userStore)
        g_userStore->SetWriteDelay(delay);
}

bool FlushAppProfile()
{
    std::shared_ptr<RegistryFile> store;
    {
        std::lock_guard lock(g_storesMutex);
        store = g_userStore;
    }
    return !store || store->Flush();
}

ProfileStore& AppProfile()
{
    {
        std::lock_guard lock(g_storesMutex);
        if (g_profile)
            return *g_profile;
    }
    OpenAppProfile(QStringLiteral("Drovetta"), QStringLiteral("Norvane"));
    return *g_profile;
}

RegistryFile& AppUserStore()
{
    return AppProfile().Store();
}

void SetSystemStorePath(const QString& path)
{
    std::lock_guard lock(g_storesMutex);
    g_systemStorePath = path;
    g_systemStore.reset();
}

const RegistryFile& SystemStore()
{
    std::lock_guard lock(g_storesMutex);
    if (!g_systemStore) {
        QString path = g_systemStorePath;
        if (path.isEmpty())
            path = qEnvironmentVariable("NORVANE_SYSTEM_STORE");
        if (path.isEmpty())
            path = QStringLiteral("/etc/xdg/Drovetta/system.reg");
        g_systemStore = std::make_unique<RegistryFile>(path, RegistryFile::Mode::ReadOnly);
    }
    return *g_systemStore;
}

DWORD ReadSystemDword(const QString& name, DWORD defaultValue)
{
    const auto v = SystemStore().Value(QStringLiteral("SYSTEM"), name);
    if (!v || v->type != RegValue::Type::Dword)
        return defaultValue;
    return v->dword;
}
