// The options tree: check and radio rules, value texts, the in-place editors and
// their life, notifications to the page, drawing, and data exchange.

#include "libs/parlo/parlo.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "tests/support/TestEnvironment.h"
#include "ui/Dialog.h"
#include "ui/MFCColorDialogEx.h"
#include "ui/TreeOptionsCtrl.h"
#include "ui/TreeOptionsDdx.h"
#include "ui/TreeOptionsEditors.h"
#include "ui/UiStyle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// A page whose control 1187 is the tree and which records every notification.
class OptionsPage : public MessageReceiver<CDialog>
{
public:
    // One notification, with its values copied out, so that nothing depends on the structure
    // behind lParam after the handler has returned.
    struct Note
    {
        WPARAM id;
        UINT code;
        QTreeWidgetItem* item;
    };
    std::vector<Note> notes;
    // Owned by the page as its Qt child, so it goes when the page is destroyed.
    CTreeOptionsCtrl* tree;

    // The object name ties the tree to its control id, which later arrives as the id of each note.
    // The single transparent image gives groups with image index 0 an icon without drawing
    // anything visible.
    OptionsPage()
    {
        tree = new CTreeOptionsCtrl(this);
        tree->setObjectName(CDialog::ControlName(kOptionsTreeControlId));
        QPixmap blank(16, 16);
        blank.fill(Qt::transparent);
        tree->SetImageList({QIcon(blank)});
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(tree);
        resize(420, 320);
    }
    // Records tree changes only and answers 0 to every message, without passing any on to the base
    // class.
    LRESULT OnMessage(Message& m) override
    {
        if (m.id == wm::OptionsTreeChanged) {
            const auto* n = reinterpret_cast<const TreeOptionsNotify*>(m.lParam);
            notes.push_back({m.wParam, n->code, n->item});
        }
        return 0;
    }
    // Keyboard input and focus changes need an active window, so tests call this before they
    // click, type or open editors. A failed ASSERT here leaves only this helper, and the calling
    // test goes on.
    void ShowActive()
    {
        show();
        activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(this));
    }
};

// Its range of 2 to 15 differs from the 0 to 100 of the plain spin, so a test can tell which class
// the tree created.
class SmallRangeSpin : public CTreeOptionsSpinCtrl
{
public:
    void GetDefaultRange(int& lower, int& upper) const override
    {
        lower = 2;
        upper = 15;
    }
};

// The ES_MULTILINE style makes the tree open its multi-line frame for the value in place of the
// single-line edit.
class MultiLineEdit : public CTreeOptionsEdit
{
public:
    DWORD GetWindowStyle() const override { return CTreeOptionsEdit::GetWindowStyle() | ES_MULTILINE; }
};

// Searches the row from the left edge of the viewport, one pixel below the row's top, for the
// first icon cell and returns the cell's middle. The item must be visible, so its parents have to
// be expanded first.
QPoint IconPoint(CTreeOptionsCtrl* tree, QTreeWidgetItem* item)
{
    const QRect row = tree->ItemRowRect(item);
    int left = 0;
    int right = 0;
    EXPECT_TRUE(tree->FindIconCell(0, tree->viewport()->width(), row.top() + 1, left, right));
    return QPoint((left + right) / 2, row.center().y());
}

QPoint LabelPoint(CTreeOptionsCtrl* tree, QTreeWidgetItem* item)
{
    return tree->ItemTextRect(item).center();
}

// The click goes to the viewport, because an item view receives its mouse events there and the row
// rectangles use its coordinates.
void Click(CTreeOptionsCtrl* tree, QPoint at)
{
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// Reads the item's record directly, so the item must have one. A partly checked parent counts as
// checked here, and Partial tells the two cases apart.
bool Checked(CTreeOptionsCtrl* tree, QTreeWidgetItem* item)
{
    return tree->GetItemData(item)->checked != 0;
}

bool Partial(CTreeOptionsCtrl* tree, QTreeWidgetItem* item)
{
    return tree->GetItemData(item)->partial != 0;
}

// Runs `act` on the next modal dialog once it is shown.
template <class Dialog, class Act>
void OnNextModal(Act act)
{
    // Must be called before the click that opens the dialog, because that click does not return
    // until the dialog closes. The timer then fires inside the dialog's own event loop. If no such
    // dialog appears, QTRY_VERIFY leaves the lambda and `act` is not run. Whatever `act` captures
    // by reference must live until then.
    QTimer::singleShot(0, [act] {
        QTRY_VERIFY(qobject_cast<Dialog*>(QApplication::activeModalWidget()));
        act(qobject_cast<Dialog*>(QApplication::activeModalWidget()));
    });
}

} // namespace

TEST(TreeOptions, CheckBoxesUpdateTheirChildrenAndOneParentLevel)
{
    OptionsPage page;
    CTreeOptionsCtrl* tree = page.tree;
    QTreeWidgetItem* grand = tree->InsertCheckBox("All", nullptr);
    QTreeWidgetItem* parent = tree->InsertCheckBox("Overlays", grand);
    QTreeWidgetItem* a = tree->InsertCheckBox("Grid", parent);
    QTreeWidgetItem* b = tree->InsertCheckBox("Rulers", parent);
    QTreeWidgetItem* c = tree->InsertCheckBox("Scale", parent);
    QTreeWidgetItem* radio = tree->InsertRadioButton("Mode", a, true);

    // One checked child out of three makes the parent both checked and partial.
    tree->CheckItem(a, true);
    EXPECT_TRUE(Checked(tree, parent));
    EXPECT_TRUE(Partial(tree, parent));
    EXPECT_FALSE(Checked(tree, grand)) << "only one parent level follows";
    bool selected = false;
    ASSERT_TRUE(tree->IsRadioSelected(radio, selected));
    EXPECT_TRUE(selected) << "a radio child keeps its state";

    // With all three children checked the partial mark goes away, and clearing them one by one
    // below ends with the parent unchecked.
    tree->CheckItem(b, true);
    tree->CheckItem(c, true);
    EXPECT_TRUE(Checked(tree, parent));
    EXPECT_FALSE(Partial(tree, parent));

    for (QTreeWidgetItem* child : {a, b, c})
        tree->CheckItem(child, false);
    EXPECT_FALSE(Checked(tree, parent));
    EXPECT_FALSE(Partial(tree, parent));

    // Toggling the parent sets its direct check-box children only.
    tree->CheckItem(parent, true);
    EXPECT_TRUE(Checked(tree, a) && Checked(tree, b) && Checked(tree, c));
    EXPECT_TRUE(Checked(tree, grand)) << "the parent's own parent follows it";

    // Check operations on another kind answer false and change nothing.
    bool state = false;
    EXPECT_FALSE(tree->CheckItem(radio, true));
    EXPECT_FALSE(tree->IsItemChecked(radio, state));
    EXPECT_FALSE(tree->SelectRadioItem(a));
}

TEST(TreeOptions, PressesAndSpaceToggleByTheRulesAndNotifyThePage)
{
    OptionsPage page;
    CTreeOptionsCtrl* tree = page.tree;
    QTreeWidgetItem* box = tree->InsertCheckBox("Beep", nullptr);
    QTreeWidgetItem* off = tree->InsertCheckBox("Locked", nullptr);
    // Only the check box is disabled. The item can still become the current one, which the Space
    // key check below relies on.
    tree->EnableCheckItem(off, false);
    page.ShowActive();

    Click(tree, LabelPoint(tree, box));
    EXPECT_FALSE(Checked(tree, box)) << "icon-only toggling ignores the label";
    EXPECT_TRUE(page.notes.empty());

    Click(tree, IconPoint(tree, box));
    EXPECT_TRUE(Checked(tree, box));
    ASSERT_EQ(page.notes.size(), 1u);
    // Code 0 reports a toggle, as opposed to kTreeNotifyEditChange, which comes from typing in an
    // editor.
    EXPECT_EQ(page.notes[0].code, 0u);
    EXPECT_EQ(page.notes[0].item, box);
    EXPECT_EQ(page.notes[0].id, WPARAM(kOptionsTreeControlId));

    // From here a press on the label counts too, and it clears the box that the icon press had
    // checked.
    tree->SetToggleOverIconOnly(false);
    Click(tree, LabelPoint(tree, box));
    EXPECT_FALSE(Checked(tree, box));

    // Neither the press on the icon nor the Space key may change the disabled box or send a note.
    page.notes.clear();
    Click(tree, IconPoint(tree, off));
    tree->setCurrentItem(off);
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_FALSE(Checked(tree, off)) << "a disabled check box does not change";
    EXPECT_TRUE(page.notes.empty());

    // The label press left this box unchecked, so Space checks it and sends a single note.
    tree->setCurrentItem(box);
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_TRUE(Checked(tree, box));
    EXPECT_EQ(page.notes.size(), 1u);
}

// Radio buttons are numbered by walking the group's children from the first one, and the walk
// stops at the first child that is no radio button. Here mm, cm and m are 0, 1 and 2, "Note" ends
// the walk, and km behind it cannot be reached by index.
TEST(TreeOptions, RadioGroupsSelectByIndexAndStopAtTheFirstOtherItem)
{
    OptionsPage page;
    CTreeOptionsCtrl* tree = page.tree;
    QTreeWidgetItem* group = tree->InsertGroup("Units", 0, nullptr);
    QTreeWidgetItem* r0 = tree->InsertRadioButton("mm", group, true);
    QTreeWidgetItem* r1 = tree->InsertRadioButton("cm", group);
    QTreeWidgetItem* r2 = tree->InsertRadioButton("m", group);
    tree->InsertItem("Note", group);
    QTreeWidgetItem* beyond = tree->InsertRadioButton("km", group);
    tree->expandAll();

    ASSERT_TRUE(tree->SelectRadioByIndex(group, 2));
    // Each flag starts with the opposite of the expected value, so a call that leaves it alone
    // cannot pass.
    bool s0 = true, s1 = true, s2 = false;
    tree->IsRadioSelected(r0, s0);
    tree->IsRadioSelected(r1, s1);
    tree->IsRadioSelected(r2, s2);
    EXPECT_FALSE(s0);
    EXPECT_FALSE(s1);
    EXPECT_TRUE(s2);

    int index = -5;
    QTreeWidgetItem* chosen = nullptr;
    EXPECT_TRUE(tree->GetRadioSelection(group, index, chosen));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(chosen, r2);

    EXPECT_FALSE(tree->SelectRadioByIndex(group, 4)) << "the walk ends at the first item that is no radio";
    bool sb = true;
    tree->IsRadioSelected(beyond, sb);
    EXPECT_FALSE(sb);
    // The item can still be selected directly, and that clears the walk from mm to m.
    tree->SelectRadioItem(beyond);
    tree->IsRadioSelected(r2, s2);
    EXPECT_FALSE(s2) << "selecting one clears the group's walk";

    tree->SelectRadioByIndex(group, 9);
    // Passes when no selection is reported, or when the one reported is km.
    EXPECT_FALSE(tree->GetRadioSelection(group, index, chosen) && chosen != beyond);

    QTreeWidgetItem* empty = tree->InsertGroup("Empty", 0, nullptr);
    tree->InsertRadioButton("a", empty);
    // A group with nothing selected resets both outputs, which still held values from the earlier
    // calls.
    EXPECT_FALSE(tree->GetRadioSelection(empty, index, chosen));
    EXPECT_EQ(index, -1);
    EXPECT_EQ(chosen, nullptr);

    // A press on the selected radio notifies again.
    page.ShowActive();
    // Selecting by call sends no note, so the two counted below both come from the presses.
    tree->SelectRadioItem(r1);
    Click(tree, IconPoint(tree, r1));
    Click(tree, IconPoint(tree, r1));
    EXPECT_EQ(page.notes.size(), 2u);
}

TEST(TreeOptions, ValueTexts)
{
    OptionsPage page;
    CTreeOptionsCtrl* tree = page.tree;
    struct Case
    {
        const char* text;
        const char* value;
        const char* expected;
    } cases[] = {
        {"Gain: 5", "7", "Gain: 7"},
        {"Gain", "7", "Gain: 7"},
        {"Path: a: b", "c", "Path: c"},
    };
    // The value starts after the first separator, so in "Path: a: b" the whole of "a: b" is
    // replaced by "c". Without a separator, one is added before the value.
    for (const Case& c : cases) {
        QTreeWidgetItem* item = tree->InsertItem(c.text, nullptr);
        tree->SetItemValueText(item, c.value);
        EXPECT_EQ(item->text(0), c.expected) << c.text;
        EXPECT_EQ(tree->GetItemValueText(item), c.value) << c.text;
    }
    QTreeWidgetItem* plain = tree->InsertItem("Gain", nullptr);
    // With no separator in the text there is nothing to strip, and the value reads as empty.
    tree->StripItemValue(plain);
    EXPECT_EQ(plain->text(0), "Gain");
    EXPECT_EQ(tree->GetItemValueText(plain), "");

    QTreeWidgetItem* colour = tree->InsertItem("Colour", nullptr);
    tree->SetItemColour(colour, RGB(255, 128, 0));
    // The text gives red, green and blue in that order as hex digits: 255, 128, 0 becomes FF8000,
    // whatever the byte order inside the RGB value.
    EXPECT_EQ(colour->text(0), "Colour: &FF8000");
    EXPECT_EQ(tree->GetItemColour(colour), RGB(255, 128, 0));

    QTreeWidgetItem* address = tree->InsertItem("Host", nullptr);
    // The highest byte comes first: C0, A8, 01, 02 are 192, 168, 1, 2.
    tree->SetItemIPAddress(address, 0xC0A80102);
    EXPECT_EQ(address->text(0), "Host: 192.168.1.2");

    // The separator belongs to the tree as a whole and is used for values set after this call.
    tree->SetTextSeparator(" = ");
    QTreeWidgetItem* next = tree->InsertItem("Offset", nullptr);
    tree->SetItemValueText(next, "3");
    EXPECT_EQ(next->text(0), "Offset = 3");
}

// Follows one editor after another through the ways of closing it: choosing another item,
// collapsing the parent and scrolling. In each case the edited value must end up in the item's
// text.
TEST(TreeOptions, SelectingAValueItemOpensItsEditorAndLeavingItCommits)
{
    OptionsPage page;
    CTreeOptionsCtrl* tree = page.tree;
    QTreeWidgetItem* group = tree->InsertGroup("Camera", 0, nullptr);
    QTreeWidgetItem* gain = tree->InsertItem("Gain: 5", group);
    tree->SetItemNumEditor(gain, TreeEditorClass::Of<CTreeOptionsNumEdit>());
    QTreeWidgetItem* offset = tree->InsertItem("Offset: 3", group);
    tree->SetItemSpinEditor(offset, TreeEditorClass::Of<CTreeOptionsSpinCtrl>());
    // Enough rows to make the tree scroll, which the last step needs.
    for (int i = 0; i < 40; ++i)
        tree->InsertItem(QString("Filler %1").arg(i), nullptr);
    tree->expandAll();
    page.ShowActive();

    tree->setCurrentItem(gain);
    ASSERT_TRUE(tree->EditEditor());
    EXPECT_EQ(tree->ItemBeingEdited(), gain);
    EXPECT_EQ(tree->EditEditor()->text(), "5");
    // While the editor is open the value is taken out of the row text and lives only in the edit.
    EXPECT_EQ(gain->text(0), "Gain");
    EXPECT_EQ(tree->EditEditor()->objectName(), "101");

    tree->EditEditor()->setText("12");
    // Choosing another item commits the open edit first and then opens the editor of the new item.
    tree->setCurrentItem(offset);
    EXPECT_EQ(gain->text(0), "Gain: 12");
    ASSERT_TRUE(tree->EditEditor());
    EXPECT_EQ(tree->ItemBeingEdited(), offset);

    // The spin takes the edit's right end and keeps the edit open when clicked.
    CTreeOptionsSpinCtrl* spin = tree->SpinEditor();
    ASSERT_TRUE(spin);
    EXPECT_EQ(spin->geometry().right(), tree->ItemRowRect(offset).right());
    // QRect::right() is the last column inside the rectangle, so the + 1 means that edit and spin
    // touch without a gap.
    EXPECT_EQ(tree->EditEditor()->geometry().right() + 1, spin->geometry().left());
    EXPECT_EQ(spin->Lower(), 0);
    EXPECT_EQ(spin->Upper(), 100);
    // The first tool button is the one that counts up, so one click turns 3 into 4.
    QToolButton* up = spin->findChildren<QToolButton*>().value(0);
    ASSERT_TRUE(up);
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(tree->EditEditor()->text(), "4");
    EXPECT_EQ(tree->ItemBeingEdited(), offset);

    tree->collapseItem(group);
    EXPECT_EQ(tree->ItemBeingEdited(), nullptr);
    EXPECT_EQ(offset->text(0), "Offset: 4");

    tree->expandItem(group);
    // Clearing the current item first makes the next call a real change, because editors open when
    // the current item changes.
    tree->setCurrentItem(nullptr);
    tree->setCurrentItem(gain);
    ASSERT_TRUE(tree->EditEditor());
    // Scrolling closes the editor, and the value committed earlier is back in the row text.
    tree->verticalScrollBar()->setValue(tree->verticalScrollBar()->maximum());
    EXPECT_EQ(tree->ItemBeingEdited(), nullptr);
    EXPECT_EQ(gain->text(0), "Gain: 12");
}

TEST(TreeOptions, EditHeightFollowsTheRowTextWithATwentyPixelFloor)
{
    CTreeOptionsEdit edit;
    // A text height of 16 is raised to the floor of 20, while 24 is kept.
    EXPECT_EQ(edit.GetHeight(16), 20);
    EXPECT_EQ(edit.GetHeight(24), 24);

    OptionsPage page;
    CTreeOptionsCtrl* tree = page.tree;
    QFont big = tree->font();
    // A 30 pixel font makes the row text taller than the floor, so the height compared below
    // really comes from the text.
    big.setPixelSize(30);
    tree->setFont(big);
    QTreeWidgetItem* item = tree->InsertItem("Gain: 5", nullptr);
    tree->SetItemNumEditor(item, TreeEditorClass::Of<CTreeOptionsNumEdit>());
    page.ShowActive();
    tree->setCurrentItem(item);
    ASSERT_TRUE(tree->EditEditor());
    const int textHeight = tree->ItemTextRect(item).height();
    EXPECT_GT(textHeight, 20);
    EXPECT_EQ(tree->EditEditor()->height(), textHeight);
    // right() is the last column of the text, so + 3 leaves two free columns before the edit.
    EXPECT_EQ(tree->EditEditor()->x(), tree->ItemTextRect(item).right() + 3);
}

TEST(TreeOptions, SpinRangeComesFromTheAttachedClass)
{
    OptionsPage page;
    CTreeOptionsCtrl* tree = page.tree;
    QTreeWidgetItem* item = tree->InsertItem("Level: 3", nullptr);
    // The tree is given the class, not an object, and creates the spin itself when the item is
    // opened.
    tree->SetItemSpinEditor(item, TreeEditorClass::Of<SmallRangeSpin>());
    page.ShowActive();
    tree->setCurrentItem(item);
    ASSERT_TRUE(tree->SpinEditor());
    EXPECT_EQ(tree->SpinEditor()->Lower(), 2);
    EXPECT_EQ(tree->SpinEditor()->Upper(), 15);
}

TEST(TreeOptions, TypingInANumericEditNotifiesEachChangeButNotTheInitialText)
{
    OptionsPage page;
    CTreeOptionsCtrl* tree = page.tree;
    QTreeWidgetItem* item = tree->InsertItem("Gain: 5", nullptr);
    tree->SetItemNumEditor(item, TreeEditorClass::Of<CTreeOptionsNumEdit>());
    page.ShowActive();
    tree->setCurrentItem(item);
    ASSERT_TRUE(tree->EditEditor());
    // Filling the edit with "5" on opening must not count as a change by the user.
    EXPECT_TRUE(page.notes.empty());

    tree->EditEditor()->setFocus();
    // Two keys make two changes and therefore two notes.
    QTest::keyClicks(tree->EditEditor(), "12");
    ASSERT_EQ(page.notes.size(), 2u);
    for (const auto& note : page.notes) {
        EXPECT_EQ(note.code, kTreeNotifyEditChange);
        EXPECT_EQ(note.item, item);
    }
}

TEST(TreeOptions, PathItemBrowsesWithTheEditKeptOpen)
{
    parlo_init(SourceDir() + "/res/parlo", "en");
    QTemporaryDir dir;
    const QString chosen = dir.filePath("viewer");
    {
        // Creates an empty file that the dialog can choose, and leaving the block closes it.
        QFile file(chosen);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    OptionsPage page;
    CTreeOptionsCtrl* tree = page.tree;
    QTreeWidgetItem* item = tree->InsertItem("Program: /usr/bin/old", nullptr);
    tree->SetItemEditor(item, TreeEditorClass::Of<CTreeOptionsEditEx>());
    TreeOptionItem* rec = tree->GetItemData(item);
    // The record is set up by hand: the main class is the edit, the secondary class puts the
    // browse button beside it, and the kind says that the value is a file.
    rec->secondaryClass = TreeEditorClass::Of<CTreeOptionsBrowseButton>();
    rec->kind = kTreeOptionFileValue;
    QTreeWidgetItem* other = tree->InsertItem("Other", nullptr);
    page.ShowActive();
    tree->setCurrentItem(item);
    ASSERT_TRUE(tree->BrowseEditor());
    CTreeOptionsBrowseButton* button = tree->BrowseEditor();
    EXPECT_EQ(button->text(), "...");
    EXPECT_EQ(button->geometry().right(), tree->ItemRowRect(item).right());
    EXPECT_EQ(tree->EditEditor()->geometry().right() + 1, button->geometry().left());

    // Cancel changes nothing; the edit stays open while the dialog runs.
    bool sawOpenEdit = false;
    QString okText;
    OnNextModal<CTreeOptionsFileDialog>([&](CTreeOptionsFileDialog* dialog) {
        // Has to be read while the dialog is running, since the point is that the edit survives
        // losing the focus to it.
        sawOpenEdit = tree->ItemBeingEdited() == item && tree->EditEditor();
        auto* box = dialog->findChild<QDialogButtonBox*>();
        okText = box ? box->button(QDialogButtonBox::Open) ? box->button(QDialogButtonBox::Open)->text()
                                                           : box->buttons().value(0)->text()
                     : QString();
        dialog->reject();
    });
    button->setFocus();
    // Returns only after the dialog has closed, so the values set in the lambda can be checked
    // right away.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(sawOpenEdit);
    EXPECT_EQ(okText, "OK");
    ASSERT_TRUE(tree->EditEditor());
    EXPECT_EQ(tree->EditEditor()->text(), "/usr/bin/old");

    OnNextModal<CTreeOptionsFileDialog>([&](CTreeOptionsFileDialog* dialog) {
        dialog->selectFile(chosen);
        // QFileDialog::accept is protected, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(tree->EditEditor());
    EXPECT_EQ(tree->EditEditor()->text(), chosen);

    // Tab moves to the button and the edit stays; the focus leaving for another
    // window commits and closes.
    page.ShowActive();
    tree->EditEditor()->setFocus();
    QTest::keyClick(tree->EditEditor(), Qt::Key_Tab);

    // The button belongs to the same item as the edit, so moving the focus between them neither
    // commits nor closes.
    EXPECT_TRUE(button->hasFocus());
    EXPECT_EQ(tree->ItemBeingEdited(), item);

    QDialog elsewhere;
    auto* field = new QLineEdit(&elsewhere);
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    field->setFocus();
    // Retries while events are processed, because the editor need not be closed at once when the
    // focus leaves.
    QTRY_COMPARE(tree->ItemBeingEdited(), nullptr);
    EXPECT_EQ(item->text(0), "Program: " + chosen);
    Q_UNUSED(other);
}

TEST(TreeOptions, FileFiltersConvertFromTheWindowsForm)
{
    EXPECT_EQ(QtFileFilterFromMfc("All Files|*.*||"), "All Files (*.*)");
    // Descriptions and patterns alternate in the Windows form. Each pair becomes one Qt filter,
    // with the semicolons between patterns turned into spaces, and ";;" joins the filters.
    EXPECT_EQ(QtFileFilterFromMfc("Programs|*.sh;*.py|All Files|*.*||"), "Programs (*.sh *.py);;All Files (*.*)");
    EXPECT_EQ(QtFileFilterFromMfc(""), "");
}

// The record's fullText holds the whole value, and the row shows only its first line followed by
// dots. Line ends change on the way: a stored "\r" appears as "\n" in the editor, and the commit
// writes "\r\n".
TEST(TreeOptions, MultiLineValueShowsItsFirstLineAndEditsAllOfThem)
{
    OptionsPage page;
    CTreeOptionsCtrl* tree = page.tree;
    QTreeWidgetItem* item = tree->InsertItem("Notes", nullptr);
    tree->SetItemEditor(item, TreeEditorClass::Of<MultiLineEdit>());
    TreeOptionItem* rec = tree->GetItemData(item);
    rec->fullText = "line 1\rline 2";
    tree->SetItemValueText(item, MultiLineEdit().FormatTextForDisplay(rec->fullText));
    EXPECT_EQ(item->text(0), "Notes: line 1...");
    tree->InsertItem("Other", nullptr);
    page.ShowActive();

    tree->setCurrentItem(item);
    ASSERT_TRUE(tree->MultiLineFrame());
    EXPECT_EQ(tree->MultiLineFrame()->Editor()->toPlainText(), "line 1\nline 2");
    tree->MultiLineFrame()->Editor()->setPlainText("first\nsecond");
    // The top-level item 1 is "Other", and moving there commits the text.
    tree->setCurrentItem(tree->topLevelItem(1));
    EXPECT_EQ(rec->fullText, "first\r\nsecond");
    EXPECT_EQ(item->text(0), "Notes: first...");
}

TEST(TreeOptions, IPAddressWithAnEmptyFieldAndAChosenColour)
{
    OptionsPage page;
    CTreeOptionsCtrl* tree = page.tree;
    QTreeWidgetItem* host = tree->InsertItem("Host", nullptr);
    tree->SetItemEditor(host, TreeEditorClass::Of<CTreeOptionsIPAddressCtrl>());
    tree->SetItemIPAddress(host, 0x0A000001);
    QTreeWidgetItem* colour = tree->InsertItem("Colour", nullptr);
    tree->SetItemEditor(colour, TreeEditorClass::Of<CTreeOptionsBrowseButton>());
    tree->GetItemData(colour)->kind = kTreeOptionColour;
    tree->SetItemColour(colour, RGB(255, 0, 0));
    page.ShowActive();

    tree->setCurrentItem(host);
    ASSERT_TRUE(tree->IPAddressEditor());
    tree->IPAddressEditor()->Field(0)->setText("192");
    tree->IPAddressEditor()->Field(3)->clear();
    tree->setCurrentItem(colour);
    EXPECT_EQ(tree->GetItemData(host)->ipAddress, 0x0A000001u);
    EXPECT_EQ(host->text(0), "Host: 10.0.0.1");

    ASSERT_TRUE(tree->BrowseEditor());
    EXPECT_EQ(colour->text(0), "Colour: &FF0000") << "a colour item keeps its value text while edited";
    OnNextModal<CMFCColorDialogEx>([](CMFCColorDialogEx* dialog) {
        dialog->SetNewColor(RGB(0, 128, 255));
        dialog->accept();
    });
    // Choosing a colour replaces the button. The QPointer becomes null when the old one is
    // deleted, so the new button cannot be mistaken for it.
    QPointer<CTreeOptionsBrowseButton> first = tree->BrowseEditor();
    QTest::mouseClick(tree->BrowseEditor(), Qt::LeftButton);
    EXPECT_EQ(tree->GetItemColour(colour), RGB(0, 128, 255));
    EXPECT_EQ(colour->text(0), "Colour: &0080FF");
    // The item's colour is set as soon as the click returns, but the editors may reopen later, so
    // this waits for them.
    QTRY_VERIFY(tree->BrowseEditor() && tree->BrowseEditor() != first.data());
    EXPECT_EQ(tree->BrowseEditor()->m_Color, RGB(0, 128, 255)) << "the editors reopen with the new colour";
}

TEST(TreeOptions, DataExchangeBothWays)
{
    OptionsPage page;
    CTreeOptionsCtrl* tree = page.tree;
    QTreeWidgetItem* number = tree->InsertItem("Count", nullptr);
    QTreeWidgetItem* text = tree->InsertItem("Name", nullptr);
    QTreeWidgetItem* parent = tree->InsertCheckBox("All", nullptr);
    QTreeWidgetItem* child = tree->InsertCheckBox("One", parent);
    QTreeWidgetItem* group = tree->InsertGroup("Mode", 0, nullptr);
    tree->InsertRadioButton("a", group);
    tree->InsertRadioButton("b", group);

    // The flag gives the direction: false writes the variable into the tree, and true reads the
    // tree into the variable.
    TreeDataExchange load{&page, false};
    TreeDataExchange save{&page, true};
    int value = 42;
    DdxTreeNumber(load, number, value);
    EXPECT_EQ(number->text(0), "Count: 42");

    struct Case
    {
        const char* text;
        int expected;
    } cases[] = {{"  -12abc", -12}, {"abc", 0}, {"+7", 7}, {"", 0}, {"99999999999", 2147483647}};
    // Leading blanks and a sign are accepted and reading stops at the first character that is no
    // digit, so "  -12abc" gives -12. Text without digits gives 0, and a number too large for an
    // int gives the largest int.
    for (const Case& c : cases) {
        tree->SetItemValueText(number, c.text);
        DdxTreeNumber(save, number, value);
        EXPECT_EQ(value, c.expected) << c.text;
    }

    int on = 1;
    DdxTreeCheck(load, parent, on);
    EXPECT_TRUE(Checked(tree, child)) << "loading a parent sets its children";
    int untouched = 7;
    // The item is no check box, so the variable keeps its 7, and the next call on a real check box
    // overwrites it with 1.
    DdxTreeCheck(save, number, untouched);
    EXPECT_EQ(untouched, 7);
    DdxTreeCheck(save, child, untouched);
    EXPECT_EQ(untouched, 1);

    QString name = "Scope A";
    DdxTreeText(load, text, name);
    EXPECT_EQ(text->text(0), "Name: Scope A");
    tree->SetItemValueText(text, "Scope B");
    DdxTreeText(save, text, name);
    EXPECT_EQ(name, "Scope B");

    tree->SelectRadioByIndex(group, 1);
    int index = -1;
    GetTreeRadioSelection(group, index, *tree);
    EXPECT_EQ(index, 1);

    // Without the tree the exchange does nothing.
    QWidget empty;
    // This widget holds no tree, so the number must keep its value even when saving.
    TreeDataExchange none{&empty, true};
    int kept = 5;
    DdxTreeNumber(none, number, kept);
    EXPECT_EQ(kept, 5);
}

TEST(TreeOptions, DuplicatesCopyRecordsAndDeletionFreesEditors)
{
    // Held by pointer so that the page can be destroyed in the middle of the test.
    auto page = std::make_unique<OptionsPage>();
    CTreeOptionsCtrl* tree = page->tree;
    QTreeWidgetItem* group = tree->InsertGroup("Group", 0, nullptr);
    QTreeWidgetItem* box = tree->InsertCheckBox("Box", group, true, 77);
    QTreeWidgetItem* gain = tree->InsertItem("Gain: 5", group);
    tree->SetItemSpinEditor(gain, TreeEditorClass::Of<CTreeOptionsSpinCtrl>());

    // A null parent puts the copy at the top level. Each copied item gets a record of its own,
    // with the same check state, user data and kind.
    QTreeWidgetItem* copy = tree->DuplicateBranch(group, nullptr);
    ASSERT_EQ(copy->childCount(), 2);
    TreeOptionItem* copied = tree->GetItemData(copy->child(0));
    ASSERT_TRUE(copied);
    EXPECT_NE(copied, tree->GetItemData(box));
    EXPECT_EQ(copied->userData, 77);
    EXPECT_TRUE(copied->checked);
    EXPECT_EQ(tree->GetItemData(copy->child(1))->kind, kTreeOptionSpinValue);

    page->ShowActive();
    tree->setCurrentItem(gain);
    QPointer<CTreeOptionsEdit> edit = tree->EditEditor();
    ASSERT_TRUE(edit);
    // The item is deleted directly and not through the tree's own methods, while its editor is
    // open. The tree must notice this and forget the item, or it would keep a dangling pointer.
    delete gain; // deleted by other means: its editors go with it
    EXPECT_EQ(tree->ItemBeingEdited(), nullptr);

    // The copy does not depend on the deleted original, so its spin editor can still be opened.
    tree->setCurrentItem(copy->child(1));
    edit = tree->EditEditor();
    ASSERT_TRUE(edit);
    page.reset(); // destroyed with an editor open
    EXPECT_TRUE(edit.isNull());
}

TEST(TreeOptions, DrawsGlyphCellsPartialParentsAndGreyItems)
{
    for (int style : {0, 4}) {
        // Set before the page is built, so that the tree takes its glyph sizes and drawing from
        // this style from the start.
        InstallUiStyle(style);
        OptionsPage page;
        CTreeOptionsCtrl* tree = page.tree;
        QTreeWidgetItem* parent = tree->InsertCheckBox("Overlays", nullptr);
        QTreeWidgetItem* a = tree->InsertCheckBox("Grid", parent);
        tree->InsertCheckBox("Rulers", parent);
        QTreeWidgetItem* group = tree->InsertGroup("Units", 0, nullptr);
        tree->InsertRadioButton("mm", group, true);
        tree->InsertRadioButton("cm", group);
        QTreeWidgetItem* grey = tree->InsertCheckBox("Locked", nullptr, true);
        tree->EnableCheckItem(grey, false);
        QTreeWidgetItem* level = tree->InsertItem("Level: 3", nullptr);
        tree->SetItemSpinEditor(level, TreeEditorClass::Of<CTreeOptionsSpinCtrl>());
        tree->expandAll();
        tree->CheckItem(a, true);
        page.ShowActive();
        // Opens the spin editor, so that the picture contains one as well.
        tree->setCurrentItem(level);

        const QImage shot = page.grab().toImage();
        if (qEnvironmentVariableIsSet("NORVANE_SCREENSHOT_DIR"))
            shot.save(QString("%1/tree-options-style%2.png").arg(qEnvironmentVariable("NORVANE_SCREENSHOT_DIR")).arg(style));

        // The partial parent's cell is filled with the button colour around its glyph.
        const QPoint treeOrigin = tree->viewport()->mapTo(&page, QPoint(0, 0));
        const QRect row = tree->ItemRowRect(parent);
        int left = 0, right = 0;
        ASSERT_TRUE(tree->FindIconCell(0, tree->viewport()->width(), row.top() + 1, left, right));
        // The cell's top left pixel lies outside the glyph and shows the fill. The position is
        // used as an image pixel directly, which fits a device pixel ratio of 1.
        const QColor corner = shot.pixelColor(treeOrigin + QPoint(left, row.top()));
        EXPECT_EQ(corner, tree->palette().color(QPalette::Button)) << "style " << style;
        EXPECT_TRUE(tree->CheckGlyphSize().isValid());
        EXPECT_TRUE(tree->RadioGlyphSize().isValid());
        ASSERT_TRUE(tree->SpinEditor());
    }
    // The style applies to the whole program, so it is put back for the tests that follow.
    InstallUiStyle(0);
}
