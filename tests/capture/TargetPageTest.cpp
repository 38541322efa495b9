// The astronomy targets page and its name dialog: adding, the button rules,
// reordering, import and export of ".tgt" files, and what Apply publishes.

#include "core/Magnifications.h"
#include "core/TextFormat.h"
#include "capture/TargetPage.h"
#include "libs/parlo/parlo.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <memory>

namespace {

// Drives the targets page through its handlers and buttons, with lambdas in place of the
// application and the dialogs that would ask for a name or a file. A test sets the next answer,
// calls a handler and then compares the rows, the modified flag and the recorded message boxes.
// Changes stay in the page until Apply, which hands them to the application's list, the user's
// file and the combo box. The name dialog is tested by itself at the end.
class TargetPageTest : public testing::Test
{
protected:
    void SetUp() override { parlo_init(SourceDir() + "/res/parlo", "en"); }

    // A page on `names`, whose application list starts as the same names.
    void Open(const QStringList& names)
    {
        m_app = names;
        TargetPageServices services;
        // The services capture the fixture, not copies, so a test can change the list or the file
        // path after the page was built.
        services.appTargets = [this] { return m_app; };
        services.setAppTargets = [this](const QStringList& targets) { m_app = targets; };
        services.refreshTargetCombo = [this] { ++m_refreshes; };
        services.userTargetFile = [this] { return m_userFile; };
        // Replaces an earlier page, so a test may call Open again for a fresh, unmodified one. The
        // answers, recorded boxes and refresh count carry over.
        m_page = std::make_unique<CTargetPage>(names, std::move(services));
        // Reads the name when it is called, so m_nextName must be set before OnAdd. Returning true
        // stands for a dialog closed with OK.
        m_page->askName = [this](QString& name, QWidget*) {
            name = m_nextName;
            return true;
        };
        m_page->askFile = [this](bool, QWidget*) { return m_nextFile; };
        m_page->OnSetActive();
    }
    void Select(int row)
    {
        // Cleared first, since selecting a row need not deselect the others in a list that allows
        // several.
        m_page->List()->clearSelection();
        m_page->List()->topLevelItem(row)->setSelected(true);
    }
    QStringList Rows() const
    {
        QStringList rows;
        for (int i = 0; i < m_page->List()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = m_page->List()->topLevelItem(i);
            rows << item->text(0) + ' ' + item->text(1);
        }
        return rows;
    }
    bool Enabled(int id) const { return m_page->Button(id)->isEnabled(); }

    QTemporaryDir m_dir;
    // Built from m_dir, which must therefore be declared above it.
    QString m_userFile = m_dir.filePath("user.tgt");
    QStringList m_app;
    int m_refreshes = 0;
    QString m_nextName;
    QString m_nextFile;
    MessageBoxRecorder m_boxes;
    // Declared last and so destroyed first, while the members its callbacks use still exist.
    std::unique_ptr<CTargetPage> m_page;
};

TEST_F(TargetPageTest, AddRefusesAnExactDuplicateOnly)
{
    Open({"M42", "50%s"});
    EXPECT_EQ(Rows(), (QStringList{"1 M42", "2 50%s"}));
    for (const QString& name : {QStringLiteral("M42"), QStringLiteral("50%s")}) {
        m_boxes.Clear();
        m_nextName = name;
        m_page->OnAdd();
        // The name is a value of the message, never a format.
        EXPECT_EQ(m_boxes.Texts(), QStringList{FillTextFields(parlo_string("ids_sametarget"), {name})}) << name.toStdString();
        EXPECT_TRUE(m_boxes.Texts().value(0).contains(name)) << name.toStdString();
    }
    EXPECT_EQ(m_page->Targets().size(), 2);
    EXPECT_FALSE(m_page->IsModified());
    m_boxes.Clear();
    // Names are compared with case, so "m42" is a new target beside "M42".
    m_nextName = "m42";
    m_page->OnAdd();
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_EQ(Rows(), (QStringList{"1 M42", "2 50%s", "3 m42"}));
    EXPECT_TRUE(m_page->IsModified());
}

TEST_F(TargetPageTest, ButtonsFollowTheSelectionAndMovesKeepTheRowSelected)
{
    Open({"M31"});
    EXPECT_FALSE(Enabled(CTargetPage::kRemove)) << "nothing selected";
    Select(0);
    EXPECT_TRUE(Enabled(CTargetPage::kRemove));
    // A single row has nowhere to go, so both move buttons stay off although it is selected.
    EXPECT_FALSE(Enabled(CTargetPage::kUp));
    EXPECT_FALSE(Enabled(CTargetPage::kDown));

    Open({"M31", "M42", "M45"});
    Select(0);
    // With several rows the button is on even for the first one. The move itself must then do
    // nothing and leave the page unmodified.
    EXPECT_TRUE(Enabled(CTargetPage::kUp));
    m_page->Button(CTargetPage::kUp)->click();
    EXPECT_EQ(m_page->Targets(), (QStringList{"M31", "M42", "M45"})) << "the first row cannot go up";
    EXPECT_FALSE(m_page->IsModified());
    m_page->Button(CTargetPage::kDown)->click();
    EXPECT_EQ(Rows(), (QStringList{"1 M42", "2 M31", "3 M45"}));
    // The selection travels with the moved target, here from row 0 to row 1, so repeated clicks
    // carry the same one further.
    ASSERT_EQ(m_page->List()->selectedItems().size(), 1);
    EXPECT_EQ(m_page->List()->indexOfTopLevelItem(m_page->List()->selectedItems().front()), 1);
    // The first click brings M31 to the last row and the second finds no row below it.
    m_page->Button(CTargetPage::kDown)->click();
    m_page->Button(CTargetPage::kDown)->click();
    EXPECT_EQ(m_page->Targets(), (QStringList{"M42", "M45", "M31"})) << "the last row cannot go down";
    m_page->Button(CTargetPage::kRemove)->click();
    EXPECT_EQ(Rows(), (QStringList{"1 M42", "2 M45"}));
    EXPECT_TRUE(m_page->List()->selectedItems().isEmpty());
    EXPECT_FALSE(Enabled(CTargetPage::kRemove));
    EXPECT_TRUE(m_page->IsModified());
}

TEST_F(TargetPageTest, ImportTakesOnlyAWholeFileAndExportReadsBackEqual)
{
    Open({"M1", "NGC 7000"});
    const QString exported = m_dir.filePath("out.tgt");
    m_nextFile = exported;
    m_page->OnExport();
    QStringList read;
    ASSERT_TRUE(ReadTargetFile(exported, read));
    EXPECT_EQ(read, (QStringList{"M1", "NGC 7000"}));
    EXPECT_TRUE(m_boxes.Boxes().empty());

    // A file whose digest no longer matches changes nothing and says nothing.
    QFile file(exported);
    // ReadWrite keeps the old content, where WriteOnly would empty the file.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // Flips one bit and keeps the length, so the damage shows in the content and not in the size.
    bytes[bytes.size() - 3] = char(bytes[bytes.size() - 3] ^ 0x20);
    // Reading left the position at the end. Without the seek the bytes would be appended after the
    // intact original.
    file.seek(0);
    file.write(bytes);
    file.close();
    ASSERT_TRUE(WriteTargetFile(m_dir.filePath("other.tgt"), {"Vega"}));
    // m_nextFile still names the damaged file, so the first import reads that one.
    Open({"M1"});
    m_page->OnImport();
    EXPECT_EQ(m_page->Targets(), QStringList{"M1"});
    EXPECT_FALSE(m_page->IsModified());
    EXPECT_TRUE(m_boxes.Boxes().empty());
    m_nextFile = m_dir.filePath("other.tgt");
    m_page->OnImport();
    // An import replaces the list and does not add to it: M1 is gone.
    EXPECT_EQ(Rows(), QStringList{"1 Vega"});
    EXPECT_TRUE(m_page->IsModified());
}

TEST_F(TargetPageTest, AnExportThatCannotBeWrittenSaysSo)
{
    Open({"M1"});
    // A plain file where the path needs a directory makes opening fail for every user, even one
    // whom file permissions would not stop.
    QFile blocker(m_dir.filePath("plain"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_nextFile = m_dir.filePath("plain/list.tgt");
    m_page->OnExport();
    EXPECT_EQ(m_boxes.Texts(), QStringList{parlo_string("ids_erropenfile")});
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    // The mask keeps the icon bits and drops those for the buttons.
    EXPECT_EQ(m_boxes.Boxes().front().type & 0xF0, MB_ICONEXCLAMATION);
}

TEST_F(TargetPageTest, ApplyPublishesOnlyAChangedList)
{
    Open({"M31", "M42"});
    // Apply succeeds without a change, but it must neither write the file nor refresh the box.
    EXPECT_TRUE(m_page->OnApply());
    EXPECT_FALSE(QFile::exists(m_userFile)) << "no change, no file";
    EXPECT_EQ(m_refreshes, 0);

    Select(1);
    // Moves M42 from row 1 to row 0, which marks the page modified and gives Apply something to
    // publish.
    m_page->OnUp();
    EXPECT_TRUE(m_page->OnApply());
    EXPECT_EQ(m_app, (QStringList{"M42", "M31"}));
    QStringList stored;
    ASSERT_TRUE(ReadTargetFile(m_userFile, stored));
    EXPECT_EQ(stored, m_app);
    EXPECT_EQ(m_refreshes, 1);

    // Without the user's file the list changes in memory and the box still refreshes.
    m_userFile.clear();
    // Another change is needed, as Apply passes over an unmodified list. The application's list
    // grows from 2 to 3 and the refresh count goes from 1 to 2.
    m_nextName = "M45";
    m_page->OnAdd();
    EXPECT_TRUE(m_page->OnApply());
    EXPECT_EQ(m_app.size(), 3);
    EXPECT_EQ(m_refreshes, 2);
}

TEST_F(TargetPageTest, TheNameDialogTakesOnlyANameWithText)
{
    CTargetNameDlg dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), parlo_string("ids_target"));
    auto* edit = dialog.findChild<QLineEdit*>(CDialog::ControlName(CTargetNameDlg::kName));
    auto* ok = dialog.findChild<QPushButton*>(CDialog::ControlName(IDOK));
    ASSERT_TRUE(edit && ok);
    EXPECT_FALSE(ok->isEnabled());
    // Spaces alone count as no name.
    edit->setText("   ");
    EXPECT_FALSE(ok->isEnabled());
    edit->setText("  M 42 ");
    EXPECT_TRUE(ok->isEnabled());
    // A click on a disabled button does nothing, so IDOK also proves that the button was on. The
    // outer spaces are cut and the inner one stays.
    ok->click();
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(dialog.Name(), "M 42");
}

} // namespace
