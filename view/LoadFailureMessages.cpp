#include "view/LoadFailureMessages.h"

#include "ui/Texts.h"

QStringList LoadFailureMessages(const ImageLoadError& error, const QString& path)
{
    const QString cannotOpen = Text(u"ids_erropenfile");
    switch (error.failure) {
    case LoadFailure::None:
        return {};
    case LoadFailure::LibraryRefused:
        // The library's reason, when it gave one, between the text and the name.
        if (!error.reason.isEmpty())
            return {cannotOpen + u'\n' + error.reason + u'\n' + path};
        return {cannotOpen + u'\n' + path};
    case LoadFailure::NoData:
    case LoadFailure::DownloadCancelled:
        // A cancelled transfer is the user's own doing: nothing said about it.
        return {cannotOpen + u'\n' + path};
    case LoadFailure::DownloadFailed:
        if (!error.reason.isEmpty())
            return {error.reason, cannotOpen + u'\n' + path};
        return {cannotOpen + u'\n' + path};
    case LoadFailure::SerUnopenable:
        return {cannotOpen};
    case LoadFailure::SerDamaged:
        return {Text(u"ids_errorfile")};
    case LoadFailure::SerUnsupportedFormat:
        return {Text(u"ids_unsupportformat")};
    case LoadFailure::SerFrameUnreadable:
        return {cannotOpen + u'\n' + path};
    case LoadFailure::TftRefused:
        if (!error.reason.isEmpty())
            return {error.reason};
        return {};
    }
    return {};
}
