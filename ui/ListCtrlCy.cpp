/*
 * A flat list view that turns its rows into clipboard text. Ctrl+C reaches CopyToClipboard, which
 * has RowsToCopy read the display texts from the model and then joins them; other keys go on to
 * the tree view.
 */
#include "ui/ListCtrlCy.h"

#include "ui/ClipboardRows.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>

CListCtrlCy::CListCtrlCy(QWidget* parent) : QTreeView(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // RowsToCopy relies on selectedRows, which reports only rows selected in full, so a click has
    // to select the whole row.
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

QList<QStringList> CListCtrlCy::RowsToCopy() const
{
    QList<QStringList> rows;
    const QAbstractItemModel* list = model();
    const int columns = header() ? header()->count() : 0;
    if (!list || columns <= 0)
        return rows;
    QList<int> rowNumbers;
    if (selectionModel()) {
        for (const QModelIndex& index : selectionModel()->selectedRows())
            rowNumbers.append(index.row());
        // The selection comes in no fixed order; after sorting, rows picked as 5, 2, 3 are copied
        // as 2, 3, 5.
        std::sort(rowNumbers.begin(), rowNumbers.end());
    }
    if (rowNumbers.isEmpty()) {
        for (int row = 0; row < list->rowCount(rootIndex()); ++row)
            rowNumbers.append(row);
    }
    for (int row : rowNumbers) {
        QStringList cells;
        for (int column = 0; column < columns; ++column)
            cells.append(list->index(row, column, rootIndex()).data(Qt::DisplayRole).toString());
        rows.append(cells);
    }
    return rows;
}

bool CListCtrlCy::CopyToClipboard()
{
    if (!model() || !header() || header()->count() <= 0)
        return false;
    const QString text = JoinRowsForClipboard(RowsToCopy());
    if (text.isEmpty())
        return false;
    QGuiApplication::clipboard()->setText(text);
    return true;
}

void CListCtrlCy::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+C copies our rows, not the view's current cell (its own copy).
    if (event->key() == Qt::Key_C && (event->modifiers() & Qt::ControlModifier)) {
        // Without a selection the key copies nothing but is still consumed; a direct call of
        // CopyToClipboard takes every row then.
        if (selectionModel() && selectionModel()->hasSelection())
            CopyToClipboard();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}
