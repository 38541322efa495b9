/*
 * Fetches the attached view's count result, passes it through the model and shows the rows in a
 * table. Data runs from LoadResults into the model's Load and then FillList, which swaps headers
 * and rows into the table model in one reset. Sorting, a new unit factor or a change of mode
 * reuses the loaded objects. Selection changes go back to the view, except while the table is
 * being filled. Column widths are kept in the profile, one entry per number of columns.
 */
#include "counting/results/MFCListCtrlCountResult.h"

#include "counting/results/CountExports.h"
#include "core/ProgramSettings.h"
#include "libs/ostimar/olvo.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/Dpi.h"
#include "platform/ProfileStore.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ViewCounting.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>

#include <cstdlib>

// --- The table model -------------------------------------------------------------

void CountResultTableModel::Reset(QStringList headers, std::vector<CountResultRow> rows)
{
    // Headers and rows change inside one reset, so the view never sees old rows under new headers.
    beginResetModel();
    m_headers = std::move(headers);
    m_rows = std::move(rows);
    endResetModel();
}

void CountResultTableModel::SetHeaders(QStringList headers)
{
    beginResetModel();
    m_headers = std::move(headers);
    m_rows.clear();
    endResetModel();
}

int CountResultTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CountResultTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant CountResultTableModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const QStringList& cells = m_rows[std::size_t(index.row())].cells;
    // A row shorter than the header shows empty cells at its end.
    return index.column() < cells.size() ? cells[index.column()] : QString();
}

QVariant CountResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section >= m_headers.size())
        return {};
    return m_headers[section];
}

// --- The list --------------------------------------------------------------------

namespace {

constexpr int kSaveMargin = 16;
constexpr int kApplyMargin = 64;
constexpr int kMinimumColumn = 8;

QString WidthEntry(int columns) { return QStringLiteral("CountResult%1").arg(columns); }

} // namespace

CMFCListCtrlCountResult::CMFCListCtrlCountResult(const bool* perObject, const CountGlobals& counting, QWidget* parent)
    : QTableView(parent), m_perObject(perObject), m_counting(counting), m_table(new CountResultTableModel(this))
{
    setModel(m_table);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setShowGrid(true);
    setWordWrap(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(false);
    horizontalHeader()->setStretchLastSection(false);
    // Mouse events of the header arrive at its viewport, so the filter has to sit there to see a
    // column drag end.
    horizontalHeader()->viewport()->installEventFilter(this);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int s) { OnHeaderClicked(s); });
    // Has to follow setModel, which gives the view a new selection model.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { OnSelectionChanged(); });
    SetCountResultList(this);
}

CMFCListCtrlCountResult::~CMFCListCtrlCountResult()
{
    UnregisterCountResultList(this);
}

void CMFCListCtrlCountResult::SetView(CScopeView* view, bool attach)
{
    if (attach) {
        // Attaching the same view again does not reload; LoadResults does that.
        if (view == m_view)
            return;
        m_view = view;
        if (view) {
            LoadResults();
        } else {
            m_model.Clear();
            FillList();
        }
        return;
    }
    // A detach for a view that is no longer the attached one is ignored, so it cannot clear its
    // successor's results.
    if (view != m_view)
        return;
    m_view = nullptr;
    m_model.Clear();
    FillList();
}

void CMFCListCtrlCountResult::LoadResults()
{
    if (!m_view)
        return;
    std::vector<CountObject> objects;
    double total = 0;
    // With no segmentation handle the model is loaded with no objects, which empties the list.
    if (m_view->Counting().SegmHandle() != 0) {
        CountObject* block = nullptr;
        const int n = olvo_segm_result(m_view->Counting().SegmHandle(), &total, &block);
        if (n > 0 && block)
            objects.assign(block, block + n);
        // The block is copied first and then released with free whatever the count was; free
        // accepts null.
        std::free(block);
    }
    std::vector<QString> names;
    for (const CountCategory& category : m_view->Counting().Categories())
        names.push_back(category.name);
    m_model.SetPerObject(*m_perObject);
    // Mode and shape go in before Load, because Load sorts and the meaning of a sort column
    // depends on both.
    m_model.SetShape(m_counting.shape);
    m_model.Load(std::move(objects), total, names);
    FillList();
}

void CMFCListCtrlCountResult::RefreshSorted()
{
    m_model.SetPerObject(*m_perObject);
    m_model.RefreshSorted();
    FillList();
}

// Gives the factor from pixels to the current unit: a unit factor of 2 and a resolution of 4 give
// 0.5, and areas then scale by 0.25. With no view, a unit index out of range or a value not above
// 0 it is 1, which leaves pixels.
double CMFCListCtrlCountResult::PixelSize() const
{
    if (!m_view || CurrentLengthUnit <= 0 || CurrentLengthUnit >= kLengthUnitSlots)
        return 1.0;
    const double factor = LengthUnitTable[std::size_t(CurrentLengthUnit)].factor;
    const double resolution = m_view->Document()->Resolution();
    return factor > 0 && resolution > 0 ? factor / resolution : 1.0;
}

void CMFCListCtrlCountResult::FillList()
{
    // Nothing to show and nothing shown: the reset and the call to the view are skipped.
    if (m_view && m_model.Objects().empty() && m_table->rowCount() == 0)
        return;
    // While this is set OnSelectionChanged stays silent, and the view is told once at the end
    // instead.
    m_filling = true;
    m_model.SetPerObject(*m_perObject);
    std::vector<CountResultRow> rows;
    if (m_view)
        rows = m_model.Rows(PixelSize());
    QStringList headers = m_model.Headers();
    m_table->Reset(std::move(headers), std::move(rows));
    viewport()->update();
    m_filling = false;
    if (m_view && *m_perObject)
        m_view->Counting().SelectObjectsFromList();
}

std::vector<int> CMFCListCtrlCountResult::SelectedRowTags() const
{
    std::vector<int> tags;
    QModelIndexList rows = selectionModel()->selectedRows();
    // Qt promises no order for selected rows, so they are sorted to give the tags from top to
    // bottom. Selected summary rows add their negative tags.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& index : rows)
        if (index.row() < int(m_table->Rows().size()))
            tags.push_back(m_table->Rows()[std::size_t(index.row())].tag);
    return tags;
}

void CMFCListCtrlCountResult::Sort(int column, bool ascending, bool add)
{
    Q_UNUSED(add);
    if (column >= 0) {
        horizontalHeader()->setSortIndicatorShown(true);
        // Only draws the arrow. The view's own sorting is not enabled, so the order comes from the
        // model below.
        horizontalHeader()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    } else {
        horizontalHeader()->setSortIndicatorShown(false);
    }
    m_model.SetSort(column, ascending);
    // Kept per mode, as the same column number means different fields in the two modes.
    if (*m_perObject) {
        m_objectSortColumn = column;
        m_objectSortAscending = ascending;
    } else {
        m_categorySortColumn = column;
        m_categorySortAscending = ascending;
    }
    RefreshSorted();
}

void CMFCListCtrlCountResult::OnHeaderClicked(int section)
{
    // A second click on the sorted column reverses it; another column starts ascending.
    const bool ascending = m_model.SortColumn() == section ? !m_model.SortAscending() : true;
    Sort(section, ascending, false);
}

void CMFCListCtrlCountResult::OnSelectionChanged()
{
    if (m_view && *m_perObject && !m_filling)
        m_view->Counting().SelectObjectsFromList();
}

// Drops the rows along with the old headers, so a caller that wants rows has to fill the list
// afterwards.
void CMFCListCtrlCountResult::SetColumns()
{
    m_model.SetPerObject(*m_perObject);
    m_model.SetShape(m_counting.shape);
    m_table->SetHeaders(m_model.Headers());
}

int CMFCListCtrlCountResult::UsableWidth(int margin) const
{
    // The scroll bar's width is taken off whether or not it shows, so its appearance does not
    // change the result.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return width() - DpiScaleX(margin) - scrollBar;
}

void CMFCListCtrlCountResult::SaveColumnWidths()
{
    // Before the first ApplyColumnWidths the header has only Qt's default sizes, which would
    // overwrite the stored ones.
    if (!m_widthsApplied)
        return;
    const int usable = UsableWidth(kSaveMargin);
    // Stops a list that is still tiny or collapsed from storing useless ratios or dividing by 0.
    if (usable <= DpiScaleX(kSaveMargin))
        return;
    const int n = horizontalHeader()->count();
    std::vector<int> widths;
    for (int i = 0; i < n; ++i)
        widths.push_back(horizontalHeader()->sectionSize(i));
    AppProfile().WriteBinary(QStringLiteral("Workspace"), WidthEntry(n), CountColumnRatios(widths, usable));
}

void CMFCListCtrlCountResult::ApplyColumnWidths(bool force)
{
    // An unchanged width keeps the columns as they are. New columns need force, as they can arrive
    // without any change in width.
    if (!force && width() == m_lastClientWidth)
        return;
    const int usable = UsableWidth(kApplyMargin);
    if (usable <= DpiScaleX(kApplyMargin))
        return;
    const int n = horizontalHeader()->count();
    const std::vector<int> widths = CountColumnWidths(
        AppProfile().GetBinary(QStringLiteral("Workspace"), WidthEntry(n)), n, usable, DpiScaleX(kMinimumColumn));
    for (int i = 0; i < n; ++i)
        horizontalHeader()->resizeSection(i, widths[std::size_t(i)]);
    // Set only after the widths were applied, so a call that returned early for a narrow list is
    // tried again.
    m_lastClientWidth = width();
    m_widthsApplied = true;
}

void CMFCListCtrlCountResult::ApplyGlobalSettings(int previousShape)
{
    const int shape = m_counting.shape;
    if (shape != previousShape && *m_perObject) {
        // Going between 0 and another shape adds or removes a column, 7 against 8. Going from
        // circle to ellipse only changes the header and the cells of column 3.
        const bool countChanges = (previousShape == 0) != (shape == 0);
        if (countChanges) {
            // Saved before SetColumns, while the header still has the old number of columns.
            SaveColumnWidths();
            horizontalHeader()->setSortIndicatorShown(false);
            // The columns after the position move by one, so the old sort number would now mean
            // another field: 3 is the perimeter without a shape and the shape with one.
            m_model.SetSort(-1, m_model.SortAscending());
            m_objectSortColumn = -1;
            m_objectSortAscending = false;
        }
        SetColumns();
        if (countChanges)
            ApplyColumnWidths(true);
    }
    if (m_view && m_view->Counting().SegmHandle() != 0 && m_view->Document()->Image()) {
        // The library applies the new settings to the existing result; the selection is cleared
        // and the labels are drawn again to match.
        olvo_segm_global(m_view->Counting().SegmHandle(), m_view->Document()->Image(),
                         SegmSettings{m_counting.os, m_counting.withHoles, m_counting.shape});
        m_view->Counting().ClearSelectedIds();
        m_view->Counting().DrawLabels();
        m_view->Document()->NotifyPixelsRedrawn();
    }
    // Runs in any case, since SetColumns may have emptied the table.
    LoadResults();
}

bool CMFCListCtrlCountResult::eventFilter(QObject* watched, QEvent* event)
{
    // The end of a column drag keeps the widths.
    if (watched == horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonRelease)
        SaveColumnWidths();
    // The event is passed on, so the header still finishes its drag or click.
    return QTableView::eventFilter(watched, event);
}

void CMFCListCtrlCountResult::ExportCsv() { ExportCountCsv(*this, m_csvRoad); }

void CMFCListCtrlCountResult::ExportExcel()
{
    // An empty path means no workbook was written, and the last one stays remembered.
    if (QString written = ExportCountExcel(*this); !written.isEmpty())
        m_lastWorkbook = std::move(written);
}
