// The check-list combo: clicks in the open list toggle items and keep it open.

#include "ui/CheckComboBox.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>

namespace {

TEST(CheckComboBox, AClickTogglesTheItemKeepsTheListOpenAndTheSelection)
{
    CCheckComboBox combo;
    combo.addItems({"Name", "Length", "Area"});
    combo.SetChecked(2, true);
    combo.setCurrentIndex(0);
    QStringList notices;
    QObject::connect(&combo, &CCheckComboBox::selChange, [&](int i) { notices << QString("change %1").arg(i); });
    QObject::connect(&combo, &CCheckComboBox::selEndOk, [&](int i) { notices << QString("endok %1").arg(i); });
    combo.show();
    combo.showPopup();
    QAbstractItemView* list = combo.view();
    ASSERT_TRUE(list->isVisible());

    const QPoint second = list->visualRect(combo.model()->index(1, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);
    EXPECT_TRUE(combo.IsChecked(1));
    EXPECT_EQ(notices, (QStringList{"change 1", "endok 1"}));
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(combo.currentIndex(), 0);

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);
    EXPECT_FALSE(combo.IsChecked(1));
    EXPECT_TRUE(combo.IsChecked(2));

    // Below the last item nothing changes and the list stays open.
    const QRect last = list->visualRect(combo.model()->index(2, 0));
    notices.clear();
    EXPECT_FALSE(combo.ToggleItemAt(QPoint(last.center().x(), last.bottom() + 5)));
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_FALSE(combo.IsChecked(0));
    EXPECT_TRUE(combo.IsChecked(2));
    EXPECT_TRUE(list->isVisible());

    // Return closes the list without choosing the highlighted item.
    list->setCurrentIndex(combo.model()->index(2, 0));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(combo.currentIndex(), 0);
}

} // namespace
