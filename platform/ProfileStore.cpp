/*
 * Maps the sections and entries of a settings profile onto typed values in a shared registry
 * store. Reads look the value up each time and fall back when it is absent or of another type;
 * writes wrap the value with its type and pass on the store's answer. No copy is kept here, so
 * profiles sharing a store see each other's changes.
 */
#include "platform/ProfileStore.h"

#include "platform/KnownFolders.h"

#include <QDir>

ProfileStore::ProfileStore(std::shared_ptr<RegistryFile> file, QString profileName)
    : m_file(std::move(file)), m_profileName(std::move(profileName))
{
}

QString ProfileStore::SectionKey(const QString& section) const
{
    // Profile "App" and section "View" give App\View. An empty section leaves a trailing
    // backslash, which the store strips, so it names the profile's own key.
    return m_profileName + '\\' + section;
}

int ProfileStore::GetInt(const QString& section, const QString& entry, int defaultValue) const
{
    const auto v = m_file->Value(SectionKey(section), entry);
    if (!v || v->type != RegValue::Type::Dword)
        return defaultValue;
    // Undoes the cast in WriteInt: -1 is stored as 0xFFFFFFFF and reads back as -1.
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
    // True can mean the change is only in memory, when the store delays or defers its writes.
    // After a failed write the answer is false, yet the new value still reads back.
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
    // Takes the keys below the section too, and with an empty section the whole profile.
    return m_file->DeleteKey(SectionKey(section));
}

bool ProfileStore::SectionExists(const QString& section) const
{
    return m_file->KeyExists(SectionKey(section));
}

// Only builds the path; the store creates the folder when it writes.
QString UserStorePath(const QString& maker, const QString& product)
{
    return ConfigHomeFolder() + '/' + maker + '/' + product + ".reg";
}

DWORD ReadSystemDword(const QString& name, DWORD defaultValue)
{
    const auto v = SystemStore().Value(QStringLiteral("SYSTEM"), name);
    if (!v || v->type != RegValue::Type::Dword)
        return defaultValue;
    return v->dword;
}
