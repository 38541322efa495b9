/*
 * Lets the user edit the list of colour categories that drives automatic counting, and keeps the
 * count in step with it. The table holds no data of its own: rows are painted from the view's
 * category vector, and a row's number is its category's index. Changes made in place, in the
 * options dialog, in a method page or by a preset go into that vector and then queue a recount.
 * Method pages stay open beside the dialog, one at a time, and hand their result back through
 * OnPageClosed.
 */
#include "counting/auto/CountAutoDlg.h"

#include "counting/presets/PresetMenus.h"

#include "counting/auto/CountAutoRules.h"
#include "counting/auto/CountColorCubeDlg.h"
#include "counting/auto/CountDialogIds.h"
#include "counting/auto/CountHistogramDlg.h"
#include "counting/auto/CountOptionDlg.h"
#include "counting/CountPalette.h"
#include "view/counting/CountResultList.h"
#include "ui/MFCColorPopupMenuEx.h"
#include "libs/parlo/parlo.h"
#include "res/CommandIds.h"
#include "platform/OwnedMenus.h"
#include "ui/MenuResource.h"
#include "ui/NamedControls.h"
#include "ui/Texts.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ViewCounting.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kCountAutoDlgTemplate = QStringLiteral("IDD_COUNT_AUTO");
constexpr int kIdrCountAuto = 341;

// The lowest byte is red, then green, then blue: 0x0080C0 gives red 192, green 128, blue 0.
QColor CountAutoDlgFromColorRef(std::uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Paints a row from the category it shows: check box, right-aligned name,
// two inset swatches, in the selection colours when selected.
class CountAutoRowDelegate : public QStyledItemDelegate
{
public:
    explicit CountAutoRowDelegate(CCountAutoDlg* owner) : QStyledItemDelegate(owner), m_owner(owner) {}

    // Reads the category at paint time, so after a change in the vector a viewport update is
    // enough to show it. The range check covers moments when the table has more rows than there
    // are categories, as in OnDelete, which erases the category before its row.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        painter->fillRect(option.rect, selected ? pal.highlight() : pal.base());
        const auto& categories = m_owner->Categories();
        if (index.row() < 0 || index.row() >= int(categories.size()))
            return;
        const CountCategory& category = categories[size_t(index.row())];
        switch (index.column()) {
        case CountColumnEnable: {
            QStyleOptionButton box;
            const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
            const int w = style->pixelMetric(QStyle::PM_IndicatorWidth);
            const int h = style->pixelMetric(QStyle::PM_IndicatorHeight);
            // The box sits at the left edge and is centred in height: a 13 pixel indicator in a 29
            // pixel row starts 8 pixels down.
            box.rect = QRect(option.rect.left(), option.rect.top() + (option.rect.height() - h) / 2, w, h);
            box.state = QStyle::State_Enabled | (category.param.enable ? QStyle::State_On : QStyle::State_Off);
            if (selected)
                box.state |= QStyle::State_MouseOver;
            style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
            break;
        }
        case CountColumnName: {
            const QRect r = option.rect.adjusted(3, 0, -3, 0);
            painter->setPen(selected ? pal.highlightedText().color() : pal.text().color());
            painter->drawText(r, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                              option.fontMetrics.elidedText(category.name, Qt::ElideRight, r.width()));
            break;
        }
        case CountColumnColor:
        case CountColumnLabelColor:
            painter->fillRect(option.rect.adjusted(3, 2, -3, -2),
                              CountAutoDlgFromColorRef(index.column() == CountColumnColor ? category.color
                                                                               : category.extra.labelcolor));
            break;
        default:
            break;
        }
    }

private:
    CCountAutoDlg* m_owner;
};

} // namespace

CMFCMenuButtonCountAutoAdd::CMFCMenuButtonCountAutoAdd(QWidget* parent) : QPushButton(parent)
{
    std::unique_ptr<QMenu> menu = BuildPopupMenu(kIdrCountAuto, this);
    if (!menu)
        return;
    parlo_menu(menu.get());
    // The button answers its methods itself: no other window handles them.
    LeaveMenuToOwner(menu.get(), [this](UINT id) {
        m_nMenuResult = id;
        if (m_handler)
            m_handler(m_nMenuResult);
    });
    // The unique_ptr has to let go here, or the menu would be deleted when the constructor
    // returns.
    setMenu(menu.release());
}

CCountAutoDlg::CCountAutoDlg(CScopeView* view)
    : CDialog(view),
      m_view(view),
      m_list(Named(new QTableWidget(this), count_auto_ids::kList)),
      m_add(Named(new CMFCMenuButtonCountAutoAdd(this), count_auto_ids::kAdd)),
      m_delete(Named(new QPushButton(this), count_auto_ids::kDelete)),
      m_edit(Named(new QPushButton(this), count_auto_ids::kEdit)),
      m_options(Named(new QPushButton(this), count_auto_ids::kOptions)),
      m_preset(Named(new QPushButton(this), count_auto_ids::kPreset))
{
    m_list->setColumnCount(4);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->setShowGrid(false);
    // The view does not take ownership of a delegate; the dialog is its parent and deletes it.
    m_list->setItemDelegate(new CountAutoRowDelegate(this));

    auto* buttons = new QVBoxLayout;
    // Return ends the dialog like OK: no button is the default.
    for (QPushButton* b : {static_cast<QPushButton*>(m_add), m_delete, m_edit, m_options, m_preset}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    m_add->SetHandler([this](UINT id) { OnAdd(id); });
    LoadPresetList(AppProfile(), m_presets);
    AttachCountPresetMenu(
        m_preset, [this] { return PresetMenuEntries(m_presets, ViewImageBits(m_view)); }, nullptr,
        [this](UINT id) { OnPresetCommand(id); });

    connect(m_delete, &QPushButton::clicked, this, &CCountAutoDlg::OnDelete);
    connect(m_edit, &QPushButton::clicked, this, &CCountAutoDlg::OnEdit);
    connect(m_options, &QPushButton::clicked, this, &CCountAutoDlg::OnOptions);
    connect(m_list, &QTableWidget::itemSelectionChanged, this, &CCountAutoDlg::OnListItemChanged);
    // The column decides what a click does. Each action checks the row again, because it indexes
    // the category vector directly.
    connect(m_list, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == CountColumnEnable)
            ToggleEnable(row);
        else if (column == CountColumnName)
            ClickName(row);
        else if (column == CountColumnColor || column == CountColumnLabelColor)
            ShowCountColorPopup(row, column);
    });
    // A column being resized ends an open name edit and saves what was typed.
    connect(m_list->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        if (m_nameEdit)
            EndNameEdit(true);
    });
}

// The slot is compared with this dialog before it is cleared: Destroy empties it earlier and
// deletion comes later, so by now it may hold a newer dialog.
CCountAutoDlg::~CCountAutoDlg()
{
    // OnDestroy: the categories, the segmentation and the result stay with the view.
    if (m_view && m_view->Dialogs().autoCount == this)
        m_view->Dialogs().autoCount = nullptr;
}

// A view has at most one of these dialogs, so a second call while one is open does nothing. Nobody
// has to delete the dialog: Destroy schedules that itself.
void CCountAutoDlg::OpenForView(CScopeView* view)
{
    if (!view || view->Dialogs().autoCount)
        return;
    auto* dialog = new CCountAutoDlg(view);
    view->Dialogs().autoCount = dialog;
    dialog->show();
}

// This is the view's own vector, not a copy, so every write takes effect there at once and
// outlives the dialog.
std::vector<CountCategory>& CCountAutoDlg::Categories() const { return m_view->Counting().Categories(); }

void CCountAutoDlg::OnInitDialog()
{
    parlo_dialog(this, kCountAutoDlgTemplate);
    m_list->setHorizontalHeaderLabels(
        {Text(u"ids_en"), Text(u"ids_cate"), Text(u"ids_color"), Text(u"ids_llcolor")});
    const QFontMetrics metrics(font());
    int minima[4];
    int others = 0;
    for (int c = 0; c < 4; ++c) {
        // Header text plus 16 pixels, but at least 24: a 30 pixel text gives 46, a 5 pixel text
        // gives 24.
        minima[c] = std::max(24, metrics.horizontalAdvance(m_list->horizontalHeaderItem(c)->text()) + 16);
        if (c != CountColumnName)
            others += minima[c];
    }
    // Room for every column at its minimum; the list's client width is known
    // once the dialog is laid out at its size.
    m_list->setMinimumWidth(others + minima[CountColumnName] + 4 + 2 * m_list->frameWidth());
    resize(sizeHint());
    layout()->activate();
    // The name column takes what the others leave. With a 400 pixel viewport and 150 pixels for
    // the other three it gets 400 - 150 - 4 = 246, but never less than its own minimum.
    for (int c = 0; c < 4; ++c)
        m_list->setColumnWidth(c, c == CountColumnName
                                      ? std::max(minima[c], m_list->viewport()->width() - others - 4)
                                      : minima[c]);
    // These three act on a selected row, and nothing is selected yet; OnListItemChanged enables
    // them.
    m_delete->setEnabled(false);
    m_edit->setEnabled(false);
    m_options->setEnabled(false);
    FillRows();
}

// Setting the row count is all that is needed: no table items are made, since the delegate draws
// from the categories.
void CCountAutoDlg::FillRows() { m_list->setRowCount(int(Categories().size())); }

// Gives -1 unless exactly one row is selected and a category still stands behind it, so callers
// can use any result from 0 up as an index.
int CCountAutoDlg::SelectedRow() const
{
    const auto rows = m_list->selectionModel()->selectedRows();
    if (rows.size() != 1)
        return -1;
    const int row = rows.front().row();
    return row < int(Categories().size()) ? row : -1;
}

void CCountAutoDlg::OnListItemChanged()
{
    const bool one = m_list->selectionModel()->selectedRows().size() == 1;
    m_delete->setEnabled(one);
    m_edit->setEnabled(one);
    m_options->setEnabled(one);
}

// Queued, so the recount starts from the event loop after the current handler has finished its
// changes. Calls are not merged: two posts give two recounts. Qt drops a pending one if the dialog
// is deleted first.
void CCountAutoDlg::PostRecount() { QMetaObject::invokeMethod(this, &CCountAutoDlg::OnRecount, Qt::QueuedConnection); }

void CCountAutoDlg::OnRecount()
{
    m_view->Counting().StartSegmentation();
    // The handle is fetched after StartSegmentation, and without one there is nothing to run the
    // categories on, so the view is not refreshed either.
    const OlvoSegmHandle handle = m_view->Counting().SegmHandle();
    if (!handle)
        return;
    RunCountCategories(handle, m_view->Document()->Image(), Categories(), CountLevelScale(m_view->Document()->Image()->biBitCount),
                       m_libraryCall);
    m_view->Counting().Refresh(true);
}

void CCountAutoDlg::ToggleEnable(int row)
{
    if (row < 0 || row >= int(Categories().size()))
        return;
    auto& enable = Categories()[size_t(row)].param.enable;
    enable = enable ? 0 : 1;
    PostRecount();
    m_list->viewport()->update();
}

// RenamedCategory decides whether the typed text gives a new name. When it returns nothing, the
// old name stays and no recount is posted.
void CCountAutoDlg::RenameRow(int row, const QString& typed)
{
    if (row < 0 || row >= int(Categories().size()))
        return;
    CountCategory& category = Categories()[size_t(row)];
    if (const auto name = RenamedCategory(typed, category.name)) {
        category.name = *name;
        m_list->viewport()->update();
        PostRecount();
    }
}

// A colour of -1 stands for the popup's automatic entry. Only when SetChosenColor reports true are
// the list repainted and the count redone.
void CCountAutoDlg::ChooseColor(int row, int column, int colour)
{
    if (row < 0 || row >= int(Categories().size()))
        return;
    if (SetChosenColor(Categories()[size_t(row)], column, colour)) {
        m_list->viewport()->update();
        PostRecount();
    }
}

void CCountAutoDlg::ShowCountColorPopup(int row, int column)
{
    // With a popup already open, the click only closes it; another click is needed to open one for
    // the new cell.
    if (m_popup) {
        m_popup->close();
        m_popup = nullptr;
        return;
    }
    if (row < 0 || row >= int(Categories().size()))
        return;
    // The popup answers later through OnColorChosen, which knows the cell only from these two
    // members. ClickName uses the same row, so after a colour click the first click on that row's
    // name already starts the edit.
    m_editedRow = row;
    m_editedColumn = column;
    const CountCategory& category = Categories()[size_t(row)];
    ColorBarOptions options;
    options.colors = QList<COLORREF>(CountPalette.begin(), CountPalette.end());
    options.currentColor = column == CountColumnColor ? category.color : category.extra.labelcolor;
    options.automaticText = Text(u"ids_default");
    options.otherText = Text(u"ids_colorbuttonother");
    options.columns = 5;
    // In COLORREF order 255 is 0x0000FF, red, for the object colour, and 65280 is 0x00FF00, green,
    // for the label colour.
    options.automaticColor = column == CountColumnColor ? 255 : 65280;
    m_popup = new CMFCColorPopupMenuEx(options, this);
    m_popup->Bar()->SetListener(this);
    const QRect cell = m_list->visualRect(m_list->model()->index(row, column));
    m_popup->Popup(m_list->viewport()->mapToGlobal(cell.bottomLeft()));
}

// Turns the automatic entry into the -1 that ChooseColor expects; a real colour passes as its
// number, so 0x0080C0 arrives as 32960.
void CCountAutoDlg::OnColorChosen(COLORREF color)
{
    ChooseColor(m_editedRow, m_editedColumn, color == kAutomaticColor ? -1 : int(color));
}

void CCountAutoDlg::OnPopupClosed() { m_popup = nullptr; }

// The view's interactive flag is off for as long as the colour dialog is shown and goes back on
// when it closes.
void CCountAutoDlg::OnColorDialog(bool shown) { m_view->Dialogs().interactive = !shown; }

// The first click on a name only remembers the row; a second click on the same row opens the edit.
// Clicking row 2 twice edits row 2, and a click on row 5 then saves that edit and remembers row 5.
// A click that arrives for the row being edited drops the edit.
void CCountAutoDlg::ClickName(int row)
{
    if (row < 0 || row >= int(Categories().size()))
        return;
    if (row != m_editedRow) {
        // This must come before m_editedRow changes, because EndNameEdit renames whichever row
        // that member holds.
        if (m_nameEdit)
            EndNameEdit(true);
        m_editedRow = row;
        return;
    }
    if (m_nameEdit) {
        EndNameEdit(false);
        return;
    }
    m_nameEdit = new QLineEdit(Categories()[size_t(row)].name);
    m_nameEdit->setFont(m_list->font());
    m_nameEdit->installEventFilter(this);
    connect(m_nameEdit, &QLineEdit::editingFinished, this, [this] {
        // Return and the focus leaving the edit save the name.
        if (m_nameEdit)
            EndNameEdit(true);
    });
    m_list->setCellWidget(row, CountColumnName, m_nameEdit);
    m_nameEdit->setFocus();
}

void CCountAutoDlg::EndNameEdit(bool save)
{
    // Taken out first: removing the cell widget moves the focus, which ends
    // the edit again.
    QPointer<QLineEdit> edit = std::exchange(m_nameEdit, nullptr);
    if (!edit)
        return;
    // The text and row are copied before the edit is taken down, and the rename comes last, when
    // the list is back in its normal state.
    const QString typed = edit->text();
    const int row = m_editedRow;
    edit->hide();
    // Deletion is deferred because this can run inside the edit's own editingFinished signal or
    // key event.
    edit->deleteLater();
    m_list->removeCellWidget(row, CountColumnName);
    m_list->setFocus();
    if (save)
        RenameRow(row, typed);
}

bool CCountAutoDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Return saves and Escape drops the name; either key stops here, so it does
    // not also end the dialog.
    if (watched == m_nameEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            EndNameEdit(key != Qt::Key_Escape);
            return true;
        }
    }
    return CDialog::eventFilter(watched, event);
}

// Category, table row and library entry are removed at the same index, which keeps the three in
// step. No recount is posted: the library drops its entry and the view is refreshed. Without a
// segmentation only the list changes.
void CCountAutoDlg::OnDelete()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    Categories().erase(Categories().begin() + row);
    m_list->removeRow(row);
    if (const OlvoSegmHandle handle = m_view->Counting().SegmHandle()) {
        olvo_segm_del(handle, m_view->Document()->Image(), row);
        m_view->Counting().Refresh(false);
    }
}

// The dialog works on the values handed to it, and they reach the category only on OK; after
// Cancel nothing changes and no recount runs.
void CCountAutoDlg::OnOptions()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    CountCategory& category = Categories()[size_t(row)];
    CCountOptionDlg options(this, category.color, category.extra, this);
    if (DoModalForView(&options, m_view) != IDOK)
        return;
    category.color = options.ObjectColor();
    category.extra = options.Extra();
    m_list->viewport()->update();
    PostRecount();
}

void CCountAutoDlg::OnPresetCommand(UINT id)
{
    RunPresetCommand(
        id, [this] { SavePreset(); },
        [this] {
            CCountAutoPresetDlg manager;
            ManagePresets(m_presets, m_view, manager);
        },
        [this](std::size_t index) { ApplyPreset(index); });
}

// The preset takes a copy of the current categories together with the image's bits, so later edits
// in the list do not alter it. The whole preset list is then stored, not just the new entry.
void CCountAutoDlg::SavePreset()
{
    QString name;
    if (!AskNewPresetName(m_presets, m_view, this, name))
        return;
    m_presets.push_back({name, ViewImageBits(m_view), Categories()});
    StorePresetList(m_presets);
}

// Replaces all categories rather than adding to them. An index beyond the preset list is ignored.
void CCountAutoDlg::ApplyPreset(std::size_t index)
{
    if (index >= m_presets.size())
        return;
    // An open edit is dropped unsaved before the swap; saved afterwards, its text would rename
    // whatever category the preset puts in that row.
    if (m_nameEdit)
        EndNameEdit(false);
    Categories() = m_presets[index].categories;
    // Clearing the selection also disables Delete, Edit and Options through OnListItemChanged.
    m_list->clearSelection();
    FillRows();
    m_list->viewport()->update();
    PostRecount();
}

bool CCountAutoDlg::IsHsvHistogram() const { return m_histogramPage && !m_histogramPage->IsRgb(); }

bool CCountAutoDlg::HasOpenSubDialog() const { return m_histogramPage || m_colorCubePage || m_otsuPage; }

// Gives 1 for the colour cube, 2 for the RGB and 3 for the HSV histogram. The page kept in
// m_otsuPage counts as 0 here although HasOpenSubDialog is true for it. These numbers are not
// those of param.method, where 0 is the RGB histogram, 1 the HSV histogram and 2 the colour cube.
int CCountAutoDlg::OpenMethodPage() const
{
    if (m_colorCubePage)
        return 1;
    if (m_histogramPage)
        return m_histogramPage->IsRgb() ? 2 : 3;
    return 0;
}

// An invalid colour is passed on with -1 as its first component, so the page still hears that
// there is no colour under the mouse.
void CCountAutoDlg::ShowPixelColor(const PixelColor& color)
{
    const int c0 = color.IsValid() ? color.r : -1;
    if (m_colorCubePage)
        m_colorCubePage->ShowPixelColor(c0, color.g, color.b);
    else if (m_histogramPage)
        m_histogramPage->ShowPixelColor(c0, color.g, color.b);
}

// Only the colour cube page takes picked colours; with another page open, or an invalid colour,
// the pick is ignored.
void CCountAutoDlg::AddPickedColor(const PixelColor& color)
{
    if (m_colorCubePage && color.IsValid())
        m_colorCubePage->AddPickedColor(color.r, color.g, color.b);
}

void CCountAutoDlg::ShowPage(CCountMethodPage* page)
{
    page->show();
    // The size has to be settled before the page is centred, since the position depends on it: a
    // 201 by 101 page has its centre at (100, 50), so over a dialog centred at (500, 400) it goes
    // to (400, 350).
    page->adjustSize();
    // Centred over this dialog.
    page->move(geometry().center() - page->rect().center());
}

void CCountAutoDlg::OnAdd(UINT id)
{
    // OnPageClosed clears all three page pointers at once, which relies on no second page being
    // opened.
    if (HasOpenSubDialog())
        return;
    switch (id) {
    case ID_COUNT_AUTO_RGB_HISTOGRAM:
    case ID_COUNT_AUTO_HSV_HISTOGRAM:
        m_histogramPage = new CCountHistogramDlg(this, id == ID_COUNT_AUTO_RGB_HISTOGRAM);
        ShowPage(m_histogramPage);
        break;
    case ID_COUNT_AUTO_COLOR_CUBE:
        m_colorCubePage = new CCountColorCubeDlg(this);
        ShowPage(m_colorCubePage);
        break;
    case ID_COUNT_AUTO_WATERSHED:
    case ID_COUNT_AUTO_OTSU_DARK:
    case ID_COUNT_AUTO_OTSU_BRIGHT: {
        // The commands map to method 3 for watershed, 4 for dark and 5 for bright, the same
        // numbers that OnEdit finds in param.method.
        const int method = id == ID_COUNT_AUTO_WATERSHED ? 3 : id == ID_COUNT_AUTO_OTSU_DARK ? 4 : 5;
        const CountCategory defaults = NewCountCategory(AppProfile());
        // The index -1 marks a new category: OnPageClosed appends it instead of replacing a row.
        m_otsuPage = new CCountOtsuDlg(method, this, -1, QString(), defaults.color, defaults.extra);
        ShowPage(m_otsuPage);
        break;
    }
    default:
        break;
    }
}

// Opens the page that matches the category's method, filled with its current values. The row goes
// along as the page's index, and the category itself is replaced only when the page is accepted.
// An unknown method opens nothing.
void CCountAutoDlg::OnEdit()
{
    const int row = SelectedRow();
    if (row < 0 || HasOpenSubDialog())
        return;
    const CountCategory& c = Categories()[size_t(row)];
    switch (c.param.method) {
    case 0:
    case 1:
        m_histogramPage = new CCountHistogramDlg(this, c.param.method == 0, row, c.name, c.color, c.extra,
                                                 c.param.range);
        ShowPage(m_histogramPage);
        break;
    case 2:
        m_colorCubePage = new CCountColorCubeDlg(this, row, c.name, c.color, c.extra, c.param.cubes);
        ShowPage(m_colorCubePage);
        break;
    case 3:
    case 4:
    case 5:
        m_otsuPage = new CCountOtsuDlg(c.param.method, this, row, c.name, c.color, c.extra);
        ShowPage(m_otsuPage);
        break;
    default:
        break;
    }
}

// Collects the page's values into one category before anything else happens, so OnPageClosed does
// not need the page. After a cancel the category stays at its defaults and is not read.
void CCountAutoDlg::ClosePage(CCountMethodPage* page, bool accepted)
{
    CountCategory category;
    if (accepted) {
        category.name = page->Name();
        category.color = page->Color();
        category.param = page->GetParams();
        category.extra = page->Extra();
    }
    OnPageClosed(accepted, page->EditedIndex(), category);
}

void CCountAutoDlg::OnHistogramPageClosed(bool accepted)
{
    // The pointer is already null once a page has ended, so a second report of the same end does
    // nothing.
    if (m_histogramPage)
        ClosePage(m_histogramPage, accepted);
}

void CCountAutoDlg::OnColorCubePageClosed(bool accepted)
{
    if (m_colorCubePage)
        ClosePage(m_colorCubePage, accepted);
}

void CCountAutoDlg::OnOtsuPageClosed(bool accepted)
{
    if (m_otsuPage)
        ClosePage(m_otsuPage, accepted);
}

void CCountAutoDlg::OnPageClosed(bool accepted, int index, const CountCategory& category)
{
    // Cleared first, so HasOpenSubDialog is false again and the next page can be opened.
    m_histogramPage = nullptr;
    m_colorCubePage = nullptr;
    m_otsuPage = nullptr;
    // An index below 0 appends and a valid one replaces. The pages leave the list usable, so rows
    // may have gone meanwhile: a result for index 3 when only 3 categories are left is dropped.
    if (accepted && index < 0) {
        Categories().push_back(category);
        m_list->setRowCount(int(Categories().size()));
        PostRecount();
    } else if (accepted && index < int(Categories().size())) {
        Categories()[size_t(index)] = category;
        m_list->viewport()->update();
        PostRecount();
    } else if (!accepted) {
        // A cancelled page changed no category, so no recount is needed; the library's output call
        // on the image and a refresh are enough.
        if (const OlvoSegmHandle handle = m_view->Counting().SegmHandle()) {
            olvo_segm_outimg(handle, m_view->Document()->Image());
            m_view->Counting().Refresh(false);
        }
    }
}

// OK, Cancel and closing all end the dialog: the view forgets it at once and the
// object goes once its events are done.
void CCountAutoDlg::Destroy()
{
    // An open colour popup goes with the list it edits.
    delete m_popup.data();
    // An open page goes first; it hands its end to this dialog like a Cancel.
    if (m_histogramPage)
        m_histogramPage->Destroy();
    if (m_colorCubePage)
        m_colorCubePage->Destroy();
    if (m_otsuPage)
        m_otsuPage->Destroy();
    // Done here and not left to the destructor, because OpenForView refuses a new dialog while the
    // slot is filled and the deletion happens later.
    if (m_view && m_view->Dialogs().autoCount == this)
        m_view->Dialogs().autoCount = nullptr;
    hide();
    deleteLater();
}

void CCountAutoDlg::Close() { Destroy(); }
void CCountAutoDlg::OnOK() { Destroy(); }
// Cancel undoes nothing: changes went straight into the view's categories when they were made, so
// all three ways out are the same.
void CCountAutoDlg::OnCancel() { Destroy(); }
