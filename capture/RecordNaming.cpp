/*
 * Builds the path of the next recording and holds the run's settings for recordings and astronomy
 * automatic captures. MakeRecordFilePath takes its folder from GetRecordFolder, forms a name from
 * a running number or a time stamp, lets the user change it when asked to, and then steps round
 * files that already exist. The settings are function-local statics handed out by reference, so a
 * change made by a settings page is seen at the next call. Base folders are read from the profile
 * when first needed and cached in those settings.
 */
#include "capture/RecordNaming.h"

#include "core/FileNaming.h"
#include "dialogs/RecordRenameDlg.h"
#include "capture/CaptureSettings.h"
#include "core/SaveFolders.h"
#include "platform/ProfileStore.h"
#include "capture/TriggerOutput.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Indexed by RecordSettings::container, so the order must match that field's values and the
// entries of the record page's type box.
const char* const kContainers[] = {"ser", "avi", "mp4"};

// The name goes in and comes back without its extension; callers add that afterwards. When the
// dialog is cancelled, the name is left untouched.
bool AskRecordName(QString& name, QWidget* owner, const RecordNamePrompt& prompt)
{
    if (prompt)
        return prompt(name, owner);
    // The dialog's "do not ask again" goes straight to the settings.
    CRecordRenameDlg dialog(name, nullptr, owner);
    if (dialog.DoModal() != IDOK)
        return false;
    name = dialog.Name();
    return true;
}

QString InFolder(const QString& folder, const QString& name)
{
    return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The first of "<stem>(1).<ext>", "<stem>(2).<ext>", ... that does not exist.
QString FreeNumberedPath(const QString& folder, const QString& stem, const QString& ext)
{
    for (unsigned k = 1;; ++k) {
        const QString path = InFolder(folder, stem + QLatin1Char('(') + QString::number(k) + QStringLiteral(").") + ext);
        if (!QFileInfo::exists(path))
            return path;
    }
}

} // namespace

RecordSettings& AppRecordSettings()
{
    static RecordSettings settings;
    return settings;
}

AutoastroSettings& AppAutoastroSettings()
{
    static AutoastroSettings settings;
    return settings;
}

std::function<QString()>& SaveTargetSource()
{
    static std::function<QString()> source;
    return source;
}

QString CurrentSaveTarget()
{
    // Calling an empty std::function throws, so the source is tested before it is used.
    return SaveTargetSource() ? SaveTargetSource()() : QStringLiteral("NA");
}

QString GetRecordFolder()
{
    RecordSettings& record = AppRecordSettings();
    if (record.folder.isEmpty())
        GetProfileSaveFolder(record.folder, QStringLiteral("Record"), true);
    // The cached folder stays the bare base, and the target and date part goes into a separate
    // string. Storing the result back would nest a further subfolder at each recording.
    const QString folder = AppendSaveSubfolder(record.folder, record.subfolderMode, CurrentSaveTarget());
    if (!QFileInfo(folder).isDir())
        QDir().mkpath(folder);
    return folder;
}

bool MakeRecordFilePath(QString& path, int& timeLimit, int& frameLimit, bool ask, QWidget* owner,
                        const RecordNamePrompt& prompt)
{
    RecordSettings& record = AppRecordSettings();
    const QString folder = GetRecordFolder();
    // A container value outside 0 to 2 falls back to "ser" instead of reading past the array.
    const QString ext = QString::fromLatin1(kContainers[record.container >= 0 && record.container <= 2 ? record.container : 0]);
    const bool rename = ask && RecordAsksForName(AppProfile());

    if (record.nameFormat == 6) {
        QString name;
        do {
            // The counter is raised before each try and stays raised, so a cancelled prompt still
            // uses up its number. From counter 0, with "run-0001.ser" to "run-0003.ser" on disk,
            // the loop ends at "run-0004.ser" and counter 4.
            ++record.counter;
            // Four digits is a minimum width: 7 gives "0007", while 12345 is written in full.
            const QString number = QStringLiteral("%1").arg(record.counter, 4, 10, QLatin1Char('0'));
            name = (record.title.isEmpty() ? number : record.title + QLatin1Char('-') + number) + QLatin1Char('.') + ext;
        } while (QFileInfo::exists(InFolder(folder, name)));
        path = InFolder(folder, name);
        if (rename) {
            // Takes off the extension and its dot: "run-0004.ser" has 12 characters, less 3 and 1
            // leaves the 8 of "run-0004".
            QString entered = name.left(name.size() - ext.size() - 1);
            if (!AskRecordName(entered, owner, prompt))
                return false;
            path = InFolder(folder, entered + QLatin1Char('.') + ext);
            // The loop proved only the proposed name free; the entered one may belong to an
            // existing file and then gets a number of its own.
            if (QFileInfo::exists(path))
                path = FreeNumberedPath(folder, entered, ext);
        }
    } else {
        const QString stamp = FormatTimestampName(record.nameFormat);
        QString name = record.title + stamp;
        QString entered;
        if (rename) {
            entered = name;
            if (!AskRecordName(entered, owner, prompt))
                return false;
            name = entered;
        }
        path = InFolder(folder, name + QLatin1Char('.') + ext);
        // Time stamps can repeat, for instance with two recordings in one second under a style
        // without milliseconds. The later one gets "(1)" before its extension, added to the
        // entered name if the user was asked and otherwise to title and stamp.
        if (QFileInfo::exists(path)) {
            if (rename)
                path = FreeNumberedPath(folder, entered, ext);
            else if (record.title.isEmpty())
                path = FreeNumberedPath(folder, stamp, ext);
            else
                path = FreeNumberedPath(folder, record.title + stamp, ext);
        }
    }
    // A limit that is switched off is handed out as 0, while its number stays in the settings for
    // the next time it is switched on.
    timeLimit = record.limitTimeOn ? record.limitTime : 0;
    frameLimit = record.limitFrameOn ? record.limitFrame : 0;
    return true;
}

void SetAutoastroFolder(const QString& folder, int subfolderMode)
{
    AutoastroSettings& settings = AppAutoastroSettings();
    if (!folder.isEmpty())
        settings.folder = folder;
    settings.subfolderMode = subfolderMode;
}

AutoastroCapture GetAutoastroSettings(const CaptureOffers& offers)
{
    AutoastroSettings& settings = AppAutoastroSettings();
    if (settings.folder.isEmpty())
        GetProfileSaveFolder(settings.folder, QStringLiteral("Autoastro"), true);
    // Title, name style and extension come from the general automatic-save naming; the folder,
    // subfolder mode and limits are the astronomy settings' own.
    const AutoCaptureNamingValues naming = CurrentAutoSaveNaming(offers);
    AutoastroCapture out;
    out.folder = settings.folder;
    out.title = naming.title;
    out.nameFormat = naming.nameStyle;
    out.extension = naming.extension;
    out.allFrames = settings.allFrames;
    out.countLimited = settings.countLimited;
    out.count = settings.count;
    out.interval = settings.interval;
    out.subfolderMode = settings.subfolderMode;
    return out;
}
