// The count exports without a window: the CSV bytes of the result rows, the
// workbooks read back, the manual count table as text, and the mark glyphs.

#include "counting/manual/ManualCountTable.h"
#include "counting/results/CountExports.h"
#include "counting/results/CountResultModel.h"

#include "measure/objects/MeasureSettings.h"
#include "imaging/PackedDib.h"
#include "platform/ProfileStore.h"
#include "platform/ooxml/OoxmlPackage.h"
#include "platform/ooxml/XlsxReader.h"
#include "ui/Texts.h"

#include "tests/support/OfficeSuite.h"
#include "tests/support/SkipOrFail.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <cmath>
#include <numbers>

namespace {

// The last two arguments are the shape's measures: the circle case passes its radius as a, the
// ellipse case its half axes as a and b. Rows tested without a shape leave both at 0.
CountObject Object(int id, int category, double area, float x, float y, double perimeter, double intensity,
                   float a = 0, float b = 0)
{
    // The braces zero the whole struct, so a field that is not set below reads as zero, not as an
    // indeterminate value.
    CountObject o{};
    o.id = id;
    o.category = category;
    o.area = area;
    o.labelX = x;
    o.labelY = y;
    o.perimeter = perimeter;
    o.meanIntensity = intensity;
    o.shapeA = a;
    o.shapeB = b;
    return o;
}

// One row of the table: the settings and data given to a fresh model, and the exact bytes its
// export must give.
struct CsvCase
{
    const char* what;
    bool perObject;
    // Judged by the expected rows, 0 adds no shape column, 1 adds the radius after the position,
    // and 2 adds both half axes as one quoted pair.
    int shape;
    // Above zero, each object gets its share of this area: 100 of 1000 gives 10.00. At zero the
    // CSV row drops that field altogether and does not leave it empty.
    double totalArea;
    bool descending;
    std::vector<CountObject> objects;
    // Names are looked up by the object's category, and a name without objects still gets a row
    // when the model lists categories.
    std::vector<QString> names;
    QByteArray expected;
};

} // namespace

TEST(CountCsvTest, TheBytesOfEachRowForm)
{
    const std::vector<QString> a{QStringLiteral("A")};
    const std::vector<QString> an{QStringLiteral("A"), QStringLiteral("N")};
    // Ramanujan's approximation for half axes 3 and 2: pi * (a + b) * (1 + 3h / (10 + sqrt(4 -
    // 3h))), with h = (a - b)² / (a + b)² = 1/25. That comes to about 15.87.
    const double ellipse = std::numbers::pi * 5 * (1 + 3 * (1.0 / 25) / (10 + std::sqrt(4 - 3 * (1.0 / 25))));
    // No row ends with a line break; CRLF stands only between rows. In the shape cases the
    // object's own area and perimeter are 0, so the expected values must come from the shape:
    // radius 2 gives 12.57 for both. Category rows hold ten fields: four equal objects give 100.00
    // percent, and N, without objects, keeps its seven trailing fields empty. A field holding a
    // comma or a quote is wrapped in quotes and its inner quotes are doubled.
    const std::vector<CsvCase> cases = {
        {"object with a counted area", true, 0, 1000, false, {Object(1, 0, 100, 10, 20, 12.5, 50)}, a,
         "A,\"(10.00, 20.00)\",12.50,100.00,10.00,50.00"},
        {"object without a counted area", true, 0, 0, false, {Object(1, 0, 100, 10, 20, 12.5, 50)}, a,
         "A,\"(10.00, 20.00)\",12.50,100.00,50.00"},
        {"two objects descending", true, 0, 0, true,
         {Object(1, 0, 1, 1, 1, 1, 1), Object(2, 0, 2, 2, 2, 2, 2)}, a,
         "A,\"(2.00, 2.00)\",2.00,2.00,2.00\r\nA,\"(1.00, 1.00)\",1.00,1.00,1.00"},
        {"circle", true, 1, 0, false, {Object(1, 0, 0, 0, 0, 0, 0, 2, 0)}, a,
         "A,\"(0.00, 0.00)\",2.00," + QByteArray::number(2 * std::numbers::pi * 2, 'f', 2) + ","
             + QByteArray::number(std::numbers::pi * 4, 'f', 2) + ",0.00"},
        {"ellipse", true, 2, 0, false, {Object(1, 0, 0, 0, 0, 0, 0, 3, 2)}, a,
         "A,\"(0.00, 0.00)\",\"(3.00, 2.00)\"," + QByteArray::number(ellipse, 'f', 2) + ","
             + QByteArray::number(std::numbers::pi * 6, 'f', 2) + ",0.00"},
        {"category without objects", false, 0, 0, false,
         {Object(1, 0, 1, 0, 0, 1, 1), Object(2, 0, 1, 0, 0, 1, 1), Object(3, 0, 1, 0, 0, 1, 1),
          Object(4, 0, 1, 0, 0, 1, 1)},
         an, "A,4,100.00,1.00,0.00,1.00,0.00,,1.00,0.00\r\nN,0,0.00,,,,,,,"},
        {"name with a comma and a quote", true, 0, 0, false, {Object(1, 0, 1, 0, 0, 1, 1)},
         {QStringLiteral("a,\"b\"")}, "\"a,\"\"b\"\"\",\"(0.00, 0.00)\",1.00,1.00,1.00"},
    };
    for (const CsvCase& c : cases) {
        CountResultModel model;
        model.SetPerObject(c.perObject);
        model.SetShape(c.shape);
        // The second argument is true for ascending order, hence the negation. Descending puts
        // object 2 before object 1.
        model.SetSort(-1, !c.descending);
        model.Load(c.objects, c.totalArea, c.names);
        EXPECT_EQ(CountCsvBytes(model, 1.0, false), c.expected) << c.what;
    }
}

TEST(CountCsvTest, Utf8MarkAndNames)
{
    CountResultModel model;
    model.Load({Object(1, 0, 1, 0, 0, 1, 1)}, 0, {QStringLiteral("\u00B5m")});
    const QByteArray utf8 = CountCsvBytes(model, 1.0, true);
    // The three byte UTF-8 mark comes first, then the micro sign as C2 B5. The hex escape ends at
    // the m because m is no hex digit; a name going on with a letter from a to f would be
    // swallowed by it.
    EXPECT_TRUE(utf8.startsWith("\xEF\xBB\xBF\xC2\xB5m,"));
    EXPECT_FALSE(CountCsvBytes(model, 1.0, false).startsWith("\xEF\xBB\xBF"));
}

TEST(CountCsvTest, ACommaDecimalSeparatorStaysInOneField)
{
    // The options are shared by the whole test program, so this setting reaches the export without
    // being passed to it, and it would reach later tests as well.
    MeasureOptions().decimalSeparator = u',';
    CountResultModel model;
    model.Load({Object(1, 0, 100, 10, 20, 12.5, 50)}, 0, {QStringLiteral("A")});
    // With a decimal comma the plain numbers need quotes too: 12,50 unquoted would read as two
    // fields.
    EXPECT_EQ(CountCsvBytes(model, 1.0, false), QByteArray("A,\"(10,00, 20,00)\",\"12,50\",\"100,00\",\"50,00\""));
    // Puts the point back for the tests that follow. The check above is an EXPECT, which goes on
    // after a failure; an ASSERT there would return before this line.
    MeasureOptions().decimalSeparator = u'.';
}

TEST(ManualCountTableTest, ClipboardTextAndWorkbookRows)
{
    // The second type keeps an empty name on purpose: the table shows the ids_noname text in its
    // place. One mark against three gives shares of 1/4 and 3/4.
    std::vector<ManualCountMarkType> types(2);
    types[0].name = QStringLiteral("a");
    types[0].marks = {QPoint(1, 1)};
    types[1].marks = {QPoint(1, 1), QPoint(2, 2), QPoint(3, 3)};
    const QString header = Text(u"ids_type") + '\t' + Text(u"ids_count") + '\t' + Text(u"ids_perct") + "\r\n";
    // Each type line ends in CRLF, but the total line does not, and its share is written as 100%
    // without decimals.
    EXPECT_EQ(ManualCountClipboardText(types), header + "a\t1\t25.00%\r\n" + Text(u"ids_noname") + "\t3\t75.00%\r\n"
                                                   + Text(u"ids_total") + "\t4\t100%");
    // The dialog's share column, total row (row 2) included.
    EXPECT_EQ(ManualCountShare(types, 1), QStringLiteral("75.00%"));
    // An index equal to the number of types stands for the total row.
    EXPECT_EQ(ManualCountShare(types, 2), QStringLiteral("100%"));

    types.pop_back();
    EXPECT_EQ(ManualCountClipboardText(types), header + "a\t1\t100.00%\r\n") << "one type: no total line";
    types[0].marks.clear();
    // Two types without marks: with a single type the total would be missing for that reason
    // alone, and the check would prove nothing about the marks.
    types.push_back(types[0]);
    const auto rows = ManualCountTableRows(types);
    // The header and two types make three rows. This is an ASSERT because rows[1] is read next.
    ASSERT_EQ(rows.size(), 3u) << "no total while there are no marks";
    EXPECT_EQ(rows[1], (QStringList{QStringLiteral("a"), QStringLiteral("0"), QString()}));
    // A share of zero marks has no value, so the field is empty, but the tab before it stays and
    // the line keeps three columns.
    EXPECT_EQ(ManualCountClipboardText(types), header + "a\t0\t\r\na\t0\t\r\n");
    // Without marks the dialog's share column is empty on every row, its total row too.
    for (std::size_t row = 0; row <= types.size(); ++row)
        EXPECT_EQ(ManualCountShare(types, row), QString()) << row;
}

TEST(ManualCountTableTest, DefaultColoursAndHitRadius)
{
    EXPECT_EQ(ManualCountDefaultColor(0), 0x0000FFu);
    // From index 19 on, the tested indices give one and the same colour, so a type far down the
    // list still gets a valid one.
    EXPECT_EQ(ManualCountDefaultColor(19), 0x00C0A8u);
    EXPECT_EQ(ManualCountDefaultColor(20), 0x00C0A8u);
    EXPECT_EQ(ManualCountDefaultColor(57), 0x00C0A8u);
    // A mark of size 1 is widened to a radius of 2; the larger sizes tested are used as they are.
    EXPECT_EQ(ManualCountHitRadius(1), 2);
    EXPECT_EQ(ManualCountHitRadius(7), 7);
    EXPECT_EQ(ManualCountHitRadius(4), 4);
}

TEST(ManualCountTableTest, EachShapeFillsItsPartOfTheSquare)
{
    // Which of centre, top left, top right, bottom left and bottom right are filled.
    struct Probe
    {
        int shape;
        bool filled[5];
    };
    // Shape 0 fills all five points. Shapes 2 to 5 fill the centre and the two corners of one
    // side: bottom, top, left and right in that order. Shapes 1 and 6 fill just the centre here,
    // so these probes cannot tell one from the other.
    const Probe probes[] = {
        {0, {true, true, true, true, true}},   {1, {true, false, false, false, false}},
        {2, {true, false, false, true, true}}, {3, {true, true, true, false, false}},
        {4, {true, true, false, true, false}}, {5, {true, false, true, false, true}},
        {6, {true, false, false, false, false}},
    };
    for (const Probe& probe : probes) {
        QImage canvas(100, 100, QImage::Format_RGB32);
        // A new QImage has undefined pixels, so the background must be set before anything is
        // compared with it.
        canvas.fill(Qt::black);
        std::vector<ManualCountMarkType> types(1);
        types[0].shape = probe.shape;
        types[0].sizeIndex = 5;
        types[0].color = 0x0000FF; // red
        types[0].marks = {QPoint(25, 25)};
        ManualCountDrawing how;
        how.zoomNum = 2; // the centre lands on (50, 50)
        how.percent = 400; // half side 20
        {
            // The painter ends with this block, before the pixels are read back.
            QPainter painter(&canvas);
            DrawManualCountMarks(painter, types, how);
        }
        // With the centre at 50 and a half side of 20 the square runs from 30 to 70, so 31 and 68
        // lie just inside its edges and 29, checked below, just outside.
        const QPoint points[5] = {{50, 50}, {31, 31}, {68, 31}, {31, 68}, {68, 68}};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(canvas.pixel(points[i]) == qRgb(255, 0, 0), probe.filled[i])
                << "shape " << probe.shape << " probe " << i;
        EXPECT_EQ(canvas.pixel(29, 50), qRgb(0, 0, 0)) << "nothing left of the square, shape " << probe.shape;
    }
}

TEST(ManualCountTableTest, SequenceNumbersRestartForEachType)
{
    // Numbers are drawn right of the marks in the type's colour: the widest text
    // of each type shows how far its numbers go.
    std::vector<ManualCountMarkType> types(2);
    // Colours hold red in the low byte. Pure red and pure green let the scan below tell the two
    // types apart by one channel.
    types[0].color = 0x0000FF;
    types[1].color = 0x00FF00;
    // The ten marks stand at y = 20, 50 and so on to 290. The second type's mark at 340 is clear
    // of them, so the scanned bands do not overlap.
    for (int i = 0; i < 10; ++i)
        types[0].marks.push_back(QPoint(10, 20 + 30 * i));
    types[1].marks = {QPoint(10, 340)};
    ManualCountDrawing how;
    how.showSequence = true;
    QImage canvas(200, 400, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        DrawManualCountMarks(painter, types, how);
    }
    // Text is smoothed: any pixel of the type's channel counts.
    auto rightmost = [&](bool red, int top, int bottom) {
        // Stays -1 when the band holds no pixel of that channel.
        int right = -1;
        // The marks are centred at x = 10; the scan starts at 20 to look at the numbers beside
        // them.
        for (int y = top; y < bottom; ++y)
            for (int x = 20; x < 200; ++x)
                if ((red ? qRed(canvas.pixel(x, y)) : qGreen(canvas.pixel(x, y))) > 0)
                    right = std::max(right, x);
        return right;
    };
    const int ten = rightmost(true, 290, 310);
    const int one = rightmost(true, 10, 30);
    const int first = rightmost(false, 330, 350);
    // Proves that a number was drawn at all. Without it two empty bands would both give -1 and
    // pass the last check.
    ASSERT_GT(one, 20);
    EXPECT_GT(ten, one) << "the tenth mark shows two digits";
    // Both numbers are a 1 in different colours, so one pixel of smoothing is allowed. Numbering
    // that ran on would show 11 here and reach clearly further.
    EXPECT_LE(std::abs(first - one), 1) << "the second type starts again at 1";
}

class CountWorkbookTest : public testing::Test
{
protected:
    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    // Googletest builds a new fixture for each test, so each one has its own directory, removed
    // with the fixture.
    QTemporaryDir m_dir;
};

TEST_F(CountWorkbookTest, ObjectsWithThePictureBelowTheData)
{
    CountResultModel model;
    model.SetShape(1);
    model.Load({Object(1, 0, 100, 10, 20, 12.5, 50, 3), Object(2, 0, 50, 1, 2, 5, 40, 1)}, 0,
               {QStringLiteral("A")});
    // Width and height differ, so a swap of the two would show in the size check below.
    DibHandle image(DibCreate(30, 12, 24));
    ASSERT_TRUE(image);
    // A 24-bit pixel is stored as blue, green, red, which puts red at offset 2.
    DibRow(image.get(), 0)[2] = 255; // the top left pixel is red
    QString error;
    ASSERT_TRUE(WriteCountWorkbook(Path("objects.xlsx"), model, 1.0, image.get(), &error)) << qPrintable(error);

    XlsxReader reader;
    ASSERT_TRUE(reader.Open(Path("objects.xlsx")));
    const QStringList headers{Text(u"ids_cate"),      Text(u"ids_sheet2"), Text(u"ids_radius"),
                              Text(u"ids_perimeter"), Text(u"ids_sheet4"), Text(u"ids_perct"),
                              Text(u"ids_meanintensity")};
    // Seven headers give the cells A1 to G1.
    for (int c = 0; c < headers.size(); ++c)
        EXPECT_EQ(reader.Cell(QString(QChar('A' + c)) + "1"), headers[c]);
    EXPECT_EQ(reader.Cell("B2"), QStringLiteral("(10.00, 20.00)"));
    // The values are numbers; their format keeps the list's two decimals.
    EXPECT_EQ(reader.Cell("C2"), QStringLiteral("3"));
    // Unlike the CSV, which drops the share field, the sheet keeps its column and leaves the cell
    // empty.
    EXPECT_EQ(reader.Cell("F2"), QString()) << "no counted area: the share stays empty";
    EXPECT_EQ(reader.Cell("G2"), QStringLiteral("50")) << "the columns do not shift";
    EXPECT_EQ(reader.Cell("G3"), QStringLiteral("40"));

    OoxmlPackage package;
    ASSERT_TRUE(package.Open(Path("objects.xlsx")));
    const QStringList media = package.PartNames().filter(QStringLiteral("xl/media/"));
    ASSERT_EQ(media.size(), 1);
    QImage picture;
    // A missing part turns into empty bytes, which fail to load and stop the test here.
    ASSERT_TRUE(picture.loadFromData(package.ReadPart(media.front()).value_or(QByteArray()), "PNG"));
    EXPECT_EQ(picture.size(), QSize(30, 12));
    EXPECT_EQ(picture.pixel(0, 0), qRgb(255, 0, 0));
    const QByteArray drawing = package.ReadPart(QStringLiteral("xl/drawings/drawing1.xml")).value_or(QByteArray());
    // Anchored at row 5 (0-based 4): two data rows, the header and a blank row above.
    EXPECT_TRUE(drawing.contains("<xdr:row>4</xdr:row>")) << drawing.constData();
}

TEST_F(CountWorkbookTest, HighDepthPicturesAreTheirTwentyFourBitForm)
{
    // A 48-bit image stores six bytes a pixel: read as its bit count says, the
    // picture would be cut short.
    DibHandle deep(DibCreate(5, 3, 48));
    ASSERT_TRUE(deep);
    auto* row = reinterpret_cast<std::uint16_t*>(DibRow(deep.get(), 2));
    // Each pixel has three 16-bit values, so pixel 4 starts at index 12 and its green is at 13.
    // Full scale 0xFFFF must come out as 255.
    row[3 * 4 + 1] = 0xFFFF; // green at the bottom right
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(CountPicturePng(deep.get()), "PNG"));
    EXPECT_EQ(picture.size(), QSize(5, 3));
    EXPECT_EQ(qGreen(picture.pixel(4, 2)), 255);
    EXPECT_EQ(qRed(picture.pixel(4, 2)), 0);
    EXPECT_TRUE(CountPicturePng(nullptr).isEmpty());
}

TEST_F(CountWorkbookTest, CategoriesCountAsNumbers)
{
    CountResultModel model;
    model.SetPerObject(false);
    model.Load({Object(1, 0, 10, 0, 0, 1, 1)}, 0, {QStringLiteral("A"), QStringLiteral("N")});
    ASSERT_TRUE(WriteCountWorkbook(Path("categories.xlsx"), model, 1.0, nullptr, nullptr));
    OoxmlPackage package;
    ASSERT_TRUE(package.Open(Path("categories.xlsx")));
    const QByteArray sheet = package.ReadPart(QStringLiteral("xl/worksheets/sheet1.xml")).value_or(QByteArray());
    // The raw XML is read because Cell() gives text for numbers and strings alike. A cell without
    // a type attribute holds a number.
    EXPECT_TRUE(sheet.contains("<c r=\"B2\" s=\"1\"><v>1</v></c>")) << sheet.constData();
    XlsxReader reader;
    ASSERT_TRUE(reader.Open(Path("categories.xlsx")));
    EXPECT_EQ(reader.Cell("A3"), QStringLiteral("N"));
    EXPECT_EQ(reader.Cell("B3"), QStringLiteral("0"));
    // The count of an empty category is 0, but its later figures have no value and stay blank.
    EXPECT_EQ(reader.Cell("D3"), QString());
    EXPECT_TRUE(package.PartNames().filter(QStringLiteral("xl/media/")).isEmpty()) << "no image, no picture";
}

TEST_F(CountWorkbookTest, ManualTableReadsTheSameInLibreOffice)
{
    std::vector<ManualCountMarkType> types(2);
    types[0].name = QStringLiteral("a");
    types[0].marks = {QPoint(1, 1)};
    types[1].marks = {QPoint(1, 1), QPoint(2, 2), QPoint(3, 3)};
    ASSERT_TRUE(WriteTextWorkbook(Path("manual.xlsx"), ManualCountTableRows(types), nullptr));
    XlsxReader reader;
    ASSERT_TRUE(reader.Open(Path("manual.xlsx")));
    // Row 4 follows the header and the two types.
    EXPECT_EQ(reader.Cell("A4"), Text(u"ids_total"));
    // Shares are numbers shown as percentages (LibreOffice shows them below).
    EXPECT_EQ(reader.Cell("C4"), QStringLiteral("1"));
    EXPECT_EQ(reader.Cell("C2"), QStringLiteral("0.25"));

    // The checks above need no other program, so they run before this point even where LibreOffice
    // is missing.
    if (norvane_test::OfficeProgram().isEmpty())
        SkipOrFailWithoutTool("LibreOffice is not installed");
    // The names are text, the counts and shares numbers shown as the list shows them.
    ASSERT_TRUE(norvane_test::ConvertWithOffice({Path("manual.xlsx")}, QStringLiteral("html"), m_dir.path()));
    QFile html(Path("manual.html"));
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    const std::vector<norvane_test::OfficeSheet> sheets = norvane_test::ReadOfficeSheets(QString::fromUtf8(html.readAll()));
    ASSERT_EQ(sheets.size(), 1u);
    const norvane_test::OfficeSheet& rows = sheets.front();
    // (A header of empty texts is left out of the sheet's used area.)
    ASSERT_GE(rows.size(), 3u);
    using Cell = norvane_test::OfficeCell;
    // Rows are counted from the end because the header may be absent: the first type is third from
    // last. The size check above keeps the unsigned subtraction from wrapping. The flag in each
    // cell is true for a number and false for text.
    EXPECT_EQ(rows[rows.size() - 3],
              (std::vector<Cell>{{QStringLiteral("a"), false}, {QStringLiteral("1"), true}, {QStringLiteral("25.00%"), true}}));
    // The stored 1 is shown as 100%, while 0.25 above is shown as 25.00%: the total has a format
    // of its own.
    EXPECT_EQ(rows.back(), (std::vector<Cell>{{Text(u"ids_total"), false}, {QStringLiteral("4"), true}, {QStringLiteral("100%"), true}}));
}
