/*
 * Builds, fills and applies three pages of measurement options: general label settings, the
 * length-unit table and the angle unit. Each constructor creates and lays out the controls, and
 * OnInitDialog fills them without marking the page as modified. User edits then call SetModified,
 * and OnApply writes the values back to the global options, passing changes that affect displayed
 * values to AnnounceMeasureOptionChange. The unit page edits its own copies of the table and of
 * the current index, so an added or deleted unit reaches the rest of the program only when OnApply
 * installs both.
 */
#include "measure/settings/MeasureOptionPages.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/LabelFonts.h"
#include "measure/objects/MeasureChange.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasurementHooks.h"
#include "measure/panes/MeasurementPanes.h"
#include "measure/settings/AddunitDlg.h"
#include "measure/settings/MeasurementModule.h"
#include "measure/settings/UnitTableEdit.h"
#include "platform/Dpi.h"
#include "platform/ProfileStore.h"
#include "platform/RegistryFile.h"
#include "ui/ColorButton.h"
#include "ui/NamedControls.h"
#include "ui/Texts.h"
#include "ui/ThemedControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

void WriteFlag(const char* name, bool value)
{
    AppUserStore().SetValue(MeasureSettingsKey(), QLatin1String(name), RegValue::FromDword(value ? 1 : 0));
}

} // namespace

// Callers store the new value before calling this, because the list and the property pane are
// refreshed inside the call. The angle display option passes false for redrawList, while decimals,
// angle unit and unit table pass true.
void AnnounceMeasureOptionChange(int code, bool redrawList)
{
    // A measurement file being read raises its own change once it is in.
    if (LoadingMsm)
        return;
    if (redrawList)
        RedrawMeasurementList();
    RefreshPropertyPane(code);
    AnnounceMeasurementChange(code, nullptr, nullptr);
}

// ---- General ----

CGeneralPage::CGeneralPage(QWidget* parent)
    : CMFCPropertyPage(parent),
      m_decimals(MeasureOptions().decimals),
      m_fontSize(MeasureOptions().labelFontSize),
      m_showUnit(MeasureOptions().showUnit),
      m_unitSpace(MeasureOptions().unitSpace),
      m_autoName(MeasureOptions().autoName),
      m_decimalsBox(Named(new QComboBox(this), kDecimalsId)),
      m_fontEdit(Named(new QLineEdit(this), kFontSizeId)),
      m_fontSpin(Named(new QSpinBox(this), kFontSpinId)),
      m_color(Named(new CColorButton(kAutomaticLabelColor, this), kColorId)),
      m_hideMoving(Named(new QCheckBox(this), kHideMovingId)),
      m_unit(Named(new QCheckBox(this), kUnitId)),
      m_space(Named(new QCheckBox(this), kSpaceId)),
      m_autoNameBox(Named(new QCheckBox(this), kAutoNameId))
{
    // The up-down shows only its arrows beside the edit, which holds the number.
    m_fontSpin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    m_fontSpin->setFixedWidth(DpiScaleX(18));
    auto* fontRow = new QHBoxLayout;
    fontRow->setSpacing(0);
    fontRow->addWidget(m_fontEdit);
    fontRow->addWidget(m_fontSpin);
    fontRow->addStretch();

    auto* form = new QFormLayout;
    form->addRow(LabelNamed(QStringLiteral("decimalLabel"), this), m_decimalsBox);
    QLabel* fontLabel = LabelNamed(QStringLiteral("fontSizeLabel"), this);
    // The row is the edit and its arrows: the form cannot tell which one the label names.
    fontLabel->setBuddy(m_fontEdit);
    form->addRow(fontLabel, fontRow);
    form->addRow(LabelNamed(QStringLiteral("colorLabel"), this), m_color);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    for (QCheckBox* box : {m_hideMoving, m_unit, m_space, m_autoNameBox})
        layout->addWidget(box);
    layout->addStretch();
}

// The order matters here: values go into the controls first and the handlers are connected
// afterwards, so that opening the page neither rewrites the font edit nor makes Apply available.
void CGeneralPage::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_GENERAL"));
    // The arrows step the size the edit holds: the edit's label names them too.
    if (const auto* fontLabel = findChild<QLabel*>(QStringLiteral("fontSizeLabel")))
        m_fontSpin->setAccessibleName(fontLabel->text());
    // The item index is the number of decimals itself, so OnApply can store currentIndex directly.
    // A stored value outside 0 to 6 is shown as the nearest end, for example 9 as 6.
    for (int i = 0; i <= 6; ++i)
        m_decimalsBox->addItem(Text(QStringLiteral("ids_decimal%1").arg(i)));
    m_decimalsBox->setCurrentIndex(std::clamp(m_decimals, 0, 6));
    // Three characters are enough for the largest size, 144. The edit gets the stored size
    // unclamped while the arrows get the clamped one: a stored 200 reads "200" in the edit with
    // the arrows at 144, and OnApply then refuses it until it is changed.
    m_fontEdit->setMaxLength(3);
    m_fontEdit->setText(QString::number(m_fontSize));
    m_fontSpin->setRange(kMinFontSize, kMaxFontSize);
    m_fontSpin->setValue(std::clamp(m_fontSize, kMinFontSize, kMaxFontSize));
    // Connected only after setRange and setValue, since either of them could emit valueChanged and
    // overwrite the stored size in the edit with the clamped one.
    connect(m_fontSpin, &QSpinBox::valueChanged, this,
            [this](int value) { m_fontEdit->setText(QString::number(value)); });
    const std::uint32_t color = MeasureOptions().labelColor;
    // The label colour 0x0000FF stands for the automatic choice, so a stored colour of that value
    // selects the button's automatic entry and not a custom colour.
    m_color->SetColor(color == kAutomaticLabelColor ? kAutomaticColor : color);
    m_hideMoving->setChecked(MeasureOptions().hideMoving);
    m_unit->setChecked(m_showUnit);
    m_space->setChecked(m_unitSpace);
    m_autoNameBox->setChecked(m_autoName);
    // Any edit makes Apply available.
    const auto modified = [this] { SetModified(); };
    connect(m_decimalsBox, &QComboBox::currentIndexChanged, this, modified);
    // textEdited fires for typing only, not for the setText call made by the arrows' handler.
    // Arrow steps are therefore reported by the spin box's own connection below.
    connect(m_fontEdit, &QLineEdit::textEdited, this, modified);
    connect(m_fontSpin, &QSpinBox::valueChanged, this, modified);
    connect(m_color, &QPushButton::clicked, this, modified);
    for (QCheckBox* box : {m_hideMoving, m_unit, m_space, m_autoNameBox})
        connect(box, &QCheckBox::toggled, this, modified);
}

// The font size is checked before anything is stored, so a refused Apply leaves all options as
// they were. Returning false reports the refusal, and the bad text is focused and selected for
// retyping.
bool CGeneralPage::OnApply()
{
    bool parsed = false;
    const int fontSize = m_fontEdit->text().trimmed().toInt(&parsed);
    // Both ends are allowed: 4 and 144 pass, 3 and 145 do not. Empty or non-numeric text fails
    // through parsed.
    if (!parsed || fontSize < kMinFontSize || fontSize > kMaxFontSize) {
        AfxMessageBox(Text(u"ids_fontsizerange"), MB_OK | MB_ICONEXCLAMATION);
        m_fontEdit->setFocus();
        m_fontEdit->selectAll();
        return false;
    }
    MeasureSettings& options = MeasureOptions();
    // A combo box without a selection reports -1, which the clamp turns into 0 decimals. The
    // announcement is made only when the number differs from the stored one.
    const int decimals = std::clamp(m_decimalsBox->currentIndex(), 0, 6);
    if (decimals != options.decimals) {
        options.decimals = decimals;
        AnnounceMeasureOptionChange(MC_DECIMALS, true);
    }
    options.labelFontSize = fontSize;
    m_fontSize = fontSize;
    options.labelColor = m_color->EffectiveColor();
    options.autoName = m_autoNameBox->isChecked();
    options.showUnit = m_unit->isChecked();
    options.unitSpace = m_space->isChecked();
    options.hideMoving = m_hideMoving->isChecked();
    WriteFlag("HideMoving", options.hideMoving);
    // Redraws after all the label options have been stored, so that the layers are drawn with the
    // complete new set.
    RedrawAllLayerSets();
    return true;
}

// ---- Length units ----

UnitRowDelegate::UnitRowDelegate(const int& current, QObject* parent)
    : QStyledItemDelegate(parent), m_current(current)
{
}

// Paints the whole cell itself and never calls the base class, so background, text, check box and
// grid lines all have to be drawn here. The painter is shared with the view's other cells, hence
// the save and restore around the changes of pen and font.
void UnitRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = option.palette;
    painter->save();
    painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
    if (index.column() == CUnitPage::kCurrentColumn) {
        const QWidget* widget = option.widget;
        QStyleOptionButton box;
        // The rectangle starts at the origin with the glyph's size and is then moved to the middle
        // of the cell. The box is only a picture: clicks are handled by the page, which calls
        // MakeCurrent.
        box.rect = QRect(QPoint(), GetCheckBoxGlyphSize(widget));
        box.rect.moveCenter(option.rect.center());
        // m_current is a reference to the page's working index, so a repaint is enough to move the
        // check mark to another row.
        box.state = QStyle::State_Enabled | (index.row() == m_current ? QStyle::State_On : QStyle::State_Off);
        // A selected row's box is drawn in the style's hover look.
        if (selected)
            box.state |= QStyle::State_MouseOver;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
    } else {
        const int margin = DpiScaleX(3);
        // The text is shortened to the width left between the margins: with a margin of 3 pixels,
        // a 70-pixel cell leaves 64 for the text and its ellipsis.
        const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);
        painter->setPen(selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text));
        painter->setFont(option.font);
        const QString text = option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, textRect.width());
        const Qt::Alignment horizontal = index.column() == 0 ? Qt::AlignLeft : Qt::AlignHCenter;
        painter->drawText(textRect, int(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), text);
    }
    // The list's grid lines.
    painter->setPen(palette.color(QPalette::Midlight));
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

// m_current has to be a member that lives as long as the page, because the delegate keeps a
// reference to it and reads it at every paint.
CUnitPage::CUnitPage(QWidget* parent)
    : CMFCPropertyPage(parent),
      m_table(LengthUnitTable),
      m_current(CurrentLengthUnit),
      m_list(Named(new QTreeWidget(this), kListId)),
      m_add(Named(new QPushButton(this), kAddId)),
      m_delete(Named(new QPushButton(this), kDeleteId))
{
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setItemDelegate(new UnitRowDelegate(m_current, m_list));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_add);
    buttons->addWidget(m_delete);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    connect(m_add, &QPushButton::clicked, this, &CUnitPage::OnAdd);
    connect(m_delete, &QPushButton::clicked, this, &CUnitPage::OnDelete);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CUnitPage::UpdateDelete);
    // The check box column has no editor or item state of its own; a click anywhere in that cell
    // chooses the row's unit.
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
        if (column == kCurrentColumn)
            MakeCurrent(m_list->indexOfTopLevelItem(item));
    });
}

void CUnitPage::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_UNIT"));
    m_list->setHeaderLabels({Text(u"ids_lunit0"), Text(u"ids_current"), Text(u"ids_lunit2"), Text(u"ids_type"),
                             Text(u"ids_lunit4")});
    const int widths[] = {120, 70, 56, 70, 80};
    for (int i = 0; i < 5; ++i) {
        m_list->setColumnWidth(i, DpiScaleX(widths[i]));
        m_list->headerItem()->setTextAlignment(i, i == 0 ? Qt::AlignLeft : Qt::AlignHCenter);
    }
    FillList(false);
    m_delete->setEnabled(false);
}

// Rebuilds the list from the working table. Rows are added in slot order up to the first unused
// slot, so a row number is also the unit's index in m_table; UpdateDelete, MakeCurrent and
// OnDelete depend on that. Pass true after an edit and false for the first fill.
void CUnitPage::FillList(bool modified)
{
    if (modified)
        SetModified();
    m_list->clear();
    for (const LengthUnit& unit : m_table) {
        if (!unit.used)
            break;
        // The %g format keeps six significant digits, so 0.0254 reads "0.0254" and 1234567 reads
        // "1.23457e+06". A factor of zero or less shows the not-available text.
        const QString factor = unit.factor > 0 ? QString::asprintf("%g", unit.factor) : Text(u"ids_na");
        new QTreeWidgetItem(m_list, {unit.name, QString(), unit.abbreviation,
                                     Text(unit.system ? u"ids_sysunit" : u"ids_userunit"), factor});
    }
}

// The current item can remain set while it is not selected, so both are checked. Row -1 means no
// selection and must be ruled out before it is used as an index. System units cannot be deleted.
void CUnitPage::UpdateDelete()
{
    QTreeWidgetItem* item = m_list->currentItem();
    const int row = item && item->isSelected() ? m_list->indexOfTopLevelItem(item) : -1;
    m_delete->setEnabled(row >= 0 && m_table[std::size_t(row)].used && !m_table[std::size_t(row)].system);
}

// Ignores rows that do not name a used unit, including the -1 that indexOfTopLevelItem gives for
// an unknown item. Clicking the current row again leaves it current, so there is always one choice
// and no way to clear it.
void CUnitPage::MakeCurrent(int row)
{
    if (row < 0 || row >= kLengthUnitSlots || !m_table[std::size_t(row)].used)
        return;
    m_current = row;
    // The check marks are painted from m_current and not stored in the items, so changing the
    // index does not refresh the list by itself.
    m_list->viewport()->update();
    SetModified();
}

// Cancelling the dialog changes nothing. When AddUserUnit reports failure, the user is told that
// there are too many units and the list is not rebuilt.
void CUnitPage::OnAdd()
{
    CAddunitDlg dialog(m_table, this);
    if (dialog.DoModal() != IDOK)
        return;
    if (!AddUserUnit(m_table, dialog.Name(), dialog.Symbol(), dialog.Ratio())) {
        AfxMessageBox(Text(u"ids_toomanyunit"), MB_OK | MB_ICONINFORMATION);
        return;
    }
    FillList(true);
}

// The button is disabled first, since rebuilding the list removes the selected item. The list is
// refilled, and the page marked as modified, only if DeleteUserUnit reports that it deleted the
// row.
void CUnitPage::OnDelete()
{
    QTreeWidgetItem* item = m_list->currentItem();
    const int row = item ? m_list->indexOfTopLevelItem(item) : -1;
    m_delete->setEnabled(false);
    if (DeleteUserUnit(m_table, m_current, row))
        FillList(true);
}

// The index has a meaning only together with its table, so both globals are replaced before the
// change is announced. With neither changed, the page returns success without a redraw.
bool CUnitPage::OnApply()
{
    if (m_current == CurrentLengthUnit && SameUnitTables(m_table, LengthUnitTable))
        return true;
    LengthUnitTable = m_table;
    CurrentLengthUnit = m_current;
    AnnounceMeasureOptionChange(MC_UNIT_TABLE, true);
    return true;
}

// ---- Angle unit ----

QString FormatNameWithSymbol(const QString& name, const QString& symbol)
{
    return name == symbol ? name : QStringLiteral("%1 (%2)").arg(name, symbol);
}

CAunitPage::CAunitPage(QWidget* parent)
    : CMFCPropertyPage(parent),
      m_units(Named(new QComboBox(this), kUnitBoxId)),
      m_showAll(Named(new QCheckBox(this), kShowAllId))
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_units);
    layout->addWidget(m_showAll);
    layout->addStretch();
}

void CAunitPage::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_AUNIT"));
    // The items are added in the order of AngleUnit's values 0 to 2, so the combo box index and
    // the global can be exchanged directly.
    for (int i = 0; i < 3; ++i)
        m_units->addItem(FormatNameWithSymbol(Text(QStringLiteral("ids_angle%1").arg(i)),
                                              Text(QStringLiteral("ids_anglesym%1").arg(i))));
    m_units->setCurrentIndex(AngleUnit);
    m_showAll->setChecked(MeasureOptions().showAllAngle);
    connect(m_units, &QComboBox::currentIndexChanged, this, [this] { SetModified(); });
    connect(m_showAll, &QCheckBox::toggled, this, [this] { SetModified(); });
}

// The two settings are compared and announced separately, so changing both sends two codes. An
// index of -1, meaning no selection, leaves the angle unit alone.
bool CAunitPage::OnApply()
{
    const int unit = m_units->currentIndex();
    if (unit >= 0 && unit != AngleUnit) {
        AngleUnit = unit;
        AnnounceMeasureOptionChange(MC_ANGLE_UNIT, true);
    }
    MeasureSettings& options = MeasureOptions();
    if (m_showAll->isChecked() != options.showAllAngle) {
        options.showAllAngle = m_showAll->isChecked();
        AnnounceMeasureOptionChange(MC_ANGLE_DISPLAY, false);
    }
    return true;
}
