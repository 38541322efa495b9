// Copying a list's rows with Ctrl+C.

#include "ui/ListCtrlCy.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QStandardItemModel>
#include <QTest>

namespace {

struct ListFixture : testing::Test
{
    // Declared before the list, so the list is destroyed first and never outlives this model.
    QStandardItemModel model;
    CListCtrlCy list;
    ListFixture()
    {
        const QStringList rows[] = {{"a", "b", "c"}, {"x", "y", "z"}, {"d", "e", "f"}};
        for (const QStringList& row : rows) {
            QList<QStandardItem*> items;
            for (const QString& cell : row)
                items.append(new QStandardItem(cell));
            model.appendRow(items);
        }
        list.setModel(&model);
        list.show();
        // A known text to start from, so a test can tell that nothing was copied.
        QApplication::clipboard()->setText("before");
    }
    void Select(int row)
    {
        // Adds to the selection instead of replacing it, and the Rows flag widens the one cell to
        // its whole row.
        list.selectionModel()->select(model.index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

TEST_F(ListFixture, CtrlCCopiesTheSelectedRowsInListOrder)
{
    // Selected from the bottom up, so copying in the order of selection would put "d" first.
    Select(2);
    Select(0);
    QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "a\tb\tc\r\nd\te\tf");
}

TEST_F(ListFixture, WithoutSelectionCtrlCDoesNothingButCopyTakesEveryRow)
{
    QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    // The direct call falls back to all rows; the key press above does not, as the unchanged
    // clipboard shows.
    EXPECT_TRUE(list.CopyToClipboard());
    EXPECT_EQ(QApplication::clipboard()->text(), "a\tb\tc\r\nx\ty\tz\r\nd\te\tf");
}

TEST_F(ListFixture, NoColumnsOrNoTextCopiesNothing)
{
    QStandardItemModel blank(1, 1);
    list.setModel(&blank); // one row with one empty cell
    // The single empty cell yields an empty text, which is not worth replacing the clipboard for.
    EXPECT_FALSE(list.CopyToClipboard());
    QStandardItemModel none;
    list.setModel(&none);
    EXPECT_FALSE(list.CopyToClipboard());
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
}

TEST_F(ListFixture, AnEmptyFirstRowKeepsItsLine)
{
    QStandardItemModel single;
    single.appendRow(new QStandardItem(""));
    single.appendRow(new QStandardItem("d"));
    list.setModel(&single);
    EXPECT_TRUE(list.CopyToClipboard());
    // Line breaks stand between rows and not after the last, so the empty first row is still
    // visible as a leading break.
    EXPECT_EQ(QApplication::clipboard()->text(), "\r\nd");
}

} // namespace
