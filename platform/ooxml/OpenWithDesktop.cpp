/*
 * Asks which application the desktop has for a MIME type and hands the file to ShellOpen when
 * there is one. The query is a replaceable function held in one static; while it is empty,
 * xdg-mime is run instead, and a failed or timed-out run counts as no application.
 */
#include "platform/ooxml/OpenWithDesktop.h"

#include "platform/ShellOpen.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

QString QueryXdgMime(const QString& mimeType)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (program.isEmpty())
        return QString();
    QProcess process;
    process.start(program, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    // Blocks the caller for up to ten seconds.
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString();
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

MimeDefaultQuery& Query()
{
    static MimeDefaultQuery query;
    return query;
}

} // namespace

MimeDefaultQuery SetMimeDefaultQuery(MimeDefaultQuery query)
{
    return std::exchange(Query(), std::move(query));
}

DesktopOpenResult OpenWithDesktop(const QString& path, const QString& mimeType)
{
    const QString application = Query() ? Query()(mimeType) : QueryXdgMime(mimeType);
    if (application.isEmpty())
        return DesktopOpenResult::NoHandler;
    return ShellOpen(path) ? DesktopOpenResult::Opened : DesktopOpenResult::Failed;
}
