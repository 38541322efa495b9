/*
 * Supplies the trigger output page with its file types, sample path and naming values. The type
 * functions walk the image library's extension table, which ends at an entry without an extension.
 * The naming functions go through the installed hooks and fall back to the profile, with the
 * getter and the setter deciding separately.
 */
#include "capture/TriggerOutput.h"

#include "core/FileNaming.h"
#include "core/SaveFolders.h"
#include "libs/tessaro/Tessaro.h"
#include "platform/ProfileStore.h"

#include <set>

QStringList TriggerOutputFileTypes(bool raw, bool astronomy)
{
    if (raw)
        return {astronomy ? QStringLiteral("fit (FITS)") : QStringLiteral("dng (DNG)")};
    QStringList types;
    std::set<int> seen;
    for (const TessaroExtFmt* e = Tessaro_ExtFmt(); e && e->ext; ++e) {
        const TessaroFmtInfo* info = Tessaro_GetFmtInfo(e->format);
        // The insert comes last, so only writable formats are remembered. Its second member is
        // false for a format already listed: if two extensions share one format id, only the first
        // appears.
        if (!info || !(info->flags & TESSARO_CAN_WRITE) || !seen.insert(e->format).second)
            continue;
        types << QStringLiteral("%1 (%2)").arg(QString::fromLatin1(e->ext), QString::fromLatin1(info->name));
    }
    return types;
}

QString ExtensionOfFormat(int format)
{
    // Format 0 never matches, even if the table has an entry with that id.
    for (const TessaroExtFmt* e = Tessaro_ExtFmt(); e && e->ext; ++e)
        if (e->format == format && format != 0)
            return QString::fromLatin1(e->ext);
    return QString();
}

int FindStoredFileType(const QStringList& types, const QString& stored)
{
    int found = 0;
    // Every string starts with the empty one, so without the isEmpty test an empty stored type
    // would pick the last entry instead of index 0.
    for (int i = 0; i < types.size(); ++i)
        if (!stored.isEmpty() && types[i].startsWith(stored, Qt::CaseInsensitive))
            found = i;
    return found;
}

// With folder "/data", no subfolder added, prefix "run_", number 7 and extension "png" this gives
// "/data/run_0007.png". Longer numbers keep all their digits.
QString BuildOutputSamplePath(const OutputSample& sample, bool astronomy, const QString& target)
{
    const QString name = sample.nameFormat == 6 ? QStringLiteral("%1").arg(sample.number, 4, 10, QLatin1Char('0'))
                                                : FormatTimestampName(sample.nameFormat);
    // All parts go in with a single arg call, so a "%1" typed into the prefix stays plain text.
    const QString file = sample.prefix.isEmpty()
                             ? QStringLiteral("%1.%2").arg(name, sample.extension)
                             : QStringLiteral("%1%2.%3").arg(sample.prefix, name, sample.extension);
    QString folder = sample.folder.trimmed();
    folder = astronomy ? AppendSaveSubfolder(folder, sample.subfolderMode, target.isEmpty() ? QStringLiteral("NA") : target)
                       : AppendDateSubfolder(folder, sample.subfolderMode);
    if (folder.isEmpty())
        return file;
    // A folder such as "/" already ends in a slash and must not get a second.
    return folder.endsWith(QLatin1Char('/')) ? folder + file : folder + QLatin1Char('/') + file;
}

AutoCaptureNamingHooks& AutoCaptureNaming()
{
    static AutoCaptureNamingHooks hooks;
    return hooks;
}

AutoCaptureNamingValues CurrentAutoSaveNaming(const CaptureOffers& offers)
{
    // An installed hook answers alone; the profile and the defaults in offers are then not
    // consulted.
    if (AutoCaptureNaming().get)
        return AutoCaptureNaming().get();
    // Without the application (tests, tools): the stored values as they are.
    const ProfileStore& profile = AppProfile();
    AutoCaptureNamingValues naming;
    naming.title = profile.GetString(QStringLiteral("titleext"), QStringLiteral("title"));
    naming.extension = profile.GetString(QStringLiteral("titleext"), QStringLiteral("ext"),
                                         offers.saveTypes.autoSaveType);
    naming.nameStyle = profile.GetInt(QStringLiteral("Auto"), QStringLiteral("filenameFormat"),
                                      offers.autoSaveNameStyle);
    naming.subfolder = profile.GetInt(QStringLiteral("Auto"), QStringLiteral("Subdir"), 0);
    return naming;
}

void SetAutoSaveNaming(const AutoCaptureNamingValues& naming, int formatId)
{
    if (AutoCaptureNaming().set) {
        AutoCaptureNaming().set(naming, formatId);
        return;
    }
    ProfileStore& profile = AppProfile();
    profile.WriteString(QStringLiteral("titleext"), QStringLiteral("title"), naming.title);
    // An empty extension is not written, so the stored one survives. The format id reaches only
    // the hook.
    if (!naming.extension.isEmpty())
        profile.WriteString(QStringLiteral("titleext"), QStringLiteral("ext"), naming.extension);
    profile.WriteInt(QStringLiteral("Auto"), QStringLiteral("filenameFormat"), naming.nameStyle);
}
