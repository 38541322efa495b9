/*
 * Runs the modeless dialog that counts by hand: the user keeps a list of mark types, makes one
 * current or switches to erasing, and can save, recall and export the result. While open, the
 * dialog owns the types and their marks; the constructor swaps them out of the view and Destroy
 * moves them back, so the overlay set up in OpenForView draws through the dialog. The list holds
 * no item data, as its delegate reads the types directly when painting. A change to the types
 * therefore needs a viewport repaint, and FillTypeList when their number changes. m_currentType is
 * -1 when no type is current, and m_editedRow serves both the name edit and the colour popup.
 */
#include "counting/manual/CountManualDlg.h"

#include "counting/presets/PresetMenus.h"

#include "counting/CountPalette.h"
#include "counting/auto/CountAutoRules.h"
#include "counting/manual/ManualCountTable.h"
#include "counting/results/CountExports.h"
#include "libs/parlo/parlo.h"
#include "libs/tessaro/ImageMetadata.h"
#include "platform/Dpi.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "ui/ColorButton.h"
#include "ui/MFCColorPopupMenuEx.h"
#include "platform/OwnedMenus.h"
#include "ui/MenuResource.h"
#include "ui/NamedControls.h"
#include "ui/Texts.h"
#include "view/SaveServices.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ViewCommandSet.h"
#include "view/ViewCounting.h"
#include "view/ViewSaveCommands.h"
#include "view/ViewOverlays.h"
#include "view/ViewZoom.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Profile section shared by the add dialog (size, shape) and the main dialog (sequence switch).
const QString kSection = QStringLiteral("CountManual");

enum Column
{
    ColumnCurrent,
    ColumnName,
    ColumnColor,
    ColumnCount,
    ColumnShare,
    // Number of columns, used for setColumnCount and as a loop bound; it has to stay last. The
    // total row of the list is something else.
    ColumnTotal
};

// The low byte is red, the next green, the third blue: 0x0000FF gives pure red and 0xFF0000 pure
// blue.
QColor CountManualDlgFromColorRef(std::uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

QIcon EraseIcon(bool on) { return QIcon(QStringLiteral(":/svg/%1.svg").arg(on ? 146 : 161)); }

// Paints the rows from the dialog's types: the current-type check box, the
// right-aligned name, the swatch, the count and the share; the total row last.
// The selection is never shown.
class CountManualRowDelegate : public QStyledItemDelegate
{
public:
    // The owner is the QObject parent as well, so the delegate does not outlive the dialog whose
    // types it reads.
    explicit CountManualRowDelegate(CCountManualDlg* owner) : QStyledItemDelegate(owner), m_owner(owner) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QPalette& pal = option.palette;
        // Filling with the base colour whatever option.state says is what keeps a selection from
        // showing.
        painter->fillRect(option.rect, pal.base());
        painter->setPen(pal.text().color());
        const auto& types = m_owner->MarkTypes();
        const int row = index.row();
        // The total row sits one past the last type: with 3 types, rows 0 to 2 are types and row 3
        // is the total. It must not be used to index the types.
        const bool totalRow = row == int(types.size());
        if (row < 0 || row > int(types.size()))
            return;
        const std::size_t total = ManualCountTotal(types);
        const QRect text = option.rect.adjusted(3, 0, -3, 0);
        // Draws right-aligned text inside the cell's 3 pixel margins, with an ellipsis at the
        // right when it is too long.
        auto draw = [&](const QString& s) {
            painter->drawText(text, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                              option.fontMetrics.elidedText(s, Qt::ElideRight, text.width()));
        };
        switch (index.column()) {
        case ColumnCurrent:
            if (!totalRow) {
                QStyleOptionButton box;
                const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
                const int w = style->pixelMetric(QStyle::PM_IndicatorWidth);
                const int h = style->pixelMetric(QStyle::PM_IndicatorHeight);
                // The box is at the left edge and centred in height. eventFilter computes the same
                // rectangle for its hit test, so a change here must be made there too.
                box.rect = QRect(option.rect.left(), option.rect.top() + (option.rect.height() - h) / 2, w, h);
                box.state = QStyle::State_Enabled
                    | (row == m_owner->CurrentType() ? QStyle::State_On : QStyle::State_Off);
                style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
            }
            break;
        case ColumnName:
            if (totalRow)
                draw(Text(u"ids_total"));
            else
                draw(types[std::size_t(row)].name.isEmpty() ? Text(u"ids_noname") : types[std::size_t(row)].name);
            break;
        case ColumnColor:
            if (!totalRow)
                painter->fillRect(option.rect.adjusted(3, 2, -3, -2), CountManualDlgFromColorRef(types[std::size_t(row)].color));
            break;
        case ColumnCount:
            draw(QString::number(totalRow ? total : types[std::size_t(row)].marks.size()));
            break;
        case ColumnShare:
            // For the total row the index passed is types.size(), one past the last type.
            draw(ManualCountShare(types, std::size_t(row)));
            break;
        default:
            break;
        }
    }

private:
    CCountManualDlg* m_owner;
};

// The shape glyph of each item: highlighted when selected, no text.
class ShapeItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        painter->fillRect(option.rect, selected ? pal.highlight() : pal.base());
        // Rounds the side down to an even number, at least 2. A row 19 high gives 17 / 2 * 2 = 16,
        // placed 1 pixel below the top.
        const int side = std::max(2, (option.rect.height() - 2) / 2 * 2);
        const QRect square(option.rect.left() + 2, option.rect.top() + (option.rect.height() - side) / 2, side, side);
        // Saving and restoring keeps pen, brush or transform changes made for one glyph out of the
        // next item.
        painter->save();
        // The item's row is the shape number, so the combo box must be filled in shape order.
        DrawManualCountMark(*painter, square, index.row(), selected ? pal.base().color() : pal.text().color());
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The height comes from the font alone, and paint sizes the glyph from the resulting row.
        size.setHeight(option.fontMetrics.height());
        return size;
    }
};

} // namespace

// --- Shape list -------------------------------------------------------------------

CComboBoxCountManualShape::CComboBoxCountManualShape(QWidget* parent) : QComboBox(parent)
{
    // The delegate replaces the painting of the items in the drop-down list; the item text remains
    // the shape's name.
    setItemDelegate(new ShapeItemDelegate(this));
}

// --- Add dialog ---------------------------------------------------------------------

CCountManualAddDlg::CCountManualAddDlg(std::uint32_t defaultColor, QWidget* parent)
    : CDialog(parent),
      m_defaultColor(defaultColor),
      m_size(std::clamp(AppProfile().GetInt(kSection, QStringLiteral("size"), 3), 1, 7)),
      m_shape(std::clamp(AppProfile().GetInt(kSection, QStringLiteral("shape"), 0), 0, 6)),
      m_nameEdit(Named(new QLineEdit(this), kNameId)),
      m_color(Named(new CColorButton(defaultColor, this), kColorId)),
      m_sizes(Named(new QComboBox(this), kSizeId)),
      m_shapes(Named(new CComboBoxCountManualShape(this), kShapeId))
{
    auto* form = new QFormLayout;
    form->addRow(LabelNamed(QStringLiteral("nameLabel"), this), m_nameEdit);
    form->addRow(LabelNamed(QStringLiteral("colorLabel"), this), m_color);
    form->addRow(LabelNamed(QStringLiteral("sizeLabel"), this), m_sizes);
    form->addRow(LabelNamed(QStringLiteral("shapeLabel"), this), m_shapes);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(MakeOkCancelButtons());
}

// Turns the automatic choice into the default colour given to the constructor, so callers get a
// real colour and not the kAutomaticColor marker.
std::uint32_t CCountManualAddDlg::Color() const
{
    const COLORREF chosen = m_color->GetColor();
    return chosen == kAutomaticColor ? m_defaultColor : chosen;
}

void CCountManualAddDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_COUNT_MANUAL_ADD"));
    m_color->SetPalette(QList<COLORREF>(CountPalette.begin(), CountPalette.end()));
    // Starts on automatic, so Color() gives the default until the user picks something else.
    m_color->SetColor(kAutomaticColor);
    m_sizes->clear();
    for (const QString& key : ManualCountSizeKeys())
        m_sizes->addItem(parlo_string(key));
    // Sizes count from 1 and combo indexes from 0: size 3 selects index 2. OnOK adds the 1 back.
    m_sizes->setCurrentIndex(m_size - 1);
    m_shapes->clear();
    for (const QString& name : ManualCountShapeNames())
        m_shapes->addItem(name);
    m_shapes->setCurrentIndex(m_shape);
}

void CCountManualAddDlg::OnOK()
{
    m_name = m_nameEdit->text().trimmed();
    // With nothing selected currentIndex() is -1, which becomes 0 and is clamped to size 1; the
    // shape is clamped from -1 to 0 in the same way.
    m_size = std::clamp(m_sizes->currentIndex() + 1, 1, 7);
    m_shape = std::clamp(m_shapes->currentIndex(), 0, 6);
    // Size and shape are remembered for the next new type; name and colour are not.
    AppProfile().WriteInt(kSection, QStringLiteral("size"), m_size);
    AppProfile().WriteInt(kSection, QStringLiteral("shape"), m_shape);
    CDialog::OnOK();
}

// --- The dialog ----------------------------------------------------------------------

CCountManualDlg::CCountManualDlg(CScopeView* view, std::vector<ManualCountMarkType>& types)
    : CDialog(view ? view->window() : nullptr),
      m_view(view),
      m_showSequence(AppProfile().GetInt(kSection, QStringLiteral("showSeq"), 0) != 0),
      m_defaults(view ? view->Frame()->Services().manualCountTypes : nullptr),
      m_list(Named(new QTableWidget(this), kListId)),
      m_add(Named(new QPushButton(this), kAddId)),
      m_delete(Named(new QPushButton(this), kDeleteId)),
      m_reset(Named(new QPushButton(this), kResetId)),
      m_preset(Named(new QPushButton(this), kPresetId)),
      m_eraseButton(Named(new QPushButton(this), kEraseId)),
      m_export(Named(new QPushButton(this), kExportId)),
      m_sequence(Named(new QCheckBox(this), kShowSequenceId)),
      m_close(Named(new QPushButton(this), 2))
{
    // Takes the caller's types without copying and leaves that vector empty. From here until
    // Destroy the dialog's list is the one that counts.
    m_types.swap(types);
    // A view without types starts from the shared defaults, which DetachFromView stores without
    // marks.
    if (m_types.empty() && m_defaults)
        m_types = *m_defaults;

    m_list->setColumnCount(ColumnTotal);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->verticalHeader()->hide();
    m_list->setShowGrid(false);
    m_list->setItemDelegate(new CountManualRowDelegate(this));

    m_eraseButton->setCheckable(true);
    m_eraseButton->setIcon(EraseIcon(false));
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {m_add, m_delete, m_reset, m_preset, m_eraseButton, m_export, m_close}) {
        // Push buttons in a dialog are auto-default, so Return could otherwise press one of them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(m_list, 1);
    left->addWidget(m_sequence);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    // The presets must be loaded before the menu is attached, as its entries are built from
    // m_presets.
    LoadManualPresets(AppProfile(), m_presets);
    AttachCountPresetMenu(
        m_preset, [this] { return PresetMenuEntries(m_presets); }, [this] { return !m_types.empty(); },
        [this](UINT id) { OnPresetCommand(id); });
    auto* exportMenu = BuildPopupMenu(kExportMenuId, m_export).release();
    parlo_menu(exportMenu);
    m_export->setMenu(exportMenu);
    LeaveMenuToOwner(exportMenu, [this](UINT id) { OnExport(id); });

    connect(m_add, &QPushButton::clicked, this, &CCountManualDlg::OnAdd);
    connect(m_delete, &QPushButton::clicked, this, &CCountManualDlg::OnDelete);
    connect(m_reset, &QPushButton::clicked, this, &CCountManualDlg::OnReset);
    connect(m_eraseButton, &QPushButton::clicked, this, [this](bool on) { OnErase(on); });
    connect(m_sequence, &QCheckBox::clicked, this, [this](bool on) { OnShowSequence(on); });
    connect(m_close, &QPushButton::clicked, this, [this] { OnCancel(); });
    // The row test drops clicks on the total row, whose index equals m_types.size(). Clicks on the
    // check box go through eventFilter instead.
    connect(m_list, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (row < 0 || row >= int(m_types.size()))
            return;
        if (column == ColumnName)
            ClickName(row);
        else if (column == ColumnColor)
            ShowCountColorPopup(row);
    });
    // Pressing a column header closes an open name edit and saves what was typed.
    connect(m_list->horizontalHeader(), &QHeaderView::sectionPressed, this, [this] {
        if (m_nameEdit)
            EndNameEdit(true);
    });
    // The check box takes clicks inside its glyph only.
    m_list->viewport()->installEventFilter(this);
    SetView(view);
}

CCountManualDlg::~CCountManualDlg()
{
    // The dialog is deleted later than it closes, and another one may have been registered with
    // the view by then; that entry must stay.
    if (m_view && m_view->Dialogs().manualCount == this)
        m_view->Dialogs().manualCount = nullptr;
}

// Returns a reference, so without shared defaults it falls back on a static empty list that
// outlives the call.
const std::vector<ManualCountMarkType>& CCountManualDlg::DefaultTypes() const
{
    static const std::vector<ManualCountMarkType> none;
    return m_defaults ? *m_defaults : none;
}

void CCountManualDlg::OpenForView(CScopeView* view)
{
    // The static initialiser installs the overlay once per process, at the first call. The overlay
    // finds the dialog through the view it is given, so one installation serves all views.
    static const bool installed = [] {
        ViewOverlay overlay;
        overlay.active = [](const CScopeView& v) { return const_cast<CScopeView&>(v).Dialogs().manualCount != nullptr; };
        overlay.paint = [](QPainter& painter, CScopeView& v, const QRect& display) {
            IManualCountDialog* dialog = v.Dialogs().manualCount;
            if (!dialog)
                return;
            const ZoomRatio zoom = v.Zooming().DisplayRatio();
            // Moves the origin to the top left of the displayed image, so marks are drawn relative
            // to the image and not to the viewport.
            painter.translate(display.topLeft());
            dialog->DrawMarks(painter, zoom.num, zoom.den, 400, 100);
        };
        SetViewOverlay(ViewOverlaySlot::CountMarks, overlay);
        return true;
    }();
    (void)installed;
    // A view has at most one manual count dialog; a second request leaves the open one as it is.
    if (!view || view->Dialogs().manualCount)
        return;
    // The constructor empties the view's own list, so the dialog is registered right after it to
    // let the overlay find the marks again.
    auto* dialog = new CCountManualDlg(view, view->Counting().CountMarks());
    view->Dialogs().manualCount = dialog;
    dialog->show();
    view->viewport()->update();
}

void CCountManualDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_COUNT_MANUAL"));
    m_sequence->setChecked(m_showSequence);
    m_delete->setEnabled(false);
    m_reset->setEnabled(false);
    m_list->setHorizontalHeaderLabels(
        {Text(u"ids_current"), Text(u"ids_type"), Text(u"ids_color"), Text(u"ids_count"), Text(u"ids_perct")});
    m_list->horizontalHeaderItem(ColumnCurrent)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int c = ColumnName; c < ColumnTotal; ++c)
        m_list->horizontalHeaderItem(c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // 228 is the sum of the four fixed columns (50 + 50 + 64 + 64) and 120 is room for the name;
    // the scroll bar's width comes on top.
    m_list->setMinimumWidth(DpiScaleX(228 + 120) + m_list->verticalScrollBar()->sizeHint().width());
    resize(sizeHint());
    // Activating the layout gives the list its real size now. SetColumnWidths reads the viewport's
    // width and would otherwise work with an outdated one.
    layout()->activate();
    SetColumnWidths();
    m_eraseButton->setIcon(EraseIcon(false));
    FillTypeList();
}

void CCountManualDlg::SetColumnWidths()
{
    m_list->setColumnWidth(ColumnCurrent, DpiScaleX(50));
    m_list->setColumnWidth(ColumnColor, DpiScaleX(50));
    m_list->setColumnWidth(ColumnCount, DpiScaleX(64));
    m_list->setColumnWidth(ColumnShare, DpiScaleX(64));
    const int scrollBar = m_list->horizontalScrollBar()->sizeHint().height();
    // The name column takes what the fixed columns leave, but at least 40. Unscaled, a viewport of
    // 400 with a 17 pixel scroll bar gives 400 - 228 - 17 - 8 = 147.
    m_list->setColumnWidth(ColumnName,
                           std::max(DpiScaleX(40), m_list->viewport()->width() - DpiScaleX(228) - scrollBar - DpiScaleX(8)));
}

// Brings the row count and the enabled states in line with m_types; call it after adding, removing
// or replacing types. The delegate supplies the contents.
void CCountManualDlg::FillTypeList()
{
    const int n = int(m_types.size());
    // A total row appears from two types on: one type gives 1 row, three give 4.
    m_list->setRowCount(n >= 2 ? n + 1 : n);
    m_list->setEnabled(n > 0);
    m_export->setEnabled(n > 0);
    m_list->viewport()->update();
}

void CCountManualDlg::UpdateTypeButtons()
{
    const bool current = m_currentType >= 0 && m_currentType < int(m_types.size());
    m_delete->setEnabled(current);
    m_reset->setEnabled(current);
}

void CCountManualDlg::RepaintView()
{
    if (m_view)
        m_view->viewport()->update();
}

CMFCColorPopupMenuEx* CCountManualDlg::ColorPopup() const { return m_popup; }

QLineEdit* CCountManualDlg::NameEdit() const { return m_nameEdit; }

// Counts and shares are worked out during painting, so a repaint is enough to show new marks.
void CCountManualDlg::MarksChanged() { m_list->viewport()->update(); }

// Moves the dialog to another view or to none. It leaves the types alone and does not touch the
// manualCount entry of either view.
void CCountManualDlg::SetView(CScopeView* view)
{
    // Without this, closing the former view would still destroy the dialog.
    if (m_view)
        disconnect(m_view, &QObject::destroyed, this, nullptr);
    m_view = view;
    // A view that closes takes its dialog along; its types go with it.
    if (view)
        connect(view, &QObject::destroyed, this, [this] {
            // Must come before Destroy, which would otherwise hand the types to a view that is
            // already being destructed.
            m_view = nullptr;
            Destroy();
        });
}

void CCountManualDlg::SetCurrentType(int type)
{
    // An index outside the list means no current type, stored as -1.
    m_currentType = type >= 0 && type < int(m_types.size()) ? type : -1;
    UpdateTypeButtons();
    m_list->viewport()->update();
}

// Hands the types with their marks to the caller and leaves the dialog empty. The shared defaults
// are updated first, since they are copied from m_types.
std::vector<ManualCountMarkType> CCountManualDlg::DetachFromView()
{
    if (m_defaults) {
        *m_defaults = m_types;
        // Defaults carry name, colour, size and shape to the next view; marks belong to one image
        // and are dropped.
        for (ManualCountMarkType& type : *m_defaults)
            type.marks.clear();
    }
    return std::exchange(m_types, {});
}

void CCountManualDlg::DrawMarks(QPainter& painter, int zoomNum, int zoomDen, int weight, int percent)
{
    ManualCountDrawing how;
    how.zoomNum = zoomNum;
    how.zoomDen = zoomDen;
    how.weight = weight;
    how.percent = percent;
    how.showSequence = m_showSequence;
    how.dpiX = ScreenDpiX();
    how.dpiY = ScreenDpiY();
    how.baseFont = QApplication::font();
    DrawManualCountMarks(painter, m_types, how);
}

// --- Buttons ------------------------------------------------------------------------

void CCountManualDlg::OnAdd()
{
    // The suggested colour follows the new type's future index: with 2 types present it is the
    // default for index 2.
    const std::uint32_t colour = ManualCountDefaultColor(int(m_types.size()));
    CCountManualAddDlg dialog(colour, this);
    const int result = DoModalForView(&dialog, m_view);
    if (result != IDOK)
        return;
    ManualCountMarkType type;
    type.name = dialog.Name();
    type.color = dialog.Color();
    type.sizeIndex = dialog.Size();
    type.shape = dialog.Shape();
    m_types.push_back(type);
    // The new type becomes current at once, so Delete and Reset apply to it.
    m_currentType = int(m_types.size()) - 1;
    FillTypeList();
    UpdateTypeButtons();
}

void CCountManualDlg::OnDelete()
{
    if (m_currentType < 0 || m_currentType >= int(m_types.size()))
        return;
    // The marks are stored inside the type and go with it, hence the repaint of the view below.
    m_types.erase(m_types.begin() + m_currentType);
    // Later types have moved up by one, so the old index would now point at a different type.
    m_currentType = -1;
    FillTypeList();
    UpdateTypeButtons();
    RepaintView();
}

// Passes the menu id on with one action each for saving, managing and applying; the manager dialog
// is created only when that action runs.
void CCountManualDlg::OnPresetCommand(UINT id)
{
    RunPresetCommand(
        id, [this] { SavePreset(); },
        [this] {
            CCountManualPresetDlg manager;
            ManagePresets(m_presets, m_view, manager);
        },
        [this](std::size_t index) { ApplyPreset(index); });
}

void CCountManualDlg::SavePreset()
{
    if (m_types.empty())
        return;
    QString name;
    // False ends the command with the presets unchanged.
    if (!AskNewPresetName(m_presets, m_view, this, name))
        return;
    CountManualSaveV2 preset{name, {}};
    // A preset holds the description of the types without their marks. Sizes 1 to 7 and shapes 0
    // to 6 fit the stored byte.
    for (const ManualCountMarkType& type : m_types)
        preset.types.push_back({type.name, type.color, std::uint8_t(type.sizeIndex), std::uint8_t(type.shape)});
    m_presets.push_back(std::move(preset));
    StorePresetList(m_presets);
}

// Replaces all types with those of the preset. The new types start without marks, so the marks
// counted so far are dropped.
void CCountManualDlg::ApplyPreset(std::size_t index)
{
    if (index >= m_presets.size())
        return;
    // The edit belongs to a row of the old list, so it is closed without saving before the types
    // change.
    if (m_nameEdit)
        EndNameEdit(false);
    // The stored bytes may hold any value: only the sizes and shapes that can be
    // drawn are taken.
    std::vector<ManualCountMarkType> types;
    for (const CountManualTypeSave& saved : m_presets[index].types) {
        ManualCountMarkType type;
        type.name = saved.label;
        type.color = saved.color;
        // A stored 0 becomes size 1 and a stored 200 becomes size 7.
        type.sizeIndex = std::clamp(int(saved.size), 1, 7);
        type.shape = std::clamp(int(saved.shape), 0, 6);
        types.push_back(std::move(type));
    }
    m_types = std::move(types);
    // Keeps the current index if it still fits, otherwise takes the last type: index 4 with a
    // preset of 2 types becomes 1, and with an empty preset -1.
    if (m_currentType >= int(m_types.size()))
        m_currentType = int(m_types.size()) - 1;
    // Removing all rows first makes FillTypeList start from fresh ones.
    m_list->setRowCount(0);
    FillTypeList();
    UpdateTypeButtons();
    RepaintView();
}

void CCountManualDlg::OnReset()
{
    // Clears the marks of the current type but keeps the type itself and leaves it current.
    if (m_currentType >= 0 && m_currentType < int(m_types.size())) {
        m_types[std::size_t(m_currentType)].marks.clear();
        m_list->viewport()->update();
    }
    RepaintView();
}

void CCountManualDlg::OnErase(bool on)
{
    m_erase = on;
    // ClickCheck calls this too, so the button has to be set here. setChecked does not emit
    // clicked, so the handler is not entered again.
    m_eraseButton->setChecked(on);
    m_eraseButton->setIcon(EraseIcon(on));
    // Turning erasing on drops the current type. Turning it off leaves m_currentType alone, which
    // ClickCheck relies on, having set it just before.
    if (on && m_currentType >= 0) {
        m_currentType = -1;
        m_list->viewport()->update();
        UpdateTypeButtons();
    }
}

void CCountManualDlg::OnShowSequence(bool on)
{
    m_showSequence = on;
    m_sequence->setChecked(on);
    // Stored right away, and read again when the next dialog is constructed.
    AppProfile().WriteInt(kSection, QStringLiteral("showSeq"), on ? 1 : 0);
    RepaintView();
}

// --- The list -------------------------------------------------------------------------

void CCountManualDlg::ClickCheck(int row)
{
    if (row < 0 || row >= int(m_types.size()))
        return;
    // A click on the checked box clears it, so it is possible to have no current type.
    if (row == m_currentType) {
        m_currentType = -1;
    } else {
        m_currentType = row;
        if (m_erase)
            OnErase(false);
    }
    UpdateTypeButtons();
    m_list->viewport()->update();
}

// Works in two steps: a click on a new row only remembers it, and the next click on that row opens
// the edit.
void CCountManualDlg::ClickName(int row)
{
    if (row < 0 || row >= int(m_types.size()))
        return;
    if (row != m_editedRow) {
        // EndNameEdit saves into m_editedRow, so an open edit must be finished before that is
        // changed.
        if (m_nameEdit)
            EndNameEdit(true);
        m_editedRow = row;
        return;
    }
    if (m_nameEdit) {
        EndNameEdit(false);
        return;
    }
    // Starts from the stored name, so an unnamed type opens empty rather than with the placeholder
    // the delegate shows.
    m_nameEdit = new QLineEdit(m_types[std::size_t(row)].name);
    m_nameEdit->setFont(m_list->font());
    m_nameEdit->installEventFilter(this);
    // editingFinished also comes when the edit loses the focus, so clicking elsewhere saves. The
    // test skips an edit that has already been ended.
    connect(m_nameEdit, &QLineEdit::editingFinished, this, [this] {
        if (m_nameEdit)
            EndNameEdit(true);
    });
    m_list->setCellWidget(row, ColumnName, m_nameEdit);
    m_nameEdit->setFocus();
}

void CCountManualDlg::EndNameEdit(bool save)
{
    // The pointer is cleared first because hiding the edit can take its focus and emit
    // editingFinished; that handler then finds no edit and does not end it twice.
    QPointer<QLineEdit> edit = std::exchange(m_nameEdit, nullptr);
    if (!edit)
        return;
    const QString typed = edit->text();
    const int row = m_editedRow;
    edit->hide();
    // Deleted later, because this can run inside the edit's own signal or key event.
    edit->deleteLater();
    m_list->removeCellWidget(row, ColumnName);
    if (!save || row < 0 || row >= int(m_types.size()))
        return;
    // When RenamedCategory gives no value, the old name stays.
    if (const auto name = RenamedCategory(typed, m_types[std::size_t(row)].name)) {
        m_types[std::size_t(row)].name = *name;
        m_list->viewport()->update();
    }
}

bool CCountManualDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Return saves and Escape drops the name; neither reaches the dialog.
    if (watched == m_nameEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            EndNameEdit(key != Qt::Key_Escape);
            return true;
        }
    }
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonPress) {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        const QModelIndex index = m_list->indexAt(pos);
        // The row test leaves out the total row, which has no check box.
        if (index.isValid() && index.column() == ColumnCurrent && index.row() < int(m_types.size())) {
            const QRect cell = m_list->visualRect(index);
            const int w = m_list->style()->pixelMetric(QStyle::PM_IndicatorWidth);
            const int h = m_list->style()->pixelMetric(QStyle::PM_IndicatorHeight);
            const QRect box(cell.left(), cell.top() + (cell.height() - h) / 2, w, h);
            if (box.contains(pos))
                ClickCheck(index.row());
        }
    }
    // The press is passed on even after ClickCheck, so the table still handles it normally.
    return CDialog::eventFilter(watched, event);
}

void CCountManualDlg::ShowCountColorPopup(int row)
{
    // A second click while the popup is open closes it and opens no other, whichever row was
    // clicked.
    if (m_popup) {
        m_popup->close();
        m_popup = nullptr;
        return;
    }
    if (row < 0 || row >= int(m_types.size()))
        return;
    // OnColorChosen gets a colour but no row, so the row is remembered here.
    m_editedRow = row;
    ColorBarOptions options;
    options.colors = QList<COLORREF>(CountPalette.begin(), CountPalette.end());
    options.currentColor = m_types[std::size_t(row)].color;
    options.automaticText = Text(u"ids_default");
    options.otherText = Text(u"ids_colorbuttonother");
    options.columns = 5;
    options.automaticColor = ManualCountDefaultColor(row);
    m_popup = new CMFCColorPopupMenuEx(options, this);
    m_popup->Bar()->SetListener(this);
    const QRect cell = m_list->visualRect(m_list->model()->index(row, ColumnColor));
    m_popup->Popup(m_list->viewport()->mapToGlobal(cell.bottomLeft()));
}

void CCountManualDlg::OnColorChosen(COLORREF color)
{
    const int row = m_editedRow;
    if (row < 0 || row >= int(m_types.size()))
        return;
    // Automatic means the default for the row's present position, not the colour the type was
    // added with. After the first type is deleted, the former second one takes the default of
    // index 0.
    const std::uint32_t chosen = color == kAutomaticColor ? ManualCountDefaultColor(row) : color;
    if (chosen != m_types[std::size_t(row)].color) {
        m_types[std::size_t(row)].color = chosen;
        m_list->viewport()->update();
        RepaintView();
    }
}

// Forgets the popup, so the next click on a swatch opens a new one instead of trying to close this
// one.
void CCountManualDlg::OnPopupClosed() { m_popup = nullptr; }

// --- Exports --------------------------------------------------------------------------

void CCountManualDlg::OnExport(unsigned commandId)
{
    if (m_types.empty())
        return;
    switch (commandId) {
    case ID_COUNT_MANUAL_EXPORT_EXCEL:
        ExportExcel();
        break;
    case ID_COUNT_MANUAL_EXPORT_CLIPBOARD:
        CopyToClipboard();
        break;
    case ID_COUNT_MANUAL_EXPORT_IMAGE:
        ExportImage();
        break;
    default:
        break;
    }
}

void CCountManualDlg::ExportExcel()
{
    if (m_types.empty())
        return;
    const std::vector<QStringList> rows = ManualCountTableRows(m_types);
    // The writer captures rows by reference, so it has to run before this function returns.
    QString written = OpenNewWorkbook(
        [&rows](const QString& path, QString* error) { return WriteTextWorkbook(path, rows, error); }, m_view);
    // An empty path leaves the workbook remembered from an earlier export in place.
    if (!written.isEmpty())
        m_lastWorkbook = std::move(written);
}

void CCountManualDlg::CopyToClipboard()
{
    if (m_types.empty())
        return;
    QGuiApplication::clipboard()->setText(ManualCountClipboardText(m_types));
}

void CCountManualDlg::ExportImage()
{
    if (m_types.empty() || !m_view)
        return;
    ImageMetadata metadata;
    ClearImageMetadata(metadata);
    bool captured = false;
    // Switched off for the duration of the export and back on afterwards.
    m_view->Dialogs().interactive = false;
    DibHandle image = m_view->Commands().Save().ExportManualCount(&captured, &metadata);
    // The view can go away during the export; its destroyed handler then clears m_view, so it is
    // tested again.
    if (m_view)
        m_view->Dialogs().interactive = true;
    const SaveServices& services = SaveServicesTable();
    // Without an image, or without the service to open it in a window, the export ends here.
    if (image && services.openDibInImageWindow)
        services.openDibInImageWindow(std::move(image), 0.0, &metadata, captured);
}

// --- Closing ----------------------------------------------------------------------------

void CCountManualDlg::Destroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    // Must happen while the types are still here; the typed name is dropped.
    if (m_nameEdit)
        EndNameEdit(false);
    if (m_popup)
        m_popup->close();
    // The view keeps the types and marks; they are drawn again when a dialog opens.
    std::vector<ManualCountMarkType> types = DetachFromView();
    if (m_view) {
        // Returns the types to the view they were swapped from. Without a view they end with this
        // function, though the defaults have been updated already.
        m_view->Counting().CountMarks() = std::move(types);
        if (m_view->Dialogs().manualCount == this)
            m_view->Dialogs().manualCount = nullptr;
        m_view->viewport()->update();
    }
    hide();
    // Destroy can run from a click on one of the dialog's own buttons, so the object must survive
    // until control is back in the event loop.
    deleteLater();
}

void CCountManualDlg::Close() { Destroy(); }
void CCountManualDlg::OnCancel() { Destroy(); }
// Does nothing, so accepting the dialog does not close it; leaving goes through Destroy, which
// hands the types back.
void CCountManualDlg::OnOK() {}
