/*
 * Loads and saves the recording choices through LibrarySettings and makes file names from them.
 * NextPath creates the folder, takes the given stem or asks NextStem for one, and adds a counter
 * while the name is taken. The names are only looked up, not reserved, so two calls with no file
 * made in between can give the same one.
 */
#include "libs/velcor/record/RecordSettings.h"

#include "libs/velcor/core/Library.h"
#include "libs/velcor/core/LibrarySettings.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace velcor {

RecordSettings RecordSettings::Load()
{
    const LibrarySettings& s = LibrarySettings::Instance();
    RecordSettings r;
    QString product = Library::Instance().Config().product;
    if (product.isEmpty())
        product = QStringLiteral("Recordings");
    r.folder = s.Text(QStringLiteral("RecordDir"),
                      QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) + '/' + product);
    r.prefix = s.Text(QStringLiteral("RecordPrefix"));
    r.numbered = s.Int(QStringLiteral("RecordNumbered"), 0) != 0;
    // Stored numbers are limited on loading, as Save writes the fields unchecked.
    r.container = std::clamp(s.Int(QStringLiteral("RecordContainer"), 2), 0, 2);
    r.bitRateKbps = std::clamp(s.Int(QStringLiteral("RecordBitRate"), 0), 0, 200000);
    r.quality = std::clamp(s.Int(QStringLiteral("RecordQuality"), 90), 1, 100);
    return r;
}

void RecordSettings::Save() const
{
    LibrarySettings& s = LibrarySettings::Instance();
    s.SetText(QStringLiteral("RecordDir"), folder);
    s.SetText(QStringLiteral("RecordPrefix"), prefix);
    s.SetInt(QStringLiteral("RecordNumbered"), numbered ? 1 : 0);
    s.SetInt(QStringLiteral("RecordContainer"), container);
    s.SetInt(QStringLiteral("RecordBitRate"), bitRateKbps);
    s.SetInt(QStringLiteral("RecordQuality"), quality);
}

QString RecordSettings::Extension() const
{
    static const char* const kExtensions[] = {"ser", "avi", "mp4"};
    return QString::fromLatin1(kExtensions[std::clamp(container, 0, 2)]);
}

QString RecordSettings::NextStem() const
{
    if (!numbered)
        return prefix + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QDir dir(folder);
    // The search starts at 1 each time, so the gap of a deleted file is filled again. Only names
    // with the current extension count: 0001.avi does not stop 0001.mp4.
    for (int n = 1; n < 1000000; ++n) {
        const QString stem = prefix + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
        if (!dir.exists(stem + '.' + Extension()))
            return stem;
    }
    return prefix;
}

QString RecordSettings::NextPath(const QString& stem) const
{
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    const QDir dir(folder);
    const QString base = stem.isEmpty() ? NextStem() : stem;
    QString name = base + '.' + Extension();
    // With 0007.mp4 and 0007(1).mp4 present, the result is 0007(2).mp4.
    for (int k = 1; dir.exists(name); ++k)
        name = QStringLiteral("%1(%2).%3").arg(base).arg(k).arg(Extension());
    return dir.filePath(name);
}

} // namespace velcor
