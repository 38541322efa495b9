// The editors of the user's measurement tables behind the measurement list page:
// measurement types, column types, row types, script objects and the script
// dialog, what their OK repairs elsewhere, and the table bundle from the page.

#include "measure/settings/LuaDlg.h"
#include "measure/settings/MeasureListPage.h"
#include "measure/settings/MeasureTableEdit.h"
#include "measure/settings/TableEditDlgs.h"
#include "measure/tools/MeasureToolSet.h"

#include "core/AppDataPath.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/Layer.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasureTables.h"
#include "measure/objects/MeasureText.h"
#include "measure/objects/MeasurementHooks.h"
#include "measure/objects/Point.h"
#include "measure/objects/ScriptDefinitions.h"
#include "measure/settings/ColumnSlotEdit.h"
#include "measure/settings/MeasureTableFiles.h"
#include "measure/settings/MeasurementModule.h"
#include "platform/MessageBox.h"
#include "tests/support/TestMeasureTables.h"
#include "tests/support/MeasurementSamples.h"
#include "tests/support/TestEnvironment.h"
#include "ui/Texts.h"
#include "ui/ThemedControls.h"
#include "view/ViewTools.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <chrono>
#include <functional>

namespace {

// Drives the modal editors opened from the measurement list page and checks what their OK leaves
// in the in-memory tables, in the table files and in the column layout. A dialog blocks its
// caller, so a test first queues an action with WhenOpen and then calls the page method that opens
// the dialog; the dialog's own event loop runs the action. Nested dialogs work the same way, with
// the inner action queued from inside the outer one. The tables are shared through
// TestMeasureTables(), so the fixture empties them and removes their files before and after a
// test.
QString MeasureTableEditorsTablePath(const char* extension)
{
    QString path;
    GetAppDataFilePath(path, QString::fromLatin1(extension));
    return path;
}

// Gives an empty array when the file cannot be opened, so a missing file and an empty one look
// alike to the caller.
QByteArray MeasureTableEditorsReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT_TRUE marks the test as failed but leaves just this helper; the caller still runs
// on.
void MeasureTableEditorsWriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Scripts are deleted first because they hold pointers to row, column and measurement types.
// std::exchange clears the shared pointer before the list is deleted, so the tables do not point
// at a freed list meanwhile.
void MeasureTableEditorsClearTables()
{
    DeleteLuaobjList(std::exchange(TestMeasureTables().LuaobjTable, nullptr));
    DeleteRowtypeList(std::exchange(TestMeasureTables().RowtypeTable, nullptr));
    DeleteColtypeList(std::exchange(TestMeasureTables().ColtypeTable, nullptr));
    DeleteMeatypeList(std::exchange(TestMeasureTables().MeatypeTable, nullptr));
    for (const char* extension : {".joj", ".jco", ".jro", ".jlu"})
        QFile::remove(MeasureTableEditorsTablePath(extension));
}

// Runs `act` on the modal dialog of type Dialog once it is open.
template <class Dialog>
void WhenOpen(std::function<void(Dialog&)> act)
{
    // A zero timer fires once an event loop runs, so WhenOpen has to be called before the call
    // that opens the dialog. The lambda keeps its own copy of act, which outlives this function.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
        // An action that did not close its dialog would leave the modal loop running and the test
        // hanging, so the dialog is rejected here.
        if (dialog->isVisible())
            dialog->reject();
    });
}

void ClickOk(QDialog& dialog)
{
    // The button is looked up by its object name "1". Clicking a disabled button does nothing, so
    // a dialog that refuses input simply stays open.
    dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
}

// Answers the kind dialog with the line of `kind`.
void PickKind(int kind)
{
    // Queue this directly before the OnAdd that opens the kind dialog.
    WhenOpen<CLuaobjDlg>([kind](CLuaobjDlg& dialog) {
        // The line is found by the kind stored in its user data, so the test does not depend on
        // the order of the list.
        for (int row = 0; row < dialog.List()->count(); ++row)
            if (dialog.List()->item(row)->data(Qt::UserRole).toInt() == kind)
                dialog.List()->setCurrentRow(row);
        ClickOk(dialog);
    });
}

// Answers the name dialog of a column or row with a name and OK.
void AnswerName(const QString& name)
{
    WhenOpen<CNameDlg>([name](CNameDlg& dialog) {
        dialog.NameEdit()->setText(name);
        ClickOk(dialog);
    });
}

// Fixture with a visible list page, a tool set bound to the same tables, and a message box handler
// that records texts instead of showing them.
class MeasureTableEditorsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Texts come first: the page and the expected messages are both read from the English
        // strings.
        parlo_init(BinDir() + "/../parlo", "en");
        // Tests change the options, for example by switching on the mean row, so they start from
        // the defaults here.
        MeasureOptions() = MeasureSettings{};
        MeasureTableEditorsClearTables();
        SetFactoryColumnLayout(m_columns);
        // Answering Yes lets deletions go ahead without a user, and m_messages keeps the texts in
        // order for the checks.
        m_oldBoxes = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            m_messages << request.text;
            return IDYES;
        });
        // The tools hear of replaced measurement types as start-up wires them.
        tools = std::make_unique<MeasureToolSet>(choice, m_cursors, TestMeasureTables());
        m_page.show();
        m_page.OnSetActive();
    }
    // The handler captures this and has to be taken out before the fixture dies. The tools go
    // before the tables because their custom-object tool can point at a measurement type in them.
    void TearDown() override
    {
        SetMessageBoxHandler(m_oldBoxes);
        tools.reset();
        MeasureTableEditorsClearTables();
        SetFactoryColumnLayout(m_columns);
    }

    // Calls with the same name overwrite the same file, so a path returned earlier then leads to
    // the new code.
    QString WriteScript(const QByteArray& code, const char* name = "s.lua")
    {
        const QString path = m_dir.filePath(QLatin1String(name));
        MeasureTableEditorsWriteBytes(path, code);
        return path;
    }

    QTemporaryDir m_dir;
    QStringList m_messages;
    MessageBoxHandler m_oldBoxes;
    // The measurement list's layout, which the page copies when it is made.
    MeasureColumnTable m_columns = [] {
        MeasureColumnTable factory;
        SetFactoryColumnLayout(factory);
        return factory;
    }();
    // Has to stay declared after m_columns: members are built in declaration order, and the page
    // reads the layout in its constructor.
    CMeasureListPage m_page{m_columns, TestMeasureTables()};
    ToolChoice choice;
    MeasurementCursors m_cursors;
    // Built in SetUp after the tables are cleared, and released in TearDown before they are
    // cleared again.
    std::unique_ptr<MeasureToolSet> tools;
};

// Adds the same type twice in one session of the dialog. Both are accepted because the name check
// compares with the stored table, which is still null until OK.
TEST_F(MeasureTableEditorsTest, MeasurementTypeNeedsTwoKindsAndAFreeName)
{
    WhenOpen<CMeatypeDlg>([this](CMeatypeDlg& types) {
        for (int run = 0; run < 2; ++run) {
            WhenOpen<CAddMeatypeDlg>([this](CAddMeatypeDlg& add) {
                auto* name = add.findChild<QLineEdit*>(QString::number(CAddMeatypeDlg::kNameId));
                name->setText(QStringLiteral("Pair"));
                PickKind(5);
                add.OnAdd();
                // One kind is not enough for a type, even with a name filled in.
                EXPECT_FALSE(add.OkButton()->isEnabled()) << "one kind";
                PickKind(2);
                add.OnAdd();
                EXPECT_TRUE(add.OkButton()->isEnabled());
                // A kind's display name is taken exactly; other letter case is not.
                name->setText(GetShapeKindName(5));
                ClickOk(add);
                EXPECT_TRUE(add.isVisible());
                // value(0) gives an empty string when no message came, so a missing message fails
                // the comparison instead of reading past the list.
                EXPECT_EQ(m_messages.value(0), Text(u"ids_errsamename"));
                name->setText(GetShapeKindName(5).toUpper());
                ClickOk(add);
                EXPECT_FALSE(add.isVisible());
                // The second run reads value(0) again and must find its own message there, not the
                // one from the first run.
                m_messages.clear();
            });
            types.OnAdd();
        }
        ASSERT_EQ(types.List()->topLevelItemCount(), 2) << "the check looks at the stored table only";
        // The kinds are listed in the order they were picked, 5 and then 2, not sorted.
        EXPECT_EQ(types.List()->topLevelItem(0)->text(1),
                  GetShapeKindName(5) + QStringLiteral("; ") + GetShapeKindName(2));
        ClickOk(types);
    });
    // The custom-object tool holds a type that the new table does not have.
    tools->meaobj.definitionId = "not-in-the-new-table";
    m_page.OnCustomObject();
    ASSERT_NE(TestMeasureTables().MeatypeTable, nullptr);
    ASSERT_EQ(TestMeasureTables().MeatypeTable->size(), 2u);
    EXPECT_EQ(TestMeasureTables().MeatypeTable->front().steps, (std::vector<std::int32_t>{5, 2}));
    // The two types share their name, so the GUID is what tells them apart.
    EXPECT_NE(TestMeasureTables().MeatypeTable->front().guid, TestMeasureTables().MeatypeTable->back().guid);
    // 36 characters are 32 hex digits and four hyphens, so there are no braces around it.
    EXPECT_EQ(TestMeasureTables().MeatypeTable->front().guid.size(), 36u);
    EXPECT_EQ(QString::fromStdString(TestMeasureTables().MeatypeTable->front().guid),
              QString::fromStdString(TestMeasureTables().MeatypeTable->front().guid).toLower());
    EXPECT_TRUE(QFile::exists(MeasureTableEditorsTablePath(".joj")));
    EXPECT_TRUE(tools->meaobj.definitionId.empty()) << "the tool did not hear of the new table";
}

// Deletes one of two types and follows the effect through everything that refers to a type:
// scripts by pointer, groups by GUID and the custom-object tool by its current definition.
TEST_F(MeasureTableEditorsTest, DeletingAMeasurementTypeRepairsScriptsAndGroups)
{
    TestMeasureTables().MeatypeTable = new std::list<Meatype>{{"aaaa", "Kept", {5, 2}}, {"bbbb", "Gone", {5, 5}}};
    const Meatype& kept = TestMeasureTables().MeatypeTable->front();
    const Meatype& gone = TestMeasureTables().MeatypeTable->back();
    TestMeasureTables().LuaobjTable = new std::list<Luaobj>(2);
    // One script for each type. Kind 42 goes with a measurement type in the record, as the script
    // dialog also stores it.
    TestMeasureTables().LuaobjTable->front() = {LuaReal, "s1", "x = 1", 3, nullptr, 42, &kept, nullptr};
    TestMeasureTables().LuaobjTable->back() = {LuaReal, "s2", "x = 1", 3, nullptr, 42, &gone, nullptr};
    // Both tables are written first, so the later check of the .jlu file shows that OK rewrote it
    // and did not merely change memory.
    SaveMeatypes(TestMeasureTables());
    SaveLuaobjs(TestMeasureTables());

    QWidget window;
    LayerSet set;
    LayerSetInit(&set, &window, nullptr);
    CLayer* layer = LayerSetAddLayer(&set);
    auto* a = new Point(QPoint(1, 1));
    auto* b = new Point(QPoint(5, 5));
    PutShape(layer, a);
    PutShape(layer, b);
    // One group for each type, with one point in each, so that a dissolved group can be told from
    // a kept one.
    layer->groups.push_back({kept.guid.c_str(), true, {a}, {}, {}});
    layer->groups.push_back({gone.guid.c_str(), true, {b}, {}, {}});

    WhenOpen<CMeatypeDlg>([](CMeatypeDlg& types) {
        types.List()->setCurrentItem(types.List()->topLevelItem(1));
        types.OnDelete();
        ClickOk(types);
    });
    // Drawing objects of the type that goes.
    ASSERT_TRUE(tools->meaobj.Choose(1));
    ASSERT_EQ(tools->meaobj.definition, &gone);
    m_page.OnCustomObject();

    ASSERT_NE(TestMeasureTables().MeatypeTable, nullptr);
    // From here on the types are read from the table again. OK can put a new list in place of the
    // old one, so kept and gone must not be used after the dialog.
    ASSERT_EQ(TestMeasureTables().MeatypeTable->size(), 1u);
    ASSERT_NE(TestMeasureTables().LuaobjTable, nullptr);
    ASSERT_EQ(TestMeasureTables().LuaobjTable->size(), 1u);
    // The surviving script has to point into the present list; a pointer to an equal entry in the
    // old one would dangle.
    EXPECT_EQ(TestMeasureTables().LuaobjTable->front().measurementType, &TestMeasureTables().MeatypeTable->front());
    std::list<Luaobj> stored;
    // Parsing resolves the types against the present table, and the one script in the file shows
    // that the deletion reached the disk.
    ASSERT_TRUE(ParseLuaobjTable(TestMeasureTables(), MeasureTableEditorsReadBytes(MeasureTableEditorsTablePath(".jlu")), stored));
    EXPECT_EQ(stored.size(), 1u);
    ASSERT_EQ(layer->groups.size(), 1u) << "the group of the deleted type is dissolved";
    EXPECT_EQ(layer->groups.front().meaobjId, TestMeasureTables().MeatypeTable->front().guid.c_str());
    EXPECT_EQ(layer->shapes.size(), 2u) << "its objects stay";
    // The tool heard of it: it forgot the deleted type and went back to selecting.
    EXPECT_EQ(tools->meaobj.definition, nullptr);
    EXPECT_EQ(choice.Kind(), kShapeKindSelect);

    // OK without a change keeps the group.
    WhenOpen<CMeatypeDlg>([](CMeatypeDlg& types) { ClickOk(types); });
    m_page.OnCustomObject();
    // Even when nothing changed, the group must still match the GUID in the table after OK.
    ASSERT_EQ(layer->groups.size(), 1u);
    EXPECT_EQ(layer->groups.front().meaobjId, TestMeasureTables().MeatypeTable->front().guid.c_str());
    LayerSetDestroy(&set);
}

TEST_F(MeasureTableEditorsTest, ColumnTypesGetSlotsAndLoseThem)
{
    // A built-in title is refused; a new type shows as a visible slot after them.
    WhenOpen<CColtypeDlg>([this](CColtypeDlg& columns) {
        // The title of a built-in column counts as taken although the user's own table is still
        // null.
        AnswerName(parlo_string(ColumnKindName(1)));
        columns.OnAdd();
        EXPECT_EQ(m_messages.value(0), Text(u"ids_errsamename"));
        AnswerName(QStringLiteral("Depth"));
        columns.OnAdd();
        ClickOk(columns);
    });
    m_page.OnCustomColumn();
    ASSERT_NE(TestMeasureTables().ColtypeTable, nullptr);
    // 26 built-in slots and the new one make 27, so the new slot has index 26.
    ASSERT_EQ(m_page.List()->count(), 27);
    EXPECT_EQ(m_page.List()->item(26)->text(), "Depth");
    EXPECT_EQ(m_page.List()->item(26)->checkState(), Qt::Checked);
    EXPECT_TRUE(QFile::exists(MeasureTableEditorsTablePath(".jco")));
    // The page works on its own copy of the layout; applying it is what brings the new slot to
    // m_columns.
    ASSERT_TRUE(m_page.OnApply());
    EXPECT_EQ(m_columns.kind[26], TestMeasureTables().ColtypeTable->front().kind);

    // A script of the column goes with its type; so do the slots.
    TestMeasureTables().LuaobjTable = new std::list<Luaobj>(1);
    // The script refers to the column type by pointer, so it cannot stay once the type is deleted.
    TestMeasureTables().LuaobjTable->front() = {LuaReal, "s1", "x = 1", 0, &TestMeasureTables().ColtypeTable->front(), 5, nullptr, nullptr};
    WhenOpen<CColtypeDlg>([](CColtypeDlg& columns) {
        columns.List()->setCurrentRow(0);
        columns.OnDelete();
        ClickOk(columns);
    });
    m_page.OnCustomColumn();
    // An emptied table is kept as a null pointer, not as an empty list, and its file is removed.
    EXPECT_EQ(TestMeasureTables().ColtypeTable, nullptr);
    EXPECT_EQ(TestMeasureTables().LuaobjTable, nullptr);
    EXPECT_FALSE(QFile::exists(MeasureTableEditorsTablePath(".jco")));
    EXPECT_EQ(m_page.List()->count(), 26);
    // There is no OnApply after the deletion: the slot has to leave the measurement list's own
    // layout together with the type.
    EXPECT_EQ(m_columns.kind[26], 0);
}

// User types fill the slots from 26 up to the last one. Another type must still be stored, while
// the list stays at kColumnSlots lines.
TEST_F(MeasureTableEditorsTest, ColumnTypeWithoutAFreeSlotIsAddedWithout)
{
    TestMeasureTables().ColtypeTable = new std::list<Coltype>;
    for (int i = 26; i < kColumnSlots; ++i)
        TestMeasureTables().ColtypeTable->push_back({"c" + std::to_string(i), QStringLiteral("C%1").arg(i)});
    SetDefaultColumnOrder(TestMeasureTables(), m_columns);
    // A page of its own is needed, since m_page copied its layout before these types existed.
    CMeasureListPage page(m_columns, TestMeasureTables());
    page.show();
    page.OnSetActive();
    ASSERT_EQ(page.List()->count(), kColumnSlots);
    WhenOpen<CColtypeDlg>([](CColtypeDlg& columns) {
        AnswerName(QStringLiteral("Depth"));
        columns.OnAdd();
        ClickOk(columns);
    });
    page.OnCustomColumn();
    // The slots from 26 on were filled with one type each, and the last 1 is the type without a
    // slot.
    EXPECT_EQ(TestMeasureTables().ColtypeTable->size(), std::size_t(kColumnSlots - 26 + 1));
    EXPECT_EQ(page.List()->count(), kColumnSlots);
}

TEST_F(MeasureTableEditorsTest, RowTypesKeepTheirFileWithoutAChange)
{
    // With the mean switched on, RebuildStatisticRows puts a Mean row before "Total", so the table
    // holds two rows while the editor shows one.
    MeasureOptions().staMean = true;
    TestMeasureTables().RowtypeTable = new std::list<Rowtype>{{"r1", "Total"}};
    RebuildStatisticRows(TestMeasureTables());
    SaveRowtypes(TestMeasureTables());
    const QByteArray before = MeasureTableEditorsReadBytes(MeasureTableEditorsTablePath(".jro"));
    // A rewrite could produce the same bytes, so the time stamp is compared too, to show that the
    // file was left alone.
    const auto stamp = QFileInfo(MeasureTableEditorsTablePath(".jro")).lastModified();
    WhenOpen<CRowtypeDlg>([](CRowtypeDlg& rows) {
        EXPECT_EQ(rows.List()->count(), 1) << "the statistic rows are not edited";
        ClickOk(rows);
    });
    m_page.OnCustomRow();
    EXPECT_EQ(MeasureTableEditorsReadBytes(MeasureTableEditorsTablePath(".jro")), before);
    EXPECT_EQ(QFileInfo(MeasureTableEditorsTablePath(".jro")).lastModified(), stamp);

    // A statistic row's name is free for a user row; a column title is not.
    WhenOpen<CRowtypeDlg>([this](CRowtypeDlg& rows) {
        AnswerName(parlo_string(ColumnKindName(0)));
        rows.OnAdd();
        EXPECT_EQ(m_messages.value(0), Text(u"ids_errsamename"));
        // The first row of the table is the Mean row, so this takes a statistic row's name for a
        // user row.
        AnswerName(TestMeasureTables().RowtypeTable->front().name);
        rows.OnAdd();
        ClickOk(rows);
    });
    m_page.OnCustomRow();
    // Mean, "Total" and the new row. The statistic row the editor did not show is still in front
    // after OK.
    ASSERT_EQ(TestMeasureTables().RowtypeTable->size(), 3u);
    EXPECT_EQ(TestMeasureTables().RowtypeTable->front().guid, StatisticRowGuid(StatisticRow::Mean));
    EXPECT_EQ(TestMeasureTables().RowtypeTable->back().name, TestMeasureTables().RowtypeTable->front().name);
}

// Takes one script through both nested dialogs, into the table and its file, and out again.
TEST_F(MeasureTableEditorsTest, ScriptManagerStoresAndDeletes)
{
    const QString path = WriteScript("function main(objects, info) return 1 end");
    WhenOpen<CLuamanDlg>([path](CLuamanDlg& scripts) {
        WhenOpen<CLuaDlg>([path](CLuaDlg& lua) {
            lua.ColumnBox()->setCurrentIndex(1); // area
            lua.PathEdit()->Edit()->setText(path);
            ClickOk(lua);
        });
        scripts.OnAdd();
        ASSERT_EQ(scripts.List()->topLevelItemCount(), 1);
        // The third column of the list shows the title of the column chosen in the script dialog.
        EXPECT_EQ(scripts.List()->topLevelItem(0)->text(2), Text(u"ids_sheet4"));
        ClickOk(scripts);
    });
    m_page.OnCustomCalculation();
    ASSERT_NE(TestMeasureTables().LuaobjTable, nullptr);
    // The record holds the text of the script and not its path, so it no longer needs the file.
    EXPECT_EQ(TestMeasureTables().LuaobjTable->front().code, "function main(objects, info) return 1 end");
    EXPECT_TRUE(QFile::exists(MeasureTableEditorsTablePath(".jlu")));

    WhenOpen<CLuamanDlg>([](CLuamanDlg& scripts) {
        scripts.List()->setCurrentItem(scripts.List()->topLevelItem(0));
        scripts.OnDelete();
        EXPECT_EQ(scripts.List()->topLevelItemCount(), 0);
        ClickOk(scripts);
    });
    m_page.OnCustomCalculation();
    // This is the first message of the whole test, so adding the script raised none; the handler's
    // Yes confirmed the deletion.
    EXPECT_EQ(m_messages.value(0), Text(u"ids_deleteitem"));
    EXPECT_EQ(TestMeasureTables().LuaobjTable, nullptr);
    EXPECT_FALSE(QFile::exists(MeasureTableEditorsTablePath(".jlu")));
}

// Works on the script dialog directly, without the page or the manager around it.
class LuaDlgTest : public MeasureTableEditorsTest
{
protected:
    // Runs OK on a dialog for the area column and the line; true when it closed.
    bool Submit(CLuaDlg& dialog, const QString& path)
    {
        // Column and object are left as the caller set them. A refused script leaves the dialog
        // open, so it can be submitted again.
        dialog.PathEdit()->Edit()->setText(path);
        ClickOk(dialog);
        return !dialog.isVisible();
    }
    // The scripts already present, against which the dialog looks for duplicates.
    std::list<Luaobj> m_scripts;
    // Receives the script when OK is accepted.
    Luaobj m_record;
};

TEST_F(LuaDlgTest, ColumnChoicePreselectsTheValueType)
{
    TestMeasureTables().ColtypeTable = new std::list<Coltype>{{"c1", QStringLiteral("Depth")}};
    CLuaDlg dialog(TestMeasureTables(), m_scripts, m_record);
    dialog.show();
    // 17 built-in columns and the one user column, which comes last at row 17.
    EXPECT_EQ(dialog.ColumnBox()->count(), 18);
    EXPECT_EQ(dialog.ObjectBox()->currentData().toInt(), 5) << "the line";
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    dialog.PathEdit()->Edit()->setText(QStringLiteral("x.lua"));
    EXPECT_FALSE(dialog.OkButton()->isEnabled()) << "no column";
    struct Case
    {
        int row;
        int type;
    };
    // Rows: 3 length, 4 area, ..., 17 the user column.
    for (const Case c : {Case{1, LuaArea}, Case{0, LuaLength}, Case{3, LuaAngle}, Case{12, LuaPercent}, Case{17, LuaReal},
                         Case{1, LuaArea}}) {
        // The type box is compared by index, which has to equal the enum value. Area comes a
        // second time at the end to show that the type also changes back after a user column.
        dialog.ColumnBox()->setCurrentIndex(c.row);
        EXPECT_EQ(dialog.TypeBox()->currentIndex(), c.type) << c.row;
    }
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    // A path of blanks counts as no path, even with a column chosen.
    dialog.PathEdit()->Edit()->setText(QStringLiteral("   "));
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
}

TEST_F(LuaDlgTest, TestRunReportsTheInterpreter)
{
    CLuaDlg dialog(TestMeasureTables(), m_scripts, m_record);
    dialog.show();
    dialog.ColumnBox()->setCurrentIndex(1);

    const QString path = WriteScript("x = = 1");
    EXPECT_FALSE(Submit(dialog, path));
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("unexpected symbol"))) << m_messages[0].toStdString();
    // This writes the same s.lua that path names, while the dialog is still open after the failed
    // run.
    WriteScript("x = 1");
    EXPECT_TRUE(Submit(dialog, path)) << "the file is read anew";
    EXPECT_EQ(m_record.code, "x = 1");
    // Row 1 of the column box is column 4: the rows start at column 3.
    EXPECT_EQ(m_record.column, 4);
    EXPECT_EQ(m_record.objectKind, 5);
    EXPECT_EQ(m_record.valueType, LuaArea);
}

// The check runs the body of the script but does not call main. A library call at the top level
// therefore fails, while the same call inside main passes, and a script without main is accepted
// too.
TEST_F(LuaDlgTest, ScriptsAreCheckedWithoutLibraries)
{
    struct Case
    {
        QByteArray code;
        bool accepted;
    };
    // The explicit length of 22 keeps the bytes after the zero byte. Code cut at that byte would
    // be just "x = 1" and would pass, so the refusal shows that the whole file is looked at.
    const std::vector<Case> cases = {
        {"string.format(\"x\")", false},
        {"function main(o, i) return string.format(\"x\") end", true},
        {"local y = 2", true},
        {QByteArray("x = 1\0 error('hidden')", 22), false},
        {"while true do end", false},
    };
    for (const Case& c : cases) {
        m_messages.clear();
        CLuaDlg dialog(TestMeasureTables(), m_scripts, m_record);
        dialog.show();
        dialog.ColumnBox()->setCurrentIndex(1);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Submit(dialog, WriteScript(c.code)), c.accepted) << c.code.constData();
        // The endless loop has to be broken off by the dialog itself; ten seconds is the limit for
        // any one case.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        // A message comes exactly when the script is refused.
        EXPECT_EQ(m_messages.isEmpty(), c.accepted) << c.code.constData();
        if (c.accepted)
            EXPECT_EQ(m_record.code, c.code.toStdString());
    }
}

// The cases build on each other: an accepted record joins m_scripts, so the same choice is refused
// when it comes again. Their order must be kept.
TEST_F(LuaDlgTest, FileAndDuplicateChecks)
{
    TestMeasureTables().MeatypeTable = new std::list<Meatype>{{"m1", "Pair", {5, 2}}};
    TestMeasureTables().RowtypeTable = new std::list<Rowtype>{{"r1", "Total"}};
    const QString good = WriteScript("x = 1", "good.lua");
    struct Case
    {
        QString path;
        int objectRow; // in the object list
        // Text id of the expected message, or null when the dialog should accept and close.
        const char16_t* key;
    };
    const std::vector<Case> cases = {
        {WriteScript("", "empty.lua"), 3, u"ids_errfileformat"},
        {m_dir.filePath("missing.lua"), 3, u"ids_erropenfile"},
        {good, 3, nullptr},
        {good, 3, u"ids_sameluaerr"},
        {good, 0, nullptr},
        {good, 36, nullptr}, // the measurement type
        {good, 37, nullptr}, // the row type
        {good, 37, u"ids_sameluaerr"},
    };
    for (const Case& c : cases) {
        m_messages.clear();
        Luaobj record;
        CLuaDlg dialog(TestMeasureTables(), m_scripts, record);
        dialog.show();
        dialog.ColumnBox()->setCurrentIndex(1);
        dialog.ObjectBox()->setCurrentIndex(c.objectRow);
        const bool closed = Submit(dialog, c.path);
        EXPECT_EQ(closed, c.key == nullptr) << c.path.toStdString() << " " << c.objectRow;
        EXPECT_EQ(m_messages.value(0), c.key ? Text(c.key) : QString()) << c.objectRow;
        if (closed)
            m_scripts.push_back(record);
    }
    // Accepted were object rows 3, 0, 36 and 37, in that order, so index 2 is the measurement type
    // and the last one is the row type.
    ASSERT_EQ(m_scripts.size(), 4u);
    auto it = std::next(m_scripts.begin(), 2);
    EXPECT_EQ(it->objectKind, 42);
    EXPECT_EQ(it->measurementType, &TestMeasureTables().MeatypeTable->front());
    // A script for a row type carries no object kind; the row pointer identifies it.
    EXPECT_EQ(m_scripts.back().objectKind, 0);
    EXPECT_EQ(m_scripts.back().rowType, &TestMeasureTables().RowtypeTable->front());
}

TEST_F(MeasureTableEditorsTest, BundleCarriesThePagesLayout)
{
    const QString path = m_dir.filePath(QStringLiteral("setup.jmt"));
    // The same path answers both the export and the import, so the test reads back what it wrote.
    m_page.SetFileDialog([path](bool) { return path; });
    m_page.List()->item(2)->setCheckState(Qt::Unchecked);
    m_page.OnExportTables();
    ASSERT_TRUE(QFile::exists(path));
    // Export takes the page's unapplied state and must not apply it as a side effect.
    EXPECT_EQ(m_columns.visible[2], 1) << "the page was not applied";

    // Importing the bundle brings the unapplied layout into the list and the page.
    m_page.List()->item(2)->setCheckState(Qt::Checked);
    m_page.OnImportTables();
    // The slot was ticked again before the import, so the 0 here comes from the bundle, and
    // without an OnApply.
    EXPECT_EQ(m_columns.visible[2], 0);
    EXPECT_EQ(m_page.List()->item(2)->checkState(), Qt::Unchecked);
}

} // namespace
