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
    if (IsImageLibraryFile(path))
        return true;
    return PathMatchSpecNoCase(path, EditionFilePatterns(astronomy));
}

bool IsForwardedToFirstInstance(const QString& path)
{
    return IsImageLibraryFile(path) || PathMatchSpecNoCase(path, kOrdinaryPatterns) ||
           PathMatchSpecNoCase(path, kAstronomyPatterns);
}

QStringList CommandLineFiles(const QStringList& arguments)
{
    return arguments.mid(1);
}
