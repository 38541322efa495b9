// The preferences page of the report templates.
#include "ReportFixtures.h"

#include "core/BrandInfo.h"
#include "libs/parlo/parlo.h"
#include "measure/settings/ReportPage.h"
#include "measure/settings/ReportTemplates.h"
#include "platform/ProfileStore.h"
#include "platform/ShellOpen.h"
#include "platform/ooxml/OpenWithDesktop.h"
#include "tests/support/TestEnvironment.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Looks the expected text up by key in the "en" strings that SetUp loads, so the tests compare
// with whatever wording the string file holds instead of repeating it here.
QString ReportPageText(const char* key)
{
    return parlo_string(QString::fromLatin1(key));
}

// Runs each test on the folder that ReportTemplateFolder() names and on the "Report" entry of the
// profile. Both live outside the fixture, so SetUp and TearDown both clear them. Only the shipped
// set is a temporary folder, holding a single Shipped.docx.
class ReportPageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(BinDir() + "/../parlo", "en");
        m_folder = ReportTemplateFolder();
        Clear();
        Write(m_shipped.path(), QStringLiteral("Shipped.docx"));
        // Records the path and reports success, so no application starts. The handler captures
        // this fixture, so TearDown must put the previous one back before the fixture is
        // destroyed.
        m_previousOpen = SetShellOpenHandler([this](const QString& path) {
            m_opened << path;
            return true;
        });
        // Reads m_application at the time of the call: a test that clears it later makes the same
        // query answer that no application is set.
        m_previousQuery = SetMimeDefaultQuery([this](const QString&) { return m_application; });
        AppProfile().DeleteEntry(QStringLiteral("Settings"), QStringLiteral("Report"));
    }
    void TearDown() override
    {
        SetShellOpenHandler(m_previousOpen);
        SetMimeDefaultQuery(m_previousQuery);
        AppProfile().DeleteEntry(QStringLiteral("Settings"), QStringLiteral("Report"));
        Clear();
    }
    void Clear()
    {
        for (const QString& name : QDir(m_folder).entryList({QStringLiteral("*.docx"), QStringLiteral("*.xlsx")}, QDir::Files))
            QFile::remove(QDir(m_folder).filePath(name));
    }
    // The content is only the file's own name, as these tests look at names. A failed ASSERT
    // leaves this function but not the test that called it.
    static void Write(const QString& folder, const QString& name)
    {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name.toUtf8());
    }
    QStringList Listed() const
    {
        // fileName() cuts off any folder part, so the comparison holds for item texts with or
        // without a path.
        QStringList names;
        for (int i = 0; i < m_page->List()->count(); ++i)
            names << QFileInfo(m_page->List()->itemText(i)).fileName();
        return names;
    }
    QString Selected() const { return QFileInfo(m_page->List()->currentText()).fileName(); }
    // Replaces the page of an earlier call, so pointers to the old page's widgets must not be kept
    // across it.
    void Open()
    {
        m_page = std::make_unique<CReportPage>(nullptr, m_shipped.path());
        m_page->OnSetActive();
    }

    QString m_folder;
    QTemporaryDir m_shipped;
    ShellOpenHandler m_previousOpen;
    MimeDefaultQuery m_previousQuery;
    QString m_application = QStringLiteral("office.desktop");
    QStringList m_opened;
    // Declared last and so destroyed first, while the folder and the list of opened paths still
    // exist.
    std::unique_ptr<CReportPage> m_page;
};

TEST_F(ReportPageTest, AnEmptyFolderGetsTheShippedSetAndTheSelectionFollowsTheSetting)
{
    Open();
    EXPECT_EQ(Listed(), QStringList{QStringLiteral("Shipped.docx")});
    EXPECT_EQ(m_page->findChild<QPlainTextEdit*>(QString::number(CReportPage::kTipsId))->toPlainText(), ReportPageText("ids_reporttip"));
    // The only remaining template cannot be deleted.
    EXPECT_FALSE(m_page->Button(CReportPage::kDeleteId)->isEnabled());

    Write(m_folder, QStringLiteral("b.xlsx"));
    Write(m_folder, QStringLiteral("a.docx"));
    // The template named after the product is the one selected when no name is stored.
    Write(m_folder, Brand().productName + QStringLiteral(".docx"));
    const struct
    {
        const char* stored; // null: none stored
        // "B.XLSX" selects b.xlsx, so the stored name is matched without regard to case. A missing
        // entry and an empty one both fall back to the product's template.
        QString selected;
    } cases[] = {{"B.XLSX", QStringLiteral("b.xlsx")}, {nullptr, Brand().productName + QStringLiteral(".docx")},
                 {"", Brand().productName + QStringLiteral(".docx")}};
    for (const auto& c : cases) {
        if (c.stored)
            AppProfile().WriteString(QStringLiteral("Settings"), QStringLiteral("Report"), QString::fromLatin1(c.stored));
        else
            AppProfile().DeleteEntry(QStringLiteral("Settings"), QStringLiteral("Report"));
        Open();
        EXPECT_EQ(Selected(), c.selected) << (c.stored ? c.stored : "none");
    }
    QFile::remove(QDir(m_folder).filePath(Brand().productName + QStringLiteral(".docx")));
    Open();
    // The order ignores case: a plain character order would put "Shipped.docx" first. With the
    // product's template gone and an empty name stored, the first item is selected.
    EXPECT_EQ(Listed(), (QStringList{QStringLiteral("a.docx"), QStringLiteral("b.xlsx"), QStringLiteral("Shipped.docx")}));
    EXPECT_EQ(Selected(), QStringLiteral("a.docx"));

    // Apply stores the selected file's name; without a selection nothing.
    m_page->List()->setCurrentIndex(1);
    EXPECT_TRUE(m_page->OnApply());
    EXPECT_EQ(AppProfile().GetString(QStringLiteral("Settings"), QStringLiteral("Report")), QStringLiteral("b.xlsx"));
    m_page->List()->setCurrentIndex(-1);
    // Removes the "b.xlsx" stored above, so that the "none" default below shows whether OnApply
    // wrote anything.
    AppProfile().DeleteEntry(QStringLiteral("Settings"), QStringLiteral("Report"));
    EXPECT_TRUE(m_page->OnApply());
    EXPECT_EQ(AppProfile().GetString(QStringLiteral("Settings"), QStringLiteral("Report"), QStringLiteral("none")), QStringLiteral("none"));
    EXPECT_FALSE(m_page->Button(CReportPage::kEditId)->isEnabled());
}

TEST_F(ReportPageTest, CloneChecksTheNameAddsTheKindsExtensionAndOpensTheCopy)
{
    Write(m_folder, QStringLiteral("Book.xlsx"));
    Write(m_folder, QStringLiteral("Taken.xlsx"));
    Open();
    m_page->List()->setCurrentIndex(0);
    ASSERT_EQ(Selected(), QStringLiteral("Book.xlsx"));
    for (const char* typed : {"copy", "copy.xlsx"}) {
        // The first two names hold characters that are refused, and the third meets the existing
        // Taken.xlsx. Only the last is accepted, which gives the three boxes expected below, in
        // that order.
        QStringList answers{QStringLiteral("a:b"), QStringLiteral("a?b"), QStringLiteral("Taken"), QString::fromLatin1(typed)};
        MessageBoxRecorder boxes;
        m_page->SetNameDialogRunner([&](CReportNameDlg& dialog) {
            for (const QString& answer : answers) {
                dialog.NameEdit()->setText(answer);
                dialog.OkButton()->click();
                // A refused name leaves the result unset and the dialog in use, so the loop types
                // the next answer.
                if (dialog.result() == IDOK)
                    return IDOK;
            }
            return IDCANCEL;
        });
        m_opened.clear();
        m_page->Button(CReportPage::kCloneId)->click();
        EXPECT_EQ(boxes.Texts(), (QStringList{ReportPageText("ids_filenr"), ReportPageText("ids_filenr"), ReportPageText("ids_errsamename")})) << typed;
        const QString copy = QDir(m_folder).filePath(QStringLiteral("copy.xlsx"));
        EXPECT_EQ(m_opened, QStringList{copy}) << typed;
        EXPECT_TRUE(Listed().contains(QStringLiteral("copy.xlsx")));
        EXPECT_EQ(Selected(), QStringLiteral("Book.xlsx"));
        // Without this the second pass would find copy.xlsx already there and be refused. That
        // pass also shows that a typed ".xlsx" is not added twice.
        QFile::remove(copy);
        Open();
        m_page->List()->setCurrentIndex(0);
    }
}

TEST_F(ReportPageTest, DeleteAndResetAskFirst)
{
    Write(m_folder, QStringLiteral("One.docx"));
    Write(m_folder, QStringLiteral("Two.docx"));
    Open();
    EXPECT_TRUE(m_page->Button(CReportPage::kDeleteId)->isEnabled());
    {
        // The recorder answers the question with the value given here. Each block has its own, so
        // the texts of one question do not mix with the next.
        MessageBoxRecorder boxes(IDYES);
        m_page->List()->setCurrentIndex(1);
        m_page->Button(CReportPage::kDeleteId)->click();
        EXPECT_EQ(boxes.Texts(), QStringList{ReportPageText("ids_deleteitem")});
    }
    EXPECT_EQ(Listed(), QStringList{QStringLiteral("One.docx")});
    EXPECT_FALSE(QFile::exists(QDir(m_folder).filePath(QStringLiteral("Two.docx"))));
    EXPECT_FALSE(m_page->Button(CReportPage::kDeleteId)->isEnabled());
    {
        MessageBoxRecorder boxes(IDNO);
        m_page->Button(CReportPage::kResetId)->click();
        EXPECT_EQ(boxes.Texts(), QStringList{ReportPageText("ids_reportresall")});
        // Answering no leaves One.docx in place. The yes below replaces it with the shipped set,
        // not adding to it.
        EXPECT_EQ(Listed(), QStringList{QStringLiteral("One.docx")});
    }
    {
        MessageBoxRecorder boxes(IDYES);
        m_page->Button(CReportPage::kResetId)->click();
        EXPECT_EQ(Listed(), QStringList{QStringLiteral("Shipped.docx")});
    }
    // Edit without an application for the kind says so, for workbooks too.
    m_application.clear();
    MessageBoxRecorder boxes;
    m_page->Button(CReportPage::kEditId)->click();
    EXPECT_EQ(boxes.Texts(), QStringList{ReportPageText("ids_noword")});
    EXPECT_TRUE(m_opened.isEmpty());
}

} // namespace
