/*
 * Shows metadata fields in a table and edits them through the MetadataDefs object. RefillList
 * gives each row an id, stored in the item of column 0, and painting, clicks and the Delete key
 * use that id to find the field. Cell contents are read from the definitions while painting, so a
 * changed value needs only a repaint, but adding or removing a field needs a refill. Edits reach
 * the definitions at once, and OnApply then saves them. The full field set adds a FITS column, the
 * user's own fields and a last row for adding one.
 */
#include "browse/prefs/MetadataPage.h"

#include "core/BrandInfo.h"
#include "imagefiles/MetadataDefs.h"
#include "browse/prefs/EditDlg.h"
#include "browse/prefs/FitsAddDlg.h"
#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "platform/MessageBox.h"
#include "ui/GlyphGeometry.h"
#include "ui/ThemedControls.h"
#include "ui/Texts.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The page draws every cell itself.
class MetadataRowDelegate : public QStyledItemDelegate
{
public:
    explicit MetadataRowDelegate(CMetadataPage* page) : QStyledItemDelegate(page), m_page(page) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_page->DrawListItem(painter, option, index);
    }

private:
    CMetadataPage* m_page;
};

struct Column
{
    const char16_t* header;
    int percent;
    bool centred;
};

// The percentages add up to 175 here and 170 below, so the columns are wider than the view and the
// list scrolls sideways. EnabledColumn and DrawListItem hold column numbers that must follow a
// change of order.
constexpr Column kAstronomyColumns[] = {
    {u"ids_fits", 15, false}, {u"ids_exif", 20, false}, {u"ids_en", 10, true},
    {u"ids_value", 50, false}, {u"ids_desc", 80, false}};
constexpr Column kOrdinaryColumns[] = {
    {u"ids_exif", 20, false}, {u"ids_en", 10, true}, {u"ids_value", 60, false}, {u"ids_desc", 80, false}};

// Puts the automatic marker into readable form, as the ids_auto text in square brackets; other
// values are shown as they are.
QString Shown(const QString& value)
{
    return value == kMetadataAutoMarker ? QStringLiteral("[%1]").arg(Text(u"ids_auto")) : value;
}

} // namespace

CMetadataPage::CMetadataPage(MetadataDefs& defs, QWidget* parent) : QWidget(parent), m_defs(defs), m_astronomy(defs.FieldSet() == MetadataFieldSet::All)
{
    setObjectName(QStringLiteral("IDD_METADATA"));
    setWindowTitle(QStringLiteral("Metadata"));
    m_list = new QTableWidget(this);
    m_list->setObjectName(QString::number(kListId));
    m_list->setItemDelegate(new MetadataRowDelegate(this));
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(true);
    m_list->verticalHeader()->hide();
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Key events go to the list, which holds the focus, so the filter sits on the list itself and
    // not on its viewport.
    m_list->installEventFilter(this);
    m_description = new QLabel(this);
    m_description->setObjectName(QString::number(kDescriptionId));
    m_description->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_description);
    resize(DpiScaleX(540), DpiScaleY(330));

    connect(m_list, &QTableWidget::cellClicked, this, &CMetadataPage::OnListClick);
    connect(m_list, &QTableWidget::cellDoubleClicked, this, &CMetadataPage::OnListDblClk);
}

void CMetadataPage::OnInitDialog()
{
    // A second call does nothing, so the setup and the first fill happen once.
    if (m_initialised)
        return;
    m_initialised = true;
    parlo_dialog(this, QStringLiteral("IDD_METADATA"));
    m_description->setText(Text(m_astronomy ? u"ids_metadescascom" : u"ids_metadescmicro"));
    QStringList headers;
    const Column* columns = m_astronomy ? kAstronomyColumns : kOrdinaryColumns;
    const int count = m_astronomy ? int(std::size(kAstronomyColumns)) : int(std::size(kOrdinaryColumns));
    for (int i = 0; i < count; ++i)
        headers << Text(columns[i].header);
    m_list->setColumnCount(count);
    m_list->setHorizontalHeaderLabels(headers);
    // Needs the header items that setHorizontalHeaderLabels has just created.
    m_list->horizontalHeaderItem(EnabledColumn())->setTextAlignment(Qt::AlignCenter);
    SetColumnWidths();
    RefillList();
}

void CMetadataPage::SetColumnWidths()
{
    const Column* columns = m_astronomy ? kAstronomyColumns : kOrdinaryColumns;
    // The small margin is taken off first and the result kept at 1 or more for a very narrow view.
    // With a 546 pixel viewport at 96 dpi, 540 are usable, so a 15 percent column gets 81 and an
    // 80 percent one 432.
    const int usable = std::max(1, m_list->viewport()->width() - 2 * DpiScaleX(3));
    for (int i = 0; i < m_list->columnCount(); ++i)
        m_list->setColumnWidth(i, usable * columns[i].percent / 100);
}

void CMetadataPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Each resize after the setup computes the widths afresh, which replaces a width the user has
    // dragged.
    if (m_initialised)
        SetColumnWidths();
}

void CMetadataPage::SetModified(bool modified)
{
    // The signal is sent only when the state changes, so several edits in a row announce it once.
    if (m_modified == modified)
        return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

// The FITS column of the full field set moves the check one place to the right.
int CMetadataPage::EnabledColumn() const { return m_astronomy ? 2 : 1; }

// Gives -1 for a negative row or one without an item; callers treat that as no field.
int CMetadataPage::RowId(int row) const
{
    const QTableWidgetItem* item = row >= 0 ? m_list->item(row, 0) : nullptr;
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

void CMetadataPage::RefillList()
{
    m_list->clearContents();
    m_list->setRowCount(0);
    std::vector<int> ids;
    const auto& fields = m_defs.Fields();
    // The ordinary set skips fields without an EXIF side, so a row number is not a field index;
    // the id carries the index instead.
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (m_astronomy || fields[i].exif)
            ids.push_back(MetadataDefs::BuiltInId(int(i)));
    if (m_astronomy) {
        const int users = std::min<int>(int(m_defs.UserFields().size()), kMaxUserFitsFields);
        // User fields have ids from 1 in list order, so id 3 is UserFields()[2]. Removing one
        // shifts the ids of those after it.
        for (int i = 1; i <= users; ++i)
            ids.push_back(i);
        // The row for adding must come last, because OnListDblClk recognises it by position.
        ids.push_back(kMetadataAddRowId);
    }
    m_list->setRowCount(int(ids.size()));
    for (int row = 0; row < int(ids.size()); ++row) {
        // Only column 0 gets an item, as the carrier of the id; the delegate draws the other
        // columns without one.
        auto* item = new QTableWidgetItem;
        item->setData(Qt::UserRole, ids[std::size_t(row)]);
        m_list->setItem(row, 0, item);
    }
}

void CMetadataPage::DrawText(QPainter* painter, const QRect& cell, const QString& text, const QColor& color)
{
    const QRect rect = cell.adjusted(DpiScaleX(3), 0, -DpiScaleX(3), 0);
    const QString shown = painter->fontMetrics().elidedText(text, Qt::ElideRight, rect.width());
    painter->setPen(color);
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void CMetadataPage::DrawListItem(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (!m_glyph.isValid())
        m_glyph = GetCheckBoxGlyphSize(m_list);
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = m_list->palette();
    painter->save();
    painter->fillRect(option.rect, selected ? palette.color(QPalette::Highlight) : palette.color(QPalette::Base));
    const QColor textColor = selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);

    const int id = RowId(index.row());
    const int column = index.column();
    auto drawCheck = [&](bool checked) {
        QStyleOptionButton check;
        check.rect = option.rect;
        CenterSizeInRect(check.rect, m_glyph);
        check.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
        // The check box of a selected row is marked through the focus state of the style.
        if (selected)
            check.state |= QStyle::State_HasFocus;
        check.palette = palette;
        m_list->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, m_list);
    };

    if (const MetadataField* field = m_defs.BuiltInById(id)) {
        // The position of the EXIF name; the check, value and description follow it in both
        // layouts. In the full set that puts the check at 1 + 1 = 2, the same as EnabledColumn().
        const int first = m_astronomy ? 1 : 0;
        if (m_astronomy && column == 0)
            DrawText(painter, option.rect, field->fitsKeyword.trimmed(), textColor);
        else if (column == first)
            DrawText(painter, option.rect, field->exifName, textColor);
        else if (column == first + 1)
            drawCheck(field->enabled);
        else if (column == first + 2)
            DrawText(painter, option.rect, Shown(field->value), textColor);
        else if (column == first + 3 && !field->labelKey.isEmpty())
            DrawText(painter, option.rect, Text(field->labelKey), textColor);
    } else if (id >= 1 && id <= int(m_defs.UserFields().size())) {
        // User rows exist only in the full layout, so fixed column numbers serve here. Their EXIF
        // and description cells stay blank.
        const UserFitsField& field = m_defs.UserFields()[std::size_t(id - 1)];
        if (column == 0)
            DrawText(painter, option.rect, field.name.trimmed(), textColor);
        else if (column == 2)
            drawCheck(field.enabled);
        else if (column == 3)
            DrawText(painter, option.rect, field.value, textColor);
    } else if (id == kMetadataAddRowId) {
        if (column == 0)
            DrawText(painter, option.rect, QStringLiteral("[%1]").arg(Text(u"ids_add")), textColor);
        else if (column == 4)
            DrawText(painter, option.rect, Text(u"ids_fitsadd"), textColor);
    }
    painter->restore();
}

void CMetadataPage::OnListClick(int row, int column)
{
    const int id = RowId(row);
    // The whole cell reacts, not just the glyph. The id test leaves out the row for adding, which
    // has nothing to enable.
    if (column != EnabledColumn() || id <= kMetadataAddRowId)
        return;
    if (m_defs.ToggleEnabled(id)) {
        m_list->viewport()->update();
        SetModified();
    }
}

void CMetadataPage::OnListDblClk(int row, int column)
{
    const int id = RowId(row);
    if (id < 0)
        return;
    if (m_astronomy && row == m_list->rowCount() - 1) {
        CFitsAddDlg dlg(m_defs.UserFields(), this);
        if (dlg.DoModal() != IDOK)
            return;
        // If the definitions do not take the field, the list and the modified state stay as they
        // were.
        if (!m_defs.AddUserFitsField(dlg.Name(), dlg.Value(), dlg.Type(), true))
            return;
        SetModified();
        RefillList();
        m_list->scrollToBottom();
        return;
    }
    // Clicks in this column toggle the check, so a double click must not open the editor as well.
    if (column == EnabledColumn())
        return;
    // Strings left null mean no kind and no limits to CEditDlg. User fields fill in only their
    // type, so their values are checked without a range.
    QString value, kind, minimum, maximum;
    if (const MetadataField* field = m_defs.BuiltInById(id)) {
        // A field set to automatic has no value to edit by hand.
        if (field->IsAuto())
            return;
        value = field->value;
        kind = field->kind;
        minimum = field->minimum;
        maximum = field->maximum;
    } else if (id >= 1 && id <= int(m_defs.UserFields().size())) {
        const UserFitsField& field = m_defs.UserFields()[std::size_t(id - 1)];
        value = field.value;
        kind = field.type;
    } else {
        return;
    }
    CEditDlg dlg(value, kind, minimum, maximum, this);
    if (dlg.DoModal() != IDOK)
        return;
    m_defs.SetMetadataValue(id, dlg.Value());
    m_list->viewport()->update();
    SetModified();
}

void CMetadataPage::OnListKeyDown(int key)
{
    if (!m_astronomy || key != Qt::Key_Delete)
        return;
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    if (rows.size() != 1)
        return;
    const int row = rows.first().row();
    const int id = RowId(row);
    // Only user fields can be deleted. Ruling out row 0 also keeps row - 1, used for scrolling
    // below, from going negative.
    if (row == 0 || id < 1 || id > kMaxUserFitsFields || row == m_list->rowCount() - 1)
        return;
    if (AfxMessageBox(Text(u"ids_deleteitem"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Turns the id, which counts from 1, into the list index, which counts from 0.
    m_defs.RemoveUserFitsField(id - 1);
    // The refill renumbers the user fields after the removed one; with the old ids, their rows
    // would point at the wrong entries.
    RefillList();
    m_list->clearSelection();
    // Keeps the view near the deleted place by scrolling to the row above it.
    m_list->scrollToItem(m_list->item(row - 1, 0));
    SetModified();
}

bool CMetadataPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress)
        OnListKeyDown(static_cast<QKeyEvent*>(event)->key());
    // The key press goes on to the base filter even after a deletion, as it is not marked as
    // handled here.
    return QWidget::eventFilter(watched, event);
}

void CMetadataPage::OnApply()
{
    m_defs.SaveValues();
    m_defs.SaveUserFields();
    // The flag is cleared after both saves, and modifiedChanged(false) goes out only if the page
    // was modified.
    SetModified(false);
}
