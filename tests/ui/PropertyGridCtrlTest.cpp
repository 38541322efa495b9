// The property grid control: groups that fold, editing a value cell with the mouse
// and the keyboard, the owner's notification, boolean labels, and the font item's
// record.

#include "ui/MFCPropertyGridColorProperty.h"
#include "ui/PropertyGridCtrl.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

namespace {

// Gives each test a shown grid with one group and three items: a number, a flag and a text. The
// items are handed to the group and the group to the grid; the pointers kept here are for access,
// and the tests delete none of them.
class PropertyGridCtrlTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_grid.resize(300, 300);
        m_grid.EnableHeaderCtrl(false);
        m_grid.SetBoolLabels(QStringLiteral("Yes"), QStringLiteral("No"));
        auto* group = new CMFCPropertyGridProperty(QStringLiteral("Group"));
        m_number = new CMFCPropertyGridProperty(QStringLiteral("Number"), QVariant(3), QString(), 0x10000001);
        // The range 1 to 8 matters to the first test, which types a value beyond it.
        m_number->EnableSpinControl(true, 1, 8);
        m_flag = new CMFCPropertyGridProperty(QStringLiteral("Flag"), QVariant(false));
        m_text = new CMFCPropertyGridProperty(QStringLiteral("Text"), QVariant(QStringLiteral("abc")));
        group->AddSubItem(m_number);
        group->AddSubItem(m_flag);
        group->AddSubItem(m_text);
        m_grid.AddProperty(group);
        m_grid.show();
        // The tests click into cells and read pixels, so the window has to be on screen first. A
        // failure here keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_grid));
    }
    // The point is in viewport coordinates, so clicks made with it must go to the grid's viewport,
    // not to the grid.
    QPoint ValueCell(CMFCPropertyGridProperty* item) { return item->ValueRect().center(); }

    CMFCPropertyGridCtrl m_grid;
    CMFCPropertyGridProperty* m_number = nullptr;
    CMFCPropertyGridProperty* m_flag = nullptr;
    CMFCPropertyGridProperty* m_text = nullptr;
};

TEST_F(PropertyGridCtrlTest, ClickingAValueCellEditsItAndEnterTellsTheOwner)
{
    EXPECT_TRUE(m_grid.isHeaderHidden());
    // Created after the set-up, so it counts only what the edits of this test cause.
    QSignalSpy changed(&m_grid, &CMFCPropertyGridCtrl::propertyChanged);
    QTest::mouseClick(m_grid.viewport(), Qt::LeftButton, {}, ValueCell(m_number));
    ASSERT_EQ(m_grid.GetCurSel(), m_number);
    auto* spin = qobject_cast<QSpinBox*>(m_number->InPlaceEdit());
    ASSERT_NE(spin, nullptr);
    // Selects the present 3 so that the typed digits replace it; otherwise they would be added to
    // it.
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, QStringLiteral("12"));
    QTest::keyClick(spin, Qt::Key_Return);
    EXPECT_EQ(m_grid.GetCurSel(), nullptr);
    // The owner clamps; the grid hands on what was typed.
    EXPECT_EQ(m_number->GetValue(), QVariant(12));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<CMFCPropertyGridProperty*>(), m_number);

    // Escape drops the edit; the same value again tells nobody.
    QTest::mouseClick(m_grid.viewport(), Qt::LeftButton, {}, ValueCell(m_text));
    auto* line = qobject_cast<QLineEdit*>(m_text->InPlaceEdit());
    ASSERT_NE(line, nullptr);
    // This changes the editor alone. The item's value would follow only when the edit is accepted.
    line->setText(QStringLiteral("dropped"));
    QTest::keyClick(line, Qt::Key_Escape);
    EXPECT_EQ(m_text->GetValue(), QVariant(QStringLiteral("abc")));
    QTest::mouseClick(m_grid.viewport(), Qt::LeftButton, {}, ValueCell(m_text));
    // The editor is asked for again because Escape ended the earlier one, and the click opened a
    // new edit.
    QTest::keyClick(m_text->InPlaceEdit(), Qt::Key_Return);
    // Still the one notification from the number: neither the dropped edit nor the unchanged text
    // added another.
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(PropertyGridCtrlTest, BooleansShowTheirLabelsAndAreChosenFromThem)
{
    EXPECT_EQ(m_flag->FormatProperty(), QStringLiteral("No"));
    QSignalSpy changed(&m_grid, &CMFCPropertyGridCtrl::propertyChanged);
    ASSERT_TRUE(m_grid.EditItem(m_flag));
    QComboBox* combo = m_flag->Combo();
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Yes"));
    combo->setCurrentIndex(0);
    // Setting the index in code does not make a combo box emit activated, which Qt keeps for a
    // choice by the user, so the signal is sent by hand.
    emit combo->activated(0);
    EXPECT_EQ(m_flag->GetValue(), QVariant(true));
    EXPECT_EQ(m_flag->FormatProperty(), QStringLiteral("Yes"));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(PropertyGridCtrlTest, GroupsFoldAndRemovingItemsEndsTheirEdit)
{
    CMFCPropertyGridProperty* group = m_grid.GetProperty(0);
    EXPECT_TRUE(group->TreeItem()->isExpanded());
    group->Expand(false);
    EXPECT_FALSE(group->TreeItem()->isExpanded());
    group->Expand(true);

    // An edit is open on purpose when the items go: the grid must let go of the edited item, so
    // that no current selection is left.
    ASSERT_TRUE(m_grid.EditItem(m_text));
    group->RemoveAllSubItems();
    EXPECT_EQ(m_grid.GetCurSel(), nullptr);
    EXPECT_EQ(group->GetSubItemsCount(), 0);
    EXPECT_EQ(group->TreeItem()->childCount(), 0);
}

TEST_F(PropertyGridCtrlTest, TheDescriptionAreaShowsTheCurrentItemInItsColours)
{
    PropertyGridColors colors;
    colors.descriptionBackground = QColor(10, 20, 30);
    colors.descriptionText = QColor(250, 240, 230);
    m_grid.SetCustomColors(colors);
    m_grid.EnableDescriptionArea();
    QWidget* area = m_grid.DescriptionArea();
    ASSERT_NE(area, nullptr);
    // The rows end where the area begins.
    EXPECT_EQ(m_grid.viewport()->geometry().bottom() + 1, area->geometry().top());
    EXPECT_EQ(area->geometry().bottom(), m_grid.contentsRect().bottom());

    m_grid.setCurrentItem(m_number->TreeItem());
    const QImage image = area->grab().toImage();
    // Two pixels in from the lower right corner is clear of the text, so the plain background is
    // read there.
    EXPECT_EQ(image.pixelColor(area->width() - 2, area->height() - 2), QColor(10, 20, 30));
    // Smoothed letters blend with the background at their edges, so the search through the upper
    // left quarter is content with a single pixel in the exact text colour.
    bool nameDrawn = false;
    for (int y = 0; y < image.height() / 2 && !nameDrawn; ++y)
        for (int x = 0; x < image.width() / 2 && !nameDrawn; ++x)
            nameDrawn = image.pixelColor(x, y) == QColor(250, 240, 230);
    EXPECT_TRUE(nameDrawn);

    m_grid.EnableDescriptionArea(false);
    EXPECT_EQ(m_grid.DescriptionArea(), nullptr);
    EXPECT_EQ(m_grid.viewport()->geometry().bottom(), m_grid.contentsRect().bottom());
}

TEST_F(PropertyGridCtrlTest, AListDropsBelowTheWholeValueCell)
{
    auto* choice = new CMFCPropertyGridProperty(QStringLiteral("Choice"), QVariant(QStringLiteral("a")));
    choice->AddOption(QStringLiteral("a"));
    choice->AddOption(QStringLiteral("b"));
    // The value can then only be picked from the list, not typed.
    choice->AllowEdit(false);
    m_grid.GetProperty(0)->AddSubItem(choice);
    m_grid.AdjustLayout();
    ASSERT_TRUE(m_grid.EditItem(choice));
    QComboBox* combo = choice->Combo();
    ASSERT_NE(combo, nullptr);
    // The combo box itself is only the button at the cell's end.
    EXPECT_LT(combo->width(), choice->ValueRect().width() / 2);
    combo->showPopup();
    // The view sits in a container of its own, which is the window that pops up; its geometry is
    // therefore in screen coordinates.
    QWidget* list = combo->view()->parentWidget();
    ASSERT_TRUE(list->isVisible());
    const QRect value = choice->ValueRect();
    // The list must start directly under the cell: bottomLeft() is still inside it, so one pixel
    // is added before mapping to the screen.
    EXPECT_EQ(list->geometry().topLeft(), m_grid.viewport()->mapToGlobal(value.bottomLeft() + QPoint(0, 1)));
    EXPECT_GE(list->width(), value.width());
    combo->hidePopup();
}

TEST_F(PropertyGridCtrlTest, TheDotNetLookPaintsTheLeftMarginInTheGroupColour)
{
    PropertyGridColors colors;
    colors.background = QColor(250, 250, 250);
    colors.groupBackground = QColor(40, 60, 80);
    m_grid.SetCustomColors(colors);
    const QRect row = m_grid.visualItemRect(m_text->TreeItem());
    // Two pixels from the left edge, at the height of the text item's row. The check that follows
    // makes sure that this lies left of the row itself, in the margin.
    const QPoint margin(2, row.center().y());
    ASSERT_GT(row.left(), margin.x());
    m_grid.SetVSDotNetLook(true);
    EXPECT_EQ(m_grid.viewport()->grab().toImage().pixelColor(margin), QColor(40, 60, 80));
    // Switching back has to restore the plain background, so the look leaves nothing behind in the
    // margin.
    m_grid.SetVSDotNetLook(false);
    EXPECT_EQ(m_grid.viewport()->grab().toImage().pixelColor(margin), QColor(250, 250, 250));
}

// Passes a font through the byte record and back. FromFont writes into an existing record, so
// bytes it does not own must survive.
TEST(PropertyGridFontTest, TheRecordKeepsItsOtherFieldsThroughAFont)
{
    LogFontBytes record{};
    record[24] = 7; // a field the font does not carry
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    font.setBold(true);
    CMFCPropertyGridFontProperty::FromFont(font, record);
    EXPECT_EQ(record[24], 7);
    const QFont back = CMFCPropertyGridFontProperty::ToFont(record);
    EXPECT_EQ(back.family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(back.pixelSize(), 16);
    EXPECT_EQ(back.weight(), QFont::Bold);
    CMFCPropertyGridFontProperty item(QStringLiteral("Font"), record);
    // The label gives the size in points: 16 pixels at 96 per inch are 16 * 72 / 96 = 12.
    EXPECT_EQ(item.FormatProperty(), QStringLiteral("DejaVu Sans, 12"));
}

} // namespace
