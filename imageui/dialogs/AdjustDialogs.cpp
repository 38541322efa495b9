/*
 * Runs four slider dialogs on a shared preview round. A slider that settles on a new value stores
 * it in a member of its dialog, and Preview then puts the image back from the undo history, calls
 * the dialog's Apply and redraws the view. Apply takes its input from the members alone, so they
 * must hold the new value before Preview starts. Each constructor builds and connects the
 * controls; OnInitDialog then fills them with the signals blocked and leaves OK disabled. The
 * image belongs to the caller's slot and is changed in place.
 */
#include "imageui/dialogs/AdjustDialogs.h"

#include "imaging/DibTone.h"
#include "libs/parlo/parlo.h"
#include "view/UndoHistory.h"
#include "view/ViewUndo.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// The minimum width leaves room for a sign and four digits, enough for the longest value here,
// "-442". The dialogs have a fixed-size layout that follows its contents, so without it they could
// change width as the numbers change.
QLabel* MakeText(QWidget* parent, int id, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(CDialog::ControlName(id));
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("-0000")));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// With a buddy, the letter after "&" in the text becomes a shortcut that moves the focus to that
// control: Alt+B reaches the brightness slider. Without one the caption is plain text.
QLabel* MakeCaption(QWidget* parent, const char* name, const QString& text, QWidget* buddy = nullptr)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

// Signals stay blocked because setRange clamps the old value and would report it. A hue of 150
// would become 100 on a change to RGB, and OnSlider would take that as a move by the user and
// start a preview.
void SetupSlider(QSlider* slider, int minimum, int maximum, int tick)
{
    const QSignalBlocker block(slider);
    slider->setRange(minimum, maximum);
    slider->setValue(0);
    slider->setTickInterval(tick);
}

} // namespace

// --- The shared preview round -----------------------------------------------------------

CAdjustPreviewDialog::CAdjustPreviewDialog(const ImageDialogContext& context, QWidget* parent)
    : CDialog(parent), m_context(context)
{
}

// The slider starts at 0 and is not connected yet; the caller connects valueChanged to its own
// handler.
QSlider* CAdjustPreviewDialog::MakeSlider(int id, int minimum, int maximum, int tick)
{
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(ControlName(id));
    // Nothing is computed while the thumb is dragged: the value arrives on release.
    slider->setTracking(false);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setMinimumWidth(260);
    SetupSlider(slider, minimum, maximum, tick);
    return slider;
}

// Sets m_ok, which is null until then. Each dialog's constructor has to call this, because
// OnSlider, SetModel and the OnInitDialog methods use the button without a check.
QWidget* CAdjustPreviewDialog::MakeButtons()
{
    QDialogButtonBox* buttons = MakeOkCancelButtons(&m_ok);
    m_ok->setEnabled(false);
    return buttons;
}

// `member` points at a field of the derived dialog, the same field its Apply reads. It is written
// before Preview runs, otherwise the preview would show the previous value.
void CAdjustPreviewDialog::OnSlider(int value, int* member, QLabel* text)
{
    if (value == *member)
        return;
    *member = value;
    m_ok->setEnabled(true);
    if (text)
        text->setText(QString::number(value));
    Preview();
}

// A view without a history is left as it is.
void CAdjustPreviewDialog::Restore()
{
    if (UndoHistory* history = UndoHistoryOf(m_context.view))
        history->RestoreCurrent();
}

// The callback is optional; without one the image changes but no redraw is requested from here.
void CAdjustPreviewDialog::Refresh()
{
    if (m_context.refresh)
        m_context.refresh(m_context.view);
}

// Starting from the saved image keeps the steps from adding up: brightness 10 followed by 20 gives
// the original plus 20, not plus 30. It also lets a slider go back to 0 without loss from clipped
// levels.
void CAdjustPreviewDialog::Preview()
{
    // Every preview starts again from the image in the current undo entry.
    m_previewed = true;
    Restore();
    // The slot is read after Restore, so Apply gets the image that is in it at that moment. An
    // empty slot skips both Apply and the redraw.
    const bool changed = m_context.slot && *m_context.slot && Apply(*m_context.slot);
    if (changed)
        Refresh();
}

// The final image is computed before the dialog closes, since the creator pushes the slot's
// content to the history after OK.
void CAdjustPreviewDialog::OnOK()
{
    Preview();
    CDialog::OnOK();
}

void CAdjustPreviewDialog::OnCancel()
{
    // The redraw follows the restore so that the view shows the image as it was before the first
    // preview.
    if (m_previewed) {
        Restore();
        Refresh();
    }
    CDialog::OnCancel();
}

// --- Brightness and contrast ---------------------------------------------------------------

CAdjustBCDlg::CAdjustBCDlg(const ImageDialogContext& context, QWidget* parent)
    : CAdjustPreviewDialog(context, parent)
{
    setWindowTitle(QStringLiteral("Adjust Brightness/Contrast"));
    // The sliders are made before the captions, which need them as buddies.
    m_brightnessSlider = MakeSlider(kBrightnessSlider, -150, 150, 10);
    m_contrastSlider = MakeSlider(kContrastSlider, -150, 150, 10);
    m_brightnessText = MakeText(this, kBrightnessText, QStringLiteral("0"));
    m_contrastText = MakeText(this, kContrastText, QStringLiteral("0"));

    auto* grid = new QGridLayout;
    grid->addWidget(MakeCaption(this, "brightnessLabel", QStringLiteral("&Brightness:"), m_brightnessSlider), 0, 0);
    grid->addWidget(m_brightnessSlider, 0, 1);
    grid->addWidget(m_brightnessText, 0, 2);
    grid->addWidget(MakeCaption(this, "contrastLabel", QStringLiteral("&Contrast:"), m_contrastSlider), 1, 0);
    grid->addWidget(m_contrastSlider, 1, 1);
    grid->addWidget(m_contrastText, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(MakeButtons());
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_brightnessSlider, &QSlider::valueChanged, this,
            [this](int v) { OnSlider(v, &m_brightness, m_brightnessText); });
    connect(m_contrastSlider, &QSlider::valueChanged, this,
            [this](int v) { OnSlider(v, &m_contrast, m_contrastText); });
}

// The members are the source here: sliders and texts are set from them, and the blocked signals
// keep this from counting as a change by the user.
void CAdjustBCDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_ADJUSTBC"));
    const QSignalBlocker b(m_brightnessSlider);
    const QSignalBlocker c(m_contrastSlider);
    m_brightnessSlider->setValue(m_brightness);
    m_contrastSlider->setValue(m_contrast);
    m_brightnessText->setText(QString::number(m_brightness));
    m_contrastText->setText(QString::number(m_contrast));
    OkButton()->setEnabled(false);
}

// Contrast works on the pixels that brightness has already changed, so swapping the two calls can
// change the result. True is returned even for 0 and 0, because the restored image still has to be
// drawn over the last preview.
bool CAdjustBCDlg::Apply(PackedDib* image)
{
    DibAdjustBrightness(image, m_brightness);
    DibAdjustContrast(image, m_contrast);
    return true;
}

// --- Colour ----------------------------------------------------------------------------------

namespace {

// One row per colour model: the slider captions from top to bottom, the largest value to either
// side of 0, and the tick spacing.
struct ColorModelSetting
{
    const char* letters[3];
    int range[3];
    int tick[3];
};

// The row number is the model number. It must agree with the order of the radio buttons in the
// constructor and with the model that DibAdjustColor expects, so a new row cannot simply be put in
// between.
const ColorModelSetting kColorModels[] = {
    {{"R", "G", "B"}, {100, 100, 100}, {10, 10, 10}},
    {{"C", "M", "Y"}, {100, 100, 100}, {10, 10, 10}},
    {{"H", "S", "I"}, {180, 275, 442}, {20, 20, 20}},
    {{"H", "L", "S"}, {180, 100, 100}, {20, 10, 10}},
};

} // namespace

CAdjustColorDlg::CAdjustColorDlg(const ImageDialogContext& context, QWidget* parent)
    : CAdjustPreviewDialog(context, parent)
{
    setWindowTitle(QStringLiteral("Adjust Color"));
    const int sliders[3] = {kTopSlider, kMiddleSlider, kBottomSlider};
    const int values[3] = {kTopValue, kMiddleValue, kBottomValue};
    const int letters[3] = {kTopLetter, kMiddleLetter, kBottomLetter};
    auto* grid = new QGridLayout;
    for (int i = 0; i < 3; ++i) {
        m_letters[i] = MakeText(this, letters[i], QLatin1String(kColorModels[0].letters[i]));
        // MakeText reserves room for a number; a single letter does not need it.
        m_letters[i]->setMinimumWidth(0);
        // This range only holds until OnInitDialog calls SetModel, which sets the range of the
        // model.
        m_sliders[i] = MakeSlider(sliders[i], -100, 100, 10);
        m_valueTexts[i] = MakeText(this, values[i], QStringLiteral("0"));
        grid->addWidget(m_letters[i], i, 0);
        grid->addWidget(m_sliders[i], i, 1);
        grid->addWidget(m_valueTexts[i], i, 2);
        connect(m_sliders[i], &QSlider::valueChanged, this,
                [this, i](int v) { OnSlider(v, &m_values[std::size_t(i)], m_valueTexts[std::size_t(i)]); });
    }

    auto* group = new QGroupBox(QStringLiteral("Color Modules"), this);
    group->setObjectName(QStringLiteral("modelGroup"));
    auto* column = new QVBoxLayout(group);
    const int ids[4] = {kRgbButton, kCmyButton, kHsiButton, kHlsButton};
    const char* names[4] = {"RGB", "CMYK", "HSI", "HLS"};
    for (int m = 0; m < 4; ++m) {
        m_modelButtons[m] = new QRadioButton(QLatin1String(names[m]), group);
        m_modelButtons[m]->setObjectName(ControlName(ids[m]));
        column->addWidget(m_modelButtons[m]);
        // clicked comes from the user only, not from setChecked, so SetModel can check the button
        // without calling itself again.
        connect(m_modelButtons[m], &QRadioButton::clicked, this, [this, m] { SetModel(m); });
    }

    auto* top = new QHBoxLayout;
    top->addLayout(grid);
    top->addWidget(group);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(MakeButtons());
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CAdjustColorDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_COLOR"));
    SetModel(DibModelRgb);
}

// Only one model is ever in effect. After red 30 in RGB, a change to HSI and hue 20, the next
// preview starts from the saved image and applies hue 20 alone. A number outside 0 to 3 is ignored
// and the current model stays.
void CAdjustColorDlg::SetModel(int model)
{
    if (model < 0 || model > 3)
        return;
    m_model = model;
    m_modelButtons[std::size_t(model)]->setChecked(true);
    const ColorModelSetting& s = kColorModels[model];
    for (std::size_t i = 0; i < 3; ++i) {
        m_letters[i]->setText(QLatin1String(s.letters[i]));
        m_valueTexts[i]->setText(QStringLiteral("0"));
        m_values[i] = 0;
        // The last preview stays in the image until a slider of this model moves.
        SetupSlider(m_sliders[i], -s.range[i], s.range[i], s.tick[i]);
    }
    // With all values at 0 there is nothing to accept yet. Cancel still undoes a preview of the
    // former model, because m_previewed stays set.
    OkButton()->setEnabled(false);
}

// The three values go in slider order, top to bottom; their meaning depends on m_model.
bool CAdjustColorDlg::Apply(PackedDib* image)
{
    DibAdjustColor(image, m_model, m_values[0], m_values[1], m_values[2]);
    return true;
}

// --- Gamma -------------------------------------------------------------------------------------

CAdjustGammaDlg::CAdjustGammaDlg(const ImageDialogContext& context, int position, double gamma, QWidget* parent)
    : CAdjustPreviewDialog(context, parent), m_gamma(gamma), m_position(position)
{
    setWindowTitle(QStringLiteral("Gamma Adjustment"));
    m_slider = MakeSlider(kSlider, 0, 30, 1);
    m_text = MakeText(this, kText, PositionText(position));
    auto* row = new QHBoxLayout;
    row->addWidget(MakeCaption(this, "gammaLabel", QStringLiteral("&Gamma:"), m_slider));
    row->addWidget(m_slider);
    row->addWidget(m_text);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(MakeButtons());
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // OnSlider does not fit here, because the text shows tenths and a second member, m_gamma, has
    // to follow the position.
    connect(m_slider, &QSlider::valueChanged, this, [this](int v) {
        if (v == m_position)
            return;
        m_position = v;
        OkButton()->setEnabled(true);
        m_text->setText(PositionText(v));
        // The gamma is read back from the label, so the applied value is exactly the one shown:
        // position 22 gives "2.2" and then 2.2.
        m_gamma = m_text->text().toDouble();
        Preview();
    });
}

QString CAdjustGammaDlg::PositionText(int position) { return QString::asprintf("%.1f", position / 10.0); }

// m_gamma is not derived from the position here; it keeps the constructor's value until the slider
// moves.
void CAdjustGammaDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_GAMMA"));
    const QSignalBlocker block(m_slider);
    m_slider->setValue(m_position);
    m_text->setText(PositionText(m_position));
    OkButton()->setEnabled(false);
}

bool CAdjustGammaDlg::Apply(PackedDib* image) { return DibAdjustGamma(image, m_gamma) != 0; }

// --- Highlight, midtone, shadow --------------------------------------------------------------------

CAdjustHmsDlg::CAdjustHmsDlg(const ImageDialogContext& context, QWidget* parent)
    : CAdjustPreviewDialog(context, parent)
{
    setWindowTitle(QStringLiteral("Hightlight/Midtone/Shadow"));
    const int sliders[3] = {kHighlightSlider, kMidtoneSlider, kShadowSlider};
    const int texts[3] = {kHighlightText, kMidtoneText, kShadowText};
    const char* captions[3] = {"HL", "M", "S"};
    const char* names[3] = {"highlightLabel", "midtoneLabel", "shadowLabel"};
    // Same order as the sliders and texts, so index i means the same tone range in all of these
    // arrays.
    int* members[3] = {&m_highlight, &m_midtone, &m_shadow};
    auto* grid = new QGridLayout;
    for (int i = 0; i < 3; ++i) {
        m_sliders[i] = MakeSlider(sliders[i], -100, 100, 10);
        m_texts[i] = MakeText(this, texts[i], QStringLiteral("0"));
        grid->addWidget(MakeCaption(this, names[i], QLatin1String(captions[i])), i, 0);
        grid->addWidget(m_sliders[i], i, 1);
        grid->addWidget(m_texts[i], i, 2);
        // The capture copies the pointer out of `members`, because that array is gone when the
        // constructor returns while the field it points to lives as long as the dialog.
        connect(m_sliders[i], &QSlider::valueChanged, this,
                [this, i, member = members[i]](int v) { OnSlider(v, member, m_texts[std::size_t(i)]); });
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(MakeButtons());
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CAdjustHmsDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_HMS"));
    const int values[3] = {m_highlight, m_midtone, m_shadow};
    for (std::size_t i = 0; i < 3; ++i) {
        const QSignalBlocker block(m_sliders[i]);
        m_sliders[i]->setValue(values[i]);
        m_texts[i]->setText(QString::number(values[i]));
    }
    OkButton()->setEnabled(false);
}

// All three values go into one call, so moving one slider also applies the other two again.
bool CAdjustHmsDlg::Apply(PackedDib* image)
{
    DibAdjustHms(image, m_highlight, m_midtone, m_shadow);
    return true;
}
