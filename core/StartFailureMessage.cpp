/*
 * Chooses the text for a source that failed to start and puts the source's name on its last line.
 * Files and devices take separate paths: a file's text depends on the code alone, a device's on
 * the system text and a possible note.
 */
#include "core/StartFailureMessage.h"

#include "libs/parlo/parlo.h"

namespace {

constexpr std::uint32_t kFileNotFound = 0x80040216;
constexpr std::uint32_t kFileFormats[] = {0x8004022F, 0x80040240, 0x80040265};
constexpr std::uint32_t kDataError = 0x80070017;
constexpr std::uint32_t kBusy = 0x800700AA;

QString FileText(std::uint32_t code)
{
    if (code == kFileNotFound)
        return parlo_string(QStringLiteral("ids_filenofound"));
    for (std::uint32_t format : kFileFormats)
        if (code == format)
            return parlo_string(QStringLiteral("ids_videofileformat"));
    // Any unlisted code ends here, so a file failure gets a message whatever its code.
    return parlo_string(QStringLiteral("ids_videofilestartfail"));
}

} // namespace

QString StartFailureMessage(bool isFile, std::uint32_t code, const QString& systemText, const QString& name)
{
    // Both places are filled in one arg call, so a "%1" inside a file name stays as it is.
    if (isFile)
        return QStringLiteral("%1\n%2").arg(FileText(code), name);
    QString added;
    if (code == kDataError)
        added = parlo_string(QStringLiteral("ids_ecrc"));
    else if (code == kBusy)
        added = parlo_string(QStringLiteral("ids_ebusy"));
    // The note follows the system text directly, with no separator added here.
    if (!systemText.isEmpty())
        return added.isEmpty() ? QStringLiteral("%1\n%2").arg(systemText, name)
                               : QStringLiteral("%1%2\n%3").arg(systemText, added, name);
    if (!added.isEmpty())
        return QStringLiteral("%1\n%2").arg(added, name);
    return {};
}
