// The report driver: which template a report uses, the copy it fills, the messages
// of its failures; the shipped templates and their installation; the report menu.
#include "ReportFixtures.h"

#include "core/AppDataPath.h"
#include "core/BrandInfo.h"
#include "imaging/PackedDib.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/MeasureTables.h"
#include "measure/settings/ReportTemplates.h"
#include "measure/settings/Reports.h"
#include "platform/CommandRouter.h"
#include "platform/ProfileStore.h"
#include "platform/ShellOpen.h"
#include "platform/ooxml/DocxDocument.h"
#include "platform/ooxml/OpenWithDesktop.h"
#include "platform/ooxml/OoxmlPackage.h"
#include "platform/ooxml/XlsxReader.h"
#include "res/CommandIds.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace report_fixtures;

namespace {

// Looks the key up through parlo, so the expectations follow the language file that SetUp loads
// instead of holding their own copies of the texts.
QString ReportDriverText(const char* key)
{
    return parlo_string(QString::fromLatin1(key));
}

// Runs the driver against the program's template folder and profile, while opening a file and
// asking for a MIME type's application go to handlers that record the request. What a run opened,
// asked and showed lands in m_opened, m_askedTypes and m_icons. The handlers and the Report
// setting outlive a test, so SetUp saves them and TearDown puts them back; the folder is emptied
// of templates at both ends.
class ReportDriverTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Loaded before anything else, because the expected messages are looked up by key.
        parlo_init(BinDir() + "/../parlo", "en");
        m_folder = ReportTemplateFolder();
        ClearFolder(m_folder);
        // Returning true reports a successful open, so a run ends as if an application had taken
        // the copy.
        m_previousOpen = SetShellOpenHandler([this](const QString& path) {
            m_opened << path;
            return true;
        });
        // Answers with m_application as it is at the moment of the call, so a test can clear it
        // between runs to act as a desktop without an application.
        m_previousQuery = SetMimeDefaultQuery([this](const QString& type) {
            m_askedTypes << type;
            return m_application;
        });
        // The \x01 default marks an absent entry, which TearDown must delete again. An empty
        // default could not be told from an entry that is stored empty.
        m_report = AppProfile().GetString(QStringLiteral("Settings"), QStringLiteral("Report"), QStringLiteral("\x01"));
    }
    // gtest calls this after a failed ASSERT in the test body too, so the handlers, which capture
    // this fixture, do not stay installed once it is destroyed.
    void TearDown() override
    {
        SetShellOpenHandler(m_previousOpen);
        SetMimeDefaultQuery(m_previousQuery);
        if (m_report == QStringLiteral("\x01"))
            AppProfile().DeleteEntry(QStringLiteral("Settings"), QStringLiteral("Report"));
        else
            AppProfile().WriteString(QStringLiteral("Settings"), QStringLiteral("Report"), m_report);
        // The opened copies lie in the temporary folder, where ClearFolder does not reach them.
        for (const QString& path : m_opened)
            QFile::remove(path);
        ClearFolder(m_folder);
    }

    static void ClearFolder(const QString& folder)
    {
        // Directories are matched as well, since one test makes a directory named Lab.docx; it
        // needs removeRecursively, as QFile::remove takes files only. Entries with other
        // extensions stay.
        for (const QFileInfo& entry : QDir(folder).entryInfoList({QStringLiteral("*.docx"), QStringLiteral("*.xlsx")},
                                                                 QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (entry.isDir())
                QDir(entry.filePath()).removeRecursively();
            else
                QFile::remove(entry.filePath());
        }
    }

    void SetReport(const QString& value)
    {
        AppProfile().WriteString(QStringLiteral("Settings"), QStringLiteral("Report"), value);
    }

    // A template whose text names it, so that the opened copy tells which it was.
    void MakeTemplate(const QString& folder, const QString& name)
    {
        // The name comes first and a placeholder second: A1 of a workbook becomes "Lab.xlsx
        // {{YYYY}}", the paragraph of a document "Lab.docx {{MT.1.1.1}}". The name shows which
        // template was used, the placeholder whether it was filled.
        if (name.endsWith(QLatin1String(".xlsx")))
            ASSERT_TRUE(MakeXlsx(QDir(folder).filePath(name),
                                 QStringLiteral("<sheetData><row r=\"1\">") + InlineCell(QStringLiteral("A1"), name + QStringLiteral(" {{YYYY}}"))
                                     + QStringLiteral("</row></sheetData>")));
        else
            ASSERT_TRUE(MakeDocx(QDir(folder).filePath(name), Paragraph(name + QStringLiteral(" {{MT.1.1.1}}"))));
    }

    // Runs a report of one image; the boxes it showed.
    QStringList Report(const QString* templateName)
    {
        // Must exist before Run, so that the boxes are recorded while the driver works.
        MessageBoxRecorder boxes;
        std::vector<DibHandle> images;
        images.emplace_back(DibCreate(8, 8, 24));
        // Rows(1, {0}) fills slot 0 and nothing else, so that slot has to be shown for a
        // placeholder to find its text, "r1c0".
        m_columns.visible[0] = 1;
        std::vector<MeasureRowTable> tables{Rows(1, {0})};
        m_driver.Run(std::move(images), tables, templateName);
        // Cleared on each call, so m_icons describes the last run alone, in the same order as the
        // returned texts.
        m_icons.clear();
        for (const MessageBoxRequest& box : boxes.Boxes())
            m_icons << int(box.type & MB_ICONMASK);
        return boxes.Texts();
    }

    // Returns a description instead of asserting when the number of opened files is not one or the
    // copy cannot be read, so the caller's EXPECT_EQ prints what happened. The copy's own
    // extension decides which reader is used.
    QString OpenedText() const
    {
        if (m_opened.size() != 1)
            return QStringLiteral("opened %1 files").arg(m_opened.size());
        if (m_opened.front().endsWith(QLatin1String(".xlsx"))) {
            XlsxReader reader;
            return reader.Open(m_opened.front()) ? reader.Cell(QStringLiteral("A1")) : QStringLiteral("unreadable");
        }
        DocxDocument document;
        return document.Open(m_opened.front()) ? document.Text().trimmed() : QStringLiteral("unreadable");
    }

    QString m_folder;
    // Starts empty, so an install brings nothing unless the test puts templates here. It must stay
    // declared above m_driver, as m_columns must, because members are initialised in declaration
    // order and the driver is built from both.
    QTemporaryDir m_shipped;
    // The measurement list's layout, the factory one.
    MeasureColumnTable m_columns = [] {
        MeasureColumnTable factory;
        SetFactoryColumnLayout(factory);
        return factory;
    }();
    // The program's driver, its templates shipped in m_shipped.
    ReportTemplateDriver m_driver{m_columns, m_shipped.path()};
    ShellOpenHandler m_previousOpen;
    MimeDefaultQuery m_previousQuery;
    // Any non-empty name counts as an installed application; the tests never start it.
    QString m_application = QStringLiteral("office.desktop");
    QStringList m_opened;
    QStringList m_askedTypes;
    QList<int> m_icons;
    // The Report setting found by SetUp, or \x01 when there was no entry.
    QString m_report;
};

TEST_F(ReportDriverTest, TheReportSettingNamesTheTemplateWithOrWithoutItsExtension)
{
    MakeTemplate(m_folder, QStringLiteral("Lab.docx"));
    MakeTemplate(m_folder, QStringLiteral("Lab.xlsx"));
    // Both files exist, so the cases show the choice: a value without an extension, or ending in a
    // bare dot, takes the document, and a full name is taken as it stands.
    const struct
    {
        const char* value;
        const char* text;
        const char* type;
    } cases[] = {{"Lab", "Lab.docx r1c0", "wordprocessingml"},
                 {"Lab.", "Lab.docx r1c0", "wordprocessingml"},
                 {"Lab.xlsx", "Lab.xlsx 2005", "spreadsheetml"}};
    for (const auto& c : cases) {
        SetReport(QString::fromLatin1(c.value));
        // Both lists grow from run to run, so they are emptied for each case; the previous copy
        // was already deleted at the end of the loop.
        m_opened.clear();
        m_askedTypes.clear();
        EXPECT_EQ(Report(nullptr), QStringList()) << c.value;
        ASSERT_EQ(m_opened.size(), 1) << c.value;
        const QFileInfo copy(m_opened.front());
        EXPECT_EQ(copy.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        EXPECT_TRUE(copy.fileName().startsWith(QLatin1String("TMP"))) << copy.fileName().toStdString();
        // Compares the first word only, "Lab.xlsx" out of "Lab.xlsx 2005", because the year that
        // replaces {{YYYY}} depends on the day the test runs.
        EXPECT_TRUE(OpenedText().startsWith(QString::fromLatin1(c.text).section(QLatin1Char(' '), 0, 0))) << c.value;
        // value(0) yields an empty string when no type was asked for, which fails the check
        // instead of reading past the list.
        EXPECT_TRUE(m_askedTypes.value(0).contains(QLatin1String(c.type))) << c.value;
        QFile::remove(m_opened.front());
    }
    // A named template wins over the setting, and the copy is filled.
    m_opened.clear();
    const QString name = QStringLiteral("Lab.docx");
    // The setting still says Lab.xlsx from the last case, so opening the document proves that the
    // argument was used.
    EXPECT_EQ(Report(&name), QStringList());
    EXPECT_EQ(OpenedText(), QStringLiteral("Lab.docx r1c0"));
}

TEST_F(ReportDriverTest, AMissingDefaultTemplateInstallsTheShippedSetFirst)
{
    // The template lies in the shipped folder alone, and m_folder was emptied by SetUp, so the run
    // can succeed only by installing it first.
    MakeTemplate(m_shipped.path(), Brand().productName + QStringLiteral(".docx"));
    AppProfile().DeleteEntry(QStringLiteral("Settings"), QStringLiteral("Report"));
    EXPECT_EQ(Report(nullptr), QStringList());
    EXPECT_EQ(OpenedText(), Brand().productName + QStringLiteral(".docx r1c0"));

    // An empty value takes the product's template rather than the folder itself.
    m_opened.clear();
    SetReport(QString());
    EXPECT_EQ(Report(nullptr), QStringList());
    EXPECT_EQ(m_opened.size(), 1);

    // Still missing after the install: the system's text for a missing file.
    m_opened.clear();
    SetReport(QStringLiteral("Gone"));
    // Cleared so that a value left by an earlier call cannot supply the expected text.
    errno = 0;
    const QStringList boxes = Report(nullptr);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.front(), QString::fromLocal8Bit(std::strerror(ENOENT)));
    EXPECT_TRUE(m_opened.isEmpty());
}

TEST_F(ReportDriverTest, AnUnreadableTemplateOrNoApplicationShowsItsMessageAndOpensNothing)
{
    // A directory with the template's name exists but cannot be read as a file, which gives a
    // refusal that does not depend on file permissions.
    const QString folder = QDir(m_folder).filePath(QStringLiteral("Lab.docx"));
    ASSERT_TRUE(QDir().mkpath(folder));
    SetReport(QStringLiteral("Lab"));
    EXPECT_EQ(Report(nullptr), QStringList{ReportDriverText("ids_reportdenied") + QLatin1Char('\n') + folder});
    EXPECT_EQ(m_icons, QList<int>{int(MB_ICONEXCLAMATION)});
    EXPECT_TRUE(m_opened.isEmpty());
    // The directory has to go before a template file can be saved under the same name.
    QDir(folder).removeRecursively();

    MakeTemplate(m_folder, QStringLiteral("Lab.docx"));
    MakeTemplate(m_folder, QStringLiteral("Lab.xlsx"));
    m_application.clear();
    // The setting still says Lab, which resolves to the document although the workbook is there
    // too, hence the message for Word; naming the workbook below gives the one for Excel.
    EXPECT_EQ(Report(nullptr), QStringList{ReportDriverText("ids_noword")});
    EXPECT_EQ(m_icons, QList<int>{int(MB_ICONEXCLAMATION)});
    const QString workbook = QStringLiteral("Lab.xlsx");
    EXPECT_EQ(Report(&workbook), QStringList{ReportDriverText("ids_noexcel")});
    EXPECT_TRUE(m_opened.isEmpty());
}

TEST_F(ReportDriverTest, ShippedNamesWithAnAtSignAreDecodedAndBadOnesSkipped)
{
    // After the @ come groups of four hex digits, each a UTF-16 unit with its low byte first: 4200
    // is U+0042, "B", and 4C00 6100 6200 gives "Lab". Skipped are a G that is no hex digit, a
    // group of three digits, no digits at all and a null character. A name without an @ is kept.
    const struct
    {
        const char* shipped;
        const char* installed; // null: skipped
    } cases[] = {{"@4200.docx", "B.docx"},
                 {"@4G00.docx", nullptr},
                 {"@420.docx", nullptr},
                 {"@.docx", nullptr},
                 {"@0000.docx", nullptr},
                 {"@2E002E002F0078.docx", nullptr}, // "../x"
                 {"@4C0061006200.xlsx", "Lab.xlsx"},
                 {"Plain.docx", "Plain.docx"}};
    for (const auto& c : cases) {
        const std::optional<QString> name = InstalledTemplateName(QString::fromLatin1(c.shipped));
        // A dash stands for "skipped" on both sides, so an unexpected name is printed as text.
        EXPECT_EQ(name.value_or(QStringLiteral("-")), c.installed ? QString::fromLatin1(c.installed) : QStringLiteral("-")) << c.shipped;
        // The skipped names are written as well, so the install below meets them on disk. The file
        // is closed at the end of each pass, which flushes it before it is copied.
        QFile file(QDir(m_shipped.path()).filePath(QString::fromLatin1(c.shipped)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("template");
    }
    // A directory with a matching extension must not be installed; the listing below includes
    // directories so that it would show.
    ASSERT_TRUE(QDir(m_shipped.path()).mkpath(QStringLiteral("Folder.docx")));
    InstallDefaultReportTemplates(m_shipped.path());
    QStringList installed = QDir(m_folder).entryList({QStringLiteral("*.docx"), QStringLiteral("*.xlsx")}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    installed.sort();
    EXPECT_EQ(installed, (QStringList{QStringLiteral("B.docx"), QStringLiteral("Lab.xlsx"), QStringLiteral("Plain.docx")}));
    // Documents come before workbooks here, so Plain.docx precedes Lab.xlsx, unlike in the sorted
    // list above.
    EXPECT_EQ(ListReportTemplates(), (QStringList{QStringLiteral("B.docx"), QStringLiteral("Plain.docx"), QStringLiteral("Lab.xlsx")}));
}

TEST_F(ReportDriverTest, TheReportMenuListsTemplatesWithAmpersandsDoubledOrOneDisabledNone)
{
    QMenu popup;
    // Enabling is asked for, yet the single "none" entry of an empty folder stays disabled.
    BuildReportMenu(&popup, true);
    ASSERT_EQ(popup.actions().size(), 1);
    EXPECT_EQ(popup.actions().front()->text(), ReportDriverText("ids_none"));
    EXPECT_FALSE(popup.actions().front()->isEnabled());

    MakeTemplate(m_folder, QStringLiteral("R&D.docx"));
    MakeTemplate(m_folder, QStringLiteral("Sheet.xlsx"));
    // The same popup is built again and must hold two entries, not three, so a build replaces what
    // was there. Qt reads a single & as a mnemonic mark, hence the doubled one in the text.
    BuildReportMenu(&popup, false);
    ASSERT_EQ(popup.actions().size(), 2);
    EXPECT_EQ(popup.actions()[0]->text(), QStringLiteral("R&&D.docx"));
    EXPECT_EQ(popup.actions()[1]->text(), QStringLiteral("Sheet.xlsx"));
    EXPECT_FALSE(popup.actions()[0]->isEnabled());
    BuildReportMenu(&popup, true);
    EXPECT_TRUE(popup.actions()[1]->isEnabled());
    // An entry's position gives its command: the second template is the first report command plus
    // one, and the menu shows the router's own action.
    EXPECT_EQ(popup.actions()[1], AppCommands().FindAction(ID_FILE_REPORT_FIRST + 1));
}

TEST(ShippedReportTemplatesTest, TheBuildShipsADocumentAndAnEncodedWorkbookThatFill)
{
    const QDir shipped(BinDir() + QStringLiteral("/../mso"));
    const QString document = shipped.filePath(QStringLiteral("Norvane.docx"));
    DocxDocument docx;
    ASSERT_TRUE(docx.Open(document));
    EXPECT_TRUE(docx.Text().contains(QLatin1String("{{LD}}")));
    // Table, row and column count from 1, so this is the first cell in the second row of the first
    // table.
    EXPECT_EQ(*docx.CellText(1, 2, 1), QStringLiteral("{{MT}}"));
    ASSERT_EQ(docx.Pictures().size(), 1u);
    EXPECT_EQ(docx.Pictures().front().title, QStringLiteral("{{IP1}}"));
    const QStringList workbooks = shipped.entryList({QStringLiteral("@*.xlsx")});
    ASSERT_EQ(workbooks.size(), 1);
    EXPECT_EQ(InstalledTemplateName(workbooks.front()).value_or(QString()), QStringLiteral("Measurements.xlsx"));
    XlsxReader reader;
    ASSERT_TRUE(reader.Open(shipped.filePath(workbooks.front())));
    // B6 is where the table starts, which the row numbers in the next test rely on.
    EXPECT_EQ(reader.Cell(QStringLiteral("B6")), QStringLiteral("{{MT}}"));
}

// The shipped templates filled with a long table: the workbook's picture moves
// down with the rows and never covers the table, whose columns are wide enough
// for their numbers; the document's table spans a landscape page's width.
TEST(ShippedReportTemplatesTest, FilledTablesAreNotCoveredAndHaveRoom)
{
    const QDir shipped(BinDir() + QStringLiteral("/../mso"));
    const QStringList workbooks = shipped.entryList({QStringLiteral("@*.xlsx")});
    ASSERT_EQ(workbooks.size(), 1);
    QTemporaryDir dir;
    const QString workbook = dir.filePath(QStringLiteral("filled.xlsx"));
    const QString document = dir.filePath(QStringLiteral("filled.docx"));
    // Filling writes into the file it is given, so the test works on copies and leaves the build's
    // templates as they are.
    ASSERT_TRUE(QFile::copy(shipped.filePath(workbooks.front()), workbook));
    ASSERT_TRUE(QFile::copy(shipped.filePath(QStringLiteral("Norvane.docx")), document));

    MeasureColumnTable columns;
    SetFactoryColumnLayout(columns);
    // Shows slots 1 to 8 and gives each the kind of its own number; slot 0 and those above 8 are
    // hidden.
    for (int slot = 0; slot < kColumnSlots; ++slot) {
        columns.visible[std::size_t(slot)] = slot >= 1 && slot <= 8;
        columns.kind[std::size_t(slot)] = slot <= 8 ? slot : 0;
    }
    // Twelve rows; slot 8 holds nothing in any row.
    std::vector<MeasureRowTable> tables{ValueRows(12, {{1, QStringLiteral("Line 1")}, {2, QStringLiteral("123456.78")},
                                                       {3, QStringLiteral("9.5")}, {4, QStringLiteral("10.00")},
                                                       {5, QStringLiteral("1")}, {6, QStringLiteral("45.0")},
                                                       {7, QStringLiteral("0.125")}})};
    // Both reports use the same image, so it is freed after the second. The results are kept and
    // asserted afterwards, because a failing ASSERT would return before DibFree.
    PackedDib* image = DibCreate(40, 30, 24);
    const bool filledWorkbook = FillExcelReport(workbook, {image}, columns, tables, QDateTime::currentDateTime());
    const bool filledDocument = FillWordReport(document, {image}, columns, tables, QDateTime::currentDateTime());
    DibFree(image);
    ASSERT_TRUE(filledWorkbook);
    ASSERT_TRUE(filledDocument);

    OoxmlPackage package;
    ASSERT_TRUE(package.Open(workbook));
    const QString drawing = QString::fromUtf8(*package.ReadPart(QStringLiteral("xl/drawings/drawing1.xml")));
    const QRegularExpressionMatch from = QRegularExpression(QStringLiteral("<xdr:from><xdr:col>(\\d+)</xdr:col>.*?<xdr:row>(\\d+)</xdr:row>"))
                                             .match(drawing);
    ASSERT_TRUE(from.hasMatch()) << drawing.toStdString();
    // The table fills rows 6 to 17; the picture's top row (0-based in the drawing)
    // lies below them.
    EXPECT_GE(from.captured(2).toInt() + 1, 18) << drawing.toStdString();
    const QString sheet = QString::fromUtf8(*package.ReadPart(QStringLiteral("xl/worksheets/sheet1.xml")));
    // Looks for the width entry that starts at column 2, B, whatever column it runs to.
    // "123456.78" has nine characters, so the width must be at least 11.
    const QRegularExpressionMatch width = QRegularExpression(QStringLiteral("<col min=\"2\" max=\"\\d+\" width=\"([0-9.]+)\""))
                                              .match(sheet);
    ASSERT_TRUE(width.hasMatch()) << sheet.toStdString();
    EXPECT_GE(width.captured(1).toDouble(), double(QStringLiteral("123456.78").size()) + 2);

    DocxDocument filled;
    ASSERT_TRUE(filled.Open(document));
    EXPECT_EQ(filled.ColumnCount(1), 7) << "the empty column is left out";
    // One heading row and twelve rows of values. Row 13 is therefore the last one, and its second
    // column is slot 2, as slot 0 is hidden.
    EXPECT_EQ(filled.RowCount(1), 13);
    EXPECT_EQ(*filled.CellText(1, 13, 2), QStringLiteral("123456.78"));
}

} // namespace
