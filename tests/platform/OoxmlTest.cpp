/*
 * Exercises column names, number and formula texts, and zip-based packages, mostly as round trips:
 * a writer makes a workbook in a temporary folder, then a reader or the package opens it again to
 * compare cells or raw XML. The writers sit in blocks of their own and are closed before anything
 * reads, because the target does not exist until Close. The damaged packages, and the one with
 * false sizes, are made by altering bytes this same code saved, so no sample files are needed. The
 * desktop test swaps two handlers and puts the previous ones back at its end.
 */
#include "platform/ShellOpen.h"
#include "platform/ooxml/CellNumber.h"
#include "platform/ooxml/ColumnName.h"
#include "platform/ooxml/OoxmlPackage.h"
#include "platform/ooxml/OpenWithDesktop.h"
#include "platform/ooxml/XlsxReader.h"
#include "platform/ooxml/XlsxDocument.h"
#include "platform/ooxml/XlsxWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <sys/resource.h>
#include <unistd.h>

TEST(ColumnNameTest, NamesFollowTheSpreadsheetSequence)
{
    // Columns count from zero in letters that have no zero digit: 26 one-letter names end at 25,
    // and 26 + 26 * 26 = 702 is the first with three letters.
    const struct
    {
        int index;
        const char* name;
    } cases[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {701, "ZZ"}, {702, "AAA"}, {18277, "ZZZ"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ColumnName(c.index), QString::fromLatin1(c.name)) << c.index;
        // No case expects -1, so a parser that returned true without setting its outputs would
        // fail.
        int column = -1;
        int row = -1;
        // The column comes back counted from zero, but the row is the number as written: 12, not
        // 11.
        ASSERT_TRUE(ParseCellName(ColumnName(c.index) + QStringLiteral("12"), column, row));
        EXPECT_EQ(column, c.index);
        EXPECT_EQ(row, 12);
    }
    int column = 0;
    int row = 0;
    // Refused in turn: nothing, no row, no letters, row zero, a lower-case column, letters after
    // the digits, and a sign.
    for (const char* bad : {"", "A", "12", "A0", "a1", "A1B", "A-1"})
        EXPECT_FALSE(ParseCellName(QString::fromLatin1(bad), column, row)) << bad;
}

TEST(XlsxTest, WrittenCellsReadBackAndNothingReachesTheTargetBeforeClose)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    // 5,000 characters fit in a cell, which a spreadsheet limits to 32,767; the 40,000 tried below
    // do not.
    const QString longText(5000, QLatin1Char('x'));
    {
        XlsxWriter writer(path);
        ASSERT_TRUE(writer.IsOpen());
        EXPECT_TRUE(writer.WriteText(QStringLiteral("A1"), QStringLiteral("Länge (µm)")));
        EXPECT_TRUE(writer.WriteText(QStringLiteral("AA7"), QStringLiteral("<b>&\"")));
        EXPECT_TRUE(writer.WriteText(QStringLiteral("B2"), longText));
        // A refused write, for a malformed cell name or a text too long, must leave the writer
        // usable and A1 with its earlier text.
        EXPECT_FALSE(writer.WriteText(QStringLiteral("1A"), QStringLiteral("x")));
        EXPECT_FALSE(writer.WriteText(QStringLiteral("A1"), QString(40000, QLatin1Char('y'))));
        EXPECT_TRUE(writer.FitColumn(0));
        EXPECT_FALSE(QFile::exists(path));
        ASSERT_TRUE(writer.Close());
    }
    // Hidden files are listed too, so a temporary file left beside the target would show up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("book.xlsx")});
    XlsxReader reader;
    ASSERT_TRUE(reader.Open(path));
    EXPECT_EQ(reader.SheetNames().size(), 1);
    EXPECT_EQ(reader.Cell(QStringLiteral("A1")), QStringLiteral("Länge (µm)"));
    EXPECT_EQ(reader.Cell(QStringLiteral("AA7")), QStringLiteral("<b>&\""));
    EXPECT_EQ(reader.Cell(QStringLiteral("B2")), longText);
    EXPECT_EQ(reader.Cells().size(), 3);
}

// What a spreadsheet would hold typed in, under a decimal point with a comma for
// thousands, and under a decimal comma with a point for thousands.
TEST(CellNumberTest, NumbersAreReadUnderTheUsersSeparatorsAndKeepTheirDecimals)
{
    // The decimal mark comes first, the thousands mark second.
    const NumberSeparators point{u'.', u','};
    const NumberSeparators comma{u',', u'.'};
    const struct
    {
        const char* text;
        bool decimalComma;
        double value; // NaN: stays text
        // As many decimals as the text shows, with "#,##0" only where it had thousands marks.
        const char* format;
    } cases[] = {
        {"12.50", false, 12.5, "0.00"},      {"3", false, 3, "0"},
        {"-0.125", false, -0.125, "0.000"},  {"1,234", false, 1234, "#,##0"},
        {"1,234.5", false, 1234.5, "#,##0.0"}, {"3,25", false, NAN, ""},
        {"3,25", true, 3.25, "0.00"},        {"1,234", true, 1.234, "0.000"},
        {"1.234,5", true, 1234.5, "#,##0.0"}, {"12.50", true, 12.5, "0.00"},
        // The program writes its values with a point: never read as thousands.
        {"1.234", true, 1.234, "0.000"},     {"25.00%", false, 0.25, "0.00%"},
        {"100%", false, 1, "0%"},            {"1.5E-05", false, 1.5e-05, "0.0E+00"},
        {"001", false, NAN, ""},             {"0", false, 0, "0"},
        {"0.5", false, 0.5, "0.0"},          {"1,23,456", false, NAN, ""},
        {"12.", false, NAN, ""},             {"2026-12-13", false, NAN, ""},
        {"12:30", false, NAN, ""},           {"n0", false, NAN, ""},
        {"", false, NAN, ""},                {" 5 ", false, 5, "0"},
        {"5 mm", false, NAN, ""},            {"- 5", false, NAN, ""},
        {"inf", false, NAN, ""},             {"1e999", false, NAN, ""},
    };
    // Take "1,234.5" under the decimal point: the comma goes, leaving 1234.5, and the one written
    // decimal gives "#,##0.0". "3,25" has only two digits after its comma, which is no thousands
    // group, so there it stays text.
    for (const auto& c : cases) {
        const std::optional<CellNumber> number = ReadCellNumber(QString::fromLatin1(c.text), c.decimalComma ? comma : point);
        // The assertions below do not print their row, so the trace names it.
        SCOPED_TRACE(std::string(c.text) + (c.decimalComma ? " (decimal comma)" : ""));
        // NaN equals nothing, itself included, so the text rows are told apart with isnan and
        // leave before any comparison of values.
        if (std::isnan(c.value)) {
            EXPECT_FALSE(number.has_value());
            continue;
        }
        // ASSERT rather than EXPECT, since the next lines dereference the optional.
        ASSERT_TRUE(number.has_value());
        EXPECT_DOUBLE_EQ(number->value, c.value);
        EXPECT_EQ(number->format, QString::fromLatin1(c.format));
    }
    // The text for a formula has a point, no thousands marks and no surplus digits.
    EXPECT_EQ(FormulaNumberText(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(FormulaNumberText(1234.5), QStringLiteral("1234.5"));
}

// Numbers go in as numbers with a format that shows them as written; texts and
// names as text; an empty value leaves the cell empty.
TEST(XlsxTest, ValuesThatReadAsNumbersAreWrittenAsNumbers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("values.xlsx"));
    {
        XlsxWriter writer(path);
        const NumberSeparators point{u'.', u','};
        EXPECT_TRUE(writer.WriteValue(QStringLiteral("A1"), QStringLiteral("12.50"), point));
        EXPECT_TRUE(writer.WriteValue(QStringLiteral("A2"), QStringLiteral("7.25"), point));
        EXPECT_TRUE(writer.WriteValue(QStringLiteral("A3"), QStringLiteral("001"), point));
        EXPECT_TRUE(writer.WriteValue(QStringLiteral("A4"), QString(), point));
        EXPECT_TRUE(writer.WriteValue(QStringLiteral("A5"), QStringLiteral("1.5 mm"), point));
        EXPECT_FALSE(writer.WriteValue(QStringLiteral("1A"), QStringLiteral("1"), point));
        ASSERT_TRUE(writer.Close());
    }
    // The raw XML tells a number, a bare <v>, from a shared text, t="s"; the cell's text alone
    // would not.
    OoxmlPackage package;
    ASSERT_TRUE(package.Open(path));
    const QByteArray sheet = *package.ReadPart(QStringLiteral("xl/worksheets/sheet1.xml"));
    // The value loses the last zero of "12.50"; style 1, whose format is "0.00", brings it back on
    // display.
    EXPECT_TRUE(sheet.contains("<c r=\"A1\" s=\"1\"><v>12.5</v></c><"))
        << sheet.constData();
    EXPECT_TRUE(sheet.contains("<c r=\"A2\" s=\"1\"><v>7.25</v></c>")) << "one format for the same decimals";
    EXPECT_TRUE(sheet.contains("<c r=\"A3\" t=\"s\">"));
    EXPECT_FALSE(sheet.contains("r=\"A4\""));
    EXPECT_TRUE(sheet.contains("<c r=\"A5\" t=\"s\">"));
    const QByteArray styles = *package.ReadPart(QStringLiteral("xl/styles.xml"));
    EXPECT_TRUE(styles.contains("formatCode=\"0.00\"")) << styles.constData();
}

// References move as the spreadsheet moves them when rows are inserted; the sheet
// a reference names decides whether it moves.
TEST(XlsxTest, FormulaReferencesFollowInsertedRows)
{
    // Names such as LOG10 and ATAN2 look like cells but are followed by a parenthesis, and "A5" in
    // quotes is a text; neither may move.
    const struct
    {
        const char* in;
        // The sheet that gets the rows. It matches whatever the case, as "one!" does for "One",
        // and with the doubled apostrophe of a quoted name undone.
        const char* sheet;
        // Whether a reference without a sheet name belongs to that sheet. It is false for "'My
        // data'!A5+A5", so the second A5 stays.
        bool unqualifiedIsSheet;
        const char* out;
    } cases[] = {
        {"SUM(C20:C21)", "", true, "SUM(C29:C30)"},
        {"One!$C$20:$C$21", "One", false, "One!$C$29:$C$30"},
        {"'My data'!A5+A5", "My data", false, "'My data'!A14+A5"},
        {"'It''s'!A5", "It's", false, "'It''s'!A14"},
        {"Two!A5+One!A5", "One", true, "Two!A5+One!A14"},
        {"one!$4:$6", "One", false, "one!$13:$15"},
        {"\"A5\"&A5", "", true, "\"A5\"&A14"},
        {"LOG10(A5)+ATAN2(A1,A2)", "", true, "LOG10(A14)+ATAN2(A1,A2)"},
        {"A1048570", "", true, "#REF!"},
    };
    // Nine rows go in at row 4: rows from 4 on move by 9, so 4 becomes 13 while A1 and A2 stay.
    // A1048570 would land on 1048579, past the last row, 1048576, and turns into #REF!.
    for (const auto& c : cases)
        EXPECT_EQ(ShiftFormulaRows(QString::fromLatin1(c.in), 4, 9, QString::fromUtf8(c.sheet), c.unqualifiedIsSheet),
                  QString::fromLatin1(c.out))
            << c.in;
    // A shared formula as it reads in another cell: relative parts move, "$" parts stay.
    EXPECT_EQ(OffsetFormula(QStringLiteral("B2*$C$1+C$2+$D3"), 3, 1), QStringLiteral("C5*$C$1+D$2+$D6"));
}

TEST(XlsxTest, FittedWidthGrowsWithTheTextAndIsCapped)
{
    // Without text a column keeps the spreadsheet's standard width; at the other end 255 is the
    // widest a column may be.
    EXPECT_DOUBLE_EQ(XlsxWriter::FittedWidth(0), 8.43);
    // Wider than its ten characters, so the text has some room around it.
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
    // The empty source stands for the package itself, so the relationship goes into _rels/.rels,
    // where it is looked for below.
    ASSERT_TRUE(package.AddRelationship(QString(), QStringLiteral("rIdX"), QStringLiteral("urn:x"),
                                        QStringLiteral("customXml/item1.xml")));
    // Saving under a new name shows that untouched parts are carried over as well: A1 is read from
    // the copy at the end.
    const QString copy = dir.filePath(QStringLiteral("copy.xlsx"));
    ASSERT_TRUE(package.Save(copy));

    OoxmlPackage reread;
    ASSERT_TRUE(reread.Open(copy));
    EXPECT_EQ(reread.ReadPart(QStringLiteral("customXml/item1.xml")).value_or(QByteArray()), QByteArray("<a/>"));
    // The type given to SetPart has to be listed here, because the format declares every part's
    // content type in this one part.
    EXPECT_TRUE(reread.ReadPart(QStringLiteral("[Content_Types].xml"))->contains("/customXml/item1.xml"));
    EXPECT_TRUE(reread.ReadPart(QStringLiteral("_rels/.rels"))->contains("rIdX"));
    // The relationship that leads to the workbook must survive the added one, or the copy could
    // not be opened as a workbook.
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
    // Four kinds of damage: no bytes, no zip at all, a zip cut off before the directory at its
    // end, and one whose contents are altered.
    const struct
    {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("not a zip archive")},
        {"cut", bytes.left(bytes.size() / 2)},
        {"corrupt", [&] {
             // XOR with a non-zero value changes every byte it meets: each seventh one from 40 up
             // to the middle. The first bytes and the second half, with the zip's end record, stay
             // whole, so the damage is not obvious from either end.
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
        // A new package and error text for each case, so that no message carries over from the one
        // before.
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
    // Save does not create missing folders, so this target cannot be written.
    EXPECT_FALSE(package.Save(dir.filePath(QStringLiteral("missing/folder/out.xlsx")), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(OpenWithDesktopTest, NoApplicationOpensNothingElseTheFileGoesToTheShell)
{
    QStringList opened;
    // This handler only records the path, so no program is started by the test.
    const ShellOpenHandler previousOpen = SetShellOpenHandler([&](const QString& path) {
        opened << path;
        return true;
    });
    QString asked;
    // An empty answer means that no application is set for the type. OpenWithDesktop must then
    // stop before the shell handler.
    const auto previous = SetMimeDefaultQuery([&](const QString& type) {
        asked = type;
        return QString();
    });
    const QString type = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    EXPECT_EQ(OpenWithDesktop(QStringLiteral("/tmp/a.xlsx"), type), DesktopOpenResult::NoHandler);
    EXPECT_EQ(asked, type);
    EXPECT_TRUE(opened.isEmpty());

    // Any named application will do; what reaches the shell handler is still the file, not the
    // application's name.
    SetMimeDefaultQuery([](const QString&) { return QStringLiteral("calc.desktop"); });
    EXPECT_EQ(OpenWithDesktop(QStringLiteral("/tmp/a.xlsx"), type), DesktopOpenResult::Opened);
    EXPECT_EQ(opened, QStringList{QStringLiteral("/tmp/a.xlsx")});

    SetMimeDefaultQuery(previous);
    // The recording handler refers to the local `opened`, so it must not stay installed once the
    // test returns.
    SetShellOpenHandler(previousOpen);
}

// In a death-test child: caps the address space at what the process uses plus
// `headroom`, opens the package and exits 0 when it was refused with a reason.
void OpenUnderAddressLimit(const QString& path, rlim_t headroom)
{
    // The first field of statm is the process's address space in pages. With 50,000 pages of 4,096
    // bytes and 96 MB of headroom, the cap comes to about 305 million bytes.
    QFile statm(QStringLiteral("/proc/self/statm"));
    const long pages = statm.open(QIODevice::ReadOnly) ? statm.readAll().split(' ').value(0).toLong() : 0;
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + headroom;
    const rlimit cap{limit, limit};
    // The limit holds for the rest of the process's life, which is why this may run only in a
    // child.
    setrlimit(RLIMIT_AS, &cap);
    OoxmlPackage package;
    QString error;
    const bool opened = package.Open(path, &error);
    // The exit code is all the parent sees: 0 needs both a refusal and a reason. An allocation
    // failure that ends the process gives another status and fails the test too.
    std::exit(!opened && !error.isEmpty() ? 0 : 1);
}

// A part whose size the archive states far beyond the bytes it holds (a fuzzed
// template of 3 KB stated 117 MB) is refused as damaged, and its stated size is
// never allocated: under an address-space limit far below it, the package still
// opens to its error.
TEST(OoxmlPackageTest, APartsStatedSizeIsNotAllocatedBeforeItsBytesAreRead)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit does not go with the address sanitizer's shadow memory";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "an address-space limit does not go with the address sanitizer's shadow memory";
#endif
#endif
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("claims.docx"));
    {
        OoxmlPackage package;
        package.SetPart(QStringLiteral("word/document.xml"), QByteArray(300, 'x'));
        ASSERT_TRUE(package.Save(path));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The central directory's uncompressed size of every entry: 200 MB.
    int patched = 0;
    // "PK\x01\x02" starts each entry of the central directory, and the entry's uncompressed size
    // is the four bytes at offset 24. The search goes on behind the signature just found.
    for (qsizetype at = bytes.indexOf("PK\x01\x02"); at >= 0; at = bytes.indexOf("PK\x01\x02", at + 4)) {
        // More than twice the 96 MB of headroom given below, so reserving this size up front could
        // not succeed.
        const std::uint32_t claimed = 200u * 1024 * 1024;
        std::memcpy(bytes.data() + at + 24, &claimed, 4);
        ++patched;
    }
    // Had no entry been found, the archive would still be a good one and the failure further down
    // would mislead.
    ASSERT_GT(patched, 0);
    // The patch keeps the length, so writing from the start replaces the whole file.
    file.seek(0);
    file.write(bytes);
    file.close();

    // The statement runs in a child process, so the address limit does not touch the other tests.
    EXPECT_EXIT(OpenUnderAddressLimit(path, 96u * 1024 * 1024),
        ::testing::ExitedWithCode(0), "");
}
