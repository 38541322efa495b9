// The measurement exports: CSV cells and files, the HTML page, and the workbook
// read back cell by cell.

#include "measure/exports/MeasureExports.h"

#include "core/ProgramTempFolder.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureChange.h"
#include "measure/objects/MeasureRows.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasureTables.h"
#include "measure/objects/MeasureText.h"
#include "measure/objects/MeasurementContext.h"
#include "measure/objects/Rect.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/KnownFolders.h"
#include "platform/ProfileStore.h"
#include "platform/ShellOpen.h"
#include "platform/ooxml/OoxmlPackage.h"
#include "platform/ooxml/OpenWithDesktop.h"
#include "platform/ooxml/XlsxReader.h"
#include "tests/support/OfficeSuite.h"
#include "tests/support/SkipOrFail.h"
#include "tests/support/TestEnvironment.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

namespace {

// Expected texts are looked up by key, so the checks compare with the language file in use and not
// with fixed English words.
QString Text(const char* key)
{
    return parlo_string(QString::fromLatin1(key));
}

// Returns an empty array when the file can't be opened, so a missing export shows up as a failed
// comparison.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the export commands against one layer set without a desktop. The two handlers through which
// files reach other programs are replaced by recorders, and the global options, units and the CSV
// setting are saved before a test and put back after it.
class MeasureExportsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(BinDir() + "/../parlo", "en");
        m_options = MeasureOptions();
        m_units = LengthUnitTable;
        m_currentUnit = CurrentLengthUnit;
        m_angleUnit = AngleUnit;
        // The titles in the language just loaded.
        SetFactoryColumnLayout(m_context.columns);
        // The file named here doesn't exist in the new temporary folder, so the units don't depend
        // on a unit file of the user who runs the tests.
        LoadLengthUnits(m_dir.filePath(QStringLiteral("none.unit")));
        LayerSetInit(&m_set, &m_window, nullptr, &m_context);
        m_layer = LayerSetAddLayer(&m_set, QStringLiteral("First"));
        // The export commands take no layer set and work on the active one, so the window of the
        // fixture's set has to be made active.
        SetActiveLayerSet(&m_window);
        // Recording the path and returning true makes the command believe a program opened the
        // file. The recorded paths also tell TearDown() which files to remove.
        m_previousOpen = SetShellOpenHandler([this](const QString& path) {
            m_opened << path;
            return true;
        });
        // Answers which program opens a file type. The test that empties m_application plays a
        // desktop with none.
        m_previousQuery = SetMimeDefaultQuery([this](const QString& type) {
            m_askedType = type;
            return m_application;
        });
        m_utf8 = AppProfile().GetInt(QStringLiteral("Settings"), QStringLiteral("CSVUTF8"), 0);
    }
    void TearDown() override
    {
        LayerSetDestroy(&m_set);
        // The set is a member and goes with the fixture, so it must not stay the active one for
        // the next test.
        MakeLayerSetActive(nullptr);
        MeasureOptions() = m_options;
        LengthUnitTable = m_units;
        CurrentLengthUnit = m_currentUnit;
        AngleUnit = m_angleUnit;
        SetShellOpenHandler(m_previousOpen);
        SetMimeDefaultQuery(m_previousQuery);
        AppProfile().WriteInt(QStringLiteral("Settings"), QStringLiteral("CSVUTF8"), m_utf8);
        for (const QString& path : m_opened)
            QFile::remove(path);
    }

    // The save dialog's answer: the fixture's path.
    CsvExportPathChooser CsvPath()
    {
        // The lambda reads m_csvPath when the export asks for it, so a test may change the path
        // between making the chooser and exporting.
        return [this] { return m_csvPath; };
    }
    // The width is the only measure that varies, which lets a test tell its rows apart. An unnamed
    // object keeps whatever name it already has.
    Rect* AddRect(CLayer* layer, int width, const QString& name = QString(), int subKind = RectSubKind::Rectangle)
    {
        auto* rect = new Rect(subKind, {0, 0, width, 5});
        layer->AddShape(rect);
        if (!name.isEmpty())
            rect->SetName(name);
        return rect;
    }
    // Shows only these slots, with these kinds and titles.
    void ShowColumns(std::initializer_list<std::tuple<int, int, const char*>> columns)
    {
        MeasureColumnTable& table = m_context.columns;
        // All slots are cleared first, so no factory column stays visible and the columns of an
        // export are just those the test lists.
        for (int slot = 0; slot < kColumnSlots; ++slot) {
            table.visible[std::size_t(slot)] = 0;
            table.kind[std::size_t(slot)] = 0;
            table.title[std::size_t(slot)].clear();
        }
        for (const auto& [slot, kind, title] : columns) {
            table.visible[std::size_t(slot)] = 1;
            table.kind[std::size_t(slot)] = kind;
            table.title[std::size_t(slot)] = QString::fromUtf8(title);
        }
    }

    // Exports handed to other programs wait in the program's own temporary folder.
    static QString ExportFolder() { return QDir(ProductTempFolder()).absoluteFilePath(QStringLiteral("exports")); }

    QTemporaryDir m_dir;
    // The settings of the set's objects; its column layout is the one exported.
    MeasurementContext m_context;
    QWidget m_window;
    // Declared after the context and the window it points to. Members are destroyed in reverse
    // order, so both outlive the set.
    LayerSet m_set;
    CLayer* m_layer = nullptr;
    QString m_csvPath;
    QStringList m_opened;
    QString m_application = QStringLiteral("calc.desktop");
    QString m_askedType;
    MeasureSettings m_options;
    LengthUnitSlots m_units;
    int m_currentUnit = 0;
    int m_angleUnit = 1;
    int m_utf8 = 0;
    ShellOpenHandler m_previousOpen;
    MimeDefaultQuery m_previousQuery;
};

// Quotes go only around cells with a comma, a quote or a line break, and a quote inside is
// doubled: x"y becomes "x""y". A leading space alone needs none, and line breaks are kept as they
// are.
TEST(CsvCellTest, CommasQuotesAndLineBreaksAreQuoted)
{
    const struct
    {
        const char* text;
        const char* cell;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {" leading", " leading"},
        {"a,b", "\"a,b\""},
        {"x\"y", "\"x\"\"y\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvCell(QString::fromUtf8(c.text)), QString::fromUtf8(c.cell)) << c.text;
}

TEST_F(MeasureExportsTest, CsvWritesTitlesAndRowsOfEveryLayerWithCrLf)
{
    // The column in slot 40 is visible, but no object gives a value for its kind, so its title
    // must not appear in the file. The comma in the first title checks that titles are quoted like
    // cells.
    ShowColumns({{1, 1, "Name,of"}, {3, 10, "Width µ"}, {40, 200, "Never filled"}});
    AddRect(m_layer, 10, QStringLiteral("a,b"));
    CLayer* second = LayerSetAddLayer(&m_set, QStringLiteral("Second"));
    AddRect(second, 20, QStringLiteral("x\"y"));
    AddRect(second, 30, QStringLiteral("two\nlines"));
    // The rows are built here independently of the export, to know how many lines the file must
    // have.
    MeasureRowTable rows;
    LayerSetBuildResultRows(&m_set, rows);
    ASSERT_GE(rows.rows.size(), 3u);

    // With the setting on, the file starts with the UTF-8 byte order mark and µ takes two bytes.
    // With it off, the check stops before the µ, because its bytes depend on the encoding of the
    // system.
    const struct
    {
        int utf8;
        QByteArray start;
    } cases[] = {{1, "\xEF\xBB\xBF\"Name,of\",Width \xC2\xB5\r\n"}, {0, "\"Name,of\",Width "}};
    for (const auto& c : cases) {
        AppProfile().WriteInt(QStringLiteral("Settings"), QStringLiteral("CSVUTF8"), c.utf8);
        m_csvPath = m_dir.filePath(QStringLiteral("out%1.csv").arg(c.utf8));
        ExportMeasurementsToCsv(CsvPath());
        const QByteArray bytes = ReadAll(m_csvPath);
        EXPECT_TRUE(bytes.startsWith(c.start)) << bytes.left(40).toHex().constData();
        if (c.utf8 == 0)
            EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
        EXPECT_FALSE(bytes.contains("Never filled"));
        EXPECT_TRUE(bytes.contains("\r\n\"a,b\","));
        EXPECT_TRUE(bytes.contains("\r\n\"x\"\"y\","));
        EXPECT_TRUE(bytes.contains("\r\n\"two\nlines\","));
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        // One line for each row plus the title line, each ended by CR LF. The line break inside a
        // cell stays a bare LF, so it doesn't count here.
        EXPECT_EQ(bytes.count("\r\n"), qsizetype(rows.rows.size()) + 1);
        EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n") + 1) << "the one bare LF is inside its cell";
    }
}

TEST_F(MeasureExportsTest, CsvWithoutRowsAsksNothingAndFailuresLeaveNoFile)
{
    // Counts how often a path is asked for. A set without rows must not bring up the save dialog
    // at all.
    int asked = 0;
    const CsvExportPathChooser chooser = [&] {
        ++asked;
        return m_csvPath;
    };
    ExportMeasurementsToCsv(chooser);
    EXPECT_EQ(asked, 0);

    AddRect(m_layer, 10, QStringLiteral("r"));
    MessageBoxRecorder boxes;
    // The folder "missing" doesn't exist, so opening the file fails with ENOENT, whose system text
    // must appear in the message.
    m_csvPath = m_dir.filePath(QStringLiteral("missing/out.csv"));
    ExportMeasurementsToCsv(chooser);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    // Every failure names the file as well as the reason.
    EXPECT_TRUE(boxes.Texts().front().contains(m_csvPath)) << boxes.Texts().front().toStdString();
    EXPECT_TRUE(boxes.Texts().front().contains(QString::fromLocal8Bit(std::strerror(ENOENT))))
        << boxes.Texts().front().toStdString();

    // A write that fails midway keeps the old file as it was and leaves nothing else.
    m_csvPath = m_dir.filePath(QStringLiteral("kept.csv"));
    {
        QFile old(m_csvPath);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    boxes.Clear();
    ExportMeasurementsToCsv(chooser, [](int line) { return line == 1 ? ENOSPC : 0; });
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Texts().front().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << boxes.Texts().front().toStdString();
    EXPECT_TRUE(boxes.Texts().front().contains(m_csvPath)) << boxes.Texts().front().toStdString();
    EXPECT_EQ(ReadAll(m_csvPath), QByteArray("old contents"));
    // Hidden files are listed too, so a temporary file left beside the target would be found as
    // well.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.csv")});
    // The path was asked for once by each of the two exports that had rows, and not by the empty
    // one.
    EXPECT_EQ(asked, 2);
}

// The CSV writer needs no file, dialog or active window: it writes the set it is
// given into any device, and the command's file holds exactly those bytes.
TEST_F(MeasureExportsTest, CsvWriterFillsAnyDeviceWithWhatTheCommandSaves)
{
    // With no active set, the writer can only use the set passed to it. The command further down
    // needs one, so it is made active just for that call.
    SetActiveLayerSet(nullptr);
    QBuffer empty;
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    // Without rows not even the byte order mark is written, so the device stays empty.
    EXPECT_EQ(WriteMeasurementsCsv(m_set, empty, true).status, MeasureExportStatus::NoRows);
    EXPECT_TRUE(empty.data().isEmpty());

    AddRect(m_layer, 10, QStringLiteral("a,b"));
    AddRect(m_layer, 20, QStringLiteral("plain"));
    for (const bool utf8 : {true, false}) {
        QBuffer buffer;
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        const MeasureExportResult written = WriteMeasurementsCsv(m_set, buffer, utf8);
        EXPECT_EQ(written.status, MeasureExportStatus::Written);
        EXPECT_EQ(written.code, 0);
        EXPECT_EQ(buffer.data().startsWith("\xEF\xBB\xBF"), utf8);
        // The title line and two rows.
        EXPECT_EQ(buffer.data().count("\r\n"), 3);
        SetActiveLayerSet(&m_window);
        AppProfile().WriteInt(QStringLiteral("Settings"), QStringLiteral("CSVUTF8"), utf8 ? 1 : 0);
        m_csvPath = m_dir.filePath(QStringLiteral("same%1.csv").arg(int(utf8)));
        ExportMeasurementsToCsv(CsvPath());
        EXPECT_EQ(ReadAll(m_csvPath), buffer.data());
        SetActiveLayerSet(nullptr);
    }

    // A device that takes nothing is a failed write with the system's reason.
    QBuffer closed;
    const MeasureExportResult failed = WriteMeasurementsCsv(m_set, closed, true);
    EXPECT_EQ(failed.status, MeasureExportStatus::WriteFailed);
    EXPECT_NE(failed.code, 0);
    QBuffer faulty;
    ASSERT_TRUE(faulty.open(QIODevice::WriteOnly));
    const MeasureExportResult cut = WriteMeasurementsCsv(m_set, faulty, true, [](int line) { return line == 2 ? ENOSPC : 0; });
    EXPECT_EQ(cut.status, MeasureExportStatus::WriteFailed);
    EXPECT_EQ(cut.code, ENOSPC);
    EXPECT_EQ(faulty.data().count("\r\n"), 2);
}

TEST_F(MeasureExportsTest, HtmlGroupsRowsByLayerEscapesTextAndNamesThePixelUnit)
{
    ShowColumns({{1, 1, "Name"}, {3, 10, "Width"}, {40, 200, "Never filled"}});
    AddRect(m_layer, 10, QStringLiteral("one"));
    // An object without a width in a column that other rows fill: its cell must hold a no-break
    // space.
    AddRect(m_layer, 11, QString(), RectSubKind::Line); // no width
    AddRect(m_layer, 12, QStringLiteral("3 < 4"));
    // A layer without rows must leave no trace in the page, not even its name.
    LayerSetAddLayer(&m_set, QStringLiteral("Empty"));
    AddRect(LayerSetAddLayer(&m_set, QStringLiteral("<b>&")), 13, QStringLiteral("x"));
    AngleUnit = 1;

    const QString written = ExportMeasurementsToHtml();
    ASSERT_EQ(m_opened.size(), 1);
    const QString path = m_opened.front();
    EXPECT_EQ(written, path) << "the command says where the page is";
    EXPECT_EQ(QFileInfo(path).absolutePath(), ExportFolder());
    EXPECT_TRUE(path.endsWith(QStringLiteral(".html")));
    const QString page = QString::fromUtf8(ReadAll(path));
    EXPECT_TRUE(page.startsWith(QStringLiteral("<html><head>\r\n<meta http-equiv=\"Content-Type\"")));
    // The layer name stands once, in a cell that spans the rows of that layer: three for the first
    // layer, one for the last.
    EXPECT_EQ(page.count(QStringLiteral("<th rowspan=3>First</th>")), 1);
    EXPECT_EQ(page.count(QStringLiteral("<th rowspan=1>&lt;b&gt;&amp;</th>")), 1);
    EXPECT_FALSE(page.contains(QStringLiteral("Empty")));
    EXPECT_FALSE(page.contains(QStringLiteral("Never filled")));
    // One title row and four object rows. The closing row with the units has no such attribute and
    // isn't counted.
    EXPECT_EQ(page.count(QStringLiteral("<tr align=\"center\">")), 1 + 4);
    EXPECT_TRUE(page.contains(QStringLiteral("<td>&nbsp;</td>"))) << page.toStdString();
    // The name of slot 0, the pixel unit, must not be empty, or the comparison of the closing line
    // below would prove little.
    EXPECT_FALSE(LengthUnitTable[0].name.isEmpty());
    EXPECT_TRUE(page.contains(QStringLiteral("<td>3 &lt; 4</td>")));
    // The closing row spans three columns: the layer name, Name and Width. The set has no
    // calibration, so the length unit named is the one in slot 0.
    EXPECT_TRUE(page.contains(QStringLiteral("<tr><td align=\"right\" colspan=3><font size=-2>") + Text("ids_lengthunit")
                              + QLatin1Char(':') + LengthUnitTable[0].name + QStringLiteral(", ")
                              + Text("ids_angleunit") + QLatin1Char(':') + Text("ids_angle1")
                              + QStringLiteral("</font></td></tr>\r\n</table></body></html>")));
}

TEST_F(MeasureExportsTest, HtmlWriterFillsAnyDeviceWithWhatTheCommandSaves)
{
    ShowColumns({{1, 1, "Name"}, {3, 10, "Width"}});
    AddRect(m_layer, 10, QStringLiteral("one"));

    // The command runs first to get its file, then the writer fills a buffer from the same set.
    // Equal bytes show that the command adds nothing of its own.
    ExportMeasurementsToHtml();
    ASSERT_EQ(m_opened.size(), 1);
    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    EXPECT_EQ(WriteMeasurementsHtml(m_set, buffer).status, MeasureExportStatus::Written);
    EXPECT_EQ(buffer.data(), ReadAll(m_opened.front()));

    QBuffer closed;
    const MeasureExportResult failed = WriteMeasurementsHtml(m_set, closed);
    EXPECT_EQ(failed.status, MeasureExportStatus::WriteFailed);
    EXPECT_NE(failed.code, 0);
}

// Exports rows made by hand instead of rows measured from objects, so each cell of the workbook
// has a known text. The fixture fills two rows, one with a short value list and one with the
// longest.
class WorkbookExportTest : public MeasureExportsTest
{
protected:
    void SetUp() override
    {
        MeasureExportsTest::SetUp();
        // Slot 0 the row number, then name, angle, length, an area never filled,
        // and 24 more name-like columns: 27 exported columns end in AA.
        ShowColumns({{0, 0, "#"}, {1, 1, "Name"}, {2, 6, "Angle"}, {3, 3, "Length"}, {4, 4, "Area"}});
        for (int slot = 5; slot <= 28; ++slot) {
            m_context.columns.visible[std::size_t(slot)] = 1;
            m_context.columns.kind[std::size_t(slot)] = 1;
            m_context.columns.title[std::size_t(slot)] = QStringLiteral("X%1").arg(slot);
        }
        m_tables.resize(1);
        m_tables[0].calibrated = true;
        m_tables[0].rows.resize(2);
        for (std::size_t i = 0; i < 2; ++i) {
            MeasureRow& row = m_tables[0].rows[i];
            // The cells and the value list are fixed character arrays, so zero bytes make each of
            // them an empty text. The value list copied below relies on this for its ending, since
            // the copy brings no terminator.
            std::memset(&row, 0, sizeof row);
            SetMeasureCell(row.cells[0], QString::number(i + 1));
            SetMeasureCell(row.cells[1], QStringLiteral("n%1").arg(i));
            SetMeasureCell(row.cells[3], QStringLiteral("1.5"));
            for (int slot = 5; slot <= 28; ++slot)
                SetMeasureCell(row.cells[slot], QStringLiteral("v%1").arg(slot));
        }
        // Only the first row has an angle. That is enough to keep the column, and it leaves an
        // empty cell in the second row to check.
        SetMeasureCell(m_tables[0].rows[0].cells[2], QStringLiteral("45"));
        const QString values = QStringLiteral("1; 2; 3");
        std::copy(values.utf16(), values.utf16() + values.size(), m_tables[0].rows[0].values);
        // Three UTF-8 bytes each: a value list of about 3 KB.
        std::fill_n(m_tables[0].rows[1].values, kMeasureValueListChars - 1, u'€');

        LengthUnitTable[1].used = 1;
        LengthUnitTable[1].factor = 1000.0;
        LengthUnitTable[1].name = QStringLiteral("Millimetre");
        LengthUnitTable[1].abbreviation = QStringLiteral("mm");
        CurrentLengthUnit = 1;
        AngleUnit = 1;
        // Without this option the units would not be added to the column titles.
        MeasureOptions().showUnit = true;
    }

    std::vector<MeasureRowTable> m_tables;
};

TEST_F(WorkbookExportTest, CellsReadBackWithUnitsValueListsAndNoRowNumbers)
{
    MessageBoxRecorder boxes;
    ExportMeasurementsToExcel(m_context, m_tables);
    // A successful export is silent; the recorded texts are printed if a box did come up.
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Texts().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_EQ(m_askedType, WorkbookMimeType());
    EXPECT_TRUE(m_opened.front().endsWith(QStringLiteral(".xlsx")));
    EXPECT_EQ(QFileInfo(m_opened.front()).absolutePath(), ExportFolder());

    XlsxReader reader;
    ASSERT_TRUE(reader.Open(m_opened.front()));
    // The expected unit text comes from the same function that builds units elsewhere, and the
    // check after it makes sure the unit set up in slot 1 is in use.
    QString lengthUnit;
    AppendLengthUnit(lengthUnit, true);
    EXPECT_TRUE(lengthUnit.contains(QStringLiteral("mm")));
    const QString angleTitle = QStringLiteral("Angle(") + Text("ids_anglesym1") + QLatin1Char(')');
    // The row number and the empty area column drop out, so slot 5 becomes D and slot 28 becomes
    // AA. The value list follows from AB on without a title, one piece to a cell. In the second
    // row the list has no separator and fills AB3 alone.
    const struct
    {
        const char* cell;
        QString text;
    } cases[] = {
        {"A1", QStringLiteral("Name")},
        {"B1", angleTitle},
        {"C1", QStringLiteral("Length(") + lengthUnit + QLatin1Char(')')},
        {"D1", QStringLiteral("X5")},
        {"AA1", QStringLiteral("X28")},
        {"AB1", QString()},
        {"A2", QStringLiteral("n0")},
        {"B2", QStringLiteral("45")},
        {"C2", QStringLiteral("1.5")},
        {"AA2", QStringLiteral("v28")},
        {"AB2", QStringLiteral("1")},
        // The value list's pieces are numbers, the spaces after ";" dropped.
        {"AC2", QStringLiteral("2")},
        {"AD2", QStringLiteral("3")},
        {"A3", QStringLiteral("n1")},
        {"B3", QString()},
        {"C3", QStringLiteral("1.5")},
        {"AB3", QString(kMeasureValueListChars - 1, QChar(u'€'))},
        {"AC3", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reader.Cell(QString::fromLatin1(c.cell)), c.text) << c.cell;
    // No cell holds the title of slot 0, so the row numbers weren't exported in some other place.
    EXPECT_FALSE(reader.Cells().values().contains(QStringLiteral("#")));
}

TEST_F(WorkbookExportTest, AnUncalibratedTableKeepsAngleUnitsOnly)
{
    // Lengths of an uncalibrated table are not in the chosen unit, so their title goes without it.
    // Angles don't depend on calibration and keep theirs.
    m_tables[0].calibrated = false;
    ExportMeasurementsToExcel(m_context, m_tables);
    ASSERT_EQ(m_opened.size(), 1);
    XlsxReader reader;
    ASSERT_TRUE(reader.Open(m_opened.front()));
    EXPECT_EQ(reader.Cell(QStringLiteral("B1")), QStringLiteral("Angle(") + Text("ids_anglesym1") + QLatin1Char(')'));
    EXPECT_EQ(reader.Cell(QStringLiteral("C1")), QStringLiteral("Length"));
}

// With no program for the file, the export is neither lost nor silent: it moves
// out of the temporary folder (which goes at exit) and the box says where.
TEST_F(WorkbookExportTest, WithoutAProgramForTheFileTheExportIsKeptAndTheBoxSaysWhere)
{
    struct Case
    {
        const char* name;
        const char* reason;
        const char* suffix;
    };
    for (const Case& c : {Case{"workbook", "ids_noexcel", ".xlsx"}, Case{"page", "ids_nobrowser", ".html"}}) {
        SCOPED_TRACE(c.name);
        // An empty answer means no program is set for workbooks. The handler that returns false
        // does the same for the page, so both exports find nothing to open their file.
        m_application.clear();
        SetShellOpenHandler([](const QString&) { return false; });
        AddRect(m_layer, 10, QStringLiteral("r"));
        MessageBoxRecorder boxes;
        const QString kept =
            std::strcmp(c.suffix, ".xlsx") == 0 ? ExportMeasurementsToExcel(m_context, m_tables) : ExportMeasurementsToHtml();
        EXPECT_TRUE(kept.endsWith(QLatin1String(c.suffix)));
        // The path returned is the new place in the documents folder, not the temporary one, and
        // the box must name the same path.
        EXPECT_EQ(QFileInfo(kept).absolutePath(), QFileInfo(DocumentsFolder()).absoluteFilePath());
        EXPECT_GT(QFileInfo(kept).size(), 0);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_TRUE(boxes.Texts().front().startsWith(Text(c.reason))) << boxes.Texts().front().toStdString();
        EXPECT_TRUE(boxes.Texts().front().contains(kept)) << boxes.Texts().front().toStdString();
        EXPECT_TRUE(QDir(ExportFolder()).entryList(QDir::Files).isEmpty());
        // The file lies in the real documents folder, outside the fixture's temporary one, so the
        // test has to remove it itself.
        QFile::remove(kept);
    }
}

TEST_F(MeasureExportsTest, AFailedPageOrWorkbookNamesTheFolderAndTheReason)
{
    // The program's temporary folder cannot be made: a file sits where it goes.
    const QString folder = ProductTempFolder();
    // A folder left by an earlier test has to go first, since a file can't be created under the
    // name of an existing folder.
    QDir(folder).removeRecursively();
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    AddRect(m_layer, 10, QStringLiteral("r"));
    MessageBoxRecorder boxes;
    EXPECT_EQ(ExportMeasurementsToHtml(), QString());
    std::vector<MeasureRowTable> tables(1);
    EXPECT_EQ(ExportMeasurementsToExcel(m_context, tables), QString());
    // The blocking file is removed before the checks, because a failed assert would leave the test
    // early and later exports could not create the folder.
    QFile::remove(folder);
    EXPECT_TRUE(m_opened.isEmpty());
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    for (const QString& text : boxes.Texts())
        EXPECT_TRUE(text.contains(folder)) << text.toStdString();
}

TEST_F(MeasureExportsTest, ExportsOlderThanTheGraceGoAtExitAndYoungerOnesStay)
{
    ExportMeasurementsToHtml();
    ASSERT_EQ(m_opened.size(), 1);
    const QString young = m_opened.front();
    // The young file is now removed by the cleanup under test, so it is taken off the list of
    // files that TearDown() deletes.
    m_opened.clear();
    const QString old = QDir(ExportFolder()).filePath(QStringLiteral("old.html"));
    {
        QFile file(old);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.flush();
        // The time is set after the flush, since a later write would renew it. Two minutes is
        // older than the 60 seconds of grace used below, while the page just exported is younger.
        file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-120), QFileDevice::FileModificationTime);
    }
    // A file outside the exports folder gets no grace: it goes on the first call although it is
    // new.
    const QString other = QDir(ProductTempFolder()).filePath(QStringLiteral("scratch.bin"));
    QFile(other).open(QIODevice::WriteOnly);
    RemoveProductTempFolder(std::chrono::seconds(60));
    EXPECT_TRUE(QFileInfo::exists(young));
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_FALSE(QFileInfo::exists(other));
    // With no grace the young export goes too, and the folder itself with it.
    RemoveProductTempFolder(std::chrono::seconds(0));
    EXPECT_FALSE(QFileInfo::exists(ProductTempFolder()));
}

// LibreOffice, an independent reader, finds numbers where the values are and text
// where the names are, and sums the exported lengths and the value list.
TEST_F(WorkbookExportTest, LibreOfficeReadsTheSameCells)
{
    if (norvane_test::OfficeProgram().isEmpty())
        SkipOrFailWithoutTool("LibreOffice is not installed");
    // Different lengths in the two rows make the sum meaningful: 1.5 + 2.25 = 3.75.
    SetMeasureCell(m_tables[0].rows[1].cells[3], QStringLiteral("2.25"));
    ExportMeasurementsToExcel(m_context, m_tables);
    ASSERT_EQ(m_opened.size(), 1);
    // A copy with sums under the lengths and the value list, as a user adds them.
    const QString summed = QDir(m_dir.path()).filePath(QStringLiteral("summed.xlsx"));
    {
        OoxmlPackage package;
        ASSERT_TRUE(package.Open(m_opened.front()));
        QByteArray sheet = *package.ReadPart(QStringLiteral("xl/worksheets/sheet1.xml"));
        // The formulas go into row 10, below the data, by inserting a row before the end of the
        // sheet data. They carry no stored results, so the numbers read later are calculated by
        // LibreOffice itself.
        sheet.replace("</sheetData>", "<row r=\"10\"><c r=\"C10\"><f>SUM(C2:C3)</f></c><c r=\"D10\"><f>SUM(AB2:AD2)</f></c>"
                                      "<c r=\"E10\"><f>COUNT(A2:A3)</f></c></row></sheetData>");
        package.SetPart(QStringLiteral("xl/worksheets/sheet1.xml"), sheet);
        ASSERT_TRUE(package.Save(summed));
    }
    ASSERT_TRUE(norvane_test::ConvertWithOffice({m_opened.front(), summed}, QStringLiteral("html"), m_dir.path()));
    // The converted page has the base name of the workbook and lies in the fixture's folder,
    // whatever folder the workbook came from.
    const auto sheets = [&](const QString& path) {
        return norvane_test::ReadOfficeSheets(QString::fromUtf8(
            ReadAll(QDir(m_dir.path()).filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".html")))));
    };
    using Cell = norvane_test::OfficeCell;
    const std::vector<norvane_test::OfficeSheet> exported = sheets(m_opened.front());
    ASSERT_EQ(exported.size(), 1u);
    const norvane_test::OfficeSheet& rows = exported.front();
    ASSERT_GE(rows.size(), 3u);
    // Thirty columns: the 27 exported ones and the three pieces of the value list.
    ASSERT_GE(rows[1].size(), 30u);
    // The second member of a cell is true for a number and false for text, so these checks cover
    // the type as well as the content.
    EXPECT_EQ(rows[0][0], (Cell{QStringLiteral("Name"), false}));
    EXPECT_EQ(rows[1][0], (Cell{QStringLiteral("n0"), false}));
    EXPECT_EQ(rows[1][1], (Cell{QStringLiteral("45"), true}));
    EXPECT_EQ(rows[1][2], (Cell{QStringLiteral("1.5"), true}));
    EXPECT_EQ(rows[2][2], (Cell{QStringLiteral("2.25"), true}));
    EXPECT_EQ(rows[1][3], (Cell{QStringLiteral("v5"), false}));
    EXPECT_EQ(rows[1][27], (Cell{QStringLiteral("1"), true}));
    EXPECT_EQ(rows[1][29], (Cell{QStringLiteral("3"), true}));
    EXPECT_EQ(rows[2][1].text, QString()) << "an empty value stays an empty cell";
    const std::vector<norvane_test::OfficeSheet> withSums = sheets(summed);
    ASSERT_EQ(withSums.size(), 1u);
    ASSERT_GE(withSums.front().size(), 10u);
    // Index 9 is row 10 of the sheet, where the formulas were inserted.
    const std::vector<Cell>& sums = withSums.front()[9];
    ASSERT_GE(sums.size(), 5u);
    EXPECT_EQ(sums[2], (Cell{QStringLiteral("3.75"), true}));
    // The pieces 1, 2 and 3 of the value list add up to 6 only if they were written as numbers,
    // because SUM passes over text in a range. COUNT gives 0 for the names for the same reason.
    EXPECT_EQ(sums[3], (Cell{QStringLiteral("6"), true}));
    EXPECT_EQ(sums[4], (Cell{QStringLiteral("0"), true})) << "names are no numbers";
}

} // namespace
