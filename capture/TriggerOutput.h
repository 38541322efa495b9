#pragma once
// Where triggered frames go: the file types offered, the sample name the output
// page shows, and the way its naming reaches the application's automatic-capture
// values (which live above this layer and are written back at exit).

#include "core/CaptureOffers.h"

#include <QString>
#include <QStringList>

#include <functional>

// The file types a triggered capture may be saved as, each "ext (NAME)": for RAW
// only "dng (DNG)", or "fit (FITS)" with the telescope's files; otherwise every
// format the image-file library writes, by its first extension.
QStringList TriggerOutputFileTypes(bool raw, bool astronomy);

// The extension of a format id (its first one in the library's table), empty when
// the library has none.
QString ExtensionOfFormat(int format);

// The index of the last entry that begins with `stored`, 0 when none does.
int FindStoredFileType(const QStringList& types, const QString& stored);

// The sample path: the folder trimmed, with the subfolder of the mode, then the
// prefix and the name ("%04u" of the number for name format 6, else the time
// stamp of that style) and the extension.
struct OutputSample
{
    QString folder;
    int subfolderMode = 0;
    QString prefix;
    int nameFormat = 0;
    unsigned number = 1;
    QString extension;
};
QString BuildOutputSamplePath(const OutputSample& sample, bool astronomy, const QString& target = QString());

// The application's automatic-capture naming as the output page edits it.
struct AutoCaptureNamingValues
{
    QString title;     // file-name prefix
    QString extension; // without the dot
    int nameStyle = 0; // 0-5 time stamps, 6 running number
    int subfolder = 0; // date subfolder mode, ordinary edition
};
// How the page reaches them: the application installs both; without them the
// naming is read from and written to the profile.
struct AutoCaptureNamingHooks
{
    std::function<AutoCaptureNamingValues()> get;
    std::function<void(const AutoCaptureNamingValues&, int formatId)> set;
};
AutoCaptureNamingHooks& AutoCaptureNaming();
// The application's naming values; without the application, the stored ones with
// the program's defaults (its automatic type and name style).
AutoCaptureNamingValues CurrentAutoSaveNaming(const CaptureOffers& offers);
// Sets the application's naming values (prefix, extension, name style, subfolder)
// and the format id of its extension.
void SetAutoSaveNaming(const AutoCaptureNamingValues& naming, int formatId);
