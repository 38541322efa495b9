// Filling report templates: the text, cell and table marks of Word documents and
// workbooks, and the placeholder pictures. Every filled file is read back.
#include "ReportFixtures.h"

#include "imaging/PackedDib.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/MeasureTables.h"
#include "measure/settings/Reports.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/ooxml/DocxDocument.h"
#include "platform/ooxml/XlsxDocument.h"
#include "platform/ooxml/XlsxReader.h"
#include "tests/support/OfficeSuite.h"
#include "tests/support/SkipOrFail.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

using namespace report_fixtures;

namespace {

// Each test builds a template in the temporary folder, lets FillWordReport or FillExcelReport fill
// it in place and reads the same file back. The marks for units depend on the global unit table
// and the two current-unit globals, so SetUp saves them and sets known values, and TearDown
// restores them. m_columns says which columns are exported, and m_images holds the pictures in the
// order in which the placeholders number them, from 1.
class ReportsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(BinDir() + "/../parlo", "en");
        m_units = LengthUnitTable;
        m_currentUnit = CurrentLengthUnit;
        m_angleUnit = AngleUnit;
        // No file of this name exists in the fresh temporary folder, so the table does not depend
        // on a unit file of the machine. The saved copy above must be taken first.
        LoadLengthUnits(m_dir.filePath(QStringLiteral("none.unit")));
        CurrentLengthUnit = 3; // mm
        AngleUnit = 1;
        ShowColumns(4);
    }
    void TearDown() override
    {
        LengthUnitTable = m_units;
        CurrentLengthUnit = m_currentUnit;
        AngleUnit = m_angleUnit;
        // The fixture owns every image in the list. One test adds a null entry, so DibFree is
        // called with null as well.
        for (PackedDib* image : m_images)
            DibFree(image);
    }

    // Exports slots 1 to n, titled "T1" ... (slot 0, the row number, hidden).
    void ShowColumns(int count)
    {
        MeasureColumnTable& table = m_columns;
        for (int slot = 0; slot < kColumnSlots; ++slot) {
            // ShowColumns(2) gives slots 1 and 2 the kinds 1 and 2 and the titles "T1" and "T2".
            // The other slots are reset as well, so a second call with a smaller count leaves
            // nothing of the first.
            const bool shown = slot >= 1 && slot <= count;
            table.visible[std::size_t(slot)] = shown;
            table.kind[std::size_t(slot)] = shown ? slot : 0;
            table.title[std::size_t(slot)] = shown ? QStringLiteral("T%1").arg(slot) : QString();
        }
    }

    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // The first image made is the one "{{IP1}}" names, the second "{{IP2}}". The caller must not
    // free the result, as TearDown does.
    PackedDib* Image(int width, int height)
    {
        m_images.push_back(DibCreate(width, height, 24));
        return m_images.back();
    }

    // Fills the document and opens the result again.
    void FillWord(const QString& path, const std::vector<MeasureRowTable>& tables, DocxDocument& filled)
    {
        QString error;
        // A failed ASSERT only leaves this function; the test goes on with a document that was not
        // opened. The error text is printed to tell a failed fill from a failed read.
        ASSERT_TRUE(FillWordReport(path, m_images, m_columns, tables, m_now, &error)) << error.toStdString();
        ASSERT_TRUE(filled.Open(path, &error)) << error.toStdString();
    }

    QTemporaryDir m_dir;
    MeasureColumnTable m_columns;
    LengthUnitSlots m_units;
    int m_currentUnit = 0;
    int m_angleUnit = 1;
    // The moment every fill is dated.
    const QDateTime m_now{QDate(2005, 3, 5), QTime(7, 4, 9)};
    std::vector<PackedDib*> m_images;
};

TEST_F(ReportsTest, DateTimeAndUnitMarksAreFilledAlsoWhenSplitOverRuns)
{
    const QString body =
        // "{{YYYY}}-{{mm}}-{{DD}} {{HH}}:{{MM}}:{{SS}}" cut into five runs, the first bold.
        QStringLiteral("<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>At {{YY</w:t></w:r><w:r><w:t>YY}}-{{m</w:t></w:r>"
                       "<w:r><w:t>m}}-{{DD}} {</w:t></w:r><w:r><w:t>{HH}}:{{MM}}:{{SS}</w:t></w:r><w:r><w:t>} end</w:t></w:r></w:p>")
        + Paragraph(QStringLiteral("{{YY}}|{{m}}|{{D}}|{{mm}}|{{MM}}|{{Mm}}|{{yy}}|{{{{D}}"))
        + Paragraph(QStringLiteral("{{LU}}|{{lu}}|{{SU}}|{{AU}}|{{au}}|{{XX}}"));
    const QString path = Path("date.docx");
    ASSERT_TRUE(MakeDocx(path, body, Paragraph(QStringLiteral("Header {{YYYY}}"))));

    // A table with no rows and no calibration: the unit marks must then fall back to pixels.
    std::vector<MeasureRowTable> uncalibrated{Rows(0, {})};
    DocxDocument filled;
    FillWord(path, uncalibrated, filled);
    const QStringList lines = filled.Text().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("At 2005-03-05 07:04:09 end"));
    // The date's one-digit parts tell padded marks from plain ones: "{{m}}" gives 3 and "{{mm}}"
    // 03, while "{{MM}}" is the minute, 04. "{{YY}}" gives 5 for 2005, without a zero. Marks
    // depend on case, so "{{Mm}}" and "{{yy}}" stay. In "{{{{D}}" only the inner mark is filled
    // and the first two braces remain.
    EXPECT_EQ(lines[1], QStringLiteral("5|3|5|03|04|{{Mm}}|{{yy}}|{{5"));
    // Entry 0 is expected although CurrentLengthUnit is 3, because no table is calibrated.
    const LengthUnit& pixel = LengthUnitTable[0];
    // "{{SU}}" is the unit's name followed by the text for square. The angle strings end in 1
    // because AngleUnit is 1. "{{XX}}" is no known mark and stays.
    EXPECT_EQ(lines[2], QStringLiteral("%1|%2|%1%3|%4|%5|{{XX}}")
                            .arg(pixel.name, pixel.abbreviation, parlo_string(QStringLiteral("ids_square")),
                                 parlo_string(QStringLiteral("ids_angle1")), parlo_string(QStringLiteral("ids_anglesym1"))));
    // Text() gives the header after the three paragraphs of the body.
    EXPECT_EQ(lines[3], QStringLiteral("Header 2005"));

    // The date lands in the first run, which keeps its bold face.
    OoxmlPackage package;
    ASSERT_TRUE(package.Open(path));
    const QByteArray xml = *package.ReadPart(QStringLiteral("word/document.xml"));
    // The mark began in the first run as "{{YY" and ended in the second, yet the whole year stands
    // in the first. The space attribute was not in the template's run; it keeps spaces at the ends
    // of a text from being dropped.
    EXPECT_TRUE(xml.contains("<w:b/></w:rPr><w:t xml:space=\"preserve\">At 2005</w:t>")) << xml.left(400).constData();
}

TEST_F(ReportsTest, CalibratedTablesNameTheCurrentUnitAndCellMarksCountRowsFromBothEnds)
{
    const QString path = Path("cells.docx");
    // The numbers are table, row and column, counted from 1, and a negative row counts from the
    // end. With three rows, -1 is row 3 and -3 is row 1. Table 2, row 0, row -4 and column 5 do
    // not exist, and "01" has a leading zero, so those marks stay as written.
    ASSERT_TRUE(MakeDocx(path, Paragraph(QStringLiteral("{{LU}} {{MT.1.-1.2}} {{MT.1.1.1}} {{MT.2.1.1}} {{MT.1.0.1}} "
                                                        "{{MT.1.-4.1}} {{MT.1.1.5}} {{MT.01.1.1}} {{MT.1.-3.1}}"))));
    // This table is calibrated, so "{{LU}}" names entry 3, the current unit, and not the pixel.
    std::vector<MeasureRowTable> tables{Rows(3, {1, 2, 3, 4}, true)};
    DocxDocument filled;
    FillWord(path, tables, filled);
    EXPECT_EQ(filled.Text(), QStringLiteral("%1 r3c2 r1c1 {{MT.2.1.1}} {{MT.1.0.1}} {{MT.1.-4.1}} {{MT.1.1.5}} {{MT.01.1.1}} r1c1\n")
                                 .arg(LengthUnitTable[3].name));
}

TEST_F(ReportsTest, WorkbookMarksChangeOnlyTheCellsThatHoldThem)
{
    const QString path = Path("cells.xlsx");
    // A1 and the second sheet share the string; only A1 of the active sheet changes.
    const QString sheet = QStringLiteral("<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                                         "<c r=\"C1\"><v>12</v></c></row></sheetData>");
    // A1 on both sheets refers to string 0. Filling the shared string itself would change the
    // second sheet too, so A1 needs a text of its own.
    ASSERT_TRUE(MakeXlsx(path, sheet, {QStringLiteral("{{YYYY}}-{{mm}}-{{DD}} {{HH}}:{{MM}}:{{SS}}"), QStringLiteral("{{MT.1.-1.2}} x")},
                         QString(), QStringLiteral("<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData>")));
    std::vector<MeasureRowTable> tables{Rows(2, {1, 2})};
    QString error;
    ASSERT_TRUE(FillExcelReport(path, m_images, m_columns, tables, m_now, &error)) << error.toStdString();
    XlsxReader reader;
    ASSERT_TRUE(reader.Open(path));
    EXPECT_EQ(reader.Cell(QStringLiteral("A1")), QStringLiteral("2005-03-05 07:04:09"));
    // Row -1 of two rows is row 2. The text around the mark is kept.
    EXPECT_EQ(reader.Cell(QStringLiteral("B1")), QStringLiteral("r2c2 x"));
    EXPECT_EQ(reader.Cell(QStringLiteral("C1")), QStringLiteral("12"));
    // The second argument is the sheet, counted from 0.
    EXPECT_EQ(reader.Cell(QStringLiteral("A1"), 1), QStringLiteral("{{YYYY}}-{{mm}}-{{DD}} {{HH}}:{{MM}}:{{SS}}"));
}

// Rows inserted for a table move everything that names the rows below, on every
// sheet and in the workbook's names, as the spreadsheet does; the workbook asks
// to be computed again when it opens.
TEST_F(ReportsTest, InsertedTableRowsMoveNamesFormulasAndFormatsOfTheWholeWorkbook)
{
    const QString path = Path("names.xlsx");
    const QString sheet =
        QStringLiteral("<sheetData><row r=\"3\">") + InlineCell(QStringLiteral("B3"), QStringLiteral("{{MH}}"))
        + QStringLiteral("</row><row r=\"4\">") + InlineCell(QStringLiteral("B4"), QStringLiteral("{{MT}}"))
        + QStringLiteral("</row><row r=\"20\"><c r=\"C20\"><v>1</v></c><c r=\"D20\"><f t=\"shared\" ref=\"D20:D21\" si=\"0\">C20*2+$C$2</f><v>2</v></c>"
                         "<c r=\"E20\"><f t=\"array\" ref=\"E20:E21\">C20:C21*3</f><v>3</v></c></row>"
                         "<row r=\"21\"><c r=\"C21\"><v>2</v></c><c r=\"D21\"><f t=\"shared\" si=\"0\"/><v>4</v></c><c r=\"E21\"/></row>"
                         "</sheetData><mergeCells count=\"1\"><mergeCell ref=\"A20:B21\"/></mergeCells>"
                         "<conditionalFormatting sqref=\"C20:C21\"><cfRule type=\"expression\" priority=\"1\"><formula>C20&gt;$C$2</formula></cfRule></conditionalFormatting>");
    const QString other = QStringLiteral("<sheetData><row r=\"1\"><c r=\"A1\"><f>SUM(One!C20:C21)+A20+'One'!$3:$4</f></c></row></sheetData>");
    const QString names = QStringLiteral("<definedNames><definedName name=\"Data\">One!$C$20:$C$21</definedName>"
                                         "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">One!$A$1:$E$21</definedName>"
                                         "<definedName name=\"Elsewhere\">Two!$A$20</definedName></definedNames>");
    ASSERT_TRUE(MakeXlsx(path, sheet, {}, QString(), other, names));
    ShowColumns(2);
    // The first of the ten rows needs no new row, as the mark's row is already there, so nine are
    // inserted.
    std::vector<MeasureRowTable> tables{Rows(10, {1, 2})};
    QString error;
    ASSERT_TRUE(FillExcelReport(path, m_images, m_columns, tables, m_now, &error)) << error.toStdString();

    XlsxDocument filled;
    ASSERT_TRUE(filled.Open(path));
    // Nine rows went in at row 4: row 20 is row 29 now.
    EXPECT_EQ(filled.CellFormula(QStringLiteral("D29")).value_or(QString()), QStringLiteral("C29*2+$C$2"));
    // D21 held only a reference to the shared formula of D20. One row further down that formula
    // reads C21*2+$C$2, and moved by nine rows C30*2+$C$2. $C$2 lies above the insertion and
    // stays.
    EXPECT_EQ(filled.CellFormula(QStringLiteral("D30")).value_or(QString()), QStringLiteral("C30*2+$C$2")) << "the shared formula written out";
    EXPECT_EQ(filled.CellFormula(QStringLiteral("E29")).value_or(QString()), QStringLiteral("C29:C30*3"));
    OoxmlPackage package;
    ASSERT_TRUE(package.Open(path));
    const QByteArray one = *package.ReadPart(QStringLiteral("xl/worksheets/sheet1.xml"));
    // Both the range that the array formula fills and the formula's own references move; one
    // without the other would compute into the wrong cells.
    EXPECT_TRUE(one.contains("<f t=\"array\" ref=\"E29:E30\">")) << one.constData();
    EXPECT_TRUE(one.contains("<mergeCell ref=\"A29:B30\"/>"));
    EXPECT_TRUE(one.contains("<conditionalFormatting sqref=\"C29:C30\">"));
    EXPECT_TRUE(one.contains("<formula>C29&gt;$C$2</formula>"));
    // No shared index may remain, neither on the cell that defined the formula nor on the one that
    // used it.
    EXPECT_FALSE(one.contains("si=\"0\""));
    const QByteArray two = *package.ReadPart(QStringLiteral("xl/worksheets/sheet2.xml"));
    // Only references to sheet One move. A20 without a sheet name means this sheet's own cell and
    // stays. In the row range 3 to 4, row 3 lies above the insertion and row 4 moves to 13, so the
    // range grows.
    EXPECT_TRUE(two.contains("<f>SUM(One!C29:C30)+A20+'One'!$3:$13</f>")) << two.constData();
    const QByteArray workbook = *package.ReadPart(QStringLiteral("xl/workbook.xml"));
    EXPECT_TRUE(workbook.contains(">One!$C$29:$C$30<")) << workbook.constData();
    // The print area starts above the insertion and ends below it, so it grows from row 21 to row
    // 30.
    EXPECT_TRUE(workbook.contains(">One!$A$1:$E$30<"));
    // This name points at another sheet, where no rows went in.
    EXPECT_TRUE(workbook.contains(">Two!$A$20<"));
    EXPECT_TRUE(workbook.contains("<calcPr fullCalcOnLoad=\"1\"/>"));
}

// Values that read as numbers are numbers in the filled workbook: in table rows, in
// cells holding one mark, and inside formulas. Names stay text.
TEST_F(ReportsTest, FilledNumbersAreNumbersInCellsAndFormulas)
{
    ShowColumns(3); // slot 1 is the name column
    // "007" reads as a number but stands in the name column, so it must stay text with its zeros.
    // The other two values must become numbers.
    std::vector<MeasureRowTable> tables{ValueRows(2, {{1, QStringLiteral("007")}, {2, QStringLiteral("12.50")},
                                                       {3, QStringLiteral("0.25")}})};
    // Makes "{{lu}}" the current unit's abbreviation, mm.
    tables[0].calibrated = true;
    const QString path = Path("numbers.xlsx");
    const QString sheet =
        QStringLiteral("<sheetData><row r=\"1\">") + InlineCell(QStringLiteral("A1"), QStringLiteral("{{MT.1.1.3}}"))
        + InlineCell(QStringLiteral("B1"), QStringLiteral("{{MT.1.1.3}} {{lu}}"))
        + QStringLiteral("<c r=\"C1\"><f>A1*{{MT.1.1.3}}+LEN(\"{{lu}}\")+LEN({{lu}})+{{MT.1.-1.2}}*{{MT.1.1.1}}</f><v>9</v></c>"
                         "<c r=\"D1\"><f t=\"shared\" ref=\"D1:D2\" si=\"0\">A1*{{MT.1.1.2}}</f></c>"
                         "</row><row r=\"2\">")
        + InlineCell(QStringLiteral("A2"), QStringLiteral("{{MT}}")) + QStringLiteral("<c r=\"D2\"><f t=\"shared\" si=\"0\"/></c></row></sheetData>");
    ASSERT_TRUE(MakeXlsx(path, sheet));
    QString error;
    ASSERT_TRUE(FillExcelReport(path, m_images, m_columns, tables, m_now, &error)) << error.toStdString();
    XlsxDocument filled;
    ASSERT_TRUE(filled.Open(path));
    // The -1 stands for a cell without a number, so a value stored as text fails here.
    EXPECT_EQ(filled.NumberInCell(QStringLiteral("A1")).value_or(-1), 0.25);
    // Two marks with a space between them make a text, although the first alone would be a number.
    EXPECT_EQ(filled.CellText(QStringLiteral("B1")).value_or(QString()), QStringLiteral("0.25 mm"));
    // How a value goes into a formula depends on its place. Inside a quoted text "{{lu}}" becomes
    // plain mm; outside it gets quotes of its own. "12.50" goes in as the number 12.5, and the
    // name "007" as a quoted text, since a bare 007 would lose its zeros.
    EXPECT_EQ(filled.CellFormula(QStringLiteral("C1")).value_or(QString()), QStringLiteral("A1*0.25+LEN(\"mm\")+LEN(\"mm\")+12.5*\"007\""));
    // The mark stood in a shared formula. It is read back from D1 as an ordinary formula with the
    // value in it.
    EXPECT_EQ(filled.CellFormula(QStringLiteral("D1")).value_or(QString()), QStringLiteral("A1*12.5"));
    EXPECT_EQ(filled.CellText(QStringLiteral("A2")).value_or(QString()), QStringLiteral("007"));
    EXPECT_EQ(filled.NumberInCell(QStringLiteral("B2")).value_or(-1), 12.5);
    // The table starts at A2 and has two rows, so C3 is the third column of its second row.
    EXPECT_EQ(filled.NumberInCell(QStringLiteral("C3")).value_or(-1), 0.25);
    OoxmlPackage package;
    ASSERT_TRUE(package.Open(path));
    const QByteArray xml = *package.ReadPart(QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_FALSE(xml.contains("<v>9</v>")) << "a formula whose marks were filled keeps no stale value";
}

// A mark is a whole word in a Word document: touching a letter or digit it stays,
// also when the word processor split it over runs.
TEST_F(ReportsTest, WordMarksMatchOnlyAsWholeWords)
{
    const QString path = Path("words.docx");
    // The brackets around the third mark do not count as part of a word, so it is filled. The
    // letter é does count, though it is not ASCII, so the last mark stays.
    ASSERT_TRUE(MakeDocx(path, QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">x{{YYYY}} {{YYYY}}1 ({{YYYY}}) é{{mm}}</w:t></w:r></w:p>"
                                              "<w:p><w:r><w:t>{{YY</w:t></w:r><w:r><w:t>YY}}</w:t></w:r><w:r><w:t>a</w:t></w:r></w:p>"
                                              "<w:p><w:r><w:t>{{YY</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>YY}}</w:t></w:r>"
                                              "<w:r><w:t xml:space=\"preserve\">-{{HH}}:{{MM}}</w:t></w:r></w:p>")));
    DocxDocument filled;
    FillWord(path, {}, filled);
    // In the second paragraph the runs join to "{{YYYY}}a", and the letter after the mark keeps it
    // from being filled. In the third a hyphen follows, so the mark is filled although its two
    // halves are formatted differently.
    EXPECT_EQ(filled.Text(), QStringLiteral("x{{YYYY}} {{YYYY}}1 (2005) é{{mm}}\n{{YYYY}}a\n2005-07:04\n"));
}

// The table marks leave out the columns that no row fills; the numbered cell
// marks keep counting every exported column.
TEST_F(ReportsTest, ColumnsThatNoRowFillsAreLeftOutOfTables)
{
    ShowColumns(4);
    // Four columns are exported, but the rows fill only 1 and 3.
    std::vector<MeasureRowTable> tables{Rows(2, {1, 3})};
    const QString path = Path("empty.docx");
    ASSERT_TRUE(MakeDocx(path, Paragraph(QStringLiteral("{{MT.1.1.3}}"))
                                   + Table({{QStringLiteral("{{MH}}")}, {QStringLiteral("{{MT}}")}})));
    DocxDocument filled;
    FillWord(path, tables, filled);
    // Columns 2 and 4 are left out, so the third column's title and values move up to the second
    // place in the table.
    EXPECT_EQ(filled.ColumnCount(1), 2);
    EXPECT_EQ(filled.CellText(1, 1, 2).value_or(QString()), QStringLiteral("T3"));
    EXPECT_EQ(filled.CellText(1, 3, 2).value_or(QString()), QStringLiteral("r2c3"));
    // Column 3 is still the third exported one here. Counted among the two filled columns it would
    // not exist and the mark would stay.
    EXPECT_TRUE(filled.Text().startsWith(QStringLiteral("r1c3\n")));
}

TEST(PicturePlaceholderTest, TitlesAndImageAssignment)
{
    const struct
    {
        const char* title;
        int number; // -1: no placeholder
    } titles[] = {{"{{IP}}", 0}, {"{{IP1}}", 1}, {"{{IP12}}", 12}, {"{{ip1}}", -1}, {"{{IP-1}}", -1},
                  {"{{IP 1}}", -1}, {"{{IP4294967296}}", -1}, {"{{IP2147483647}}", 2147483647}, {" {{IP}}", -1}};
    for (const auto& t : titles) {
        const std::optional<int> number = PicturePlaceholderNumber(QString::fromLatin1(t.title));
        EXPECT_EQ(number.value_or(-1), t.number) << t.title;
    }
    const auto numbered = [](std::initializer_list<int> numbers) {
        std::vector<PicturePlaceholder> placeholders;
        for (int n : numbers)
            placeholders.push_back({false, n});
        return placeholders;
    };
    // Numbers may repeat and come in any order; each placeholder gets the image it names.
    EXPECT_EQ(AssignPictureImages(numbered({2, 1, 2}), 2), (std::vector<int>{2, 1, 2}));
    // One placeholder without a number turns all of them to counting by position, so the second
    // gets image 2 and its own number 3 is ignored.
    EXPECT_EQ(AssignPictureImages(numbered({0, 3}), 2), (std::vector<int>{1, 2}));
    // Every placeholder has a number here, so numbers count. There is no image 3, and 0 stands for
    // no image.
    EXPECT_EQ(AssignPictureImages(numbered({1, 3}), 2), (std::vector<int>{1, 0}));
}

TEST_F(ReportsTest, PlaceholderPicturesTakeTheirImagesFittedIntoTheirBox)
{
    Image(1000, 1000);
    Image(400, 100);
    const QString path = Path("pictures.docx");
    // Floating pictures come after the inline ones whatever their place.
    ASSERT_TRUE(MakeDocx(path, Picture(QStringLiteral("{{IP2}}"), 200, 100, true) + Picture(QStringLiteral("{{IP2}}"), 200, 100)
                                   + Picture(QStringLiteral("{{IP1}}"), 200, 100) + Picture(QStringLiteral("{{ip1}}"), 50, 50)
                                   + Picture(QStringLiteral("{{IP3}}"), 50, 50)));
    DocxDocument filled;
    FillWord(path, {}, filled);
    const std::vector<DocumentPicture> pictures = filled.Pictures();
    ASSERT_EQ(pictures.size(), 5u);
    // Numbered mode, as "{{ip1}}" is no placeholder and "{{IP3}}" has no image: inline
    // 2 (400 x 100 into 200 x 100), inline 1 (1000 x 1000), then the floating 2.
    const struct
    {
        double width, height;
        const char* title;
    } expected[] = {{200, 50, ""}, {100, 100, ""}, {50, 50, "{{ip1}}"}, {50, 50, "{{IP3}}"}, {200, 50, ""}};
    // An image is scaled evenly by the smaller of the two ratios. For 400 x 100 in a box of 200 x
    // 100 these are 0.5 and 1, giving 200 x 50; for 1000 x 1000 they are 0.2 and 0.1, giving 100 x
    // 100. A filled picture loses its title, while the others keep title and size.
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_NEAR(pictures[i].width, expected[i].width, 0.01) << i;
        EXPECT_NEAR(pictures[i].height, expected[i].height, 0.01) << i;
        EXPECT_EQ(pictures[i].title, QString::fromLatin1(expected[i].title)) << i;
    }
    // The floating picture stands first in the template but is listed last. Besides its size, its
    // place on the page is checked.
    EXPECT_NEAR(pictures[4].left, 10, 0.01);
    EXPECT_NEAR(pictures[4].top, 20, 0.01);
    OoxmlPackage package;
    ASSERT_TRUE(package.Open(path));
    // Three placeholders were filled from two images, and there is a third picture part for them.
    EXPECT_TRUE(package.HasPart(QStringLiteral("word/media/report3.png")));
    // These four bytes start every PNG file.
    EXPECT_TRUE(package.ReadPart(QStringLiteral("word/media/report1.png"))->startsWith("\x89PNG"));
}

TEST_F(ReportsTest, AnUnnumberedPlaceholderSwitchesToPositionsAndWorkbookPicturesAreReplacedToo)
{
    Image(1000, 1000);
    Image(100, 200);
    const QString path = Path("pictures.xlsx");
    // "{{IP}}" has no number, so both pictures go by position. "{{IP3}}" gets image 2, although no
    // third image exists.
    ASSERT_TRUE(MakeXlsx(path, QStringLiteral("<sheetData/><drawing r:id=\"rIdD\"/>"), {},
                         SheetPicture(QStringLiteral("{{IP}}"), 1, 1, 200, 100) + SheetPicture(QStringLiteral("{{IP3}}"), 1, 8, 200, 100)));
    QString error;
    ASSERT_TRUE(FillExcelReport(path, m_images, m_columns, {}, m_now, &error)) << error.toStdString();
    XlsxDocument filled;
    ASSERT_TRUE(filled.Open(path));
    const std::vector<DocumentPicture> pictures = filled.Pictures();
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_NEAR(pictures[0].width, 100, 0.01);
    EXPECT_NEAR(pictures[0].height, 100, 0.01);
    // 100 x 200 in a box of 200 x 100 is scaled by 0.5, limited by the height, to 50 x 100. The
    // square image above becomes 100 x 100.
    EXPECT_NEAR(pictures[1].width, 50, 0.01);
    EXPECT_NEAR(pictures[1].height, 100, 0.01);
    EXPECT_TRUE(pictures[0].title.isEmpty());
}

TEST_F(ReportsTest, TableMarkFillsAndGrowsTheTableBelowItsHeader)
{
    // The rows below fill three columns, but only two are exported, which matches the table's two.
    ShowColumns(2);
    const QString path = Path("table.docx");
    ASSERT_TRUE(MakeDocx(path, Table({{QStringLiteral("Head"), QStringLiteral("Er")}, {QStringLiteral("{{MT}}"), QString()}})));
    // "{{MT}}" without a number takes the rows of every table, one after the other: a header and 3
    // + 2 rows make the six expected.
    std::vector<MeasureRowTable> tables{Rows(3, {1, 2, 3}), Rows(2, {1, 2, 3})};
    DocxDocument filled;
    FillWord(path, tables, filled);
    ASSERT_EQ(filled.RowCount(1), 6);
    EXPECT_EQ(*filled.CellText(1, 1, 1), QStringLiteral("Head"));
    EXPECT_EQ(*filled.CellText(1, 1, 2), QStringLiteral("Er"));
    // The fourth row starts again at r1c1, where the second table begins.
    const char* expected[5][2] = {{"r1c1", "r1c2"}, {"r2c1", "r2c2"}, {"r3c1", "r3c2"}, {"r1c1", "r1c2"}, {"r2c1", "r2c2"}};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(*filled.CellText(1, r + 2, c + 1), QString::fromLatin1(expected[r][c])) << r << c;
    // The new rows are made like row 2: its height and its cells' italic runs.
    OoxmlPackage package;
    ASSERT_TRUE(package.Open(path));
    const QByteArray xml = *package.ReadPart(QStringLiteral("word/document.xml"));
    // Only the mark's row had this height in the template, so the five data rows have it and the
    // header does not.
    EXPECT_EQ(xml.count("<w:trHeight w:val=\"101\"/>"), 5);
    // Six rows of two cells, the header's included. The cell beside the mark was empty and must
    // pass on its format too.
    EXPECT_EQ(xml.count("<w:i/>"), 12);
}

TEST_F(ReportsTest, AMarkInTheLastColumnSplitsItForEveryExportedColumn)
{
    const QString path = Path("split.docx");
    ASSERT_TRUE(MakeDocx(path, Table({{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("{{MH}}")},
                                      {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("{{MT}}")}},
                                     2400)
                                   + Table({{QStringLiteral("{{MT.2}}")}})));
    // The first table fills "{{MH}}" and "{{MT}}"; the second has no rows for "{{MT.2}}" to show.
    std::vector<MeasureRowTable> tables{Rows(2, {1, 2, 3, 4}), Rows(0, {})};
    DocxDocument filled;
    FillWord(path, tables, filled);
    // The first two columns stay and the third becomes four, one for each exported column.
    ASSERT_EQ(filled.ColumnCount(1), 6);
    ASSERT_EQ(filled.RowCount(1), 3);
    const QStringList titles{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("T1"), QStringLiteral("T2"),
                             QStringLiteral("T3"), QStringLiteral("T4")};
    for (int c = 1; c <= 6; ++c) {
        EXPECT_EQ(*filled.CellText(1, 1, c), titles[c - 1]) << c;
        // The last row still has the template's own "a" and "b" in front of the split column. From
        // column 3 on the values count from 1 again, hence c - 2.
        EXPECT_EQ(*filled.CellText(1, 3, c), c <= 2 ? QStringLiteral("ab").mid(c - 1, 1) : QStringLiteral("r2c%1").arg(c - 2)) << c;
    }
    OoxmlPackage package;
    ASSERT_TRUE(package.Open(path));
    const QByteArray xml = *package.ReadPart(QStringLiteral("word/document.xml"));
    // The last column was 2400 wide and is shared equally: 2400 / 4 = 600. The table's total width
    // does not change.
    EXPECT_EQ(xml.count("<w:gridCol w:w=\"600\"/>"), 4);
    // Four split cells in each of three rows. The cell widths must agree with the grid's.
    EXPECT_EQ(xml.count("<w:tcW w:w=\"600\" w:type=\"dxa\"/>"), 12);
    // An image without rows leaves its mark.
    EXPECT_EQ(*filled.CellText(2, 1, 1), QStringLiteral("{{MT.2}}"));
}

TEST_F(ReportsTest, SheetTableMarksInsertRowsAndMoveWhatLiesBelow)
{
    const QString path = Path("rows.xlsx");
    const QString sheet =
        QStringLiteral("<dimension ref=\"A1:C21\"/><sheetData>")
        + QStringLiteral("<row r=\"1\">") + InlineCell(QStringLiteral("AA1"), QStringLiteral("{{MH}}")) + QStringLiteral("</row>")
        + QStringLiteral("<row r=\"3\">") + InlineCell(QStringLiteral("B3"), QStringLiteral("{{MH}}"), 1) + QStringLiteral("</row>")
        + QStringLiteral("<row r=\"4\" ht=\"30\" customHeight=\"1\">") + InlineCell(QStringLiteral("A4"), QStringLiteral("label"), 2)
        + InlineCell(QStringLiteral("B4"), QStringLiteral("{{MT}}"), 3) + QStringLiteral("<c r=\"C4\" s=\"4\"/></row>")
        + QStringLiteral("<row r=\"20\"><c r=\"C20\"><v>1</v></c></row><row r=\"21\"><c r=\"C21\"><v>2</v></c>"
                         "<c r=\"D21\"><f>SUM(C20:C21)+$C$2+Other!C20</f><v>3</v></c></row>")
        + QStringLiteral("<row r=\"129\">") + InlineCell(QStringLiteral("A129"), QStringLiteral("{{MT}}")) + QStringLiteral("</row>")
        + QStringLiteral("</sheetData><mergeCells count=\"2\"><mergeCell ref=\"A20:B21\"/><mergeCell ref=\"A1:B1\"/></mergeCells>"
                         "<drawing r:id=\"rIdD\"/>");
    ASSERT_TRUE(MakeXlsx(path, sheet, {}, SheetPicture(QStringLiteral("chart"), 3, 9, 10, 10)));
    // Ten rows for one mark row insert nine, so whatever lies in row 4 or below moves down by
    // nine.
    std::vector<MeasureRowTable> tables{Rows(10, {1, 2, 3})};
    ShowColumns(3);
    QString error;
    ASSERT_TRUE(FillExcelReport(path, m_images, m_columns, tables, m_now, &error)) << error.toStdString();

    XlsxReader reader;
    ASSERT_TRUE(reader.Open(path));
    EXPECT_EQ(reader.Cell(QStringLiteral("B3")), QStringLiteral("T1"));
    EXPECT_EQ(reader.Cell(QStringLiteral("D3")), QStringLiteral("T3"));
    // The mark stood in B4, so row r is in sheet row r + 3 and column c is c letters after A.
    for (int r = 1; r <= 10; ++r)
        for (int c = 1; c <= 3; ++c)
            EXPECT_EQ(reader.Cell(QStringLiteral("%1%2").arg(QChar(u'A' + c)).arg(r + 3)), QStringLiteral("r%1c%2").arg(r).arg(c));
    // The new rows go in above the mark's row, which becomes the last of the table, row 13, and
    // takes its label along. A4 belongs to a new row and is empty.
    EXPECT_EQ(reader.Cell(QStringLiteral("A13")), QStringLiteral("label"));
    EXPECT_EQ(reader.Cell(QStringLiteral("A4")), QString());
    EXPECT_EQ(reader.Cell(QStringLiteral("C29")), QStringLiteral("1"));
    // The marks in AA1 and in row 129 stay unfilled, but the latter still moves with its row: 129
    // + 9 = 138.
    EXPECT_EQ(reader.Cell(QStringLiteral("AA1")), QStringLiteral("{{MH}}"));
    EXPECT_EQ(reader.Cell(QStringLiteral("A138")), QStringLiteral("{{MT}}"));

    OoxmlPackage package;
    ASSERT_TRUE(package.Open(path));
    const QByteArray xml = *package.ReadPart(QStringLiteral("xl/worksheets/sheet1.xml"));
    // C20 and C21 move, $C$2 lies above the insertion, and Other!C20 belongs to another sheet.
    EXPECT_TRUE(xml.contains("<f>SUM(C29:C30)+$C$2+Other!C20</f>")) << xml.constData();
    EXPECT_TRUE(xml.contains("<mergeCell ref=\"A29:B30\"/><mergeCell ref=\"A1:B1\"/>"));
    // The last row of the sheet's stated range moves from 21 to 30, while its first row stays.
    EXPECT_TRUE(xml.contains("<dimension ref=\"A1:C30\"/>"));
    // Rows 4 to 12 are new, made like row 4: its height and its cells' styles.
    EXPECT_EQ(xml.count("ht=\"30\""), 10);
    // A new row copies the style of the label's cell but not its text, so A7 is present and empty.
    EXPECT_TRUE(xml.contains("<row r=\"7\" ht=\"30\" customHeight=\"1\"><c r=\"A7\" s=\"2\"/><c r=\"B7\" s=\"3\""));
    const QByteArray drawing = *package.ReadPart(QStringLiteral("xl/drawings/drawing1.xml"));
    // Rows in a drawing's anchor count from 0. The start moves from 9 to 18, and the end moves by
    // the same nine rows to 21, so the picture keeps its size.
    EXPECT_TRUE(drawing.contains("<xdr:row>18</xdr:row>"));
    EXPECT_TRUE(drawing.contains("<xdr:row>21</xdr:row>"));
}

TEST_F(ReportsTest, APictureThatCannotBeMadeLeavesItsPlaceholder)
{
    // Stands for an image that could not be made. It still takes up number 1, so the placeholder
    // finds an entry without a picture.
    m_images.push_back(nullptr);
    const QString path = Path("unmade.docx");
    ASSERT_TRUE(MakeDocx(path, Picture(QStringLiteral("{{IP1}}"), 20, 20)));
    DocxDocument filled;
    FillWord(path, {}, filled);
    ASSERT_EQ(filled.Pictures().size(), 1u);
    // Title and size stay as they were, unlike those of a filled picture.
    EXPECT_EQ(filled.Pictures().front().title, QStringLiteral("{{IP1}}"));
    EXPECT_NEAR(filled.Pictures().front().width, 20, 0.01);
}

// LibreOffice reads the filled files as they were meant: converted to text and
// CSV they hold the values; the workbook's numbers are numbers and its formulas,
// moved by the table's rows, compute from them; the document makes a PDF.
TEST_F(ReportsTest, LibreOfficeReadsTheFilledValues)
{
    if (norvane_test::OfficeProgram().isEmpty())
        SkipOrFailWithoutTool("LibreOffice is not installed");
    ShowColumns(2);
    std::vector<MeasureRowTable> tables{Rows(2, {1, 2})};
    const QString document = Path("office.docx");
    const QString workbook = Path("table.xlsx"); // each its own name: one HTML file each
    const QString computed = Path("computed.xlsx");
    ASSERT_TRUE(MakeDocx(document, Paragraph(QStringLiteral("{{YYYY}}-{{mm}}-{{DD}}"))
                                       + Table({{QStringLiteral("{{MH}}"), QString()}, {QStringLiteral("{{MT}}"), QString()}})));
    ASSERT_TRUE(MakeXlsx(workbook, QStringLiteral("<sheetData><row r=\"1\">") + InlineCell(QStringLiteral("A1"), QStringLiteral("{{MH}}"))
                                       + QStringLiteral("</row><row r=\"2\">") + InlineCell(QStringLiteral("A2"), QStringLiteral("{{MT}}"))
                                       + QStringLiteral("</row></sheetData>")));
    // Three rows of lengths under a header, their sum and a scale from a mark
    // below, and on a second sheet a reference to the sum.
    std::vector<MeasureRowTable> lengths{ValueRows(3, {{1, QStringLiteral("n")}, {2, QStringLiteral("1.25")}})};
    // Turns the second row's "1.25" into "2.25", so that the rows differ and a sum that missed one
    // would show.
    lengths[0].rows[1].cells[2][0] = u'2';
    lengths[0].calibrated = true;
    ASSERT_TRUE(MakeXlsx(computed,
                         QStringLiteral("<sheetData><row r=\"1\">") + InlineCell(QStringLiteral("A1"), QStringLiteral("{{MH}}"))
                             + QStringLiteral("</row><row r=\"2\">") + InlineCell(QStringLiteral("A2"), QStringLiteral("{{MT}}"))
                             + QStringLiteral("</row><row r=\"3\"><c r=\"B3\"><f>SUM(B1:B2)</f><v>0</v></c>"
                                              "<c r=\"C3\"><f>B3*{{MT.1.-1.2}}</f><v>0</v></c>")
                             + InlineCell(QStringLiteral("D3"), QStringLiteral("{{MT.1.1.2}}")) + QStringLiteral("</row></sheetData>"),
                         {}, QString(), QStringLiteral("<sheetData><row r=\"1\"><c r=\"A1\"><f>One!B3*2</f><v>0</v></c></row></sheetData>")));
    ASSERT_TRUE(FillWordReport(document, m_images, m_columns, tables, m_now));
    ASSERT_TRUE(FillExcelReport(workbook, m_images, m_columns, tables, m_now));
    ASSERT_TRUE(FillExcelReport(computed, m_images, m_columns, lengths, m_now));

    // A converted file has the base name of its source, hence the different names above. A missing
    // file gives an empty text, so the checks that follow fail with a message.
    const auto read = [&](const QString& path, const QString& extension) {
        QFile file(QDir(m_dir.path()).filePath(QFileInfo(path).completeBaseName() + extension));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    // One run of the office for the document and both workbooks, one for the PDF.
    ASSERT_TRUE(norvane_test::ConvertWithOffice({document, workbook, computed}, QStringLiteral("html"), m_dir.path()));
    ASSERT_TRUE(norvane_test::ConvertWithOffice({document}, QStringLiteral("pdf"), m_dir.path()));
    const QString text = norvane_test::ReadOfficeText(read(document, QStringLiteral(".html")));
    EXPECT_TRUE(text.contains(QLatin1String("2005-03-05"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("r2c2"))) << text.toStdString();
    EXPECT_TRUE(read(document, QStringLiteral(".pdf")).startsWith(QLatin1String("%PDF")));
    using Cell = norvane_test::OfficeCell;
    using Row = std::vector<Cell>;
    const std::vector<norvane_test::OfficeSheet> filled = norvane_test::ReadOfficeSheets(read(workbook, QStringLiteral(".html")));
    ASSERT_FALSE(filled.empty());
    // The flag says whether the office program read the cell as a number. These values are words,
    // so it is false throughout.
    EXPECT_EQ(filled.front(), (norvane_test::OfficeSheet{Row{{QStringLiteral("T1"), false}, {QStringLiteral("T2"), false}},
                                                          Row{{QStringLiteral("r1c1"), false}, {QStringLiteral("r1c2"), false}},
                                                          Row{{QStringLiteral("r2c1"), false}, {QStringLiteral("r2c2"), false}}}));
    // Rows 2 to 4 hold 1.25, 2.25 and 1.25: the sum from the header to the mark
    // row, moved to row 5, grows with the rows and covers them all;
    // the scale from a mark multiplies it, and the second sheet follows the sum.
    const std::vector<norvane_test::OfficeSheet> sheets = norvane_test::ReadOfficeSheets(read(computed, QStringLiteral(".html")));
    ASSERT_EQ(sheets.size(), 2u);
    ASSERT_EQ(sheets[0].size(), 5u);
    // Index 2 is the third sheet row, the second row of lengths. The two empty cells are there
    // because row 5 reaches to column D.
    EXPECT_EQ(sheets[0][2], (Row{{QStringLiteral("n"), false}, {QStringLiteral("2.25"), true}, {}, {}}));
    // 1.25 + 2.25 + 1.25 = 4.75, and the scale from the last row makes it 4.75 * 1.25 = 5.9375.
    // The stored results in the template were 0, so these values show that the formulas were
    // computed again.
    EXPECT_EQ(sheets[0][4], (Row{{}, {QStringLiteral("4.75"), true}, {QStringLiteral("5.9375"), true}, {QStringLiteral("1.25"), true}}));
    ASSERT_FALSE(sheets[1].empty());
    // Twice the sum on the first sheet, 2 * 4.75.
    EXPECT_EQ(sheets[1][0], (Row{{QStringLiteral("9.5"), true}}));
    OoxmlPackage package;
    ASSERT_TRUE(package.Open(computed));
    // Two rows were inserted on the first sheet, so its B3 is now B5 and the other sheet's formula
    // must follow.
    EXPECT_TRUE(package.ReadPart(QStringLiteral("xl/worksheets/sheet2.xml"))->contains("<f>One!B5*2</f>"));
}

TEST(ShiftFormulaRowsTest, ReferencesAtOrBelowTheRowMove)
{
    const struct
    {
        const char* in;
        // Nine rows go in at row 4: A3 stays, A4 becomes A13, and a range from above to below
        // grows at its end only. $A$5 moves too, as a dollar sign does not hold a row against an
        // insertion. Quoted text, references to another sheet and function names such as LOG10
        // must stay as they are, though they look like cells.
        const char* out;
    } cases[] = {{"SUM(C20:C21)", "SUM(C29:C30)"}, {"A3+A4", "A3+A13"}, {"SUM(B2:B40)", "SUM(B2:B49)"},
                 {"\"A4\"&B4", "\"A4\"&B13"}, {"Sheet2!A5+$A$5", "Sheet2!A5+$A$14"}, {"LOG10(A5)", "LOG10(A14)"}};
    for (const auto& c : cases)
        EXPECT_EQ(ShiftFormulaRows(QString::fromLatin1(c.in), 4, 9), QString::fromLatin1(c.out)) << c.in;
}

TEST_F(ReportsTest, AThousandRowTableFillsInTenSeconds)
{
    ShowColumns(10);
    const QString path = Path("large.docx");
    ASSERT_TRUE(MakeDocx(path, Table({{QStringLiteral("{{MH}}")}, {QStringLiteral("{{MT}}")}})));
    // The table has a single column, so the fill must both split it into ten and add 999 rows.
    std::vector<MeasureRowTable> tables{Rows(1000, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})};
    // The measured time covers the fill and the reading back, as FillWord does both. The limit of
    // 10000 is in milliseconds.
    QElapsedTimer timer;
    timer.start();
    DocxDocument filled;
    FillWord(path, tables, filled);
    EXPECT_LT(timer.elapsed(), 10000);
    ASSERT_EQ(filled.RowCount(1), 1001);
    // The last cell, in the row after the header and 999 others, shows that the table was filled
    // to its end and not cut short.
    EXPECT_EQ(*filled.CellText(1, 1001, 10), QStringLiteral("r1000c10"));
}

} // namespace
