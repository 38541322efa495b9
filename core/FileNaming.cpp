/*
 * Makes time-stamp names, numbers paths and adds extensions, by string work alone. The one shared
 * state is the clock pointer, atomic so that it can be swapped while another thread reads the
 * time. Nothing here checks whether a name is free; a caller that needs an unused one must try
 * numbers itself.
 */
#include "core/FileNaming.h"

#include "platform/FileNames.h"

#include <atomic>

namespace {

std::atomic<LocalClock> g_localClock{nullptr};

} // namespace

void SetLocalClock(LocalClock clock)
{
    g_localClock.store(clock);
}

QDateTime LocalNow()
{
    // Loaded once, so the null test and the call see the same pointer even if the clock is reset
    // in between.
    const LocalClock clock = g_localClock.load();
    return clock ? clock() : QDateTime::currentDateTime();
}

QString FormatTimestampName(int style, const QDateTime* time)
{
    // One instant feeds all fields; separate reads could straddle a second or midnight.
    const QDateTime when = time ? *time : LocalNow();
    const QDate d = when.date();
    const QTime t = when.time();
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    const QString year4 = QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
    const QString year2 = two(d.year() % 100);
    const QString ms = QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'));
    const QStringList rest = {two(d.month()), two(d.day()), two(t.hour()), two(t.minute()), two(t.second())};
    switch (style) {
    case 0: return year2 + rest.join(QString());
    case 1: return year4 + rest.join(QString());
    case 2: return year2 + '-' + rest.join('-');
    case 3: return year4 + '-' + rest.join('-');
    case 4: return year4 + rest.join(QString()) + ms;
    default: return year4 + '-' + rest.join('-') + '-' + ms;
    }
}

QString MakeNumberedName(const QString& basePath, int number)
{
    // A dot in a folder name is no extension, so look only after the last slash.
    const qsizetype nameStart = basePath.lastIndexOf('/') + 1;
    const qsizetype dot = basePath.lastIndexOf('.');
    const QString suffix = QStringLiteral("(%1)").arg(number);
    // "/a.b/c" has its dot at 2 and its name at 5, so the number goes to the end: "/a.b/c(3)".
    if (dot < nameStart)
        return basePath + suffix;
    return basePath.left(dot) + suffix + basePath.mid(dot);
}

void EnsureExtension(QString& path, const QString& extension)
{
    const bool hasDot = extension.startsWith('.');
    if (extension.isEmpty() || extension == QLatin1String("."))
        return;
    // The pattern includes the dot: "mytif" does not count as ending in "tif" and becomes
    // "mytif.tif".
    const QString pattern = hasDot ? QLatin1Char('*') + extension : QStringLiteral("*.") + extension;
    if (PathMatchSpecNoCase(path, pattern))
        return;
    if (path.endsWith('.'))
        path += hasDot ? extension.mid(1) : extension;
    else
        path += hasDot ? extension : QLatin1Char('.') + extension;
}
