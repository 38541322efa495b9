/*
 * Manages the region presets of one model and resolution on a copy, m_presets. Row n of the list
 * shows element n of that vector, and the methods that remove, rename or mark a preset change both
 * sides together; Import replaces the vector and rebuilds the rows with Fill. The default column
 * holds a boolean that a delegate paints as a check box, and an event filter turns presses on that
 * box into ToggleDefault. Nothing here writes the profile.
 */
#include "camera/RoimanDlg.h"

#include "core/DigestFile.h"
#include "camera/CameraPresetFile.h"
#include "camera/RoiDlg.h"
#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "ui/FileFilter.h"
#include "ui/PresetError.h"
#include "ui/Texts.h"
#include "ui/ThemedControls.h"

#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace {

// Draws the default column's check box, centred with a margin at each side.
class DefaultMarkDelegate : public QStyledItemDelegate
{
public:
    // The dialog is the QObject parent and so outlives the delegate, which keeps m_dialog valid.
    DefaultMarkDelegate(CRoimanDlg* dialog) : QStyledItemDelegate(dialog), m_dialog(dialog) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The base class draws the cell's background and selection first; the box has to go on
        // top.
        QStyledItemDelegate::paint(painter, option, index);
        if (index.column() != CRoimanDlg::kDefaultColumn)
            return;
        QStyleOptionButton box;
        // The same rectangle decides in eventFilter whether a press hits the box, so the drawn and
        // the clickable area cannot drift apart.
        box.rect = m_dialog->CheckBoxRect(index.row());
        box.state = QStyle::State_Enabled |
                    (index.data(Qt::UserRole).toBool() ? QStyle::State_On : QStyle::State_Off);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : m_dialog->style();
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
    }

private:
    CRoimanDlg* m_dialog;
};

} // namespace

QString RoiPresetFileFilter()
{
    return QtNameFilters(MakeFileFilter(QStringLiteral("ROI Preset Files|*.roi"))).join(QStringLiteral(";;"));
}

CRoimanDlg::CRoimanDlg(unsigned resolutionIndex, const camsdk::CameraModel* model, RoiPresetList presets,
                       QWidget* parent)
    : CResizableDialog(parent), m_index(resolutionIndex), m_model(model), m_presets(std::move(presets))
{
    setWindowTitle(QStringLiteral("Management"));
    resize(520, 300);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(ControlName(kListId));
    m_list->setGeometry(8, 8, 400, 250);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setColumnCount(6);
    m_list->setTextElideMode(Qt::ElideRight);
    // The view does not take ownership of a delegate; the dialog deletes it as its parent.
    m_list->setItemDelegate(new DefaultMarkDelegate(this));
    // An item view receives its mouse events on the viewport, so a filter on the list itself would
    // miss them.
    m_list->viewport()->installEventFilter(this);
    const struct
    {
        int id;
        const char* text;
    } buttons[] = {{kRemoveId, "Re&move"}, {kRenameId, "&Rename..."}, {kImportId, "&Import..."}, {kExportId, "&Export..."}};
    int y = 8;
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(b.text), this);
        button->setObjectName(ControlName(b.id));
        button->setGeometry(416, y, 96, 26);
        y += 32;
    }
    connect(Item<QPushButton>(kRemoveId), &QPushButton::clicked, this, &CRoimanDlg::Remove);
    connect(Item<QPushButton>(kRenameId), &QPushButton::clicked, this, &CRoimanDlg::Rename);
    connect(Item<QPushButton>(kImportId), &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QString(), QString(), RoiPresetFileFilter());
        if (!path.isEmpty())
            Import(path);
    });
    connect(Item<QPushButton>(kExportId), &QPushButton::clicked, this, [this] {
        QString path = QFileDialog::getSaveFileName(this, QString(), QString(), RoiPresetFileFilter());
        if (path.isEmpty())
            return;
        // As typed when the path has a dot, otherwise completed: "left" becomes "left.roi".
        if (!path.contains(QLatin1Char('.')))
            path += QStringLiteral(".roi");
        Export(path);
    });
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(ControlName(IDOK));
    ok->setGeometry(336, 266, 84, 26);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(ControlName(IDCANCEL));
    cancel->setGeometry(428, 266, 84, 26);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CRoimanDlg::UpdateButtons);
    // Comes after the buttons are made, because Fill ends in UpdateButtons, which looks them up.
    Fill();
}

void CRoimanDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_ROIMAN"));
    AnchorDlgItem(kListId, kAnchorTopLeft, kAnchorBottomRight);
    AnchorDlgItem(kRemoveId, kAnchorTopRight);
    AnchorDlgItem(kRenameId, kAnchorTopRight);
    AnchorDlgItem(IDOK, kAnchorBottomRight);
    AnchorDlgItem(IDCANCEL, kAnchorBottomRight);
    m_list->setHeaderLabels({Text(u"ids_name"), Text(u"ids_defaults"), Text(u"ids_width"), Text(u"ids_height"),
                             Text(u"ids_xoff"), Text(u"ids_yoff")});
    // The shares 1/3, 1/6 and four times 1/8 add up to the whole width. With c = 480 the columns
    // get 160, 80 and 4 x 60; the scroll bar is deducted so that its appearance does not force
    // horizontal scrolling.
    const int c = m_list->viewport()->width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_list->setColumnWidth(0, c / 3);
    m_list->setColumnWidth(1, c / 6);
    for (int column = 2; column < 6; ++column)
        m_list->setColumnWidth(column, c / 8);
    m_list->headerItem()->setTextAlignment(kDefaultColumn, Qt::AlignCenter);
    Fill();
}

// Rows follow the order of the vector, and the other methods use a row number as an index into it,
// so the list must not be sorted. Clearing also drops the selection.
void CRoimanDlg::Fill()
{
    m_list->clear();
    for (const RoiPreset& p : m_presets) {
        auto* item = new QTreeWidgetItem(m_list, {p.name, QString(), QString::number(p.right - p.left),
                                                  QString::number(p.bottom - p.top), QString::number(p.left),
                                                  QString::number(p.top)});
        item->setData(kDefaultColumn, Qt::UserRole, p.def != 0);
    }
    UpdateButtons();
}

// A row outside the list leaves nothing selected. UpdateButtons is called directly because no
// selection signal comes when the selection does not change.
void CRoimanDlg::SelectRow(int row)
{
    m_list->clearSelection();
    if (row >= 0 && row < m_list->topLevelItemCount()) {
        m_list->topLevelItem(row)->setSelected(true);
        m_list->setCurrentItem(m_list->topLevelItem(row));
    }
    UpdateButtons();
}

// Gives -1 for several selected rows as well as for none, which limits Remove and Rename to a
// single preset.
int CRoimanDlg::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    return selected.size() == 1 ? m_list->indexOfTopLevelItem(selected.front()) : -1;
}

void CRoimanDlg::UpdateButtons()
{
    const bool one = SelectedRow() >= 0;
    Item<QPushButton>(kRemoveId)->setEnabled(one);
    Item<QPushButton>(kRenameId)->setEnabled(one);
    // Export writes the whole list, so it depends on the list having entries and not on the
    // selection.
    Item<QPushButton>(kExportId)->setEnabled(!m_presets.empty());
}

QRect CRoimanDlg::CheckBoxRect(int row) const
{
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    if (!item)
        return {};
    const QRect line = m_list->visualItemRect(item);
    // In viewport coordinates, like the mouse position it is compared with; the section position
    // follows horizontal scrolling.
    const QRect cellRow(m_list->header()->sectionViewportPosition(kDefaultColumn), line.top(),
                        m_list->header()->sectionSize(kDefaultColumn), line.height());
    const int margin = DpiScaleX(3);
    const QSize glyph = GetCheckBoxGlyphSize(this);
    // Centred in the column, kept within its margins.
    const QRect inner = cellRow.adjusted(margin, 0, -margin, 0);
    // The box shrinks when the cell is smaller than the glyph. For a column at 160, 80 wide, with
    // a margin of 3 and a 13 pixel glyph, the inner area spans 163 to 236 and the box 193 to 205.
    QRect box(QPoint(0, 0), glyph.boundedTo(inner.size()));
    box.moveCenter(inner.center());
    return box;
}

bool CRoimanDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonPress) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (QTreeWidgetItem* item = m_list->itemAt(at)) {
            const int row = m_list->indexOfTopLevelItem(item);
            if (CheckBoxRect(row).contains(at))
                ToggleDefault(row);
        }
    }
    // The press is passed on, so the list still selects the row whose box was toggled.
    return CResizableDialog::eventFilter(watched, event);
}

void CRoimanDlg::ToggleDefault(int row)
{
    if (row < 0 || std::size_t(row) >= m_presets.size())
        return;
    RoiPreset& preset = m_presets[std::size_t(row)];
    // Switching a mark on clears the others, so one default remains; switching it off leaves the
    // list without any.
    preset.def = preset.def ? 0 : 1;
    if (preset.def)
        for (std::size_t i = 0; i < m_presets.size(); ++i)
            if (int(i) != row)
                m_presets[i].def = 0;
    // Rewrites the marks in place, since several rows may have changed; calling Fill would lose
    // the selection.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        m_list->topLevelItem(i)->setData(kDefaultColumn, Qt::UserRole, m_presets[std::size_t(i)].def != 0);
}

void CRoimanDlg::Remove()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    m_presets.erase(m_presets.begin() + row);
    // takeTopLevelItem detaches the item and gives up its ownership, so it must be deleted here.
    // Element and row go together to keep the numbering equal.
    delete m_list->takeTopLevelItem(row);
    SelectRow(-1);
}

void CRoimanDlg::Rename()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    QStringList names;
    // The preset's own name is included; the dialog accepts it while it stays unchanged.
    for (const RoiPreset& p : m_presets)
        names << p.name;
    CRoiPresetNameDlg dialog(m_presets[std::size_t(row)].name, names, this);
    if (dialog.DoModal() != IDOK)
        return;
    m_presets[std::size_t(row)].name = dialog.Name();
    m_list->topLevelItem(row)->setText(0, dialog.Name());
}

void CRoimanDlg::Import(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened or is empty keeps this code. Once there is content, the answer
    // is a bad format until the reader says otherwise: for a file above the size limit, a dialog
    // without a model, or a read that came up short. The size is tested before reading, which
    // bounds the memory used.
    int result = kPresetFileError;
    if (file.open(QIODevice::ReadOnly) && file.size() > 0) {
        result = kPresetBadFormat;
        if (file.size() <= kMaxRoiPresetFileSize && m_model) {
            const QByteArray blob = file.read(file.size());
            if (blob.size() == file.size())
                result = ReadRoiPresets(blob, *m_model, m_index, m_presets);
        }
    }
    // On an error m_presets is unchanged and the rows still match it. On success the imported list
    // replaces the old one instead of being appended.
    if (result < 0) {
        ShowPresetError(result, this);
        return;
    }
    Fill();
}

void CRoimanDlg::Export(const QString& path)
{
    // The blob names its model, so without one there is nothing to write and the file error is
    // shown.
    if (!m_model || !WriteSideFile(path, WriteRoiPresets(*m_model, m_index, m_presets)))
        ShowPresetError(kPresetFileError, this);
}
