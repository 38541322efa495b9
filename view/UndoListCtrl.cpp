/*
 * Shows an undo history as rows of a three-column table and turns mouse input on them into
 * signals. The history writes through the IUndoList methods; changes to rows, marks or the
 * selection mode end in contentChanged, so a listener can refresh its command states. In the other
 * direction a press, double click or drag moves no mark here: it goes out as jumpRequested or
 * dragRequested, and a mark gets checked only through SetMarks.
 */
#include "view/UndoListCtrl.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace {

enum Column
{
    MarkColumn = 0,
    NumberColumn = 1,
    LabelColumn = 2,
};

// The rows are written only by the history: none of them is edited or checked by
// hand, so a click on a mark is the pane's to handle.
constexpr Qt::ItemFlags kRowFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;

QTableWidgetItem* NewItem(const QString& text, Qt::Alignment alignment)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(kRowFlags);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    return item;
}

} // namespace

CUndoListCtrl::CUndoListCtrl(QWidget* parent) : QTableWidget(0, 3, parent)
{
    setObjectName(QStringLiteral("1"));
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    // A changed selection counts as changed content too, because whether rows can be deleted
    // depends on how many are selected.
    connect(this, &QTableWidget::itemSelectionChanged, this, &CUndoListCtrl::contentChanged);
}

void CUndoListCtrl::InsertRow(int row, int number, const QString& label)
{
    insertRow(row);
    QTableWidgetItem* mark = NewItem(QString(), Qt::AlignHCenter);
    // The state has to be set even though it is unchecked: an item without a check state shows no
    // box at all.
    mark->setCheckState(Qt::Unchecked);
    setItem(row, MarkColumn, mark);
    setItem(row, NumberColumn, NewItem(QString::number(number), Qt::AlignHCenter));
    QTableWidgetItem* text = NewItem(label, Qt::AlignLeft);
    text->setToolTip(label); // the label's tip, for labels wider than the column
    setItem(row, LabelColumn, text);
    emit contentChanged();
}

void CUndoListCtrl::DeleteRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    removeRow(row);
    emit contentChanged();
}

void CUndoListCtrl::DeleteAllRows()
{
    setRowCount(0);
    emit contentChanged();
}

void CUndoListCtrl::SetMarks(int row)
{
    for (int i = 0; i < rowCount(); ++i)
        if (QTableWidgetItem* mark = item(i, MarkColumn))
            mark->setCheckState(i == row ? Qt::Checked : Qt::Unchecked);
    emit contentChanged();
}

void CUndoListCtrl::SetSingleSelection(bool single)
{
    const SelectionMode mode = single ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection;
    // An unchanged mode returns before the signal, so repeated calls cost listeners nothing.
    if (selectionMode() == mode)
        return;
    setSelectionMode(mode);
    // A multiple selection made before does not carry over into single selection.
    if (single && selectionModel() && selectionModel()->selectedRows().size() > 1)
        clearSelection();
    emit contentChanged();
}

void CUndoListCtrl::Renumber()
{
    // Closes the gaps a deletion leaves: numbers 1, 3, 4 after the second row went become 1, 2, 3.
    for (int i = 0; i < rowCount(); ++i)
        if (QTableWidgetItem* number = item(i, NumberColumn))
            number->setText(QString::number(i + 1));
}

std::vector<int> CUndoListCtrl::SelectedRows() const
{
    std::vector<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    // The selection model promises no row order, while IUndoList promises an ascending one.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int CUndoListCtrl::CheckedRow() const
{
    for (int i = 0; i < rowCount(); ++i)
        if (const QTableWidgetItem* mark = item(i, MarkColumn); mark && mark->checkState() == Qt::Checked)
            return i;
    return -1;
}

QRect CUndoListCtrl::CheckBoxRect(int row) const
{
    // Asks the style where it draws the indicator, so the area that takes clicks matches the box
    // on screen. Without HasCheckIndicator the style would reserve no room for a box.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(model()->index(row, MarkColumn));
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.displayAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

void CUndoListCtrl::mousePressEvent(QMouseEvent* event)
{
    // Kept for startDrag, which runs only after the mouse has moved away from here, perhaps onto
    // another row.
    m_pressPoint = event->position().toPoint();
    // The base class goes first, so the selection is already up to date when a jump is reported.
    QTableWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    const QModelIndex index = indexAt(m_pressPoint);
    if (index.isValid() && index.column() == MarkColumn && CheckBoxRect(index.row()).contains(m_pressPoint))
        emit jumpRequested(index.row());
}

void CUndoListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableWidget::mouseDoubleClickEvent(event);
    // Any column counts here. A double click on a mark reports the same row twice, as its first
    // press has already done so.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid())
        emit jumpRequested(index.row());
}

void CUndoListCtrl::startDrag(Qt::DropActions)
{
    // The pane drags the state itself; the list's own item drag would carry rows.
    const QModelIndex index = indexAt(m_pressPoint);
    // A press below the last row gives no valid index, and then no drag starts.
    if (index.isValid())
        emit dragRequested(index.row(), m_pressPoint);
}
