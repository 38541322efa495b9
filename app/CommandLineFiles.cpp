#include "app/CommandLineFiles.h"

#include "libs/tessaro/Tessaro.h"
#include "platform/FileNames.h"

namespace {

bool IsImageLibraryFile(const QString& path)
{
    const QString extension = FileExtension(path);
    return !extension.isEmpty() && Tessaro_GetExtFmt(extension) != 0;
}

const QString kAstronomyPatterns = QStringLiteral("*.ser;*.fit;*.fits");
const QString kOrdinaryPatterns = QStringLiteral("*.tft");

} // namespace

QString EditionFilePatterns(bool astronomy)
{
    return astronomy ? kAstronomyPatterns : kOrdinaryPatterns;
}

bool IsOpenableFromCommandLine(const QString& path, bool astronomy)
{
    // What an address delivers goes to the image library whatever its name ends
    // in: it is tried, and a failure says why.
    if (IsUrl(path) || IsImageLibraryFile(path))
        return true;
    return PathMatchSpecNoCase(path, EditionFilePatterns(astronomy));
}

bool IsForwardedToFirstInstance(const QString& path)
{
    return IsUrl(path) || IsImageLibraryFile(path) || PathMatchSpecNoCase(path, kOrdinaryPatterns) ||
           PathMatchSpecNoCase(path, kAstronomyPatterns);
}

QStringList CommandLineFiles(const QStringList& arguments)
{
    return arguments.mid(1);
}
