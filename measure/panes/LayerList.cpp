/*
 * Shows the active layer set as a flat three-column list and turns clicks, keys and menu choices
 * into calls on that set. Row 0 is the background entry and row r is layer r - 1; that shift runs
 * through painting, hit tests and commands. The model keeps just the number of rows: names and
 * ticks are read from the active set at the moment of drawing, so a change needs a redraw and,
 * when layers come or go, a new row count. The menu, the column widths and the first rows come
 * from SetUpList.
 */
#include "measure/panes/LayerList.h"

#include "libs/parlo/parlo.h"
#include "platform/OwnedMenus.h"
#include "measure/panes/LayerDialogs.h"
#include "measure/objects/LayerSet.h"
#include "platform/Dpi.h"
#include "res/CommandIds.h"
#include "ui/GlyphGeometry.h"
#include "ui/ListStyle.h"
#include "ui/MenuResource.h"
#include "ui/RowCountModel.h"
#include "ui/ThemedControls.h"
#include "ui/UiStyle.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

constexpr UINT kContextMenuId = 510;

int LayerListLayerTotal()
{
    const LayerSet* set = ActiveLayerSet();
    return set ? int(set->layers.size()) : 0;
}

bool HasLayerRow(int row)
{
    return row >= 1 && row <= LayerListLayerTotal();
}

} // namespace

// Rows and three columns; the texts and boxes are read from the active set.
class LayerListModel : public RowCountModel
{
public:
    using RowCountModel::RowCountModel;

    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section > 2)
            return {};
        if (role == Qt::DisplayRole)
            return Title(section);
        if (role == Qt::TextAlignmentRole)
            return int(section == CLayerList::ColumnCurrent ? Qt::AlignHCenter : Qt::AlignLeft);
        return {};
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole || index.column() != CLayerList::ColumnName)
            return {};
        return CLayerList::RowText(index.row());
    }

    static QString Title(int column)
    {
        static const char* const keys[] = {"ids_layer0", "ids_current", "ids_name"};
        return parlo_string(QString::fromLatin1(keys[column]));
    }

    // Repaints from `first` down to the last row, not one row alone. Without rows nothing is
    // emitted for a `first` of 0, since neither end would have a valid index.
    void Redraw(int first)
    {
        if (first < rowCount())
            emit dataChanged(index(std::max(first, 0), 0), index(rowCount() - 1, 2));
    }
};

namespace {

// Draws a row: the highlight of a selected row, the two boxes centred in their
// cells and the name cut with an ellipsis.
class LayerRowDelegate : public QStyledItemDelegate
{
public:
    explicit LayerRowDelegate(CLayerList* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int row = index.row();
        // The set can shrink before the row count follows; a row past the last layer is then left
        // unpainted.
        if (!ActiveLayerSet() || row > LayerListLayerTotal())
            return;
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = m_list->palette();
        painter->fillRect(option.rect, selected ? palette.color(QPalette::Highlight) : palette.color(QPalette::Base));
        if (index.column() == CLayerList::ColumnName) {
            const QRect text = option.rect.adjusted(DpiScaleX(3), 0, 0, 0);
            painter->save();
            painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
            painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              option.fontMetrics.elidedText(CLayerList::RowText(row), Qt::ElideRight, text.width()));
            painter->restore();
            return;
        }
        QStyleOptionButton box;
        box.rect = option.rect;
        // CheckBoxRect centres the same size in the same cell, so the box drawn here and the area
        // that takes clicks coincide. Change both together.
        CenterSizeInRect(box.rect, m_list->CheckBoxSize());
        const bool ticked = index.column() == CLayerList::ColumnVisible ? CLayerList::RowVisibleTicked(row)
                                                                        : CLayerList::RowCurrentTicked(row);
        box.state = QStyle::State_Enabled | (ticked ? QStyle::State_On : QStyle::State_Off);
        if (selected)
            box.state |= QStyle::State_MouseOver;
        box.palette = palette;
        m_list->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, m_list);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max({size.height(), option.fontMetrics.height(), CLayerList::kMinRowHeight}));
        return size;
    }

private:
    CLayerList* m_list;
};

} // namespace

CLayerList::CLayerList(QWidget* parent) : QTreeView(parent), m_model(new LayerListModel(this))
{
    setObjectName(QStringLiteral("1"));
    setModel(m_model);
    setItemDelegate(new LayerRowDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With this policy Qt delivers right clicks to mousePressEvent, which opens the menu itself.
    setContextMenuPolicy(Qt::PreventContextMenu);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    ApplyHeaderStyle();
    RegisterLayerListReceiver(this);
}

CLayerList::~CLayerList()
{
    ForgetLayerListReceiver(this);
}

bool CLayerList::SetUpList()
{
    m_menu = BuildPopupMenu(kContextMenuId, this);
    // The list sets its items' states for the row clicked and runs the one chosen.
    LeaveMenuToOwner(m_menu.get());
    static const int minimum[] = {16, 24, 128};
    QHeaderView* head = header();
    if (!head || head->count() != 3)
        return false;
    for (int column = 0; column < 3; ++column) {
        const QString title = LayerListModel::Title(column);
        int width = DpiScaleX(minimum[column]);
        // The name column keeps its scaled 128. The two box columns grow with their titles: at a
        // scale of 1, a first title 50 wide gives max(16, 50 + 6) = 56.
        if (column != ColumnName)
            width = std::max(width, fontMetrics().horizontalAdvance(title) + DpiScaleX(6));
        setColumnWidth(column, width);
    }
    RebuildRows();
    return true;
}

void CLayerList::RebuildRows()
{
    // Without an active set there is not even a background row, which is why the set is asked for
    // besides the total; a set of 3 layers gives 4 rows.
    m_model->ResetRows(ActiveLayerSet() ? LayerListLayerTotal() + 1 : 0);
}

int CLayerList::RowCount() const
{
    return m_model->rowCount();
}

QString CLayerList::RowText(int row)
{
    const LayerSet* set = ActiveLayerSet();
    if (!set || row < 0 || row > int(set->layers.size()))
        return QString();
    return row == 0 ? GetBackgroundLayerName() : LayerShownName(set->layers[std::size_t(row - 1)]);
}

bool CLayerList::RowVisibleTicked(int row)
{
    // The background row is ticked whatever the set says, and mousePressEvent ignores clicks on
    // this box of it.
    return row == 0 || LayerSetIsLayerVisible(ActiveLayerSet(), row - 1);
}

bool CLayerList::RowCurrentTicked(int row)
{
    const LayerSet* set = ActiveLayerSet();
    // currentIndex is -1 while the background is current, which ticks row 0; an index of 2 ticks
    // row 3.
    return set && row == set->currentIndex + 1;
}

QSize CLayerList::CheckBoxSize() const
{
    return GetCheckBoxGlyphSize(this);
}

// The result is in viewport coordinates, as are the mouse positions tested against it. An empty
// cell, as for a row that does not exist, gives an empty rectangle that contains no point.
QRect CLayerList::CheckBoxRect(int row, int column) const
{
    QRect cell = visualRect(m_model->index(row, column));
    if (cell.isEmpty())
        return QRect();
    CenterSizeInRect(cell, CheckBoxSize());
    return cell;
}

std::vector<int> CLayerList::SelectedRows() const
{
    std::vector<int> rows;
    if (selectionModel())
        for (const QModelIndex& index : selectionModel()->selectedRows())
            rows.push_back(index.row());
    // The selection model promises no order; sorting makes front() the topmost row for
    // DeleteFirstSelected.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CLayerList::AppendRow()
{
    // A rename announces itself as an added layer too: the count is set from the
    // layers, so no row is added that has no layer.
    m_model->ResizeRows(LayerListLayerTotal() + 1);
    // A rename leaves the count as it is, so the changed name depends on this redraw.
    m_model->Redraw(1);
}

// Drops the last row whichever layer went, because rows read their texts from the set: after B of
// A, B, C is removed, row 2 shows C and row 3 goes. The selection is cleared since its row numbers
// could now point at other layers.
void CLayerList::RemoveLastRow()
{
    m_model->ResizeRows(m_model->rowCount() - 1);
    clearSelection();
    m_model->Redraw(1);
}

void CLayerList::RedrawAllRows()
{
    m_model->Redraw(0);
    viewport()->update();
}

void CLayerList::PrepareContextMenu(int row)
{
    // Kept for RunContextCommand, which runs after the menu has closed. It is -1 when the click
    // hit no row.
    m_contextRow = row;
    if (!m_menu)
        return;
    const LayerSet* set = ActiveLayerSet();
    const int count = LayerListLayerTotal();
    const bool layerRow = HasLayerRow(row);
    for (QAction* action : m_menu->actions()) {
        switch (action->data().toUInt()) {
        case ID_LAYER_NEW: action->setEnabled(true); break;
        case ID_LAYER_REMOVE: action->setEnabled(layerRow && set && row != set->currentIndex + 1); break;
        case ID_LAYER_CURRENT: action->setEnabled(row >= 0 && row <= count); break;
        case ID_LAYER_LIST_SHOW:
        case ID_LAYER_RENAME: action->setEnabled(layerRow); break;
        default: break;
        }
    }
}

// Checks the rows again besides the enabled states, since the layers may have changed while the
// menu was open.
void CLayerList::RunContextCommand(unsigned id)
{
    LayerSet* set = ActiveLayerSet();
    if (!set)
        return;
    const int row = m_contextRow;
    switch (id) {
    case ID_LAYER_NEW:
        NewLayerDialog(parentWidget());
        break;
    case ID_LAYER_REMOVE:
        if (HasLayerRow(row))
            LayerSetDeleteLayer(set, row - 1, true);
        break;
    case ID_LAYER_CURRENT:
        // Row 0 passes index -1, which stands for the background; the -1 of a click on no row is
        // stopped here, as it would become -2.
        if (row >= 0 && row <= LayerListLayerTotal())
            LayerSetSetCurrentLayer(set, row - 1);
        break;
    case ID_LAYER_LIST_SHOW:
        if (HasLayerRow(row)) {
            LayerSetToggleLayerVisible(row - 1);
            m_model->Redraw(row);
        }
        break;
    case ID_LAYER_RENAME:
        if (HasLayerRow(row))
            LayerSetRenameLayerDialog(set, parentWidget(), row - 1);
        break;
    default:
        break;
    }
}

// A right click returns before the base class sees it, so it opens the menu for the row under the
// mouse and leaves the selection alone. A left click goes to the base class first and then to the
// boxes.
void CLayerList::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const int row = index.isValid() ? index.row() : -1;
    if (event->button() == Qt::RightButton) {
        setFocus();
        PrepareContextMenu(row);
        if (m_menu && ActiveLayerSet())
            if (QAction* chosen = m_menu->exec(event->globalPosition().toPoint()))
                RunContextCommand(chosen->data().toUInt());
        return;
    }
    QTreeView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !ActiveLayerSet() || row < 0)
        return;
    const QPoint point = event->position().toPoint();
    // The point must lie on the box itself, not merely in its cell. Row 0 is left out here, as the
    // background is no layer to hide, but not for the current box below, where it yields index -1.
    if (index.column() == ColumnVisible && row >= 1 && CheckBoxRect(row, ColumnVisible).contains(point)) {
        LayerSetToggleLayerVisible(row - 1);
        m_model->Redraw(row);
    } else if (index.column() == ColumnCurrent && CheckBoxRect(row, ColumnCurrent).contains(point)) {
        LayerSetSetCurrentLayer(ActiveLayerSet(), row - 1);
    }
}

// A double click on any column makes the row current. Qt reports the second of two quick presses
// this way, so on a visibility box the first press toggles the layer and the second makes it
// current.
void CLayerList::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid() && ActiveLayerSet() && index.row() <= LayerListLayerTotal()) {
        LayerSetSetCurrentLayer(ActiveLayerSet(), index.row() - 1);
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void CLayerList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && m_model->rowCount() > 0) {
        DeleteFirstSelected(event->modifiers() & Qt::ShiftModifier);
        return;
    }
    QTreeView::keyPressEvent(event);
}

// Deletes one layer at most, that of the topmost selected row: with rows 2 and 4 selected, layer
// 1. If the background row is part of the selection it sorts first, and nothing is deleted. A
// plain Delete passes true, as the context menu does; Shift passes false.
void CLayerList::DeleteFirstSelected(bool shiftHeld)
{
    LayerSet* set = ActiveLayerSet();
    const std::vector<int> rows = SelectedRows();
    if (!set || rows.empty() || !HasLayerRow(rows.front()))
        return;
    LayerSetDeleteLayer(set, rows.front() - 1, !shiftHeld);
}

void CLayerList::SetColors(const QColor& text, const QColor& background)
{
    SetListColors(this, text, background);
}

void CLayerList::ApplyHeaderStyle()
{
    ApplyVisualHeaderStyle(header());
}

void CLayerList::changeEvent(QEvent* event)
{
    QTreeView::changeEvent(event);
    // The constructor applied the header's look by hand, so a new style needs it applied again.
    if (event->type() == QEvent::StyleChange)
        ApplyHeaderStyle();
}
