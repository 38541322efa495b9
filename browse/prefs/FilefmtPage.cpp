/*
 * Lists the filled slots of the shared format table and lets the user tick them or open a format's
 * options. A row number is also the slot number in the table and the index into m_enabledCopy, and
 * painting, clicks and applying all depend on that match. The delegate sends painting back to the
 * page, and the event filter on the list's viewport turns mouse presses into OnListClick or
 * OnListDblClk. Ticks change only the copy until OnApply, while the options dialogs run at once,
 * independent of Apply.
 */
#include "browse/prefs/FilefmtPage.h"

#include "core/BrandInfo.h"
#include "core/ImageFormatRules.h"
#include "dialogs/FitsDlg.h"
#include "dialogs/SerDlg.h"
#include "libs/parlo/parlo.h"
#include "libs/tessaro/Tessaro.h"
#include "platform/Dpi.h"
#include "ui/GlyphGeometry.h"
#include "ui/Texts.h"
#include "ui/ThemedControls.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Passes the painting of each cell to the page, which holds the check flags; the items in the list
// carry no check state of their own.
class FilefmtRowDelegate : public QStyledItemDelegate
{
public:
    explicit FilefmtRowDelegate(CFilefmtPage* page) : QStyledItemDelegate(page), m_page(page) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_page->DrawListItem(painter, option, index);
    }

private:
    CFilefmtPage* m_page;
};

struct FilefmtPageColumn
{
    const char16_t* header;
    int width; // at 96 dpi
};
// The order is the list's column order, and the check column must stay at index kCheckColumn (3).
constexpr FilefmtPageColumn kColumns[] = {
    {u"ids_filefmtcol0", 90}, {u"ids_format", 180}, {u"ids_filefmtcol2", 80}, {u"ids_browse", 48}};

bool IsFitsExtension(const QString& extension)
{
    return extension == u"fit" || extension == u"fits";
}

} // namespace

CFilefmtPage::CFilefmtPage(bool telescopeFiles, QWidget* parent) : CMFCPropertyPage(parent), m_telescopeFiles(telescopeFiles)
{
    setObjectName(QStringLiteral("IDD_FILEFMT"));
    SetCaption(Text(u"ids_file"));
    m_list = new QTableWidget(this);
    m_list->setObjectName(QString::number(kListId));
    m_list->setItemDelegate(new FilefmtRowDelegate(this));
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(true);
    m_list->verticalHeader()->hide();
    // Qt delivers the mouse events of a scroll area to its viewport, so a filter on the list
    // itself would not see the presses.
    m_list->viewport()->installEventFilter(this);
    m_options = new QPushButton(QStringLiteral("Options..."), this);
    m_options->setObjectName(QString::number(kOptionsId));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_options);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    connect(m_list, &QTableWidget::itemSelectionChanged, this, &CFilefmtPage::UpdateOptionsButton);
    connect(m_options, &QPushButton::clicked, this, [this] {
        const QModelIndexList rows = m_list->selectionModel()->selectedRows();
        if (rows.size() == 1)
            OpenOptions(rows.first().row());
    });
}

// Must run before the page is applied: the copy starts as all zeros, and OnApply would write those
// over the flags of the filled slots. Slots past the end of the table stay 0.
void CFilefmtPage::CopyFlags(const FileFormatTable& table)
{
    m_enabledCopy.fill(0);
    const auto& rows = table.Rows();
    for (std::size_t i = 0; i < rows.size() && i < m_enabledCopy.size(); ++i)
        m_enabledCopy[i] = rows[i].enabled;
}

void CFilefmtPage::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_FILEFMT"));
    m_list->setColumnCount(int(std::size(kColumns)));
    QStringList headers;
    for (const FilefmtPageColumn& column : kColumns)
        headers << Text(column.header);
    m_list->setHorizontalHeaderLabels(headers);
    // The header items used here exist only because setHorizontalHeaderLabels has just created
    // them.
    for (int i = 0; i < m_list->columnCount(); ++i) {
        m_list->setColumnWidth(i, DpiScaleX(kColumns[i].width));
        m_list->horizontalHeaderItem(i)->setTextAlignment(i == kCheckColumn ? Qt::AlignCenter
                                                                             : Qt::AlignLeft | Qt::AlignVCenter);
    }

    // One row per filled slot, the row index equal to the slot index (the table is
    // filled from slot 0 without gaps).
    const auto& entries = FileFormats().Rows();
    // Stops at the first empty extension, at the end of the table or at kFileFormatRows, whichever
    // comes first. The last limit keeps row numbers inside m_enabledCopy.
    int count = 0;
    while (count < int(entries.size()) && count < kFileFormatRows && !entries[std::size_t(count)].extension.isEmpty())
        ++count;
    m_list->setRowCount(count);
    for (int row = 0; row < count; ++row) {
        const QString& extension = entries[std::size_t(row)].extension;
        // The texts are those of the first row with this extension.
        const FileFormatEntry* first = &entries[std::size_t(row)];
        // If slots 4 and 5 shared an extension, row 5 would show the name and description of slot
        // 4. The search finds at least the row's own entry, so first is never null.
        for (const FileFormatEntry& entry : entries)
            if (entry.extension == extension) {
                first = &entry;
                break;
            }
        m_list->setItem(row, 0, new QTableWidgetItem(extension));
        m_list->setItem(row, 1, new QTableWidgetItem(first->name));
        m_list->setItem(row, 2, new QTableWidgetItem(first->description));
        m_list->setItem(row, 3, new QTableWidgetItem);
    }
    m_options->setEnabled(false);
}

// The single check that a row stands for a filled slot; it gives null for a negative row, one past
// either limit or an empty slot. The pointer leads into the shared table itself, not into a copy.
const FileFormatEntry* CFilefmtPage::Entry(int row) const
{
    const auto& entries = FileFormats().Rows();
    if (row < 0 || row >= kFileFormatRows || row >= int(entries.size()) || entries[std::size_t(row)].extension.isEmpty())
        return nullptr;
    return &entries[std::size_t(row)];
}

bool CFilefmtPage::HasOptionsDialog(int row) const
{
    const FileFormatEntry* entry = Entry(row);
    if (!entry)
        return false;
    // With m_telescopeFiles set, SER and FITS have dialogs of their own, so the image library is
    // not asked about them. Without it they are treated like the other formats.
    if (m_telescopeFiles && (entry->extension == u"ser" || IsFitsExtension(entry->extension)))
        return true;
    return tesopt_bDlg(ImageFormatFromExtension(entry->extension)) != 0;
}

void CFilefmtPage::UpdateOptionsButton()
{
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    // Options apply to one format at a time, so a selection of no rows or of several disables the
    // button.
    m_options->setEnabled(rows.size() == 1 && HasOptionsDialog(rows.first().row()));
}

void CFilefmtPage::OpenOptions(int row)
{
    const FileFormatEntry* entry = Entry(row);
    if (!entry)
        return;
    if (m_telescopeFiles && entry->extension == u"ser")
        RunOptions(QStringLiteral("ser"), 0);
    else if (m_telescopeFiles && IsFitsExtension(entry->extension))
        RunOptions(QStringLiteral("fits"), 0);
    else
        RunOptions(QStringLiteral("tesopt"), ImageFormatFromExtension(entry->extension));
}

void CFilefmtPage::RunOptions(const QString& kind, int format)
{
    // A runner that has been set replaces all three dialogs, so none of them opens.
    if (m_runner) {
        m_runner(kind, format);
        return;
    }
    if (kind == u"ser") {
        CSerDlg dlg(this);
        dlg.DoModal();
    } else if (kind == u"fits") {
        CFitsDlg dlg(true, 12, this);
        dlg.DoModal();
    } else {
        // Edits the stored defaults of the format; the record it returns is not needed.
        tesopt_Dlg(format, this, 1);
    }
}

QRect CFilefmtPage::GlyphSquare(int row) const
{
    // The glyph size is measured once, by painting or by this hit test, whichever comes first. The
    // cast lets this const method fill the cache.
    if (!m_glyph.isValid())
        const_cast<CFilefmtPage*>(this)->m_glyph = GetCheckBoxGlyphSize(m_list);
    const QRect cell = m_list->visualRect(m_list->model()->index(row, kCheckColumn));
    const int inset = DpiScaleX(3);
    // The square starts as the cell without its left inset, and CenterSizeInRect then shrinks it
    // to the glyph. At 96 dpi, a 48 pixel column leaves 45 pixels to centre in.
    QRect square(cell.left() + inset, cell.top(), m_list->columnWidth(kCheckColumn) - inset, cell.height());
    CenterSizeInRect(square, m_glyph);
    return square;
}

void CFilefmtPage::OnListClick(const QPoint& point)
{
    const QModelIndex index = m_list->indexAt(point);
    // Besides skipping clicks on empty space, a non-null Entry proves that the row is below
    // kFileFormatRows, which the unchecked array access below relies on.
    if (!index.isValid() || !Entry(index.row()))
        return;
    // Only a click on the glyph toggles the flag; elsewhere in the check cell it does nothing
    // here.
    if (!GlyphSquare(index.row()).contains(point))
        return;
    int& flag = m_enabledCopy[std::size_t(index.row())];
    flag = flag ? 0 : 1;
    m_list->viewport()->update(m_list->visualRect(index));
    SetModified();
}

void CFilefmtPage::OnListDblClk(int row, int column)
{
    // The text columns 0 to 2 open the options. The check column is left out, since a double click
    // there means two toggles.
    if (column >= 0 && column < kCheckColumn)
        OpenOptions(row);
}

bool CFilefmtPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list->viewport()) {
        // The press of a click, and the second press of a double click, which in the
        // check column is one more click.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                const QPoint point = mouse->position().toPoint();
                const QModelIndex index = m_list->indexAt(point);
                // A double click on the glyph reaches OnListClick twice, once for each press, so
                // the flag goes from 0 to 1 and back to 0. A double click on empty space has an
                // invalid index and also goes to OnListClick, which ignores it.
                if (event->type() == QEvent::MouseButtonDblClick && index.isValid() && index.column() != kCheckColumn)
                    OnListDblClk(index.row(), index.column());
                else
                    OnListClick(point);
            }
        }
    }
    return CMFCPropertyPage::eventFilter(watched, event);
}

bool CFilefmtPage::OnApply()
{
    auto& rows = FileFormats().Rows();
    // Empty slots are skipped, so their flags in the table keep the value they had.
    for (std::size_t i = 0; i < rows.size() && i < std::size_t(kFileFormatRows); ++i)
        if (!rows[i].extension.isEmpty())
            rows[i].enabled = m_enabledCopy[i];
    return CMFCPropertyPage::OnApply();
}

void CFilefmtPage::DrawListItem(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (!m_glyph.isValid())
        m_glyph = GetCheckBoxGlyphSize(m_list);
    if (!option.rect.isValid())
        return;
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = m_list->palette();
    // Paired with the restore at the end, so that the pen set here does not leak into the cells
    // painted next. The early return above comes before the save and so needs no restore.
    painter->save();
    painter->fillRect(option.rect, selected ? palette.color(QPalette::Highlight) : palette.color(QPalette::Base));
    const QColor textColor = selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);
    if (index.column() == kCheckColumn) {
        QStyleOptionButton check;
        check.rect = option.rect;
        CenterSizeInRect(check.rect, m_glyph);
        // The flag is read from the page's copy, so a tick shows at once, before Apply. The row
        // test guards the array index.
        const bool checked = index.row() < kFileFormatRows && m_enabledCopy[std::size_t(index.row())];
        check.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
        // The row highlight is drawn by hand, so the check box of a selected row is marked through
        // the hover state of the style.
        if (selected)
            check.state |= QStyle::State_MouseOver;
        check.palette = palette;
        m_list->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, m_list);
    } else {
        const QRect rect = option.rect.adjusted(DpiScaleX(3), 0, -DpiScaleX(3), 0);
        // Cuts the text to 511 characters before it is measured and shortened with an ellipsis to
        // fit the cell.
        const QString text = index.data().toString().left(511);
        painter->setPen(textColor);
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          painter->fontMetrics().elidedText(text, Qt::ElideRight, rect.width()));
    }
    painter->restore();
}
