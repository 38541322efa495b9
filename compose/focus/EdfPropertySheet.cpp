/*
 * Builds the wizard's pages and moves its settings between the profile, the controls and the
 * sheet. Pages share no data directly: each reads and writes the sheet's method, parameters,
 * alignMode or images. Constructors load most values from the profile, OnKillActive stores a
 * page's choice in the sheet and mostly in the profile too, and NextPageId picks the way on. The
 * parameter slots are shared between methods, so what a slot means depends on the method chosen
 * and on which page wrote it last.
 */
#include "compose/focus/EdfPropertySheet.h"

#include "libs/parlo/parlo.h"
#include "platform/ProfileStore.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// One value of the wizard in the profile, with its range.
struct Stored
{
    const char* section;
    const char* key;
    int defaultValue;
    int low;
    int high;

    // A stored value outside the range is pulled to its nearest end: a "Brightness0" of 300 is
    // read as 240. The suffix is added to the key, so one entry can serve several methods.
    int Read(const QString& suffix = {}) const
    {
        const int v = AppProfile().GetInt(QString::fromLatin1(section), QString::fromLatin1(key) + suffix,
                                          defaultValue);
        return std::clamp(v, low, high);
    }
    // Writes the value as it is; callers bring it into range first.
    void Write(int value, const QString& suffix = {}) const
    {
        AppProfile().WriteInt(QString::fromLatin1(section), QString::fromLatin1(key) + suffix, value);
    }
};

// The section is the live mode's "EDF": the profile folds the case of sections.
constexpr Stored kMethod{"Edf", "Method", 0, 0, 2};
constexpr Stored kAutoRef{"Edf", "AutoRef", 1, 0, 1};
// These three are read and written with PyramidSuffix, which keeps separate values for method 0
// and for the other methods.
constexpr Stored kPyramid[3] = {{"EdfPyd", "Brightness", 107, 10, 240},
                                {"EdfPyd", "Foreground", 125, 10, 240},
                                {"EdfPyd", "Background", 93, 10, 240}};
constexpr int kPyramidOtherDefaults[3] = {110, 150, 90};
// The order is that of the sliders on the page and of parameter slots 0 to 4.
constexpr Stored kPyramidStack[5] = {{"ZivEdoVuvor", "Depthmap", 3, 1, 5},
                                     {"ZivEdoVuvor", "Islands", 5, 1, 9},
                                     {"ZivEdoVuvor", "Lowpass", 250, 100, 400},
                                     {"ZivEdoVuvor", "Highpass", 750, 600, 900},
                                     {"ZivEdoVuvor", "Contrast", 5, 1, 9}};
// 0 is no alignment, 1 shift and scale, 2 rotation as well; the values match the button ids on the
// align page.
constexpr Stored kAutoAlign{"EdfAlign", "AutoAlign", 0, 0, 2};
constexpr const char* kAngleSection = "EdfAlign";
// The profile keeps the slider's position under this key, not the angle itself.
constexpr const char* kAngleKey = "MaxAngleP";

QString PyramidSuffix(int method)
{
    return method == 0 ? QStringLiteral("0") : QStringLiteral("1");
}

// Turns a slider position into tenths of the angle unit. A position outside 1 to 201, or a result
// outside 1 to 100, gives 10, which is shown as 1.0.
int AngleTenthsOrDefault(int position)
{
    if (position < 1 || position > 201)
        return 10;
    const int tenths = EdfAngleTenthsOf(position);
    return tenths < 1 || tenths > 100 ? 10 : tenths;
}

// Makes a wrapping label whose object name is its control id as text, like the other controls of
// the pages.
QLabel* Static(int id, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::number(id));
    label->setWordWrap(true);
    return label;
}

} // namespace

// The values follow the member order of EdfPageIds. Source 1 has a set of its own, sources 0 and 2
// share the other, and only the selection page's id is the same in both.
EdfPageIds EdfPageIdsFor(int source)
{
    if (source == 1)
        return {1248, 1319, 1318, 1345, 1338, 1322};
    return {1248, 1328, 496, 1342, 1332, 1325};
}

// ---------------------------------------------------------------------------

CEdfPage::CEdfPage(CEdfPropertySheet* sheet, const char* titleKey) : CWizardPage(sheet), m_sheet(sheet)
{
    setTitle(parlo_string(QString::fromLatin1(titleKey)));
}

const EdfPageIds& CEdfPage::Ids() const
{
    return m_sheet->ids;
}

// ---------------------------------------------------------------------------

CEDFSelectPage::CEDFSelectPage(CEdfPropertySheet* sheet) : CEdfPage(sheet, "ids_edfself")
{
    // The selector reports whether enough images are chosen, and Next is offered only then.
    m_selector = new ImageSelector({1244, 1239, 1249, 1253, 1256, 1259}, true, [this](bool enough) {
        SetWizardButtons(enough ? PSWIZB_NEXT : 0);
    }, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_selector);
    parlo_dialog(this, QStringLiteral("IDD_EDF_SELECT"));
}

void CEDFSelectPage::AddImages(const OpenImageRefs& refs)
{
    m_selector->AddAvailable(MakeImageListEntries(refs));
}

void CEDFSelectPage::OnSetActive()
{
    m_selector->UpdateButtons();
}

// An incomplete selection refuses to leave the page and keeps the sheet's earlier images.
bool CEDFSelectPage::OnKillActive()
{
    if (!m_selector->IsComplete())
        return false;
    // Emptied first, so that leaving the page again after going back does not add the images
    // twice.
    m_sheet->images.clear();
    for (const ImageListEntry& entry : m_selector->Selected())
        m_sheet->images.push_back(entry.Image());
    return true;
}

int CEDFSelectPage::NextPageId() const
{
    return Ids().method;
}

// ---------------------------------------------------------------------------

CEdfMethodPage::CEdfMethodPage(CEdfPropertySheet* sheet) : CEdfPage(sheet, "ids_edfmethod")
{
    // Loaded into the sheet at once, so the method is known before this page is ever left.
    m_sheet->method = kMethod.Read();
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QString::number(kMethodId));
    for (const char* key : {"ids_edfc", "ids_edfw", "ids_edff"})
        m_combo->addItem(parlo_string(QString::fromLatin1(key)));
    m_combo->setCurrentIndex(m_sheet->method);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_combo);
    layout->addWidget(Static(1141, parlo_string(QStringLiteral("ids_edfmdesc")), this));
    layout->addStretch();
    parlo_dialog(this, QStringLiteral("IDD_EDF_METHOD"));
}

void CEdfMethodPage::OnSetActive()
{
    // Only source 1 has a page before this one, the selection page, so only it gets Back.
    SetWizardButtons(PSWIZB_NEXT | (m_sheet->source == 1 ? PSWIZB_BACK : 0));
}

bool CEdfMethodPage::OnKillActive()
{
    // A combo box without a selection gives -1, which becomes method 0.
    m_sheet->method = std::clamp(m_combo->currentIndex(), kMethod.low, kMethod.high);
    kMethod.Write(m_sheet->method);
    return true;
}

// Index 2 goes to the focus-measure page, where the wizard finishes; indices 0 and 1 go to the
// pyramid page and from there to the alignment.
int CEdfMethodPage::NextPageId() const
{
    // The page's choice decides the way on, before it is stored.
    switch (m_combo->currentIndex()) {
    case 2:
        return Ids().focusMeasure;
    case 3:
        return Ids().pyramidStack;
    default:
        return Ids().pyramid;
    }
}

// ---------------------------------------------------------------------------

CEdfSliderPage::CEdfSliderPage(CEdfPropertySheet* sheet, const char* titleKey, const std::vector<int>& sliderIds,
                               const std::vector<int>& valueIds)
    : CEdfPage(sheet, titleKey)
{
    auto* grid = new QGridLayout;
    // Each pass builds one row of name, slider and value. valueIds is indexed without a check, so
    // it needs at least as many entries as sliderIds.
    for (std::size_t i = 0; i < sliderIds.size(); ++i) {
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(QString::number(sliderIds[i]));
        // Each slider's name before it; the page's translation gives the text.
        auto* name = new QLabel(this);
        name->setObjectName(QStringLiteral("label%1").arg(sliderIds[i]));
        name->setBuddy(slider);
        QLabel* value = Static(valueIds[i], QString(), this);
        value->setMinimumWidth(30);
        grid->addWidget(name, int(i), 0);
        grid->addWidget(slider, int(i), 1);
        grid->addWidget(value, int(i), 2);
        // The label is the connection's context, so the connection ends when the label is
        // destroyed.
        connect(slider, &QSlider::valueChanged, value, [value](int v) { value->setNum(v); });
        m_sliders.push_back(slider);
        m_values.push_back(value);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    auto* defaults = new QPushButton(QStringLiteral("Defaults"), this);
    defaults->setObjectName(QString::number(kDefaultsId));
    // Without this, Enter in a dialog could press Defaults instead of the wizard's own button.
    defaults->setAutoDefault(false);
    layout->addWidget(defaults, 0, Qt::AlignRight);
    // The virtual call runs on a click, after construction, and so reaches the derived page's
    // OnDefaults.
    connect(defaults, &QPushButton::clicked, this, [this] { OnDefaults(); });
}

void CEdfSliderPage::SetValues(const std::vector<int>& values)
{
    for (std::size_t i = 0; i < m_sliders.size() && i < values.size(); ++i) {
        m_sliders[i]->setValue(values[i]);
        // setValue sends no signal when the value stays the same, so the text is set here as well.
        // It is read back from the slider and thus shows the value after the slider's own range
        // limit.
        m_values[i]->setNum(m_sliders[i]->value());
    }
}

std::vector<int> CEdfSliderPage::Values() const
{
    std::vector<int> values;
    for (const QSlider* slider : m_sliders)
        values.push_back(slider->value());
    return values;
}

// ---------------------------------------------------------------------------

CEdfPydPage::CEdfPydPage(CEdfPropertySheet* sheet)
    : CEdfSliderPage(sheet, "ids_options", {1421, 1423, 1425}, {1141, 1177, 1182})
{
    for (QSlider* slider : m_sliders)
        slider->setRange(10, 240);
    layout()->addWidget(Static(1145, parlo_string(QStringLiteral("ids_edfpdesc")), this));
    parlo_dialog(this, QStringLiteral("IDD_EDF_PYD"));
}

// Loads the sliders only when the method differs from the one loaded last. Coming back with the
// same method keeps them as the user left them, while a change from 0 to 1 reads the keys ending
// in "1".
void CEdfPydPage::OnSetActive()
{
    SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    if (m_sheet->method == m_loadedMethod)
        return;
    m_loadedMethod = m_sheet->method;
    const QString suffix = PyramidSuffix(m_loadedMethod);
    std::vector<int> values;
    for (int i = 0; i < 3; ++i) {
        values.push_back(kPyramid[i].Read(suffix));
        // Slots 0 to 2 still hold what the pyramid-stack and focus-measure pages loaded in their
        // constructors; this replaces them.
        m_sheet->parameters[std::size_t(i)] = values.back();
    }
    SetValues(values);
}

bool CEdfPydPage::OnKillActive()
{
    // The suffix comes from the sheet's method, so the values go back under the keys they were
    // read from.
    const QString suffix = PyramidSuffix(m_sheet->method);
    const std::vector<int> values = Values();
    for (int i = 0; i < 3; ++i) {
        const int v = std::clamp(values[std::size_t(i)], 10, 240);
        m_sheet->parameters[std::size_t(i)] = v;
        kPyramid[i].Write(v, suffix);
    }
    return true;
}

int CEdfPydPage::NextPageId() const
{
    return Ids().align;
}

// Moves only the sliders; the sheet and the profile follow when the page is left.
void CEdfPydPage::OnDefaults()
{
    if (m_sheet->method == 0)
        SetValues({kPyramid[0].defaultValue, kPyramid[1].defaultValue, kPyramid[2].defaultValue});
    else
        SetValues({kPyramidOtherDefaults[0], kPyramidOtherDefaults[1], kPyramidOtherDefaults[2]});
}

// ---------------------------------------------------------------------------

CZivEdoVuvorPage::CZivEdoVuvorPage(CEdfPropertySheet* sheet)
    : CEdfSliderPage(sheet, "ids_options", {1421, 1423, 1425, 1426, 1428}, {1141, 1177, 1182, 1145, 1186})
{
    std::vector<int> values;
    for (int i = 0; i < 5; ++i) {
        // The range is set before the value, as a slider limits its value to the range it has at
        // that moment.
        m_sliders[std::size_t(i)]->setRange(kPyramidStack[i].low, kPyramidStack[i].high);
        values.push_back(kPyramidStack[i].Read());
        m_sheet->parameters[std::size_t(i)] = values.back();
    }
    SetValues(values);
    parlo_dialog(this, QStringLiteral("IDD_EDF_PYDSTACK"));
}

void CZivEdoVuvorPage::OnSetActive()
{
    SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
}

bool CZivEdoVuvorPage::OnKillActive()
{
    const std::vector<int> values = Values();
    for (int i = 0; i < 5; ++i) {
        const int v = std::clamp(values[std::size_t(i)], kPyramidStack[i].low, kPyramidStack[i].high);
        m_sheet->parameters[std::size_t(i)] = v;
        kPyramidStack[i].Write(v);
    }
    return true;
}

int CZivEdoVuvorPage::NextPageId() const
{
    return Ids().align;
}

void CZivEdoVuvorPage::OnDefaults()
{
    // The same numbers as the defaults in kPyramidStack; change both together.
    SetValues({3, 5, 250, 750, 5});
}

// ---------------------------------------------------------------------------

CEdfAlignPage::CEdfAlignPage(CEdfPropertySheet* sheet) : CEdfPage(sheet, "ids_edfaa")
{
    m_sheet->alignMode = kAutoAlign.Read();
    const int position = AppProfile().GetInt(QString::fromLatin1(kAngleSection), QString::fromLatin1(kAngleKey), 101);
    // Slot 5 belongs to the angle alone; the other pages use slots 0 to 4.
    m_sheet->parameters[5] = AngleTenthsOrDefault(position);

    auto* layout = new QVBoxLayout(this);
    auto* group = new QButtonGroup(this);
    const int ids[3] = {kNoneId, kShiftScaleId, kRotateId};
    const char* texts[3] = {"None", "Shift and scale", "Shift, scale and rotate"};
    for (int mode = 0; mode < 3; ++mode) {
        m_radios[mode] = new QRadioButton(QString::fromLatin1(texts[mode]), this);
        m_radios[mode]->setObjectName(QString::number(ids[mode]));
        // The button id is the mode, so idClicked can pass it to SetMode unchanged.
        group->addButton(m_radios[mode], mode);
        layout->addWidget(m_radios[mode]);
    }
    auto* row = new QHBoxLayout;
    m_label = Static(kLabelId, QStringLiteral("Maximum angle"), this);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QString::number(kSliderId));
    m_slider->setRange(1, 201);
    m_value = Static(kValueId, QString(), this);
    row->addWidget(m_label);
    row->addWidget(m_slider);
    row->addWidget(m_value);
    layout->addLayout(row);
    layout->addWidget(Static(1145, parlo_string(QStringLiteral("ids_edfadesc")), this));

    m_slider->setValue(EdfAnglePositionOf(m_sheet->parameters[5]));
    m_radios[m_sheet->alignMode]->setChecked(true);
    connect(group, &QButtonGroup::idClicked, this, &CEdfAlignPage::SetMode);
    connect(m_slider, &QSlider::valueChanged, this, [this] {
        if (m_sheet->alignMode == 2)
            ShowAngle();
    });
    // idClicked comes from user clicks and not from setChecked, so the first state is applied by
    // hand.
    SetMode(m_sheet->alignMode);
    parlo_dialog(this, QStringLiteral("IDD_EDF_ALIGN"));
}

// Puts the mode in the sheet at once, since the slider's handler checks it there, and enables the
// angle controls for mode 2 only.
void CEdfAlignPage::SetMode(int mode)
{
    m_sheet->alignMode = mode;
    const bool rotate = mode == 2;
    m_slider->setEnabled(rotate);
    m_value->setEnabled(rotate);
    m_label->setEnabled(rotate);
    ShowAngle();
}

void CEdfAlignPage::ShowAngle()
{
    // Uses the same conversion as OnKillActive, so the text shows the angle that is stored: 25
    // tenths appear as 2.5.
    const int tenths = AngleTenthsOrDefault(m_slider->value());
    m_value->setText(QString::asprintf("%.1f", tenths / 10.0) + parlo_string(QStringLiteral("ids_anglesym1")));
}

void CEdfAlignPage::OnSetActive()
{
    SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
}

bool CEdfAlignPage::OnKillActive()
{
    m_sheet->alignMode = m_radios[1]->isChecked() ? 1 : m_radios[2]->isChecked() ? 2 : 0;
    kAutoAlign.Write(m_sheet->alignMode);
    // Without rotation the angle is left alone: slot 5 and the profile keep the earlier value for
    // the next time.
    if (m_sheet->alignMode == 2) {
        int position = m_slider->value();
        if (position < 1 || position > 201)
            position = 101;
        m_sheet->parameters[5] = AngleTenthsOrDefault(position);
        AppProfile().WriteInt(QString::fromLatin1(kAngleSection), QString::fromLatin1(kAngleKey), position);
    }
    return true;
}

// ---------------------------------------------------------------------------

CEdfFmPage::CEdfFmPage(CEdfPropertySheet* sheet) : CEdfPage(sheet, "ids_edffm")
{
    // Slot 0 is a flag of 0 or 1 here, where the pyramid pages keep a slider value.
    m_sheet->parameters[0] = kAutoRef.Read();
    m_check = new QCheckBox(QStringLiteral("Automatic reference image"), this);
    m_check->setObjectName(QString::number(kAutoRefId));
    m_check->setChecked(m_sheet->parameters[0] != 0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_check);
    layout->addStretch();
    parlo_dialog(this, QStringLiteral("IDD_EDF_FM"));
}

void CEdfFmPage::OnSetActive()
{
    SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
}

bool CEdfFmPage::OnKillActive()
{
    m_sheet->parameters[0] = m_check->isChecked() ? 1 : 0;
    kAutoRef.Write(m_sheet->parameters[0]);
    return true;
}

// ---------------------------------------------------------------------------

CEdfPropertySheet::CEdfPropertySheet(int source, QWidget* parent)
    : CWizardSheet(parlo_string(QStringLiteral("ids_edf")), parent), source(source), ids(EdfPageIdsFor(source))
{
    // Construction order loads the parameters: the pyramid-stack page's five, then
    // the focus-measure page's first and the align page's angle.
    m_select = new CEDFSelectPage(this);
    m_method = new CEdfMethodPage(this);
    m_pyd = new CEdfPydPage(this);
    m_pydStack = new CZivEdoVuvorPage(this);
    // Must come after the pyramid-stack page, whose constructor fills slots 0 to 4 and would
    // overwrite the flag this one puts in slot 0.
    m_fm = new CEdfFmPage(this);
    m_align = new CEdfAlignPage(this);
    // The selection page exists for every source, so SelectPage() has a page to return, but it
    // joins the wizard only for source 1. Otherwise it is hidden, being a child widget of the
    // sheet.
    if (source == 1)
        AddPage(ids.select, m_select);
    else
        m_select->hide();
    AddPage(ids.method, m_method);
    AddPage(ids.pyramid, m_pyd);
    AddPage(ids.pyramidStack, m_pydStack);
    AddPage(ids.align, m_align);
    AddPage(ids.focusMeasure, m_fm);
    setStartId(source == 1 ? ids.select : ids.method);
}
