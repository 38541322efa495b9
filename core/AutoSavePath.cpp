/*
 * Builds the full path of an image saved without asking, from folder, sub-folder, title, name and
 * extension. BuildAutoSavePath runs the steps, and the helpers above it settle the parts from the
 * request, the shared naming state and the profile. The extension is settled twice: first for the
 * measurement block, then by the raw and deep flags, which have the last word. The counters and
 * the last unique path are shared between threads and change only under the state's mutex.
 */
#include "core/AutoSavePath.h"

#include "core/FileNaming.h"
#include "core/ImageFormatRules.h"
#include "core/ProfileSaveFolder.h"
#include "core/SaveFolders.h"
#include "libs/tessaro/ImageFileInfo.h"
#include "libs/tessaro/Tessaro.h"
#include "platform/FileNames.h"
#include "platform/ProfileStore.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool BmpAllowed()
{
    return AppProfile().GetInt(QStringLiteral("Auto"), QStringLiteral("BMP"), 0) != 0;
}

bool Exists(const QString& path)
{
    return QFileInfo::exists(path);
}

QString BaseFolder(const CaptureOffers& offers, const AutoSaveRequest& request)
{
    QString folder = request.folder;
    if (folder.isEmpty())
        GetProfileSaveFolder(folder, offers.autoSaveSection, true);
    // The final join brings its own slash, so "/data/shots//" becomes "/data/shots". The size test
    // keeps a lone "/".
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    return folder;
}

QString WithSubfolder(const AutoSaveState& state, const QString& folder)
{
    if (state.offers.targetSubfolders)
        return AppendSaveSubfolder(folder, state.astroSubfolder, state.target);
    return AppendDateSubfolder(folder, state.subfolder);
}

// The caller's own name wins over the name style. This may take the mutex, which is not recursive,
// so it must run before BuildAutoSavePath locks it.
QString NameOf(AutoSaveState& state, const AutoSaveRequest& request)
{
    if (!request.baseName.isEmpty())
        return request.baseName;
    if (state.nameStyle != 6)
        return FormatTimestampName(state.nameStyle, request.time);
    int number = request.runningNumber;
    if (number == 0) {
        // The save workers and the UI thread both take numbers.
        const std::lock_guard lock(state.mutex);
        // A counter of 7 gives 8; a number that came with the request leaves the counter alone.
        number = ++state.counter;
    }
    // Four digits are a minimum: 8 gives "0008", and 12345 stays whole.
    return QStringLiteral("%1").arg(unsigned(number), 4, 10, QLatin1Char('0'));
}

QString NameWithExtension(const SaveTypes& types, const QString& name, const QString& extension,
                          const AutoSaveRequest& request)
{
    const bool fits = types.telescopeFiles;
    if (request.raw)
        return name + (fits ? QStringLiteral(".fit") : QStringLiteral(".dng"));
    if (request.deep) {
        // A deep image keeps only these extensions; a chosen ".jpg" becomes ".tif".
        const bool keeps = fits ? (extension == QLatin1String(".fit") || extension == QLatin1String(".fits")
                                           || extension == QLatin1String(".png"))
                                        : extension == QLatin1String(".png");
        return name + (keeps ? extension : QStringLiteral(".tif"));
    }
    return name + extension;
}

void FillOptions(const QString& path, ImageFileInfo& info)
{
    info.format = ImageFormatFromExtension(FileExtension(path));
    if (info.format == 0)
        return;
    const TessaroOptions defaults = tesopt_get_default(info.format);
    info.options.option = defaults.option;
    info.options.byte1 = defaults.byte1;
    info.options.byte2 = defaults.byte2;
    info.options.byte3 = defaults.byte3;
    info.options.byte4 = defaults.byte4;
    info.options.byte5 = defaults.byte5;
    info.options.byte6 = defaults.byte6;
}

// Each try numbers the plain base, not the previous try, so numbers do not pile up in the name.
// `next` is a reference, so the caller's count moves past the numbers found taken.
QString NumberedWhileExists(const QString& base, QString path, int& next)
{
    while (Exists(path))
        path = MakeNumberedName(base, next++);
    return path;
}

} // namespace

QString BuildAutoSavePath(AutoSaveState& state, const AutoSaveRequest& request, ImageFileInfo* options)
{
    const QString folder = WithSubfolder(state, BaseFolder(state.offers, request));
    if (!folder.isEmpty() && !QFileInfo(folder).isDir())
        QDir().mkpath(folder);

    const QString extension = SaveExtensionForMeasurements(state.offers.saveTypes, state.extension, request.blockSize);
    const QString base =
        folder + QLatin1Char('/') + state.title + NameWithExtension(state.offers.saveTypes, NameOf(state, request), extension, request);
    if (options)
        FillOptions(base, *options);

    if (!request.unique) {
        int next = 1;
        return NumberedWhileExists(base, base, next);
    }
    // Several captures can get the same time stamp before the first is written, so
    // a repeated base path is numbered even when no file of it exists yet.
    const std::lock_guard lock(state.mutex);
    // With no such files on disk, three requests in a row for one base get the base itself, number
    // 1 and number 2. A different base starts again at 1.
    QString path = base;
    if (base != state.lastPath) {
        state.lastPath = base;
        state.nextNumber = 1;
    } else {
        path = MakeNumberedName(base, state.nextNumber++);
    }
    return NumberedWhileExists(base, path, state.nextNumber);
}

QString SaveExtensionForMeasurements(const SaveTypes& types, const QString& autoSaveExtension, std::uint32_t blockSize)
{
    const QString extension = QLatin1Char('.') + autoSaveExtension;
    if (blockSize == 0)
        return extension;
    if ((autoSaveExtension == QLatin1String("bmp") && BmpAllowed()) || CanEmbedMeasurements(extension, blockSize))
        return extension;
    return GetDefaultSaveExtension(types, blockSize, false, autoSaveExtension);
}

void FixAutoSaveFormat(QString& autoSaveExtension)
{
    if (!BmpAllowed() && autoSaveExtension == QLatin1String("bmp"))
        autoSaveExtension = QStringLiteral("tif");
}

QString GetDefaultSaveExtension(const SaveTypes& types, std::uint32_t blockSize, bool forSaving, const QString& autoSaveExtension)
{
    const QString stored = AppProfile().GetString(QStringLiteral("titleext"),
                                                  forSaving ? QStringLiteral("save") : QStringLiteral("ext"));
    // Only a null argument reads the profile; an empty one counts as given and is skipped in the
    // loop below.
    const QString application = !autoSaveExtension.isNull()
        ? autoSaveExtension
        : AppProfile().GetString(QStringLiteral("titleext"), QStringLiteral("ext"),
                                 types.autoSaveType);
    for (const QString& candidate : {stored, application}) {
        if (candidate.isEmpty())
            continue;
        const QString extension = QLatin1Char('.') + candidate;
        if (CanEmbedMeasurements(extension, blockSize))
            return extension;
    }
    // Returned untested and as it stands, so it must hold its own dot.
    return types.fallbackExtension;
}
