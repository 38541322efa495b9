#include "platform/ShellOpen.h"
#include "platform/ooxml/ColumnName.h"
#include "platform/ooxml/OoxmlPackage.h"
#include "platform/ooxml/OpenWithDesktop.h"
#include "platform/ooxml/XlsxReader.h"
#include "platform/ooxml/XlsxWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ColumnNameTest, NamesFollowTheSpreadsheetSequence)
{
    const struct
    {
        int index;
        const char* name;
    } cases[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {701, "ZZ"}, {702, "AAA"}, {18277, "ZZZ"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ColumnName(c.index), QString::fromLatin1(c.name)) << c.index;
        int column = -1;
        int row = -1;
        ASSERT_TRUE(ParseCellName(ColumnName(c.index) + QStringLiteral("12"), column, row));
        EXPECT_EQ(column, c.index);
        EXPECT_EQ(row, 12);
    }
    int column = 0;
    int row = 0;
    for (const char* bad : {"", "A", "12", "A0", "a1", "A1B", "A-1"})
        EXPECT_FALSE(ParseCellName(QString::fromLatin1(bad), column, row)) << bad;
}

TEST(XlsxTest, WrittenCellsReadBackAndNothingReachesTheTargetBeforeClose)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    const QString longText(5000, QLatin1Char('x'));
    {
        XlsxWriter writer(path);
        ASSERT_TRUE(writer.IsOpen());
        EXPECT_TRUE(writer.WriteText(QStringLiteral("A1"), QStringLiteral("Länge (µm)")));
        EXPECT_TRUE(writer.WriteText(QStringLiteral("AA7"), QStringLiteral("<b>&\"")));
        EXPECT_TRUE(writer.WriteText(QStringLiteral("B2"), longText));
        EXPECT_FALSE(writer.WriteText(QStringLiteral("1A"), QStringLiteral("x")));
        EXPECT_FALSE(writer.WriteText(QStringLiteral("A1"), QString(40000, QLatin1Char('y'))));
        EXPECT_TRUE(writer.FitColumn(0));
        EXPECT_FALSE(QFile::exists(path));
        ASSERT_TRUE(writer.Close());
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("book.xlsx")});
    XlsxReader reader;
    ASSERT_TRUE(reader.Open(path));
    EXPECT_EQ(reader.SheetNames().size(), 1);
    EXPECT_EQ(reader.Cell(QStringLiteral("A1")), QStringLiteral("Länge (µm)"));
    EXPECT_EQ(reader.Cell(QStringLiteral("AA7")), QStringLiteral("<b>&\""));
    EXPECT_EQ(reader.Cell(QStringLiteral("B2")), longText);
    EXPECT_EQ(reader.Cells().size(), 3);
}

TEST(XlsxTest, FittedWidthGrowsWithTheTextAndIsCapped)
{
    EXPECT_DOUBLE_EQ(XlsxWriter::FittedWidth(0), 8.43);
    EXPECT_GT(XlsxWriter::FittedWidth(10), 10.0);
    EXPECT_GT(XlsxWriter::FittedWidth(20), XlsxWriter::FittedWidth(10));
    EXPECT_DOUBLE_EQ(XlsxWriter::FittedWidth(100000), 255.0);
}

TEST(OoxmlPackageTest, PartsAreReplacedAddedAndSavedWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    {
        XlsxWriter writer(path);
        writer.WriteText(QStringLiteral("A1"), QStringLiteral("old"));
        ASSERT_TRUE(writer.Close());
    }
    OoxmlPackage package;
    ASSERT_TRUE(package.Open(path));
    EXPECT_TRUE(package.HasPart(QStringLiteral("xl/workbook.xml")));
    package.SetPart(QStringLiteral("customXml/item1.xml"), "<a/>", QStringLiteral("application/xml"));
    ASSERT_TRUE(package.AddRelationship(QString(), QStringLiteral("rIdX"), QStringLiteral("urn:x"),
                                        QStringLiteral("customXml/item1.xml")));
    const QString copy = dir.filePath(QStringLiteral("copy.xlsx"));
    ASSERT_TRUE(package.Save(copy));

    OoxmlPackage reread;
    ASSERT_TRUE(reread.Open(copy));
    EXPECT_EQ(reread.ReadPart(QStringLiteral("customXml/item1.xml")).value_or(QByteArray()), QByteArray("<a/>"));
    EXPECT_TRUE(reread.ReadPart(QStringLiteral("[Content_Types].xml"))->contains("/customXml/item1.xml"));
    EXPECT_TRUE(reread.ReadPart(QStringLiteral("_rels/.rels"))->contains("rIdX"));
    EXPECT_TRUE(reread.ReadPart(QStringLiteral("_rels/.rels"))->contains("officeDocument"));
    XlsxReader reader;
    ASSERT_TRUE(reader.Open(copy));
    EXPECT_EQ(reader.Cell(QStringLiteral("A1")), QStringLiteral("old"));
}

TEST(OoxmlPackageTest, DamagedPackagesGiveAnErrorAndSaveLeavesTheTargetOnFailure)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.xlsx"));
    {
        XlsxWriter writer(good);
        writer.WriteText(QStringLiteral("A1"), QString(3000, QLatin1Char('z')));
        ASSERT_TRUE(writer.Close());
    }
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    const struct
    {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("not a zip archive")},
        {"cut", bytes.left(bytes.size() / 2)},
        {"corrupt", [&] {
             QByteArray data = bytes;
             for (qsizetype i = 40; i < data.size() / 2; i += 7)
                 data[i] = char(data[i] ^ 0x5A);
             return data;
         }()},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.data);
        out.close();
        OoxmlPackage package;
        QString error;
        EXPECT_FALSE(package.Open(path, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        XlsxReader reader;
        EXPECT_FALSE(reader.Open(path)) << c.name;
    }

    OoxmlPackage package;
    ASSERT_TRUE(package.Open(good));
    QString error;
    EXPECT_FALSE(package.Save(dir.filePath(QStringLiteral("missing/folder/out.xlsx")), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(OpenWithDesktopTest, NoApplicationOpensNothingElseTheFileGoesToTheShell)
{
    QStringList opened;
    const ShellOpenHandler previousOpen = SetShellOpenHandler([&](const QString& path) {
        opened << path;
        return true;
    });
    QString asked;
    const auto previous = SetMimeDefaultQuery([&](const QString& type) {
        asked = type;
        return QString();
    });
    const QString type = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    EXPECT_EQ(OpenWithDesktop(QStringLiteral("/tmp/a.xlsx"), type), DesktopOpenResult::NoHandler);
    EXPECT_EQ(asked, type);
    EXPECT_TRUE(opened.isEmpty());

    SetMimeDefaultQuery([](const QString&) { return QStringLiteral("calc.desktop"); });
    EXPECT_EQ(OpenWithDesktop(QStringLiteral("/tmp/a.xlsx"), type), DesktopOpenResult::Opened);
    EXPECT_EQ(opened, QStringList{QStringLiteral("/tmp/a.xlsx")});

    SetMimeDefaultQuery(previous);
    SetShellOpenHandler(previousOpen);
}
