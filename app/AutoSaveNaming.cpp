/*
 * Moves the automatic-save naming between the profile and a plain struct that the caller owns.
 * Reading cleans up and limits what the profile holds, while setting and writing take the name
 * style as given, so an out-of-range style is corrected only at the next read. The sub-folder rule
 * is read here but not written back.
 */
#include "app/AutoSaveNaming.h"

#include "core/StartupSettings.h"
#include "capture/CaptureSettings.h"
#include "platform/ProfileStore.h"

#include <algorithm>
#include <cstdint>

namespace {
const QString kTitleExt = QStringLiteral("titleext");
const QString kAuto = QStringLiteral("Auto");
} // namespace

AutoSaveNaming ReadAutoSaveNaming(const ProfileStore& profile, bool astronomy)
{
    AutoSaveNaming n;
    n.title = StripFileNameCharacters(profile.GetString(kTitleExt, QStringLiteral("title")));

    const QString defaultExtension = astronomy ? QStringLiteral("png") : QStringLiteral("tif");
    QString extension = profile.GetString(kTitleExt, QStringLiteral("ext"), defaultExtension).trimmed();
    TruncateAtFirstBlank(extension);
    extension = extension.toLower();
    // A blank entry is empty after the clean-up, so the default has to be applied a second time.
    n.extension = extension.isEmpty() ? defaultExtension : extension;

    // A stored 9 becomes 6 and a stored -1 becomes 0.
    n.nameStyle = std::clamp(profile.GetInt(kAuto, QStringLiteral("filenameFormat"), astronomy ? 0 : 4), 0, 6);
    // Taken as unsigned: a negative value counts as large.
    n.subfolder = int(std::min<std::uint32_t>(std::uint32_t(profile.GetInt(kAuto, QStringLiteral("Subdir"), 0)), 2));
    return n;
}

void WriteAutoSaveNaming(ProfileStore& profile, const AutoSaveNaming& naming)
{
    profile.WriteString(kTitleExt, QStringLiteral("title"), naming.title);
    // Without an extension the stored entry stays as it was.
    if (!naming.extension.isEmpty())
        profile.WriteString(kTitleExt, QStringLiteral("ext"), naming.extension);
    profile.WriteInt(kAuto, QStringLiteral("filenameFormat"), naming.nameStyle);
}

void SetAutoSaveNaming(AutoSaveNaming& naming, int formatId, int nameStyle, const QString* extension,
                       const QString* text, bool astronomy)
{
    // A null text leaves the prefix alone, while an empty one clears it.
    if (text)
        naming.title = *text;
    naming.nameStyle = nameStyle;
    const bool keepsExtension = formatId == 17 || (formatId == 0 && !astronomy);
    if (extension && !keepsExtension)
        naming.extension = extension->toLower();
}
