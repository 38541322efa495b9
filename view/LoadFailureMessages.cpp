#include "view/LoadFailureMessages.h"

#include "ui/Texts.h"

namespace {

// One box for a failed load: that the file could not be opened, why when that is
// known, and which file, so a box that comes up on its own (a file handed over by
// a second start, a drop of many files) still says what it is about.
QString CannotOpen(const QString& reason, const QString& path)
{
    QString text = Text(u"ids_erropenfile");
    if (!reason.isEmpty())
        text += u'\n' + reason;
    return text + u'\n' + path;
}

} // namespace

QStringList LoadFailureMessages(const ImageLoadError& error, const QString& path)
{
    switch (error.failure) {
    case LoadFailure::None:
        return {};
    case LoadFailure::LibraryRefused:
    case LoadFailure::DownloadFailed:
    case LoadFailure::TftRefused:
        // The library's, the transfer's or the ".tft" reader's reason, when it gave one.
        return {CannotOpen(error.reason, path)};
    case LoadFailure::NoData:
    case LoadFailure::DownloadCancelled:
    case LoadFailure::SerUnopenable:
    case LoadFailure::SerFrameUnreadable:
        return {CannotOpen({}, path)};
    case LoadFailure::SerDamaged:
        return {CannotOpen(Text(u"ids_errorfile"), path)};
    case LoadFailure::SerUnsupportedFormat:
        return {CannotOpen(Text(u"ids_unsupportformat"), path)};
    }
    return {};
}
