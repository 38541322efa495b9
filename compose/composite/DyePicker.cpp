/*
 * Lets the user pick a colour by hue, fixed button or dye, and draws the swatches and the hue
 * strip for it. Each Select method sets m_color and records in m_mode where the colour came from;
 * UpdateDisplay then derives the other controls from these without overriding the one the user
 * touched. m_initial stays fixed, for comparison and for finding the starting dye. The background
 * variant adds a check box that disables the choices. PickDyeColor wraps one modal run and hands
 * back the colour and the dye name.
 */
#include "compose/composite/DyePicker.h"

#include "compose/composite/DyePickerIds.h"
#include "compose/composite/Dyes.h"
#include "libs/parlo/parlo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QStyleOptionButton>
#include <QVBoxLayout>

namespace {

// A COLORREF holds red in the low byte, then green, then blue: 0xFF0000 is blue.
QColor ToQColor(COLORREF c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// The colours the fixed buttons show.
constexpr std::pair<int, COLORREF> kFixedSwatches[7] = {
    {dye_picker_ids::kRed, 0x0000FF}, {dye_picker_ids::kGreen, 0x00FF00}, {dye_picker_ids::kBlue, 0xFF0000},
    {dye_picker_ids::kYellow, 0x00FFFF}, {dye_picker_ids::kCyan, 0xFFFF00}, {dye_picker_ids::kMagenta, 0xFF00FF},
    {dye_picker_ids::kWhite, 0xFFFFFF}};

// A combo box kept in case-insensitive order, as a sorted list box sorts.
int InsertSorted(QComboBox* box, const QString& text, COLORREF color)
{
    int at = 0;
    while (at < box->count() && box->itemText(at).compare(text, Qt::CaseInsensitive) <= 0)
        ++at;
    // The colour travels with the name as item data and is read back with toUInt, so no separate
    // list has to be kept in step with the sorted order.
    box->insertItem(at, text, QVariant::fromValue(quint32(color)));
    return at;
}

} // namespace

QString ColorComponentsText(COLORREF color)
{
    // The temporary strings behind the %s arguments live until the whole call has ended, so their
    // pointers stay valid for it. For 0x0300FF the numbers are 255, 000 and 003.
    return QString::asprintf("%s: %03d, %s: %03d, %s: %03d", qUtf8Printable(parlo_string(QStringLiteral("ids_red"))),
                             int(color & 0xFF), qUtf8Printable(parlo_string(QStringLiteral("ids_green"))),
                             int((color >> 8) & 0xFF), qUtf8Printable(parlo_string(QStringLiteral("ids_blue"))),
                             int((color >> 16) & 0xFF));
}

CExtraColorButton::CExtraColorButton(QWidget* parent) : QPushButton(parent)
{
    setMinimumSize(24, 20);
}

void CExtraColorButton::SetColor(COLORREF color)
{
    m_color = color;
    // Only schedules a repaint; paintEvent draws the new colour later.
    update();
}

void CExtraColorButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Draws just the button's bevel without text and then fills the inside. The margin of 3 pixels
    // leaves the frame visible, so a pressed button still looks pressed.
    option.text.clear();
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
    painter.fillRect(rect().adjusted(3, 3, -3, -3), ToQColor(m_color));
}

CGradient::CGradient(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(180, 16);
}

void CGradient::SetBaseColor(COLORREF color)
{
    m_base = color;
    update();
}

std::array<COLORREF, 360> CGradient::BuildHueTable(COLORREF base)
{
    // The leading :: reaches the free function of the same name; without it this method would call
    // itself.
    return ::BuildHueTable(base);
}

void CGradient::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const std::array<COLORREF, 360> table = BuildHueTable(m_base);
    const int w = width();
    for (int x = 0; x < w; ++x) {
        // Spreads the 360 hues over the width. At 180 pixels column 90 shows hue 180 and the last
        // column hue 358; at 720 pixels each hue fills two columns. A width of zero skips the
        // loop, and with it the division.
        painter.setPen(ToQColor(table[std::min(x * 360 / w, 359)]));
        painter.drawLine(x, 0, x, height() - 1);
    }
}

const std::array<std::pair<int, COLORREF>, 7>& CDialogSelectColor::FixedColors()
{
    static const std::array<std::pair<int, COLORREF>, 7> picks = {
        {{dye_picker_ids::kRed, 0x0300FF},
         {dye_picker_ids::kGreen, 0x00FF00},
         {dye_picker_ids::kBlue, 0xFF0000},
         {dye_picker_ids::kYellow, 0x00FFFF},
         {dye_picker_ids::kCyan, 0xFFFF00},
         {dye_picker_ids::kMagenta, 0xEF00FF},
         {dye_picker_ids::kWhite, 0xFFFFFF}}};
    return picks;
}

// The name is copied, so the caller's string is not changed by the dialog. A null pointer counts
// as an empty name, which preselects no dye.
CDialogSelectColor::CDialogSelectColor(COLORREF initial, const QString* name, int templateId, QWidget* parent)
    : CDialog(parent), m_color(initial), m_name(name ? *name : QString()), m_initial(initial)
{
    setObjectName(QString::number(templateId));
    setWindowTitle(QStringLiteral("Select Color"));
    auto* layout = new QVBoxLayout(this);
    // The hue, the fixed colours and the dye list share this parent, apart from the swatches for
    // the selected and current colour below.
    m_choices = new QWidget(this);
    auto* grid = new QGridLayout(m_choices);
    grid->setContentsMargins(0, 0, 0, 0);

    m_gradient = new CGradient(m_choices);
    m_gradient->setObjectName(ControlName(dye_picker_ids::kGradient));
    m_hue = new QSlider(Qt::Horizontal, m_choices);
    m_hue->setObjectName(ControlName(dye_picker_ids::kHue));
    // The gradient above is the slider's scale: it shows the hues, no word does.
    m_hue->setAccessibleName(QStringLiteral("Hue"));
    grid->addWidget(m_gradient, 0, 0, 1, 8);
    grid->addWidget(m_hue, 1, 0, 1, 8);
    for (int i = 0; i < 7; ++i) {
        auto* button = new CExtraColorButton(m_choices);
        button->setObjectName(ControlName(kFixedSwatches[i].first));
        button->SetColor(kFixedSwatches[i].second);
        grid->addWidget(button, 2, i);
        // The swatch table and FixedColors are matched by index, so both must keep the same order.
        // The first button shows 0x0000FF but picks 0x0300FF, which has a blue part of 3.
        const COLORREF pick = FixedColors()[i].second;
        connect(button, &QPushButton::clicked, this, [this, pick] { SelectFixed(pick); });
    }
    auto* dyeLabel = new QLabel(QStringLiteral("Dye:"), m_choices);
    dyeLabel->setObjectName(ControlName(dye_picker_ids::kDyeLabel));
    m_dyes = new QComboBox(m_choices);
    m_dyes->setObjectName(ControlName(dye_picker_ids::kDyes));
    m_dyeSwatch = new CExtraColorButton(m_choices);
    m_dyeSwatch->setObjectName(ControlName(dye_picker_ids::kDyeSwatch));
    // This button only displays a colour, so the Tab key passes it by.
    m_dyeSwatch->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(dyeLabel, 3, 0);
    grid->addWidget(m_dyes, 3, 1, 1, 5);
    grid->addWidget(m_dyeSwatch, 3, 6);
    layout->addWidget(m_choices);

    auto* swatches = new QGridLayout;
    auto* selectedLabel = new QLabel(QStringLiteral("Selected:"), this);
    selectedLabel->setObjectName(ControlName(dye_picker_ids::kSelectedLabel));
    m_selectedSwatch = new CExtraColorButton(this);
    m_selectedSwatch->setObjectName(ControlName(dye_picker_ids::kSelectedSwatch));
    m_selectedSwatch->setFocusPolicy(Qt::NoFocus);
    m_selectedText = new QLabel(this);
    m_selectedText->setObjectName(ControlName(dye_picker_ids::kSelectedText));
    auto* currentLabel = new QLabel(QStringLiteral("Current:"), this);
    currentLabel->setObjectName(ControlName(dye_picker_ids::kCurrentLabel));
    m_currentSwatch = new CExtraColorButton(this);
    m_currentSwatch->setObjectName(ControlName(dye_picker_ids::kCurrentSwatch));
    m_currentSwatch->setFocusPolicy(Qt::NoFocus);
    m_currentText = new QLabel(this);
    m_currentText->setObjectName(ControlName(dye_picker_ids::kCurrentText));
    swatches->addWidget(selectedLabel, 0, 0);
    swatches->addWidget(m_selectedSwatch, 0, 1);
    swatches->addWidget(m_selectedText, 0, 2);
    swatches->addWidget(currentLabel, 1, 0);
    swatches->addWidget(m_currentSwatch, 1, 1);
    swatches->addWidget(m_currentText, 1, 2);
    swatches->setColumnStretch(2, 1);
    layout->addLayout(swatches);
    layout->addWidget(MakeOkCancelButtons());

    connect(m_hue, &QSlider::valueChanged, this, [this](int position) {
        // valueChanged reports every change, by mouse, keyboard or code. A position that m_slider
        // already holds is no new choice and must not switch the mode to ModeHue.
        if (position != m_slider)
            SelectHue(position);
    });
    connect(m_dyes, &QComboBox::activated, this, &CDialogSelectColor::SelectDye);
}

void CDialogSelectColor::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_DIALOG_SELECT_COLOR"));
    // Must precede UpdateDisplay: a new slider ends at 99 and would cut larger hue positions down
    // to that.
    m_hue->setRange(0, 359);
    for (const DyeRecord& dye : ReadDyeFile(DyeStopRule::MinusOneWavelength))
        InsertSorted(m_dyes, dye.name, dye.Colour());
    if (!m_name.isEmpty()) {
        // Name and colour must both match. If the dye's colour in the list has changed since, the
        // mode stays ModeInitial and UpdateDisplay looks for a dye by colour alone.
        for (int i = 0; i < m_dyes->count(); ++i) {
            if (m_dyes->itemText(i).compare(m_name, Qt::CaseInsensitive) == 0 &&
                m_dyes->itemData(i).toUInt() == m_initial) {
                m_comboIndex = i;
                m_mode = ModeDye;
                break;
            }
        }
    }
    UpdateDisplay();
}

void CDialogSelectColor::UpdateDisplay()
{
    // Several dyes may share a colour. If positions 2 and 5 have the same one and the user picks
    // 5, a search by colour would jump to 2, so in ModeDye the index is kept. In other modes the
    // first dye of that colour is shown, or none.
    if (m_mode != ModeDye) {
        m_comboIndex = -1;
        for (int i = 0; i < m_dyes->count(); ++i)
            if (m_dyes->itemData(i).toUInt() == m_color) {
                m_comboIndex = i;
                break;
            }
    }
    // In ModeHue the slider stays where the user put it; otherwise it moves to the hue nearest to
    // the colour.
    if (m_mode != ModeHue)
        m_slider = NearestHueIndex(m_color);
    m_dyeSwatch->SetColor(m_comboIndex >= 0 ? COLORREF(m_dyes->itemData(m_comboIndex).toUInt()) : kNoColor);
    m_selectedSwatch->SetColor(m_color);
    m_selectedText->setText(ColorComponentsText(m_color));
    m_currentSwatch->SetColor(m_initial);
    m_currentText->setText(ColorComponentsText(m_initial));
    // An index of -1 leaves the combo box without a selection. activated is not sent for this, so
    // SelectDye does not run.
    m_dyes->setCurrentIndex(m_comboIndex);
    // Keeps setValue from reporting back through valueChanged while the display is being brought
    // up to date.
    const QSignalBlocker blocker(m_hue);
    m_hue->setValue(m_slider);
}

void CDialogSelectColor::EnableChoices(bool enabled)
{
    // Goes by the control ids in the table, so each id there needs a button that the constructor
    // has created.
    for (const auto& [id, color] : FixedColors())
        GetDlgItem(id)->setEnabled(enabled);
    m_hue->setEnabled(enabled);
    m_dyes->setEnabled(enabled);
}

void CDialogSelectColor::SelectHue(int position)
{
    m_slider = position;
    // Uses the base colour of the gradient, so the colour picked is the one drawn for that
    // position; the clamp keeps the index within the table.
    m_color = CGradient::BuildHueTable(m_gradient->BaseColor())[std::clamp(position, 0, 359)];
    m_mode = ModeHue;
    UpdateDisplay();
}

void CDialogSelectColor::SelectFixed(COLORREF color)
{
    m_color = color;
    m_mode = ModeFixed;
    UpdateDisplay();
}

void CDialogSelectColor::SelectDye(int index)
{
    // A negative index means no dye, and the present colour and mode stay.
    if (index < 0)
        return;
    m_comboIndex = index;
    m_color = COLORREF(m_dyes->itemData(index).toUInt());
    m_mode = ModeDye;
    UpdateDisplay();
}

void CDialogSelectColor::OnOK()
{
    // The name follows the combo box, not the mode: a hue or fixed colour that equals a dye's
    // colour returns that dye's name, and any other colour an empty one. It is set before the base
    // class ends the dialog, so the caller can read it afterwards.
    m_comboIndex = m_dyes->currentIndex();
    m_name = m_comboIndex >= 0 ? m_dyes->itemText(m_comboIndex) : QString();
    CDialog::OnOK();
}

CDialogAddImage::CDialogAddImage(COLORREF initial, const QString* name, bool backgroundAllowed, bool background,
                                 QWidget* parent)
    : CDialogSelectColor(initial, name, IDD, parent), m_backgroundAllowed(backgroundAllowed), m_background(background)
{
    m_check = new QCheckBox(QStringLiteral("Background"), this);
    m_check->setObjectName(ControlName(dye_picker_ids::kBackground));
    // Relies on the base constructor having installed a QVBoxLayout. Position 0 puts the check box
    // above all the choices.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_check);
    connect(m_check, &QCheckBox::toggled, this, [this](bool on) {
        // Only the flag and the enabled state change; the selected colour is kept and is there
        // again when the box is cleared.
        m_background = on;
        EnableChoices(!on);
    });
}

void CDialogAddImage::OnInitDialog()
{
    // The base class comes first, because it fills the dye list and selects the starting dye.
    CDialogSelectColor::OnInitDialog();
    m_check->setChecked(m_background);
    m_check->setEnabled(m_backgroundAllowed);
    // Needed besides setChecked, which sends toggled only on a change: a box that starts cleared
    // and stays cleared would not run the handler.
    EnableChoices(!m_background);
}

COLORREF PickDyeColor(QWidget* owner, COLORREF initial, QString* name)
{
    CDialogSelectColor dialog(initial, name, CDialogSelectColor::IDD, owner);
    // On cancel the caller's name is left untouched.
    if (dialog.DoModal() != IDOK)
        return kNoColor;
    // Cuts the name to 200 characters, the same limit the dye list editor sets for new names. A
    // null pointer means the caller wants only the colour.
    if (name)
        *name = dialog.Name().left(200);
    return dialog.Color();
}
