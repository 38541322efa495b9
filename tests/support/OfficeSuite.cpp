/*
 * Runs LibreOffice without a window to convert documents, and takes the resulting HTML apart for
 * comparison in tests. ConvertWithOffice() writes its results into a folder; the caller loads an
 * HTML result from there and passes its text to ReadOfficeSheets() or ReadOfficeText(). The two
 * readers work on strings alone and need no office.
 */
#include "tests/support/OfficeSuite.h"
#include "tests/support/EventLoop.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace norvane_test {

QString OfficeProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

bool ConvertWithOffice(const QStringList& files, const QString& filter, const QString& folder)
{
    // One profile for the test program's life: made by the first run, reused after.
    static QTemporaryDir profile;
    const QString office = OfficeProgram();
    // An empty file list counts as a failure, so true means that the office really ran.
    if (office.isEmpty() || !profile.isValid() || files.isEmpty())
        return false;
    // The office expects its profile location as a file URL, not as a plain path.
    QStringList arguments{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                          QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                          filter, QStringLiteral("--outdir"), folder};
    arguments << files;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(office, arguments);
    // The exit code is not part of the result: true means a normal end within the time limit, so
    // whether the output exists is for the caller to check.
    return process.waitForFinished(180000 * kSlowBuildFactor) && process.exitStatus() == QProcess::NormalExit;
}

namespace {

QString PlainText(const QString& html)
{
    return QTextDocumentFragment::fromHtml(html).toPlainText().trimmed();
}

} // namespace

std::vector<OfficeSheet> ReadOfficeSheets(const QString& html)
{
    std::vector<OfficeSheet> sheets;
    // The lazy match ends at the first closing tag, which keeps neighbouring tables apart, and the
    // dot has to match line breaks because a table spans many lines. Being static, the patterns
    // are compiled once.
    static const QRegularExpression table(QStringLiteral("<table[^>]*>(.*?)</table>"),
                                          QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression row(QStringLiteral("<tr[^>]*>(.*?)</tr>"),
                                        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression cell(QStringLiteral("<td([^>]*)>(.*?)</td>"),
                                         QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
    for (const QRegularExpressionMatch& t : table.globalMatch(html)) {
        OfficeSheet sheet;
        for (const QRegularExpressionMatch& r : row.globalMatch(t.captured(1))) {
            std::vector<OfficeCell> cells;
            // The first capture holds the cell's attributes, the second its content. The office
            // adds sdval with the raw value to numeric cells, so a cell showing 1.50 with
            // sdval="1.5" becomes the text 1.50 marked as a number.
            for (const QRegularExpressionMatch& c : cell.globalMatch(r.captured(1)))
                cells.push_back({PlainText(c.captured(2)), c.captured(1).contains(QLatin1String("sdval="))});
            sheet.push_back(cells);
        }
        sheets.push_back(sheet);
    }
    return sheets;
}

QString ReadOfficeText(const QString& html)
{
    // Unlike PlainText(), this keeps white space at both ends.
    return QTextDocumentFragment::fromHtml(html).toPlainText();
}

} // namespace norvane_test
