// Feeds arbitrary bytes as a report template: a Word and an Excel document (the
// zip package and its XML parts) filled as a report fills them, saved again, and
// read as a workbook. Built with libFuzzer, or linked into the corpus replay test.

#include "platform/ooxml/DocxDocument.h"
#include "platform/ooxml/XlsxDocument.h"
#include "platform/ooxml/XlsxReader.h"
#include "tests/fuzz/FuzzFile.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdint>

namespace {

const QString& SavePath()
{
    static QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/reportfuzz-XXXXXX")
                                                                         : QDir::tempPath() + QStringLiteral("/reportfuzz-XXXXXX"));
    static const QString path = folder.filePath(QStringLiteral("report"));
    return path;
}

std::optional<QString> Mark(const QString& mark)
{
    if (mark.size() % 2)
        return std::nullopt;
    return mark + QStringLiteral(" 1.5");
}

void Word(const QString& path)
{
    DocxDocument document;
    if (!document.Open(path))
        return;
    document.ReplaceMarks(Mark);
    for (int table = 1; table <= std::min(document.TableCount(), 4); ++table) {
        const int rows = document.RowCount(table);
        if (rows > 0) {
            document.InsertRowBefore(table, rows);
            document.SetCellText(table, 1, 1, QStringLiteral("cell"));
            document.SplitColumn(table, 1, 1, 2);
        }
    }
    if (!document.Pictures().empty())
        document.ReplacePicture(0, QByteArray("png"), 10.0, 20.0);
    document.Save(SavePath());
}

void Excel(const QString& path)
{
    XlsxDocument document;
    if (!document.Open(path))
        return;
    document.ReplaceMarks(Mark);
    document.SetCellText(QStringLiteral("B2"), QStringLiteral("cell"));
    document.InsertRows(2, 3);
    if (!document.Pictures().empty())
        document.ReplacePicture(0, QByteArray("png"), 10.0, 20.0);
    document.Save(SavePath());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const FuzzFile file(data, size);
    if (!file.Ok())
        return 0;
    Word(file.Path());
    Excel(file.Path());
    XlsxReader reader;
    if (reader.Open(file.Path()))
        for (int sheet = 0; sheet < reader.SheetNames().size(); ++sheet)
            reader.Cells(sheet);
    return 0;
}
