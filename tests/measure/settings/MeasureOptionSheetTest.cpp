// The measurement options sheet: checking and adding user length units, the
// length-unit, general and angle-unit pages with their stores and change codes,
// and the start pages of the sheet's callers.

#include "measure/settings/AddunitDlg.h"
#include "measure/settings/ColumnSlotEdit.h"
#include "measure/settings/DefOptionSheet.h"
#include "measure/settings/MeasureListPage.h"
#include "measure/settings/MeasureOptionPages.h"
#include "measure/settings/UnitTableEdit.h"

#include "core/BrandInfo.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/MeasureChange.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasureTables.h"
#include "measure/objects/MeasurementContext.h"
#include "measure/objects/MeasurementHooks.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "platform/RegistryFile.h"
#include "tests/support/TestMeasureTables.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestEnvironment.h"
#include "ui/Texts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QListWidget>
#include <QTreeWidget>

#include <functional>
#include <vector>

namespace {

// Change codes in order of arrival. Being global, the list outlives each test, so SetUp empties
// it, and tests that check two steps clear it in between.
std::vector<int> g_codes;
void MeasureOptionSheetRecordChange(int code, QWidget*, const void*) { g_codes.push_back(code); }

// Works on a copy of the shared table, so a caller must assign the result back to make it current.
// Unit i gets ratio 1.0 + i: the third is "Unit2", "u2", 3.0. The count must fit the slots left
// after the built-in units, or the expectation inside fails.
LengthUnitSlots TableWithUserUnits(int count)
{
    LengthUnitSlots table = LengthUnitTable;
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(AddUserUnit(table, QStringLiteral("Unit%1").arg(i), QStringLiteral("u%1").arg(i), 1.0 + i));
    return table;
}

// Puts the global units, options and stored settings into a known state before each test and
// records message boxes and change codes instead of showing or acting on them.
class MeasureOptionSheetTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(BinDir() + "/../parlo", "en");
        // The temporary directory is new and empty, so this file does not exist. Loading it drops
        // user units left by an earlier test, and the row counts below rely on only built-in units
        // being there.
        LoadLengthUnits(m_dir.filePath("none.unit"));
        CurrentLengthUnit = 0;
        // The angle unit test selects entry 0, so the starting value must differ for Apply to see
        // a change.
        AngleUnit = 1;
        MeasureOptions() = MeasureSettings{};
        // Tests also check that certain values are absent from the store, which only works if the
        // key starts out empty.
        AppUserStore().DeleteKey(MeasureSettingsKey());
        g_codes.clear();
        // Answers every box at once with IDOK, since a real one would wait for a user. The handler
        // captures this fixture and so must not outlive it.
        m_oldBoxes = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            m_messages << request.text;
            return IDOK;
        });
    }
    void TearDown() override
    {
        // Restored here because the installed handler points into the fixture that is about to be
        // destroyed.
        SetMessageBoxHandler(m_oldBoxes);
        // Reset here rather than in the test that sets it, so the flag is cleared even when an
        // ASSERT leaves that test early.
        LoadingMsm = false;
        AppUserStore().DeleteKey(MeasureSettingsKey());
    }

    // Answers the next add-unit dialog with the three texts and OK (Cancel when OK
    // stays refused).
    static void AnswerAddUnit(const QString& name, const QString& symbol, const QString& ratio)
    {
        // Must be called before OnAdd, which blocks in the modal dialog. The timer fires once that
        // dialog's event loop runs. The texts are captured by copy because this function has
        // returned by then.
        QTimer::singleShot(0, [=] {
            auto* dialog = qobject_cast<CAddunitDlg*>(QApplication::activeModalWidget());
            // A failed ASSERT here leaves only the lambda, not the test that queued it.
            ASSERT_NE(dialog, nullptr);
            dialog->NameEdit()->setText(name);
            dialog->SymbolEdit()->setText(symbol);
            dialog->RatioEdit()->setText(ratio);
            dialog->OkButton()->click();
            // A refused OK leaves the dialog open. Rejecting it lets the blocked OnAdd return,
            // otherwise the test would hang.
            if (dialog->isVisible())
                dialog->reject();
        });
    }

    QTemporaryDir m_dir;
    QStringList m_messages;
    MeasurementChangeListener m_listener{&MeasureOptionSheetRecordChange};
    MessageBoxHandler m_oldBoxes;
    // The measurement list's layout, which the list page edits.
    MeasureColumnTable m_columns;
};

TEST_F(MeasureOptionSheetTest, NewUnitChecksInTheirOrder)
{
    const LengthUnitSlots table = LengthUnitTable;
    const QString mm = table[4].abbreviation; // one of the program's units
    struct Case
    {
        QString name, symbol, ratio, key;
    };
    // Lengths on both sides of the limits: a name of 64 characters is too long and so is a symbol
    // of 16, while 63 and 15 sit just below.
    const QString n63(63, QLatin1Char('n')), n64(64, QLatin1Char('n'));
    const QString s15(15, QLatin1Char('s')), s16(16, QLatin1Char('s'));
    // Each refused row has one bad field, so the expected key points at a single check. The
    // upper-case rows show that names and symbols are compared without regard to case, 1e-40 and
    // 1e40 that a positive number can still be out of range, and the blank rows that spaces alone
    // do not count as text.
    const std::vector<Case> cases = {
        {table[4].name.toUpper(), "zz", "1", "ids_sameunit"},
        {"Brand new", mm.toUpper(), "1", "ids_samesymbol"},
        {"Inch2", "in2", "25.4x", "ids_invalidratio"},
        {"Inch2", "in2", "0", "ids_invalidratio"},
        {"Inch2", "in2", "1e-40", "ids_invalidratio"},
        {"Inch2", "in2", "1e40", "ids_invalidratio"},
        {"Inch2", "in2", "", "ids_invalidratio"},
        {"  ", "in2", "1", "ids_errnullname"},
        {"Inch2", " ", "1", "ids_unitsymbol"},
        {n63, "in2", "1", ""},
        {n64, "in2", "1", "ids_nametolong"},
        {"Inch2", s15, "1", ""},
        {"Inch2", s16, "1", "ids_symboltolong"},
        {"Inch2", "in2", " 25.4 ", ""},
    };
    for (const Case& c : cases) {
        double ratio = 0;
        const UnitCheck check = CheckNewUnit(c.name, c.symbol, c.ratio, table, true, &ratio);
        EXPECT_EQ(check.key, c.key) << c.name.toStdString() << " / " << c.symbol.toStdString() << " / "
                                    << c.ratio.toStdString();
    }
    // The silent check leaves the comparison with defined units to OK.
    EXPECT_TRUE(CheckNewUnit(table[4].name, "zz", "1", table, false).ok());
    // The loop checks only the key, so the parsed number is checked here: the blanks around 25.4
    // are ignored.
    double ratio = 0;
    CheckNewUnit("Inch2", "in2", " 25.4 ", table, true, &ratio);
    EXPECT_DOUBLE_EQ(ratio, 25.4);
}

TEST_F(MeasureOptionSheetTest, DeletingKeepsTheCurrentUnit)
{
    // Unit0, Unit1 and Unit2 fill slots 10 to 12, and Unit2 is current. Deleting slot 10 moves the
    // later units down by one, so Unit2 lands in slot 11 and the current index must follow it from
    // 12 to 11.
    LengthUnitSlots table = TableWithUserUnits(3); // slots 10, 11, 12
    int current = 12;
    EXPECT_FALSE(DeleteUserUnit(table, current, 4)) << "a built-in unit stays";
    ASSERT_TRUE(DeleteUserUnit(table, current, 10));
    EXPECT_EQ(current, 11);
    EXPECT_EQ(table[11].name, "Unit2");
    EXPECT_FALSE(table[12].used);
    ASSERT_TRUE(DeleteUserUnit(table, current, 11));
    EXPECT_EQ(current, 0) << "deleting the current unit makes the pixel current";
}

TEST_F(MeasureOptionSheetTest, AddedUnitIsListedAndAppliedOnce)
{
    CUnitPage page;
    page.show();
    // No sheet surrounds the page in this test, so the activation that fills it is called by hand.
    page.OnSetActive();
    AnswerAddUnit("Inch2", "in2", " 25.4 ");
    page.OnAdd();
    QTreeWidget* list = page.List();
    ASSERT_EQ(list->topLevelItemCount(), kBuiltInUnitCount + 1);
    // Rows follow the table's slots, so the built-in count is both the row and the slot of the
    // first user unit.
    const QTreeWidgetItem* row = list->topLevelItem(kBuiltInUnitCount);
    EXPECT_EQ(row->text(0), "Inch2");
    EXPECT_EQ(row->text(2), "in2");
    EXPECT_EQ(row->text(3), Text(u"ids_userunit"));
    EXPECT_EQ(row->text(4), "25.4");
    EXPECT_TRUE(page.IsModified());
    EXPECT_EQ(LengthUnitTable[kBuiltInUnitCount].used, 0) << "the shared table waits for Apply";

    ASSERT_TRUE(page.OnApply());
    EXPECT_EQ(g_codes, std::vector<int>{MC_UNIT_TABLE});
    EXPECT_EQ(LengthUnitTable[kBuiltInUnitCount].name, "Inch2");
    ASSERT_TRUE(page.OnApply());
    EXPECT_EQ(g_codes.size(), 1u) << "an unchanged table raises nothing";

    // Making a row current in the check column is a change as well.
    page.MakeCurrent(kBuiltInUnitCount);
    ASSERT_TRUE(page.OnApply());
    EXPECT_EQ(CurrentLengthUnit, kBuiltInUnitCount);
    // The change of current unit adds exactly one more code to the one from the table change.
    EXPECT_EQ(g_codes.size(), 2u);
}

TEST_F(MeasureOptionSheetTest, AddRefusalsKeepTheDialogAndTheTable)
{
    CUnitPage page;
    page.show();
    page.OnSetActive();
    // The silent check enables OK for a duplicate name; OK itself refuses it.
    AnswerAddUnit(LengthUnitTable[4].name.toUpper(), "zz", "1");
    page.OnAdd();
    // The box comes from the click on OK. The dialog then stays open until the queued answer
    // rejects it, so OnAdd returns with nothing added.
    EXPECT_EQ(m_messages, QStringList{Text(u"ids_sameunit")});
    EXPECT_EQ(page.List()->topLevelItemCount(), kBuiltInUnitCount);

    // Fills every free slot. The second page is created afterwards because a page works on its own
    // copy of the table.
    LengthUnitTable = TableWithUserUnits(kLengthUnitSlots - kBuiltInUnitCount);
    CUnitPage full;
    full.show();
    full.OnSetActive();
    m_messages.clear();
    AnswerAddUnit("Inch2", "in2", "25.4");
    full.OnAdd();
    EXPECT_EQ(m_messages, QStringList{Text(u"ids_toomanyunit")});
    EXPECT_TRUE(SameUnitTables(full.WorkingTable(), LengthUnitTable));
    EXPECT_FALSE(full.IsModified());
}

TEST_F(MeasureOptionSheetTest, GeneralPageStoresAndAnnounces)
{
    CGeneralPage page;
    page.show();
    page.OnSetActive();
    // Controls carry their numeric id as object name, which is how the tests reach them without
    // accessors.
    auto* size = page.findChild<QLineEdit*>(QString::number(CGeneralPage::kFontSizeId));
    ASSERT_NE(size, nullptr);
    size->setText("3");
    EXPECT_FALSE(page.OnApply()) << "a font size below 4 is refused";
    EXPECT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(g_codes.empty());

    size->setText("12");
    // The index is the number of decimals itself: entry 4 stores 4.
    page.findChild<QComboBox*>(QString::number(CGeneralPage::kDecimalsId))->setCurrentIndex(4);
    page.findChild<QCheckBox*>(QString::number(CGeneralPage::kHideMovingId))->setChecked(true);
    ASSERT_TRUE(page.OnApply());
    EXPECT_EQ(MeasureOptions().decimals, 4);
    EXPECT_EQ(MeasureOptions().labelFontSize, 12);
    // The font size and the hide box are applied in the same call, yet only the decimals raise a
    // code.
    EXPECT_EQ(g_codes, std::vector<int>{MC_DECIMALS});
    const auto hide = AppUserStore().Value(MeasureSettingsKey(), QStringLiteral("HideMoving"));
    ASSERT_TRUE(hide.has_value());
    EXPECT_EQ(hide->dword, 1u);
}

TEST_F(MeasureOptionSheetTest, AngleUnitAndItsDisplay)
{
    CAunitPage page;
    page.show();
    page.OnSetActive();
    auto* box = page.findChild<QComboBox*>(QString::number(CAunitPage::kUnitBoxId));
    EXPECT_EQ(box->itemText(0), FormatNameWithSymbol(Text(u"ids_angle0"), Text(u"ids_anglesym0")));
    // When name and symbol are the same, the text is shown once instead of as "pi (pi)".
    EXPECT_EQ(FormatNameWithSymbol("pi", "pi"), "pi");
    EXPECT_EQ(FormatNameWithSymbol("Degrees", "°"), "Degrees (°)");

    box->setCurrentIndex(0);
    ASSERT_TRUE(page.OnApply());
    EXPECT_EQ(AngleUnit, 0);
    EXPECT_EQ(g_codes, std::vector<int>{MC_ANGLE_UNIT});
    // Cleared so that the next check also proves the unchanged unit is not announced again.
    g_codes.clear();
    page.findChild<QCheckBox*>(QString::number(CAunitPage::kShowAllId))->setChecked(true);
    ASSERT_TRUE(page.OnApply());
    EXPECT_EQ(g_codes, std::vector<int>{MC_ANGLE_DISPLAY});
}

TEST_F(MeasureOptionSheetTest, LoadingStoresWithoutAnnouncing)
{
    {
        // While this flag is set, Apply still stores the values but raises no change code.
        LoadingMsm = true;
        AngleUnit = 1;
        MeasureOptions().decimals = 2;
        g_codes.clear();
        CAunitPage angle;
        angle.show();
        angle.OnSetActive();
        // Entry 2 differs from the unit 1 set above, as 5 decimals differ from 2 below, so the
        // empty code list is not merely due to nothing having changed.
        angle.findChild<QComboBox*>(QString::number(CAunitPage::kUnitBoxId))->setCurrentIndex(2);
        ASSERT_TRUE(angle.OnApply());
        CGeneralPage general;
        general.show();
        general.OnSetActive();
        general.findChild<QComboBox*>(QString::number(CGeneralPage::kDecimalsId))->setCurrentIndex(5);
        ASSERT_TRUE(general.OnApply());
        EXPECT_EQ(AngleUnit, 2);
        EXPECT_EQ(MeasureOptions().decimals, 5);
        EXPECT_TRUE(g_codes.empty());
    }
}

TEST_F(MeasureOptionSheetTest, SheetOpensOnTheCallersPage)
{
    std::vector<int> pages;
    // Runs for each sheet the loop opens. The reject ends the modal call, so
    // ShowMeasurementOptions returns and the next start page can be tried.
    const ModalAnswer<CDefOptionSheet> answer([&](CDefOptionSheet& sheet) {
        pages.push_back(sheet.GetActiveIndex());
        EXPECT_EQ(sheet.windowTitle(), Text(u"ids_measurement"));
        EXPECT_EQ(sheet.GetPageCount(), CDefOptionSheet::kPageCount);
        sheet.reject();
    });
    MeasurementContext context;
    for (int start : {0, 1, 2, 3})
        ShowMeasurementOptions(context, start);
    EXPECT_EQ(pages, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(MeasureOptionSheetTest, CancelDiscardsTheWorkingTable)
{
    // A copy by value, taken before the sheet exists, so it can show any write to the shared
    // table.
    const LengthUnitSlots before = LengthUnitTable;
    MeasurementContext context;
    CDefOptionSheet sheet(context, CDefOptionSheet::kUnitPage);
    // Shown without its own modal loop, so the add-unit dialog is the active modal widget when the
    // queued answer looks for it.
    sheet.show();
    AnswerAddUnit("Inch2", "in2", "25.4");
    sheet.UnitPage()->OnAdd();
    sheet.reject();
    EXPECT_TRUE(SameUnitTables(before, LengthUnitTable));
    EXPECT_TRUE(g_codes.empty());
}

TEST_F(MeasureOptionSheetTest, StatisticFlagsAreWrittenOneByOne)
{
    SetFactoryColumnLayout(m_columns);
    CMeasureListPage page(m_columns, TestMeasureTables());
    page.show();
    page.OnSetActive();
    page.findChild<QCheckBox*>(QString::number(CMeasureListPage::kStatisticIds[4]))->setChecked(true); // Minimum
    ASSERT_TRUE(page.OnApply());
    EXPECT_TRUE(MeasureOptions().staMin);
    const auto min = AppUserStore().Value(MeasureSettingsKey(), QStringLiteral("StaMin"));
    ASSERT_TRUE(min.has_value());
    EXPECT_EQ(min->dword, 1u);
    // Only the changed flag is written: the other five have no stored value at all, not even a
    // zero.
    for (const char* other : {"StaCount", "StaMean", "StaPopulation", "StaMax", "StaSample"})
        EXPECT_FALSE(AppUserStore().Value(MeasureSettingsKey(), QLatin1String(other)).has_value()) << other;
    ASSERT_NE(TestMeasureTables().RowtypeTable, nullptr);
    ASSERT_EQ(TestMeasureTables().RowtypeTable->size(), 1u);
    // Apply also rebuilds the statistic rows from the flags, leaving one row for the minimum.
    EXPECT_EQ(TestMeasureTables().RowtypeTable->front().guid, StatisticRowGuid(StatisticRow::Min));
    // The test tables are shared between tests and SetUp does not reset them, so the flag is
    // cleared and the rows rebuilt to remove the minimum row again.
    MeasureOptions().staMin = false;
    RebuildStatisticRows(TestMeasureTables());
}

TEST_F(MeasureOptionSheetTest, ColumnsMoveWithinTheirLimits)
{
    SetFactoryColumnLayout(m_columns);
    CMeasureListPage page(m_columns, TestMeasureTables());
    page.show();
    page.OnSetActive();
    QListWidget* list = page.List();
    ASSERT_EQ(list->count(), 26);
    QPushButton* up = page.Button(CMeasureListPage::kUpId);
    QPushButton* down = page.Button(CMeasureListPage::kDownId);
    // Up and Down states for rows 0 to 3. The first two rows are fixed. Row 2 can only go down,
    // because going up would displace a fixed row, and row 3 can go both ways.
    const std::vector<std::pair<bool, bool>> expected = {{false, false}, {false, false}, {false, true}, {true, true}};
    for (int row = 0; row < 4; ++row) {
        list->setCurrentRow(row);
        EXPECT_EQ(up->isEnabled(), expected[std::size_t(row)].first) << row;
        EXPECT_EQ(down->isEnabled(), expected[std::size_t(row)].second) << row;
    }

    const MeasureColumnTable before = page.WorkingTable();
    list->setCurrentRow(25);
    page.OnDown();
    EXPECT_TRUE(SameColumnTables(page.WorkingTable(), before)) << "the last row has nothing below it";

    list->setCurrentRow(5);
    // Unchecked before the move so that the flag can be followed: kind 5 goes to position 4 with
    // visible 0, and kind 4 takes position 5.
    list->item(5)->setCheckState(Qt::Unchecked);
    page.OnUp();
    EXPECT_EQ(page.WorkingTable().kind[4], 5);
    EXPECT_EQ(page.WorkingTable().visible[4], 0) << "the row's check moves with it";
    EXPECT_EQ(list->currentRow(), 4);
    ASSERT_TRUE(page.OnApply());
    EXPECT_EQ(m_columns.kind[4], 5);
    EXPECT_EQ(m_columns.kind[5], 4);
}

TEST_F(MeasureOptionSheetTest, DefaultKeepsWidthsAndAppendsUserColumns)
{
    SetFactoryColumnLayout(m_columns);
    TestMeasureTables().ColtypeTable = new std::list<Coltype>{{"a", QStringLiteral("Depth")}, {"b", QStringLiteral("Mass")}};
    // Hidden on purpose, so that the checks below show Default making user columns visible again.
    TestMeasureTables().ColtypeTable->back().visible = false;
    m_columns.width[3] = 150;
    // Position 3 now holds kind 7 and has width 150. Default must put kind 3 back there but leave
    // the width alone.
    std::swap(m_columns.kind[3], m_columns.kind[7]);
    CMeasureListPage page(m_columns, TestMeasureTables());
    page.show();
    page.OnSetActive();
    page.OnDefault();
    const MeasureColumnTable& table = page.WorkingTable();
    EXPECT_EQ(table.width[3], 150);
    EXPECT_EQ(table.kind[3], 3);
    // The 26 factory columns plus the two user columns, which take rows 26 and 27 in list order.
    ASSERT_EQ(page.List()->count(), 28);
    EXPECT_EQ(page.List()->item(26)->text(), "Depth");
    EXPECT_EQ(page.List()->item(27)->text(), "Mass");
    EXPECT_EQ(page.List()->item(27)->checkState(), Qt::Checked);
    EXPECT_EQ(table.kind[27], TestMeasureTables().ColtypeTable->back().kind);
    // The flag in the shared column list is already set by OnDefault, as this test never calls
    // OnApply.
    EXPECT_TRUE(TestMeasureTables().ColtypeTable->back().visible);
    EXPECT_TRUE(page.IsModified());
    // The list was allocated by this test. The exchange sets the shared pointer to null before the
    // list is deleted, so later tests find no user columns and no dangling pointer.
    DeleteColtypeList(std::exchange(TestMeasureTables().ColtypeTable, nullptr));
}

} // namespace
