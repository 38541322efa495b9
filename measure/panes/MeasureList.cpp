/*
 * Shows the current layer of the active set as a table whose cells are computed when the view asks
 * for them. MeasureListModel holds the columns and a cached row sequence; CMeasureList sets the
 * row count, turns change notices into redraws, and turns clicks and keys into selecting, deleting
 * or copying. The notice handlers drop the cache before they redraw, since its items point at
 * shapes and groups that a change may have removed. Column widths live in the context's column
 * table: CreateColumns reads them and StoreColumnWidths, also called by the destructor, writes
 * them back.
 */
#include "measure/panes/MeasureList.h"

#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureRows.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasureTables.h"
#include "measure/objects/MeasurementContext.h"
#include "measure/objects/Shape.h"
#include "platform/Dpi.h"
#include "ui/ListStyle.h"
#include "ui/RowCountModel.h"
#include "ui/UiStyle.h"

#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>

namespace {

constexpr int kMinColumnWidth = 16;
constexpr int kMaxColumnWidth = 512;

// Null without an active set as well as without a current layer. A non-null result therefore also
// means that ActiveLayerSet() is not null, which TrackSelectedShape and OnClicked rely on.
CLayer* CurrentLayer()
{
    LayerSet* set = ActiveLayerSet();
    return set ? set->currentLayer : nullptr;
}

} // namespace

// Cells on demand. The row sequence of the current layer is the one thing kept,
// so that a layer of many objects is not walked once per cell; every change that
// reaches the list drops it.
class MeasureListModel : public RowCountModel
{
public:
    // slot is the index into the column table, kind selects what the cells show. The slot is not
    // the position in the view, because slots that are not shown leave no gap there.
    struct Column
    {
        int slot;
        int kind;
        QString title;
    };

    using RowCountModel::RowCountModel;

    // A table has no child items, so a valid parent has no columns.
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= int(m_columns.size()))
            return {};
        if (role == Qt::DisplayRole)
            return m_columns[std::size_t(section)].title;
        if (role == Qt::TextAlignmentRole)
            return int(Alignment(section));
        return {};
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.column() >= int(m_columns.size()))
            return {};
        if (role == Qt::TextAlignmentRole)
            return int(Alignment(index.column()) | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        return Cell(index.row(), m_columns[std::size_t(index.column())].kind);
    }

    // Refills the cache when it is stale, then leaves the text to MeasureListCellText. Without a
    // current layer it returns an empty string before touching the cache.
    QString Cell(int row, int kind) const
    {
        CLayer* layer = CurrentLayer();
        if (!layer)
            return QString();
        // The layer is compared as well as the flag, so a change of current layer refills the
        // items even before a notice has arrived. The stored pointer is only compared, not
        // followed.
        if (!m_itemsValid || m_itemsLayer != layer) {
            m_items.clear();
            layer->CollectRowItems(m_items);
            m_itemsValid = true;
            m_itemsLayer = layer;
        }
        return MeasureListCellText(layer, m_items, row, kind);
    }
    // Row -1 is no real cell: the call is made for its side effect of filling the cache. That
    // needs a current layer, so callers should have checked for one.
    const std::vector<MeasureRowItem>& Items() const
    {
        Cell(-1, 0);
        return m_items;
    }
    // Only marks the items as stale. The walk over the layer waits for the next cell, so several
    // notices in a row cost one walk.
    void ForgetItems() { m_itemsValid = false; }

    // The reset makes the view set up its header sections anew, so widths have to be applied after
    // this call.
    void SetColumns(std::vector<Column> columns)
    {
        beginResetModel();
        m_columns = std::move(columns);
        endResetModel();
    }
    const std::vector<Column>& Columns() const { return m_columns; }

    void Redraw(int first, int last)
    {
        // Clamping lets callers pass rows that do not exist. With 10 rows, 8 to 12 becomes 8 to 9,
        // and -1 to -1 becomes 0 to -1, which is empty and emits nothing.
        first = std::max(first, 0);
        last = std::min(last, rowCount() - 1);
        if (first <= last && !m_columns.empty())
            emit dataChanged(index(first, 0), index(last, int(m_columns.size()) - 1), {Qt::DisplayRole});
    }

private:
    Qt::Alignment Alignment(int column) const
    {
        return m_columns[std::size_t(column)].slot == 0 ? Qt::AlignLeft : Qt::AlignHCenter;
    }

    std::vector<Column> m_columns;
    // Mutable because the cache is filled from data(), which is const.
    mutable std::vector<MeasureRowItem> m_items;
    mutable bool m_itemsValid = false;
    mutable CLayer* m_itemsLayer = nullptr;
};

CMeasureList::CMeasureList(MeasurementContext& context, QWidget* parent, HeaderMenuHandler headerMenu)
    : CListCtrlCy(parent), m_context(context), m_model(new MeasureListModel(this)), m_headerMenu(headerMenu)
{
    setObjectName(QStringLiteral("1"));
    setModel(m_model);
    setAllColumnsShowFocus(true);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setMinimumSectionSize(kMinColumnWidth);
    ApplyHeaderStyle();
    // The clicked index is dropped; OnClicked works from the selected rows instead.
    connect(this, &QAbstractItemView::clicked, this, [this] { OnClicked(); });
    header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header(), &QWidget::customContextMenuRequested, this, &CMeasureList::OnHeaderRightClick);
    // Comes last, as notices can arrive from here on and they need the model in place.
    RegisterMeasureListReceiver(this);
}

void CMeasureList::OnHeaderRightClick(const QPoint& pos)
{
    if (!m_headerMenu || !header()->rect().contains(pos))
        return;
    // A column, or the empty part right of the last one.
    const int column = header()->logicalIndexAt(pos);
    m_headerMenu(*this, column, header()->mapToGlobal(pos));
}

// Unregistering first keeps notices away from a list being taken down. The widths are read here
// because the header and the model, both children, are deleted only after this body has run.
CMeasureList::~CMeasureList()
{
    ForgetMeasureListReceiver(this);
    StoreColumnWidths();
}

// The minimum is not scaled, the maximum is. A stored 10 gives 16; a stored 900 gives 512 at 96
// dpi but stays 900 at 192 dpi, where the limit is 1024.
int CMeasureList::ColumnWidthForSlot(int storedWidth)
{
    if (storedWidth < kMinColumnWidth)
        return kMinColumnWidth;
    return std::min(storedWidth, DpiScaleX(kMaxColumnWidth));
}

namespace {

// The slots the list shows a column for: the visible ones, slot 0 the only one of
// the row-number kind.
std::vector<MeasureListModel::Column> ShownColumns(const MeasureColumnTable& table)
{
    // Entries follow slot order, and an entry's position is its list column. With slots 0, 2 and 5
    // shown, list columns 0, 1 and 2 belong to them in that order.
    std::vector<MeasureListModel::Column> columns;
    for (int slot = 0; slot < kColumnSlots; ++slot) {
        const int kind = table.kind[std::size_t(slot)];
        if (!table.visible[std::size_t(slot)] || (kind == 0 && slot != 0))
            continue;
        columns.push_back({slot, kind, table.title[std::size_t(slot)]});
    }
    return columns;
}

} // namespace

void CMeasureList::StoreUnshownColumnWidths(MeasureColumnTable& table)
{
    for (const MeasureListModel::Column& column : ShownColumns(table))
        table.width[std::size_t(column.slot)] = ColumnWidthForSlot(table.width[std::size_t(column.slot)]);
}

// Widths are taken from the table, so those changed in the view are lost unless
// StoreColumnWidths() runs before a repeated call.
bool CMeasureList::CreateColumns()
{
    if (!header())
        return false;
    const MeasureColumnTable& table = m_context.columns;
    const std::vector<MeasureListModel::Column> columns = ShownColumns(table);
    // The columns must exist before setColumnWidth can act on them.
    m_model->SetColumns(columns);
    for (int i = 0; i < int(columns.size()); ++i)
        setColumnWidth(i, ColumnWidthForSlot(table.width[std::size_t(columns[std::size_t(i)].slot)]));
    return true;
}

// Uses the slots the model was given, not the table's visible flags, so each width reaches its own
// slot even if the flags have changed since CreateColumns.
void CMeasureList::StoreColumnWidths()
{
    MeasureColumnTable& table = m_context.columns;
    const auto& columns = m_model->Columns();
    for (int i = 0; i < int(columns.size()); ++i)
        table.width[std::size_t(columns[std::size_t(i)].slot)] = columnWidth(i);
}

// -1 for a column outside the list, including the -1 the header reports for its empty part.
int CMeasureList::SlotOfColumn(int column) const
{
    const auto& columns = m_model->Columns();
    return column >= 0 && column < int(columns.size()) ? columns[std::size_t(column)].slot : -1;
}

int CMeasureList::KindOfColumn(int column) const
{
    const auto& columns = m_model->Columns();
    return column >= 0 && column < int(columns.size()) ? columns[std::size_t(column)].kind : -1;
}

int CMeasureList::RowCount() const
{
    return m_model->rowCount();
}

QString CMeasureList::CellText(int row, int column) const
{
    return m_model->data(m_model->index(row, column), Qt::DisplayRole).toString();
}

// The extra rows appear only below measured ones: 12 measured rows and a RowtypeTable of 5 give
// 17, while no measured rows give 0.
int CMeasureList::WantedRowCount() const
{
    const CLayer* layer = CurrentLayer();
    if (!layer)
        return 0;
    const int rows = layer->GetMeasureRowCount();
    const MeasureTableSet& tables = ContextOf(layer->set).tables;
    return rows > 0 && tables.RowtypeTable ? rows + int(tables.RowtypeTable->size()) : rows;
}

void CMeasureList::RebuildRows()
{
    m_model->ForgetItems();
    // A row number from before the rebuild may now belong to another object.
    m_hotRow = -1;
    m_model->ResetRows(WantedRowCount());
}

void CMeasureList::SyncRowCount()
{
    m_model->ForgetItems();
    if (!CurrentLayer())
        return;
    // Resizing touches only the end of the list, while the change may have been in the middle, so
    // the rows that stay are redrawn as well.
    m_model->ResizeRows(WantedRowCount());
    RedrawAllRows();
}

void CMeasureList::RedrawRow(int row)
{
    m_model->Redraw(row, row);
}

void CMeasureList::RedrawRows(int first, int last)
{
    m_model->Redraw(first, last);
}

void CMeasureList::RedrawAllRows()
{
    m_model->ForgetItems();
    RedrawRows(0, RowCount() - 1);
}

// Null info drops the cache and redraws nothing; info without indices redraws everything;
// otherwise only the rows tied to the listed shapes are redrawn.
void CMeasureList::RedrawShapeRows(const MeasureChangeInfo* info)
{
    m_model->ForgetItems();
    if (!info)
        return;
    if (!info->indices) {
        RedrawAllRows();
        return;
    }
    CLayer* layer = CurrentLayer();
    if (!layer)
        return;
    for (int i = 0; i < info->count; ++i) {
        const int index = info->indices[i];
        const int row = MeasureListRowOfShape(layer, index);
        if (row >= 0)
            RedrawRow(row);
        // Flag 0 widens the redraw to the shape's group row and, after the loop, to the rows below
        // the measured ones.
        if (info->flag == 0) {
            const int groupRow = layer->GroupRowOfShape(index);
            if (groupRow >= 0)
                RedrawRow(groupRow);
        }
    }
    // The measured row count is also the index of the first row after them. With 12 measured rows
    // of 17 this redraws 12 to 16; with none after them the range 12 to 11 is empty.
    if (info->flag == 0)
        RedrawRows(layer->GetMeasureRowCount(), RowCount() - 1);
}

void CMeasureList::TrackSelectedShape()
{
    m_model->ForgetItems();
    m_hotRow = -1;
    LayerSet* set = ActiveLayerSet();
    CLayer* layer = CurrentLayer();
    if (layer && set->selection && set->selection->enabled && !set->selection->selected.empty()) {
        const int index = layer->IndexOfShape(set->selection->selected.back());
        if (index >= 0) {
            // A shape without a row of its own is represented by the row of its group.
            int row = MeasureListRowOfShape(layer, index);
            if (row < 0)
                row = layer->GroupRowOfShape(index);
            // The row comes from the layer, the count from the model. The two can differ until the
            // row count is adjusted, and a row the model does not have yet is not tracked.
            if (row >= 0 && row < RowCount())
                m_hotRow = row;
        }
    }
    if (m_hotRow < 0)
        return;
    const QModelIndex index = m_model->index(m_hotRow, 0);
    // NoUpdate moves the current row but leaves the selected rows as they are.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    scrollTo(index);
}

std::vector<::Shape*> CMeasureList::ShapesOfRows(const std::vector<int>& rows) const
{
    std::vector<::Shape*> shapes;
    const std::vector<MeasureRowItem>& items = m_model->Items();
    for (int row : rows) {
        // Rows beyond the items are the statistic and user rows, which stand for no object.
        if (row < 0 || row >= int(items.size()))
            continue;
        const MeasureRowItem& item = items[std::size_t(row)];
        // An item without a shape is a group item, so its group pointer is followed without a
        // test.
        if (item.shape)
            shapes.push_back(item.shape);
        else
            shapes.insert(shapes.end(), item.group->members.begin(), item.group->members.end());
    }
    return shapes;
}

void CMeasureList::OnClicked()
{
    LayerSet* set = ActiveLayerSet();
    CLayer* layer = CurrentLayer();
    if (!layer || RowCount() == 0 || !set->selection || !set->selection->enabled)
        return;
    QModelIndexList selected = selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    // selectedRows() promises no order, so the topmost row is searched for.
    const int row = std::min_element(selected.begin(), selected.end(), [](const QModelIndex& a, const QModelIndex& b) {
                        return a.row() < b.row();
                    })->row();
    ShapeGroup group;
    // A null result means that this is no object row. The group then holds the members of a group
    // row, or stays empty for a row that has none.
    if (::Shape* shape = layer->GetMeasureRow(row, group)) {
        ShapeSelectRequest request;
        request.shape = shape;
        request.wholeGroup = true;
        ShapeSelectionSelectIfNew(set->selection, request);
        return;
    }
    if (group.members.empty())
        return;
    const auto& current = set->selection->selected;
    // If every member is selected already, nothing is changed, so a larger selection is not cut
    // down: with a, b and c selected, a click on the group of a and b leaves all three.
    const bool allSelected = std::all_of(group.members.begin(), group.members.end(), [&current](::Shape* s) {
        return std::find(current.begin(), current.end(), s) != current.end();
    });
    if (!allSelected)
        ShapeSelectionSetShapes(set->selection, group.members);
}

// All positions are collected before the one delete call, because deleting shifts the indices and
// can remove shapes the cached items point at.
void CMeasureList::DeleteSelectedRows(bool shiftHeld)
{
    CLayer* layer = CurrentLayer();
    if (!layer || RowCount() == 0)
        return;
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    std::vector<int> positions;
    for (::Shape* shape : ShapesOfRows(rows))
        positions.push_back(layer->IndexOfShape(shape));
    if (!positions.empty())
        layer->DeleteShapesAt(positions, shiftHeld);
}

// Delete and Ctrl+C end here and are accepted, so they do not travel on to the parent widget.
// testFlag ignores further modifiers, so Ctrl+Shift+C copies too.
void CMeasureList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        DeleteSelectedRows(event->modifiers().testFlag(Qt::ShiftModifier));
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_C && event->modifiers().testFlag(Qt::ControlModifier)) {
        CopyToClipboard();
        event->accept();
        return;
    }
    CListCtrlCy::keyPressEvent(event);
}

void CMeasureList::SetColors(const QColor& text, const QColor& background)
{
    SetListColors(this, text, background);
}

void CMeasureList::ApplyHeaderStyle()
{
    ApplyVisualHeaderStyle(header());
}
