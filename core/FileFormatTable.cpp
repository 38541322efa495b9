/*
 * Keeps the table of file extensions and their enabled values. Build fills it from the fixed
 * astronomy rows and the image library's list, taking each value from the profile, and Write puts
 * the values back under the same keys. Lookups go through the one shared table and find nothing
 * before Build has run.
 */
#include "core/FileFormatTable.h"

#include "libs/tessaro/Tessaro.h"
#include "platform/ProfileStore.h"

namespace {
const QString kSection = QStringLiteral("filefmt");
} // namespace

void FileFormatTable::Add(const ProfileStore& profile, const QString& extension, const QString& name,
                          const QString& description)
{
    // One row of the fixed table stays empty to end it.
    if (int(m_rows.size()) >= kFileFormatRows - 1)
        return;
    m_rows.push_back({extension, name, description, profile.GetInt(kSection, extension, 1)});
}

void FileFormatTable::Build(const ProfileStore& profile, bool astronomy)
{
    // Building again starts afresh instead of doubling the rows.
    m_rows.clear();
    // Coming first, these rows always find room and win a lookup over a later row with the same
    // extension.
    if (astronomy) {
        Add(profile, QStringLiteral("ser"), QStringLiteral("SER"), QStringLiteral("SER"));
        Add(profile, QStringLiteral("fits"), QStringLiteral("FITS"), QStringLiteral("FITS"));
        Add(profile, QStringLiteral("fit"), QStringLiteral("FITS"), QStringLiteral("FITS"));
    }
    // The library's list ends at an entry without an extension.
    for (const TessaroExtFmt* entry = Tessaro_ExtFmt(); entry && entry->ext; ++entry) {
        const TessaroFmtInfo* info = Tessaro_GetFmtInfo(entry->format);
        if (!info)
            continue;
        Add(profile, QString::fromLatin1(entry->ext), QString::fromUtf8(info->name),
            QString::fromUtf8(info->description));
    }
}

void FileFormatTable::Write(ProfileStore& profile) const
{
    for (const FileFormatEntry& row : m_rows)
        profile.WriteInt(kSection, row.extension, row.enabled);
}

FileFormatTable& FileFormats()
{
    static FileFormatTable table;
    return table;
}

// The first matching row decides, and its stored number is returned unchanged.
int IsFileFormatEnabled(const QString& extension)
{
    for (const FileFormatEntry& row : FileFormats().Rows())
        if (row.extension.compare(extension, Qt::CaseInsensitive) == 0)
            return row.enabled;
    return 0;
}
