// Column presets of the measurement list: the header menu, hiding a column,
// storing, checking and applying presets, and the management dialog.

#include "measure/settings/ColumnHeaderMenu.h"
#include "measure/settings/ColumnPresetDlgs.h"
#include "measure/settings/ColumnPresets.h"

#include "core/AppDataPath.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/MeasureTables.h"
#include "measure/objects/MeasurementContext.h"
#include "measure/panes/MeasureList.h"
#include "measure/settings/MeasureTableFiles.h"
#include "platform/CommandRouter.h"
#include "platform/Dpi.h"
#include "platform/MessageBox.h"
#include "res/CommandIds.h"
#include "tests/support/TestEnvironment.h"
#include "ui/Texts.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace {

// Drives the measurement list's column presets against a real list and context, in the order a
// user would: header menu, naming a preset, applying it, managing the set. The tests call the
// functions that open modal dialogs, so the answer is queued beforehand and runs once the dialog's
// event loop turns. Message boxes are caught by a handler that notes their text and answers OK.
// The preset table, the user column types and the preset file outlive a single step, so the
// fixture clears them before and after a test.
QString PresetPath()
{
    QString path;
    GetAppDataFilePath(path, QStringLiteral(".jct"));
    return path;
}

// Call this before the function that opens the dialog: that function blocks until the dialog
// closes, and the zero timer fires inside its event loop. The action is captured by value because
// it runs after this helper has returned.
template <class Dialog>
void ColumnPresetsWhenOpen(std::function<void(Dialog&)> act)
{
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
        // A dialog that refused its input is still visible here. Rejecting it ends the modal loop,
        // so that the call which opened it can return to the test.
        if (dialog->isVisible())
            dialog->reject();
    });
}

// Buttons are found by object name, which is the command id in decimal; "1" is IDOK. Clicking runs
// the dialog's own checks, which calling accept() from outside might not.
void ColumnPresetsClickOk(QDialog& dialog)
{
    dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
}

// Data is tested for validity first, since an action without data would convert to 0 and could
// pass for an id. The result is null if no entry carries the id.
QAction* ActionOf(QMenu& menu, unsigned id)
{
    for (QAction* action : menu.actions())
        if (!action->isSeparator() && action->data().isValid() && action->data().toUInt() == id)
            return action;
    return nullptr;
}

// The preset submenu is recognised as the first entry that has a menu of its own, so it must stay
// the first submenu of the header menu for these tests.
QMenu* PresetMenu(QMenu& menu)
{
    for (QAction* action : menu.actions())
        if (action->menu())
            return action->menu();
    return nullptr;
}

class ColumnPresetsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(BinDir() + "/../parlo", "en");
        // A fixed 96 dpi keeps the widths checked below independent of the screen the tests run
        // on.
        SetScreenDpi(96, 96);
        ClearTables();
        SetFactoryColumnLayout(m_context.columns);
        // The handler captures this fixture, so TearDown has to put the previous one back before
        // the fixture is destroyed.
        m_oldBoxes = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            m_messages << request.text;
            return IDOK;
        });
        m_list.resize(600, 200);
        // The columns are created after the factory layout is set, because the header is built
        // from the context's column table.
        m_list.CreateColumns();
    }
    void TearDown() override
    {
        SetMessageBoxHandler(m_oldBoxes);
        ClearTables();
        SetFactoryColumnLayout(m_context.columns);
    }
    // The context holds plain pointers that the tests fill with new. Exchanging them for null
    // before the release leaves no dangling pointer behind, and a second call is harmless.
    // Removing the file keeps presets stored by one test from reaching the next.
    void ClearTables()
    {
        delete std::exchange(m_context.tables.ColpresetTable, nullptr);
        DeleteColtypeList(std::exchange(m_context.tables.ColtypeTable, nullptr));
        QFile::remove(PresetPath());
    }
    // Goes the whole way a user would: name typed, OK clicked, preset stored. The answer is queued
    // first, as AddColumnPreset does not return before the dialog closes.
    void AddPreset(const QString& name)
    {
        ColumnPresetsWhenOpen<CColumnPresetNameDlg>([name](CColumnPresetNameDlg& dialog) {
            dialog.NameEdit()->setText(name);
            ColumnPresetsClickOk(dialog);
        });
        AddColumnPreset(m_list);
    }

    QStringList m_messages;
    MessageBoxHandler m_oldBoxes;
    MeasurementContext m_context;
    // Declared after the context it refers to, so it is built later and destroyed earlier.
    CMeasureList m_list{m_context};
};

TEST_F(ColumnPresetsTest, HeaderMenuAndHide)
{
    const int shown = m_list.header()->count();
    ASSERT_EQ(shown, 13);
    // Column -1 stands for a click beside the columns: there is nothing to hide, and with no
    // presets the submenu holds a single disabled placeholder.
    std::unique_ptr<QMenu> empty = BuildColumnHeaderMenu(m_list, -1);
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(ActionOf(*empty, ID_DBCOLUMN_HIDE)->isEnabled());
    QMenu* presets = PresetMenu(*empty);
    ASSERT_NE(presets, nullptr);
    ASSERT_EQ(presets->actions().size(), 1);
    EXPECT_EQ(presets->actions().front()->text(), Text(u"ids_none"));
    EXPECT_FALSE(presets->actions().front()->isEnabled());

    // Hide on the row number: slot 0 can go like any other.
    std::unique_ptr<QMenu> menu = BuildColumnHeaderMenu(m_list, 0);
    // The menu is never shown, so the signal is sent by hand to run whatever updates the entries
    // on opening. A handler that disabled Hide again would be noticed here.
    emit menu->aboutToShow();
    QAction* hide = ActionOf(*menu, ID_DBCOLUMN_HIDE);
    ASSERT_TRUE(hide->isEnabled()) << "as the menu opens too";
    EXPECT_TRUE(ActionOf(*menu, ID_COLUMN_ADD_PRESET)->isEnabled());
    hide->trigger();
    EXPECT_EQ(m_context.columns.visible[0], 0);
    EXPECT_EQ(m_list.header()->count(), shown - 1);
    // With slot 0 hidden, header column 0 shows kind 1: header positions count visible columns,
    // not slots of the table.
    EXPECT_EQ(m_list.KindOfColumn(0), 1);

    // Only as many presets as there are commands.
    m_context.tables.ColpresetTable = new std::vector<Colpreset>(25, MakeColumnPreset(m_context.tables, "p", m_context.columns));
    menu = BuildColumnHeaderMenu(m_list, 0);
    emit menu->aboutToShow();
    emit PresetMenu(*menu)->aboutToShow();
    EXPECT_EQ(PresetMenu(*menu)->actions().size(), kMenuPresetCount);
    EXPECT_TRUE(PresetMenu(*menu)->actions().front()->isEnabled());
    // Command ids run on from the first one without gaps, so the last entry's id is the first id
    // plus the count less one. The 25 presets above are more than the menu takes.
    EXPECT_EQ(PresetMenu(*menu)->actions().back()->data().toUInt(), ID_COLUMN_PRESET_FIRST + kMenuPresetCount - 1);
}

TEST_F(ColumnPresetsTest, AddStoresClampedSlotsAndRefusesATakenName)
{
    m_context.columns.width[13] = 5;    // hidden slots keep their widths
    m_context.columns.width[14] = 2000;
    HideListColumn(m_list, 2);
    AddPreset(QStringLiteral("Basic"));
    // The table pointer is null until a first preset is stored; adding one creates the table.
    ASSERT_NE(m_context.tables.ColpresetTable, nullptr);
    const Colpreset& basic = m_context.tables.ColpresetTable->front();
    EXPECT_EQ(basic.name, "Basic");
    // Without user column types a preset has 26 entries, hidden ones included. Slot 2 is therefore
    // still present, marked invisible.
    ASSERT_EQ(basic.items.size(), 26u);
    EXPECT_EQ(basic.items[2].visible, 0);
    // Widths are limited to 16 to 512 when stored: 5 becomes 16 and 2000 becomes 512.
    EXPECT_EQ(basic.items[13].width, 16);
    EXPECT_EQ(basic.items[14].width, 512);
    EXPECT_TRUE(QFile::exists(PresetPath()));

    ColumnPresetsWhenOpen<CColumnPresetNameDlg>([this](CColumnPresetNameDlg& dialog) {
        dialog.NameEdit()->setText(QStringLiteral("Basic"));
        ColumnPresetsClickOk(dialog);
        // A taken name leaves the dialog open with a message. The helper then rejects it, so
        // AddColumnPreset returns without storing and the table keeps its one preset.
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(m_messages.value(0), Text(u"ids_errsamename"));
    });
    AddColumnPreset(m_list);
    EXPECT_EQ(m_context.tables.ColpresetTable->size(), 1u);
}

TEST_F(ColumnPresetsTest, ApplyRestoresAndChecks)
{
    m_context.tables.ColtypeTable = new std::list<Coltype>{{"gone", QStringLiteral("Gone")}, {"kept", QStringLiteral("Kept")}};
    // User types follow the 26 built-in entries, so they take slots 26 and 27 and the preset grows
    // to 28 entries.
    m_context.columns.kind[26] = m_context.tables.ColtypeTable->front().kind;
    m_context.columns.visible[26] = 1;
    m_context.columns.kind[27] = m_context.tables.ColtypeTable->back().kind;
    m_context.columns.visible[27] = 1;
    m_context.columns.visible[5] = 0;
    AddPreset(QStringLiteral("Basic"));
    ASSERT_EQ(m_context.tables.ColpresetTable->front().items.size(), 28u);
    // A user type is stored by its guid, which lets the preset find it again after the list of
    // types has changed.
    EXPECT_EQ(m_context.tables.ColpresetTable->front().items[26].guid, "gone");

    // A type deleted since is left out; one added since comes last, hidden.
    m_context.tables.ColtypeTable->pop_front();
    m_context.tables.ColtypeTable->push_back({"new", QStringLiteral("New")});
    // The layout is reset first, so that the checks below see what the preset brings back and not
    // the slots set above.
    SetFactoryColumnLayout(m_context.columns);
    ASSERT_TRUE(ApplyColumnPreset(m_list, 0));
    const MeasureColumnTable& table = m_context.columns;
    EXPECT_EQ(table.visible[5], 0) << "hidden again";
    // With "gone" left out, "kept" moves up from slot 27 to 26. "new" is not in the preset and is
    // appended at 27, hidden and 96 wide; kind 0 in slot 28 marks the end.
    EXPECT_EQ(table.kind[26], m_context.tables.ColtypeTable->front().kind);
    EXPECT_EQ(table.title[26], "Kept");
    EXPECT_EQ(table.kind[27], m_context.tables.ColtypeTable->back().kind);
    EXPECT_EQ(table.visible[27], 0);
    EXPECT_EQ(table.width[27], 96);
    EXPECT_EQ(table.kind[28], 0);
    EXPECT_EQ(m_context.tables.ColpresetTable->front().items.size(), 28u) << "the preset itself is unchanged";

    // Not the row number and the name first: refused, nothing changes.
    Colpreset bad = m_context.tables.ColpresetTable->front();
    // The swap works on a copy that becomes the second preset, so the good one at index 0 stays as
    // it was.
    std::swap(bad.items[1], bad.items[2]);
    m_context.tables.ColpresetTable->push_back(bad);
    // A copy by value, taken before the call, to compare the kinds with after the refusal.
    const MeasureColumnTable before = m_context.columns;
    EXPECT_FALSE(ApplyColumnPreset(m_list, 1));
    EXPECT_EQ(m_messages.value(0), Text(u"ids_inputv"));
    EXPECT_EQ(m_context.columns.kind, before.kind);
}

TEST_F(ColumnPresetsTest, ValidationRules)
{
    // Made while no user types exist, so it holds the built-in entries alone. The cases change
    // copies of it, because validation itself edits the preset it is given.
    const Colpreset base = MakeColumnPreset(m_context.tables, "p", m_context.columns);
    struct Case
    {
        const char* what;
        std::function<void(Colpreset&)> change;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"as made", [](Colpreset&) {}, true},
        {"a kind twice", [](Colpreset& p) { p.items[5].mtype = 4; }, false},
        {"unknown kinds are dropped", [](Colpreset& p) { p.items[5].mtype = 60; }, true},
        {"one entry", [](Colpreset& p) { p.items.resize(1); }, false},
        {"a user column twice",
         [](Colpreset& p) {
             p.items.push_back({128, 96, 1, "u"});
             p.items.push_back({128, 96, 1, "u"});
         },
         false},
    };
    // The type "u" must exist before the loop runs, so that the last case is refused for the
    // repeated entry and not treated as a type nobody knows.
    m_context.tables.ColtypeTable = new std::list<Coltype>{{"u", QStringLiteral("U")}};
    for (const Case& c : cases) {
        Colpreset preset = base;
        c.change(preset);
        EXPECT_EQ(ValidateColumnPreset(m_context.tables, preset), c.valid) << c.what;
    }

    // Built-in entries and appended types stop at the table's size.
    for (int i = 0; i < 110; ++i)
        m_context.tables.ColtypeTable->push_back({"t" + std::to_string(i), QStringLiteral("T%1").arg(i)});
    Colpreset full = base;
    ASSERT_TRUE(ValidateColumnPreset(m_context.tables, full));
    // 26 built-in entries and 111 user types, "u" included, would make 137. Validation appends
    // missing types until the slots are used up and still accepts the preset.
    EXPECT_EQ(full.items.size(), std::size_t(kColumnSlots));
}

TEST_F(ColumnPresetsTest, ManagementRenamesRemovesAndSaves)
{
    AddPreset(QStringLiteral("One"));
    AddPreset(QStringLiteral("Two"));
    ASSERT_TRUE(QFile::exists(PresetPath()));

    // Cancel changes nothing.
    ColumnPresetsWhenOpen<CColpresetManDlg>([](CColpresetManDlg& dialog) {
        dialog.List()->topLevelItem(0)->setSelected(true);
        // The removal touches the dialog's own copy of the presets, so after the rejection both
        // are still in the context's table.
        dialog.OnRemove();
        dialog.reject();
    });
    ManageColumnPresets(m_context.tables);
    ASSERT_NE(m_context.tables.ColpresetTable, nullptr);
    EXPECT_EQ(m_context.tables.ColpresetTable->size(), 2u);

    ColumnPresetsWhenOpen<CColpresetManDlg>([this](CColpresetManDlg& dialog) {
        QTreeWidget* list = dialog.List();
        ASSERT_EQ(list->topLevelItemCount(), 2);
        // The first column shows the position counted from 1.
        EXPECT_EQ(list->topLevelItem(1)->text(0), "2");
        auto* rename = dialog.findChild<QPushButton*>(QString::number(CColpresetManDlg::kRenameId));
        EXPECT_FALSE(rename->isEnabled());
        list->topLevelItem(0)->setSelected(true);
        list->topLevelItem(1)->setSelected(true);
        EXPECT_FALSE(rename->isEnabled()) << "two rows";
        list->topLevelItem(1)->setSelected(false);
        EXPECT_TRUE(rename->isEnabled());

        // Row 0 is "One". Renaming it to "One" passes, because a preset is not compared with
        // itself; "Two" belongs to the other row and is refused, which gives the single message
        // expected below.
        for (const char* name : {"One", "Two"}) {
            // Queued from inside the management dialog's action: the rename dialog opens a second
            // modal loop on top of the first and is then the active modal widget.
            ColumnPresetsWhenOpen<CColpresetRenameDlg>([name](CColpresetRenameDlg& rename) {
                rename.NameEdit()->setText(QLatin1String(name));
                ColumnPresetsClickOk(rename);
            });
            dialog.OnRename();
        }
        EXPECT_EQ(m_messages, QStringList{Text(u"ids_errsamename")}) << "its own name passes, another's not";
        dialog.OnRemove();
        // After the first removal the former second row is row 0 and has to be selected anew.
        list->topLevelItem(0)->setSelected(true);
        dialog.OnRemove();
        EXPECT_EQ(list->topLevelItemCount(), 0);
        ColumnPresetsClickOk(dialog);
    });
    ManageColumnPresets(m_context.tables);
    // Accepting an empty list leaves a null pointer rather than an empty table, and the preset
    // file goes too.
    EXPECT_EQ(m_context.tables.ColpresetTable, nullptr);
    EXPECT_FALSE(QFile::exists(PresetPath()));
}

} // namespace
