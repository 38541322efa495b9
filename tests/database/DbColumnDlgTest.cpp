// The column dialogs and the new-database wizard, without a database: the checks
// of a column definition, the value list and its encoding, the wizard's buttons
// and pages; and the statements that change one column of a table.

#include "database/DbColumnDlg.h"
#include "database/DbColumnStatements.h"
#include "database/DbSheet.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "tests/support/OdbcTestSetup.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <functional>

namespace {

// Expected messages come from the string table the dialogs use, so a reworded text does not break
// the tests. It needs the parlo_init of SetUpTestSuite to have run.
QString Key(const char* key)
{
    return parlo_string(QString::fromLatin1(key));
}

// The looked-up text is itself the printf format, so it must take exactly two long long values,
// the minimum first.
QString IntRangeText(long long minimum, long long maximum)
{
    return QString::asprintf(Key("ids_intminmax").toUtf8().constData(), minimum, maximum);
}

// A null title falls back on the name, while an empty one would stay empty.
DbColumn UserColumn(const char* name, std::int16_t type, const char* title = nullptr)
{
    DbColumn column;
    column.name = QString::fromUtf8(name);
    column.title = title ? QString::fromUtf8(title) : column.name;
    column.type = type;
    column.visible = true;
    return column;
}

class DbColumnDlgTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Being static, the setup is built on the first call and lives until the program ends, so
        // it outlasts each test of the suite.
        static OdbcTestSetup setup({"SQLite3"});
        parlo_init(SourceDir() + QStringLiteral("/res/parlo"), QStringLiteral("en"));
    }

    void SetUp() override
    {
        // Settings left by an earlier test would otherwise show up in the wizard's fields and in
        // the checks of what Cancel has stored.
        AppProfile().DeleteSection(QStringLiteral("Db"));
        // The fixed columns go in first because a test below takes CTIME from index 1.
        AddFixedColumns(m_columns);
        m_columns.push_back(UserColumn("weight", DbTypeDouble));
        // Name and title differ here, so a clash of titles can be tested apart from a clash of
        // identifiers.
        m_columns.push_back(UserColumn("h1", DbTypeText, "Height"));
    }

    std::vector<DbColumn> m_columns;
};

TEST_F(DbColumnDlgTest, ValueListsKeepTheirSemicolons)
{
    // The semicolon inside a value is doubled into "$$" before the values are joined, so "a;b" and
    // "c" give "a$$b;c" and split back into two values, not three.
    EXPECT_EQ(JoinValueList({"a;b", "c"}), "a$$b;c");
    EXPECT_EQ(SplitValueList("a$$b;c"), (std::vector<QString>{"a;b", "c"}));
    // An empty text means no values at all, not a list with one empty value.
    EXPECT_TRUE(SplitValueList("").empty());
    EXPECT_TRUE(JoinValueList({}).isEmpty());
    // "$$" typed into a value has no escape: it reads back as ";".
    EXPECT_EQ(SplitValueList(JoinValueList({"x$$y"})), (std::vector<QString>{"x;y"}));
}

TEST_F(DbColumnDlgTest, ANewColumnIsCheckedBeforeItIsTaken)
{
    // One attempt to add a column. In the text fields null leaves the control alone, whereas an
    // empty string is typed in, which matters for the scale: empty input is refused there.
    struct Row
    {
        const char* name;
        const char* title;
        std::int16_t type;
        const char* scale;      // null: left as the dialog shows it
        const char* defaultText;
        bool lastInput;
        const char* valueList;
        bool isEnum;
        QString box;            // empty: accepted
        int focus;
        std::function<void(const DbColumn&)> check;
    };
    // "Weight" clashes with the existing "weight", so identifiers are compared without regard to
    // case. A blank title takes the identifier, which is why "Height" with two spaces collides
    // with the title of h1 and the focus goes to the title. Scale 20 passes and 21 does not.
    // 3000000000 is too large for an integer column but fits a big one, and "1,5" fails because a
    // double takes a point. With an enumeration the default has to be one of the listed values or
    // empty.
    const Row rows[] = {
        {"Weight", "", DbTypeText, nullptr, "", false, "", false, Key("ids_errsameid"), CDbColumnDlg::kIdentifierId, {}},
        {"Mass", "", DbTypeText, nullptr, "", false, "", false, {}, 0,
         [](const DbColumn& c) { EXPECT_EQ(c.title, "Mass"); }},
        {"Height", "  ", DbTypeText, nullptr, "", false, "", false, Key("ids_errsamename"), CDbColumnDlg::kTitleId, {}},
        {"Mass", "", DbTypeDecimal, "21", "", false, "", false, Key("ids_outofrange"), CDbColumnDlg::kScaleId, {}},
        {"Mass", "", DbTypeDecimal, "2a", "", false, "", false, Key("ids_integerinvalid"), CDbColumnDlg::kScaleId, {}},
        {"Mass", "", DbTypeDecimal, "", "", false, "", false, Key("ids_integerinvalid"), CDbColumnDlg::kScaleId, {}},
        {"Mass", "", DbTypeDecimal, "20", "", false, "", false, {}, 0,
         [](const DbColumn& c) { EXPECT_EQ(c.scale, 20); }},
        {"Small", "", DbTypeSmallInt, nullptr, "40000", false, "", false, IntRangeText(-32768, 32767),
         CDbColumnDlg::kDefaultId, {}},
        {"Int", "", DbTypeInteger, nullptr, "3000000000", false, "", false, IntRangeText(-2147483648LL, 2147483647LL),
         CDbColumnDlg::kDefaultId, {}},
        {"Int", "", DbTypeInteger, nullptr, "12x", false, "", false, Key("ids_integerinvalid"),
         CDbColumnDlg::kDefaultId, {}},
        {"Big", "", DbTypeBigInt, nullptr, "3000000000", false, "", false, {}, 0,
         [](const DbColumn& c) { EXPECT_EQ(c.defaultValue, "3000000000"); }},
        {"Real", "", DbTypeDouble, nullptr, "1e3", false, "", false, {}, 0,
         [](const DbColumn& c) { EXPECT_EQ(c.defaultValue, "1e3"); }},
        {"Real", "", DbTypeDouble, nullptr, "1,5", false, "", false, Key("ids_inputv"), CDbColumnDlg::kDefaultId, {}},
        {"Colour", "", DbTypeText, nullptr, "Blue", false, "Red;Green", true, Key("ids_inputv"),
         CDbColumnDlg::kDefaultId, {}},
        {"Colour", "", DbTypeText, nullptr, "Green", false, "Red;Green", true, {}, 0,
         [](const DbColumn& c) { EXPECT_EQ(c.defaultValue, "Green"); }},
        {"Colour", "", DbTypeText, nullptr, "", false, "Red;Green", true, {}, 0,
         [](const DbColumn& c) { EXPECT_EQ(c.defaultValue, ""); }},
        {"Colour", "", DbTypeText, nullptr, nullptr, true, "", false, {}, 0,
         [](const DbColumn& c) { EXPECT_EQ(c.defaultValue, "~"); }},
        // A type without values loses its list and proposes the last input.
        {"Day", "", DbTypeDate, nullptr, nullptr, false, "a;b", false, {}, 0,
         [](const DbColumn& c) {
             // The list "a;b" was set before the type was chosen, so an empty list here shows that
             // the date type dropped it. "~" is the stored form of the last input.
             EXPECT_TRUE(c.valueList.isEmpty());
             EXPECT_EQ(c.defaultValue, "~");
             EXPECT_EQ(c.type, DbTypeDate);
         }},
    };
    for (const Row& r : rows) {
        // The null checks are needed because a std::string cannot be built from a null pointer.
        SCOPED_TRACE(r.name + std::string(" ") + (r.defaultText ? r.defaultText : "") + (r.scale ? r.scale : ""));
        MessageBoxRecorder boxes(IDOK);
        DbColumn column;
        column.valueList = QString::fromUtf8(r.valueList);
        column.isEnum = r.isEnum;
        // The index -1 stands for a column that is not in the list yet. The dialog keeps working
        // on the caller's record, which is how accept() hands back its result.
        CDbColumnDlg dialog(true, m_columns, column, -1);
        column.valueList = QString::fromUtf8(r.valueList); // the new record was reset
        column.isEnum = r.isEnum;
        dialog.show();
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
        dialog.IdentifierEdit()->setText(QString::fromUtf8(r.name));
        EXPECT_TRUE(dialog.OkButton()->isEnabled());
        dialog.TitleEdit()->setText(QString::fromUtf8(r.title));
        // The type comes before scale and default because it decides which of these fields are
        // enabled and can change the proposed default.
        dialog.SelectType(r.type);
        if (r.scale)
            dialog.ScaleEdit()->setText(QString::fromUtf8(r.scale));
        // The last input is picked as entry 0 of the box rather than typed, and the row's check
        // expects it back as "~".
        if (r.lastInput)
            dialog.DefaultBox()->setCurrentIndex(0);
        else if (r.defaultText)
            dialog.DefaultBox()->setEditText(QString::fromUtf8(r.defaultText));
        dialog.accept();
        if (r.box.isEmpty()) {
            EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join("|").toStdString();
            EXPECT_EQ(dialog.result(), IDOK);
            EXPECT_EQ(column.name, QString::fromUtf8(r.name));
            if (r.check)
                r.check(column);
        } else {
            // Exactly one message: the first check that fails ends accept(), so a row with several
            // errors would still show a single box.
            EXPECT_EQ(boxes.Texts(), QStringList{r.box});
            EXPECT_TRUE(dialog.isVisible());
            ASSERT_TRUE(dialog.focusWidget());
            // Controls carry their numeric id as object name, so the focus can be compared by id.
            // The ASSERT before it keeps a missing focus widget from being dereferenced.
            EXPECT_EQ(dialog.focusWidget()->objectName(), QString::number(r.focus));
            EXPECT_TRUE(column.name.isEmpty()) << "nothing is taken before all checks pass";
        }
    }
}

TEST_F(DbColumnDlgTest, TheIdentifierRuleAndTheFixedColumns)
{
    DbColumn column;
    CDbColumnDlg dialog(true, m_columns, column, -1);
    dialog.show();
    // A leading digit, a space, a letter outside ASCII and an empty name each break the rule in a
    // different way.
    for (const char* text : {"1abc", "a b", "Mäss", ""}) {
        dialog.IdentifierEdit()->setText(QString::fromUtf8(text));
        EXPECT_FALSE(dialog.OkButton()->isEnabled()) << text;
    }
    // Only the value types take a default and a list; decimals take digits.
    const std::pair<std::int16_t, std::array<bool, 4>> states[] = {
        {DbTypeText, {true, true, false, true}},  {DbTypeDecimal, {true, true, true, true}},
        {DbTypeFile, {false, false, false, false}}, {DbTypeBit, {false, false, false, true}},
    };
    for (const auto& [type, enabled] : states) {
        dialog.SelectType(type);
        EXPECT_EQ(dialog.DefineButton()->isEnabled(), enabled[0]) << type;
        EXPECT_EQ(dialog.DefaultBox()->isEnabled(), enabled[1]) << type;
        EXPECT_EQ(dialog.ScaleEdit()->isEnabled(), enabled[2]) << type;
        EXPECT_EQ(dialog.IndexBox()->isEnabled(), enabled[3]) << type;
    }

    // CTIME: only its title changes.
    DbColumn fixed = m_columns[1];
    // Index 1 is the column's own place in the list. Its unchanged name is found there too, yet
    // accept() must not report it as a duplicate.
    CDbColumnDlg fixedDialog(true, m_columns, fixed, 1);
    fixedDialog.show();
    for (QWidget* control : std::initializer_list<QWidget*>{
             fixedDialog.IdentifierEdit(), fixedDialog.TypeList(), fixedDialog.DefaultBox(), fixedDialog.IndexBox(),
             fixedDialog.DefineButton(), fixedDialog.ScaleEdit()})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    fixedDialog.TitleEdit()->setText("Taken");
    EXPECT_TRUE(fixedDialog.TitleEdit()->isEnabled());
    fixedDialog.accept();
    EXPECT_EQ(fixedDialog.result(), IDOK);
    EXPECT_EQ(fixed.title, "Taken");
    EXPECT_EQ(fixed.name, "CTIME");
    EXPECT_EQ(fixed.type, DbTypeTimestamp);
    EXPECT_EQ(fixed.indexed, m_columns[1].indexed);
}

TEST_F(DbColumnDlgTest, TheValueDialogsEditTheList)
{
    MessageBoxRecorder boxes(IDOK);
    std::vector<QString> values;
    bool isEnum = true;
    // The dialog edits the caller's vector directly: the deletion below empties it before accept()
    // is called.
    CDbValueDlg dialog(DbTypeText, values, &isEnum);
    dialog.show();
    EXPECT_TRUE(dialog.EnumBox()->isChecked());
    // An enumeration without values would allow no input, so OK waits for the first value. Once
    // the enumeration box is off, an empty list is fine.
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    dialog.AppendValue("a;b");
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    // OnDelete works on the current row, so one has to be set first.
    dialog.List()->setCurrentRow(0);
    dialog.OnDelete();
    EXPECT_TRUE(values.empty());
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    dialog.EnumBox()->click();
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    dialog.AppendValue("a;b");
    dialog.AppendValue("c");
    dialog.accept();
    EXPECT_FALSE(isEnum);
    EXPECT_EQ(JoinValueList(values), "a$$b;c");

    // One value: checked by the column type and against the list.
    struct Row
    {
        std::int16_t type;
        const char* value;
        QString box;
    };
    // The list still holds "a;b" and "c" from above, so "c" is a duplicate and "d" is not. For a
    // small integer 70000 is a number out of range, while 7.5 is no integer at all, and the two
    // get different messages.
    const Row rows[] = {
        {DbTypeText, "c", Key("ids_errsamename")},
        {DbTypeText, "d", {}},
        {DbTypeDouble, "x", Key("ids_inputv")},
        {DbTypeSmallInt, "70000", IntRangeText(-32768, 32767)},
        {DbTypeSmallInt, "7.5", Key("ids_integerinvalid")},
        {DbTypeSmallInt, "7", {}},
    };
    for (const Row& r : rows) {
        // One recorder serves all rows; without clearing, the message of an earlier row would fail
        // the exact comparison.
        boxes.Clear();
        CDbValueNameDlg name(r.type, values);
        name.show();
        EXPECT_EQ(name.windowTitle(), Key("ids_enum"));
        name.NameEdit()->setText(QString::fromUtf8(r.value));
        name.accept();
        if (r.box.isEmpty()) {
            EXPECT_EQ(name.result(), IDOK) << r.value;
            EXPECT_TRUE(boxes.Texts().isEmpty());
        } else {
            EXPECT_TRUE(name.isVisible()) << r.value;
            EXPECT_EQ(boxes.Texts(), QStringList{r.box}) << r.value;
        }
    }
}

TEST_F(DbColumnDlgTest, TheWizardNeedsADriverAndAUserColumn)
{
    // Starting from 0 makes the 1 read at the end proof that the wizard stored it.
    AppProfile().WriteInt("Db", "AutoConnect", 0);
    CDbSheet sheet;
    sheet.show();
    CDbStep1Page* step1 = sheet.Step1();
    auto* drivers = step1->findChild<QComboBox*>(QString::number(COdbcSourceImpl::kDriverId));
    ASSERT_TRUE(drivers);
    EXPECT_EQ(drivers->currentText(), "SQLite3");
    EXPECT_EQ(step1->findChild<QLineEdit*>(QString::number(COdbcSourceImpl::kDatabaseId))->text(), "DIMAGE");
    EXPECT_TRUE(sheet.button(QWizard::NextButton)->isEnabled());
    // The name rule reads right and wraps rather than being cut at the page's edge.
    auto* hint = step1->findChild<QLabel*>(QStringLiteral("hint"));
    ASSERT_TRUE(hint);
    EXPECT_TRUE(hint->text().endsWith("cannot begin with digits.")) << hint->text().toStdString();
    EXPECT_TRUE(hint->wordWrap());

    // Without a driver the page stays.
    drivers->setCurrentIndex(-1);
    EXPECT_FALSE(sheet.button(QWizard::NextButton)->isEnabled());
    // A disabled button cannot be clicked, so next() is called directly to show that the page
    // itself refuses to be left.
    sheet.next();
    EXPECT_EQ(sheet.currentPage(), step1);
    drivers->setCurrentIndex(0);
    step1->findChild<QCheckBox*>(QString::number(COdbcSourceImpl::kAutoConnectId))->setChecked(true);
    sheet.next();
    CDbStep2Page* step2 = sheet.Step2();
    ASSERT_EQ(sheet.currentPage(), step2);

    QTableWidget* list = step2->List();
    // The three fixed columns are listed before the user adds any, and a row's number is also its
    // index in step2->columns.
    ASSERT_EQ(list->rowCount(), 3);
    EXPECT_EQ(list->horizontalHeaderItem(0)->text(), "ID");
    EXPECT_EQ(list->item(1, 0)->text(), "CTIME");
    auto* finish = sheet.button(QWizard::FinishButton);
    EXPECT_FALSE(finish->isEnabled());
    // The page says why Finish is disabled, for as long as it is.
    auto* why = step2->findChild<QLabel*>(QStringLiteral("finishHint"));
    ASSERT_TRUE(why);
    EXPECT_TRUE(why->isVisible());
    EXPECT_EQ(why->text(), parlo_string("ids_dbneedcolumn"));

    step2->AppendColumn(UserColumn("Weight", DbTypeDouble));
    step2->AppendColumn(UserColumn("Note", DbTypeText));
    EXPECT_TRUE(finish->isEnabled());
    EXPECT_FALSE(why->isVisible());
    EXPECT_EQ(list->item(3, 2)->text(), DbTypeDisplayName(DbTypeDouble));

    // Buttons by the selected row: fixed rows neither go nor move, and no user
    // row moves above them.
    struct Row
    {
        int row;
        bool edit, remove, up, down;
    };
    // Rows 0 and 2 are fixed and can only be edited. Row 3 is the first user row and so cannot go
    // up; row 4 is the last and cannot go down.
    const Row rows[] = {{0, true, false, false, false}, {2, true, false, false, false},
                        {3, true, true, false, true},   {4, true, true, true, false}};
    for (const Row& r : rows) {
        // Clearing first leaves one selected row whatever selection mode the table uses.
        list->clearSelection();
        list->selectRow(r.row);
        EXPECT_EQ(step2->Button(CDbStep2Page::kEditId)->isEnabled(), r.edit) << r.row;
        EXPECT_EQ(step2->Button(CDbStep2Page::kDeleteId)->isEnabled(), r.remove) << r.row;
        EXPECT_EQ(step2->Button(CDbStep2Page::kUpId)->isEnabled(), r.up) << r.row;
        EXPECT_EQ(step2->Button(CDbStep2Page::kDownId)->isEnabled(), r.down) << r.row;
    }
    list->clearSelection();
    list->selectRow(2);
    // The handlers are called past their disabled buttons and must leave the fixed row 2 alone by
    // themselves.
    step2->OnDelete();
    step2->OnUp();
    step2->OnDown();
    EXPECT_EQ(step2->columns[2].name, "CIMAGE");
    list->clearSelection();
    list->selectRow(4);
    // The first call swaps Note with Weight and the selection follows Note to row 3. If it stayed
    // on row 4, the second call would swap them back.
    step2->OnUp();
    step2->OnUp(); // row 3 cannot go up
    EXPECT_EQ(step2->columns[3].name, "Note");
    EXPECT_EQ(list->item(3, 0)->text(), "Note");
    EXPECT_EQ(step2->columns[4].name, "Weight");
    // Removes Note, which is still selected in row 3. Weight then moves up from row 4, so row 3 is
    // selected again to remove it as well.
    step2->OnDelete();
    list->clearSelection();
    list->selectRow(3);
    step2->OnDelete();
    EXPECT_EQ(list->rowCount(), 3);
    EXPECT_FALSE(finish->isEnabled());

    // Cancel on page 2 has stored only "AutoConnect".
    sheet.reject();
    EXPECT_EQ(AppProfile().GetInt("Db", "AutoConnect", 0), 1);
    EXPECT_TRUE(AppProfile().GetString("Db", "Source").isEmpty());
    EXPECT_TRUE(AppProfile().GetString("Db", "Db").isEmpty());
}

TEST_F(DbColumnDlgTest, ColumnStatementsPerKind)
{
    DbColumn mass = UserColumn("Mass", DbTypeDecimal);
    mass.scale = 2;
    struct Row
    {
        DbStatement statement;
        const char* text;
    };
    // Index names follow the case folding of each kind: upper case for Oracle, lower case for
    // PostgreSQL, unchanged for SQL Server, which also has to name the table when it drops one.
    // The column name stays "Mass" inside its quotes or brackets.
    const Row rows[] = {
        {BuildAddColumnStatement(mass, DbmsSqlServer), "ALTER TABLE TBMAINZY ADD [Mass] DECIMAL(38, 2)"},
        {BuildDropIndexStatement("Mass", DbmsOracle), "DROP INDEX INDEXMASS"},
        {BuildDropIndexStatement("Mass", DbmsSqlServer), "DROP INDEX INDEXMass ON TBMAINZY"},
        {BuildDropIndexStatement("Mass", DbmsPostgreSql), "DROP INDEX indexmass"},
        {BuildCreateIndexStatement("Mass", DbmsPostgreSql), "CREATE INDEX indexmass ON TBMAINZY (\"Mass\")"},
        {BuildDropColumnStatement("Mass", DbmsSqlServer), "ALTER TABLE TBMAINZY DROP COLUMN [Mass]"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.statement.text, QString::fromUtf8(r.text));

    // Configuration rows are addressed by the folded name; texts are parameters.
    DbColumn weight = UserColumn("Weight", DbTypeText, "It's");
    // The quote in the list and in the title must not reach the statement text, where it would end
    // a literal early.
    weight.valueList = "a';b";
    const DbStatement appearance = BuildAppearanceUpdate(weight, DbmsPostgreSql);
    // Parameters follow the order of the question marks, so the title is number 1 and the column's
    // identifier comes last.
    EXPECT_EQ(appearance.text, "UPDATE TBCFGPZ SET CVLIST = ?, CBENUM = 0, CNAME = ?, CDEF = ? WHERE CID = ?");
    EXPECT_EQ(appearance.parameters.back(), DbValue::Text("weight"));
    EXPECT_EQ(appearance.parameters[1], DbValue::Text("It's"));
    // The same name folds the other way for Oracle: "Weight" becomes "WEIGHT" here and "weight"
    // for PostgreSQL above.
    EXPECT_EQ(BuildConfigDelete("Weight", DbmsOracle).parameters.front(), DbValue::Text("WEIGHT"));
}

} // namespace
