// The magnification manager and its edit dialog on a working table: the list and
// its buttons, deleting, reordering, export and import, OK and Cancel.

#include "measure/settings/MagDlg.h"
#include "measure/settings/MagEditDlg.h"

#include "core/BrandInfo.h"
#include "core/Magnifications.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/settings/MagnificationList.h"
#include "measure/units/LengthUnitTable.h"
#include "tests/support/TestEnvironment.h"
#include "ui/Texts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <cstring>
#include <functional>
#include <memory>

namespace {

const QStringList kNames{"10X", "40X", "100X"};

// The units are loaded without a user file and the decimals set to 2, because the rows are
// compared as formatted text. The stored entries have the resolutions 1000, 2000 and 3000.
class MagDlgTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(BinDir() + "/../parlo", "en");
        LoadLengthUnits(m_dir.filePath("none.unit"));
        MeasureOptions().decimals = 2;
        ClearMagnifications();
        for (int i = 0; i < kNames.size(); ++i)
            AppendMagnification(Magnifications(), kNames[i], "mm", 1000.0 * (i + 1));
        CurrentMagIndex = 2;
        m_dialog = std::make_unique<CMagDlg>();
        // Filled before show(), since nothing here refreshes the list afterwards.
        m_dialog->WorkingTable() = Magnifications();
        m_dialog->show();
    }
    void TearDown() override
    {
        m_dialog.reset();
        ClearMagnifications();
    }
    // Controls carry their id in decimal as object name; the result is null if no button has it.
    QPushButton* Button(int id) const { return m_dialog->findChild<QPushButton*>(QString::number(id)); }
    // Joins the first two columns, name and resolution, so one comparison covers contents and
    // order. The unit is not part of it.
    QStringList Rows() const
    {
        QStringList rows;
        QTreeWidget* list = m_dialog->List();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << list->topLevelItem(i)->text(0) + " " + list->topLevelItem(i)->text(1);
        return rows;
    }
    // The old selection is cleared first, so that exactly one row is selected.
    void Select(int row)
    {
        m_dialog->List()->clearSelection();
        m_dialog->List()->topLevelItem(row)->setSelected(true);
    }
    // The file chooser answers with `path`, noting whether it was asked to save.
    void ChooseFile(const QString& path)
    {
        m_dialog->ChooseFile() = [this, path](QWidget*, bool save, const QString& name) {
            m_asked << QString(save ? "save " : "open ") + name;
            return path;
        };
    }

    QTemporaryDir m_dir;
    // Answers Yes unless a test says otherwise, so questions about deleting or overwriting go
    // through by default.
    MessageBoxRecorder m_boxes{IDYES};
    std::unique_ptr<CMagDlg> m_dialog;
    QStringList m_asked;
};

TEST_F(MagDlgTest, TheListAndTheButtonsFollowTheSelection)
{
    EXPECT_EQ(Rows(), (QStringList{"10X 1000.00", "40X 2000.00", "100X 3000.00"}));
    // No row is selected yet, so what acts on a row is disabled, while export and clear need just
    // a filled list.
    for (int id : {1101, 1093, 1097, 1111})
        EXPECT_FALSE(Button(id)->isEnabled()) << id;
    EXPECT_TRUE(Button(CMagDlg::kExportId)->isEnabled());
    EXPECT_TRUE(Button(CMagDlg::kClearAllId)->isEnabled());

    struct Case
    {
        int row;
        bool up, down;
    };
    // The first row cannot go up and the last cannot go down; the middle one can do both.
    for (const Case& c : {Case{0, false, true}, Case{1, true, true}, Case{2, true, false}}) {
        Select(c.row);
        EXPECT_TRUE(Button(CMagDlg::kDeleteId)->isEnabled());
        EXPECT_TRUE(Button(CMagDlg::kEditId)->isEnabled());
        EXPECT_EQ(Button(CMagDlg::kUpId)->isEnabled(), c.up) << c.row;
        EXPECT_EQ(Button(CMagDlg::kDownId)->isEnabled(), c.down) << c.row;
    }

    Select(2);
    Button(CMagDlg::kUpId)->click();
    EXPECT_EQ(Rows(), (QStringList{"10X 1000.00", "100X 3000.00", "40X 2000.00"}));
    EXPECT_TRUE(m_dialog->List()->topLevelItem(1)->isSelected()) << "the moved row stays selected";
    // Works without selecting again because the selection moved along with the row; Down therefore
    // undoes Up.
    Button(CMagDlg::kDownId)->click();
    EXPECT_EQ(Rows(), (QStringList{"10X 1000.00", "40X 2000.00", "100X 3000.00"}));
}

TEST_F(MagDlgTest, DeletingTheMiddleEntryKeepsTheOthersInOrder)
{
    Select(1);
    // Answering No must leave the three rows. Both questions are counted below, so the first click
    // did ask.
    m_boxes.SetAnswer(IDNO);
    Button(CMagDlg::kDeleteId)->click();
    EXPECT_EQ(Rows().size(), 3);
    m_boxes.SetAnswer(IDYES);
    Button(CMagDlg::kDeleteId)->click();
    ASSERT_EQ(m_boxes.Boxes().size(), 2u);
    EXPECT_EQ(m_boxes.Boxes()[1].text, Text(u"ids_deleteitem"));
    EXPECT_EQ(m_boxes.Boxes()[1].type & MB_ICONMASK, MB_ICONQUESTION);
    EXPECT_EQ(Rows(), (QStringList{"10X 1000.00", "100X 3000.00"}));
    EXPECT_EQ(UsedMagnificationCount(m_dialog->WorkingTable()), 2);
    EXPECT_EQ(UsedMagnificationCount(Magnifications()), 3) << "only OK stores";
    // The deleted row took the selection with it, so there is nothing left to delete until another
    // row is chosen.
    EXPECT_FALSE(Button(CMagDlg::kDeleteId)->isEnabled());
}

TEST_F(MagDlgTest, ExportClearAllAndImportGiveTheSameEntries)
{
    const QString path = m_dir.filePath("list.magn");
    ChooseFile(path);
    Button(CMagDlg::kExportId)->click();
    ASSERT_TRUE(QFile::exists(path));
    auto exported = std::make_unique<MagnificationTable>();
    // Starts at -1 so that the 0 read from the file is seen to come from there. The current index
    // is 2 at this point, and the export does not write it.
    int index = -1;
    ASSERT_TRUE(ReadMagnificationFile(*exported, index, path));
    EXPECT_EQ(index, 0) << "an export names no current entry";

    Button(CMagDlg::kClearAllId)->click();
    EXPECT_EQ(m_boxes.Boxes().back().text, Text(u"ids_deleteallitem"));
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_FALSE(Button(CMagDlg::kExportId)->isEnabled());
    EXPECT_FALSE(Button(CMagDlg::kClearAllId)->isEnabled());

    // Into an empty table the import asks nothing.
    m_boxes.Clear();
    // The question belongs to entries that would be replaced, and the list was emptied above.
    Button(CMagDlg::kImportId)->click();
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_EQ(Rows(), (QStringList{"10X 1000.00", "40X 2000.00", "100X 3000.00"}));
    EXPECT_TRUE(Button(CMagDlg::kExportId)->isEnabled());
    EXPECT_EQ(m_asked, (QStringList{"save " + Brand().productName, "open "})) << "named after the application";
}

TEST_F(MagDlgTest, AnExportThatCannotBeWrittenSaysSo)
{
    // The parent folders do not exist, so the file cannot be created whatever rights the tests run
    // with.
    ChooseFile(m_dir.filePath("missing/folder/list.magn"));
    Button(CMagDlg::kExportId)->click();
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, Text(u"ids_errorfile"));
    EXPECT_EQ(m_boxes.Boxes()[0].type & MB_ICONMASK, MB_ICONSTOP);
}

TEST_F(MagDlgTest, ADoubleClickEditsTheRowInPlace)
{
    // The edit dialog is modal: answer it once it is up.
    auto* timer = new QTimer;
    // Polls every 10 ms, because the double click blocks in the dialog's own event loop and the
    // dialog may not be up at the first tick. Until it is, the callback returns and waits for the
    // next.
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer] {
        auto* edit = qobject_cast<CMagEditDlg*>(QApplication::activeModalWidget());
        if (!edit)
            return;
        // Stopped before accept() so that the answer is given once. The timer is freed with
        // deleteLater because this code runs from its own signal.
        timer->stop();
        timer->deleteLater();
        // Typed without the X: accepting adds it, so the entry becomes "63X".
        edit->findChild<QComboBox*>(QString::number(CMagEditDlg::kNameId))->setEditText("63");
        edit->findChild<QLineEdit*>(QString::number(CMagEditDlg::kResolutionId))->setText("4500.5");
        edit->findChild<QComboBox*>(QString::number(CMagEditDlg::kUnitsId))->setCurrentIndex(0);
        edit->accept();
    });
    // Started before the signal below, which does not return while the dialog is open.
    timer->start();
    Select(1);
    emit m_dialog->List()->itemDoubleClicked(m_dialog->List()->topLevelItem(1), 0);
    EXPECT_EQ(Rows(), (QStringList{"10X 1000.00", "63X 4500.50", "100X 3000.00"}));
    EXPECT_EQ(MagnificationName(m_dialog->WorkingTable()[1]), "63X");
    EXPECT_EQ(MagnificationName(Magnifications()[1]), "40X") << "the stored table waits for OK";
}

TEST_F(MagDlgTest, ImportingOverEntriesAsksAndADamagedFileChangesNothing)
{
    const QString damaged = m_dir.filePath("damaged.magn");
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 500 bytes of one letter do not form a magnification file, so reading fails after the
    // question has been answered.
    file.write(QByteArray(500, 'x'));
    file.close();
    ChooseFile(damaged);

    m_boxes.SetAnswer(IDNO);
    Button(CMagDlg::kImportId)->click();
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, Text(u"ids_magimport"));
    EXPECT_TRUE(m_asked.isEmpty()) << "No: no file dialog";

    m_boxes.Clear();
    m_boxes.SetAnswer(IDYES);
    Button(CMagDlg::kImportId)->click();
    // With Yes there are two boxes: the question about replacing the entries, then the error.
    ASSERT_EQ(m_boxes.Boxes().size(), 2u);
    EXPECT_EQ(m_boxes.Boxes()[1].text, Text(u"ids_errorfile"));
    EXPECT_EQ(m_boxes.Boxes()[1].type & MB_ICONMASK, MB_ICONSTOP);
    EXPECT_EQ(Rows().size(), 3) << "the working table stays";
    // Accepting afterwards shows that the failed import left a full working table, and not a
    // half-read one, to be stored.
    m_dialog->accept();
    EXPECT_EQ(UsedMagnificationCount(Magnifications()), 3);
}

TEST_F(MagDlgTest, OkStoresTheWorkingTableAndCancelDropsEveryChange)
{
    auto other = std::make_unique<MagnificationTable>();
    std::memset(static_cast<void*>(other->data()), 0, sizeof(MagnificationTable));
    // In the zeroed table the entry takes the first slot, and the import below therefore gives a
    // single row.
    AppendMagnification(*other, "5X", "cm", 42.0);
    const QString path = m_dir.filePath("other.magn");
    ASSERT_TRUE(WriteMagnificationFile(*other, 0, path));
    ChooseFile(path);
    Button(CMagDlg::kImportId)->click();
    EXPECT_EQ(Rows(), QStringList{"5X 42.00"});
    // The import had already replaced the working copy; rejecting drops it, and the three stored
    // entries are untouched.
    m_dialog->reject();
    EXPECT_EQ(m_dialog->result(), IDCANCEL);
    EXPECT_EQ(UsedMagnificationCount(Magnifications()), 3);
    EXPECT_EQ(MagnificationName(Magnifications()[0]), "10X");

    m_dialog = std::make_unique<CMagDlg>();
    m_dialog->WorkingTable() = Magnifications();
    m_dialog->show();
    ChooseFile(path); // the new dialog asks through its own chooser
    Button(CMagDlg::kImportId)->click();
    m_dialog->accept();
    EXPECT_EQ(m_dialog->result(), IDOK);
    EXPECT_EQ(UsedMagnificationCount(Magnifications()), 1);
    EXPECT_EQ(MagnificationName(Magnifications()[0]), "5X");
    // The index still points at the third entry although one is left, so whoever opened the dialog
    // must bring it back into range.
    EXPECT_EQ(CurrentMagIndex, 2) << "the caller limits the index";
}

// --- The edit dialog ----------------------------------------------------------------

class MagEditDlgTest : public MagDlgTest
{
protected:
    // Runs the edit dialog on entry `index` of the working table with the texts
    // typed; the code it ended with (0 while it stays open).
    int Edit(int index, const QString& name, const QString& resolution, std::function<void(QComboBox*)> unit = {})
    {
        // Shown without exec(), so accept() runs here directly and no timer is needed. A refused
        // entry leaves the dialog visible and is reported as 0, which differs from IDOK. Without a
        // unit function the unit found on opening stays.
        CMagEditDlg dialog(m_dialog->WorkingTable(), index);
        dialog.show();
        dialog.findChild<QComboBox*>(QString::number(CMagEditDlg::kNameId))->setEditText(name);
        dialog.findChild<QLineEdit*>(QString::number(CMagEditDlg::kResolutionId))->setText(resolution);
        if (unit)
            unit(dialog.findChild<QComboBox*>(QString::number(CMagEditDlg::kUnitsId)));
        dialog.setResult(0);
        dialog.accept();
        return dialog.isVisible() ? 0 : dialog.result();
    }
};

TEST_F(MagEditDlgTest, OpensWithTheEntryAndTheLastUnitOfItsSymbol)
{
    // A user unit with the millimetre's symbol: the later one is chosen.
    const int user = DefinedUnitCount();
    // The copy takes over the used flag as well, so the slot counts as defined from here on.
    LengthUnitTable[std::size_t(user)] = LengthUnitTable[3];
    LengthUnitTable[std::size_t(user)].system = 0;
    LengthUnitTable[std::size_t(user)].name = "Milli";
    SetMagnificationUnit(m_dialog->WorkingTable()[1], LengthUnitTable[3].abbreviation);
    {
        CMagEditDlg dialog(m_dialog->WorkingTable(), 1);
        dialog.show();
        EXPECT_EQ(dialog.findChild<QComboBox*>(QString::number(CMagEditDlg::kNameId))->currentText(), "40X");
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QString::number(CMagEditDlg::kResolutionId))->text(), "2000.00");
        // The list of units leaves out the pixel, so row n stands for table entry n + 1. The user
        // unit in slot 10 is row 9, while the millimetre in slot 3 would be row 2.
        EXPECT_EQ(dialog.findChild<QComboBox*>(QString::number(CMagEditDlg::kUnitsId))->currentIndex(), user - 1);
    }
    // No unit of that symbol: nothing selected, and OK waits without a word.
    SetMagnificationUnit(m_dialog->WorkingTable()[1], "furlong");
    EXPECT_EQ(Edit(1, "40X", "2000"), 0);
    EXPECT_TRUE(m_boxes.Boxes().empty());
    // The table is global, so the slot is freed again.
    LengthUnitTable[std::size_t(user)] = LengthUnit();
}

TEST_F(MagEditDlgTest, NamesAndResolutionsAreChecked)
{
    // Selects a unit in each case, since a missing one would stop OK silently and hide the check
    // under test.
    const auto selectFirst = [](QComboBox* units) { units->setCurrentIndex(0); };
    struct Case
    {
        const char* name;
        const char* resolution;
        const char16_t* message; // null: accepted
    };
    // The dialog edits entry 1, "40X". Names are compared without regard to case and not with the
    // entry itself, so "100x" clashes with "100X" while "40x" passes. Zero and negative numbers
    // are out of range; text that is not wholly a number, or empty, is invalid input.
    const Case cases[] = {
        {"", "5", u"ids_calibratedlgmagnification"},
        {"100x", "5", u"ids_calibratedlgmagnificationexists"},
        {"10X", "5", u"ids_calibratedlgmagnificationexists"},
        {"40X", "0", u"ids_outofrange"},
        {"40X", "-1", u"ids_outofrange"},
        {"40X", "12 px", u"ids_inputv"},
        {"40X", "", u"ids_inputv"},
        {"40x", "2500", nullptr}, // its own name in other letters
    };
    for (const Case& c : cases) {
        m_boxes.Clear();
        const int code = Edit(1, c.name, c.resolution, selectFirst);
        if (!c.message) {
            EXPECT_EQ(code, IDOK) << c.name;
            EXPECT_TRUE(m_boxes.Boxes().empty());
            continue;
        }
        EXPECT_EQ(code, 0) << c.name << " " << c.resolution;
        ASSERT_EQ(m_boxes.Boxes().size(), 1u) << c.name << " " << c.resolution;
        QString expected = Text(c.message);
        // Some messages quote the name, which is shown in capitals: "100x" gives "100X".
        if (expected.contains("%s"))
            expected.replace("%s", QString::fromUtf8(c.name).toUpper());
        EXPECT_EQ(m_boxes.Boxes()[0].text, expected);
        EXPECT_EQ(m_boxes.Boxes()[0].type & MB_ICONMASK, MB_ICONSTOP);
    }
    const MagEntry& entry = m_dialog->WorkingTable()[1];
    EXPECT_EQ(MagnificationName(entry), "40X");
    // Row 0 of the units is the metre, table entry 1, though the entry was in millimetres before.
    // The 2500 is stored unconverted.
    EXPECT_DOUBLE_EQ(entry.resolution, 2500.0) << "as typed, whatever the unit";
    EXPECT_EQ(MagnificationUnit(entry), LengthUnitTable[1].abbreviation);
}

} // namespace
