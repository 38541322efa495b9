/*
 * Edits the colours and size limits of one counting category, and in a second dialog the settings
 * shared by the whole count. The options dialog works on its own copies, m_objectColor and
 * m_extra: LoadControls shows them, ReadControls checks the controls and takes them back, and both
 * OnOK and SavePreset go through ReadControls first. Applying a preset replaces the copies and
 * loads the controls again. The global dialog instead holds a reference to the caller's settings
 * and writes to it on OK. Both store their choices in the profile when accepted.
 */
#include "counting/auto/CountOptionDlg.h"

#include "counting/auto/CountDialogIds.h"
#include "counting/presets/PresetMenus.h"

#include "core/ProgramSettings.h"
#include "measure/objects/MeasureSettings.h"
#include "libs/parlo/parlo.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "ui/ColorButton.h"
#include "ui/NamedControls.h"
#include "ui/Texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kTemplate = QStringLiteral("IDD_COUNT_OPTION");

} // namespace

// --- Count options -----------------------------------------------------------------

CCountOptionDlg::CCountOptionDlg(CCountAutoDlg* owner, std::uint32_t objectColor, const CountExtra& extra,
                                 QWidget* parent)
    : CDialog(parent),
      m_labelColorButton(Named(new CColorButton(65280, this), count_option_ids::kLabelColor)),
      m_objectColorButton(Named(new CColorButton(255, this), count_option_ids::kObjectColor)),
      m_owner(owner),
      m_objectColor(objectColor),
      m_extra(extra),
      m_area(Named(new QCheckBox(this), count_option_ids::kArea)),
      m_minArea(Named(new QLineEdit(this), count_option_ids::kMinArea)),
      m_maxArea(Named(new QLineEdit(this), count_option_ids::kMaxArea)),
      m_perimeter(Named(new QCheckBox(this), count_option_ids::kPerimeter)),
      m_minPerimeter(Named(new QLineEdit(this), count_option_ids::kMinPerimeter)),
      m_maxPerimeter(Named(new QLineEdit(this), count_option_ids::kMaxPerimeter)),
      m_preset(Named(new QPushButton(this), count_option_ids::kPreset))
{
    auto* grid = new QGridLayout;
    grid->addWidget(LabelNamed(QStringLiteral("colorLabel"), this), 0, 0);
    grid->addWidget(m_objectColorButton, 0, 1);
    grid->addWidget(LabelNamed(QStringLiteral("labelColorLabel"), this), 0, 2);
    grid->addWidget(m_labelColorButton, 0, 3);
    grid->addWidget(m_area, 1, 0, 1, 4);
    grid->addWidget(LabelNamed(QStringLiteral("minAreaLabel"), this), 2, 0);
    grid->addWidget(m_minArea, 2, 1);
    grid->addWidget(LabelNamed(QStringLiteral("maxAreaLabel"), this), 2, 2);
    grid->addWidget(m_maxArea, 2, 3);
    grid->addWidget(m_perimeter, 3, 0, 1, 4);
    grid->addWidget(LabelNamed(QStringLiteral("minPerimeterLabel"), this), 4, 0);
    grid->addWidget(m_minPerimeter, 4, 1);
    grid->addWidget(LabelNamed(QStringLiteral("maxPerimeterLabel"), this), 4, 2);
    grid->addWidget(m_maxPerimeter, 4, 3);
    auto* buttons = MakeOkCancelButtons(&m_ok);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_preset);
    bottom->addStretch();
    bottom->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(bottom);

    // The menu's entries come from a function that reads m_presets when called, so presets saved
    // or managed while the dialog is open can show up without attaching the menu again.
    LoadPresetList(AppProfile(), m_presets);
    AttachCountPresetMenu(
        m_preset, [this] { return PresetMenuEntries(m_presets); }, nullptr,
        [this](UINT id) { OnPresetCommand(id); });

    // The clicked signal reports the user's clicks and not setChecked, which is why LoadControls
    // has to set the enabled state of the edits itself.
    connect(m_area, &QCheckBox::clicked, this, [this](bool on) {
        m_minArea->setEnabled(on);
        m_maxArea->setEnabled(on);
        EnableOk();
    });
    connect(m_perimeter, &QCheckBox::clicked, this, [this](bool on) {
        m_minPerimeter->setEnabled(on);
        m_maxPerimeter->setEnabled(on);
        EnableOk();
    });
    connect(m_labelColorButton, &QPushButton::clicked, this, [this] { EnableOk(); });
    connect(m_objectColorButton, &QPushButton::clicked, this, [this] { EnableOk(); });
    // Every change of a limit, typed or set by a preset, enables OK.
    for (QLineEdit* edit : {m_minArea, m_maxArea, m_minPerimeter, m_maxPerimeter})
        connect(edit, &QLineEdit::textChanged, this, [this] { EnableOk(); });
}

void CCountOptionDlg::EnableOk() const
{
    // m_ok is null until the button row has been made.
    if (m_ok)
        m_ok->setEnabled(true);
}

void CCountOptionDlg::OnInitDialog()
{
    parlo_dialog(this, kTemplate);
    // The limits are in pixels, the first entry of the unit table. The two captions are set after
    // parlo_dialog, so they are the ones that stay.
    const QString pixel = LengthUnitTable[0].name;
    m_area->setText(QStringLiteral("%1 (%2)").arg(Text(u"ids_sheet4"), pixel));
    m_perimeter->setText(QStringLiteral("%1 (%2)").arg(Text(u"ids_perimeter"), pixel));
    LoadControls();
    // This must follow LoadControls: filling the limit edits emits textChanged, which enables OK
    // although the user has changed nothing.
    if (m_ok)
        m_ok->setEnabled(false);
}

void CCountOptionDlg::LoadControls()
{
    // A colour equal to the button's default is shown as automatic: a label colour of 65280
    // selects the automatic entry, while any other value is shown as itself. The object colour
    // does the same with 255. These numbers must match the ones given to the buttons in the
    // constructor.
    m_labelColorButton->SetColor(m_extra.labelcolor == 65280 ? kAutomaticColor : m_extra.labelcolor);
    m_objectColorButton->SetColor(m_objectColor == 255 ? kAutomaticColor : m_objectColor);
    m_area->setChecked(m_extra.bEnableArea != 0);
    m_perimeter->setChecked(m_extra.bEnablePerimeter != 0);
    // The limits are shown from their stored texts and not from the numbers, so they come back as
    // they were typed.
    m_minArea->setText(m_extra.strminArea);
    m_maxArea->setText(m_extra.strmaxArea);
    m_minPerimeter->setText(m_extra.strminPerimeter);
    m_maxPerimeter->setText(m_extra.strmaxPerimeter);
    // The edits follow their check box here because setChecked above does not trigger the click
    // handlers.
    m_minArea->setEnabled(m_area->isChecked());
    m_maxArea->setEnabled(m_area->isChecked());
    m_minPerimeter->setEnabled(m_perimeter->isChecked());
    m_maxPerimeter->setEnabled(m_perimeter->isChecked());
}

// Reads one pair of limits into the given fields. It returns false after telling the user about an
// unreadable limit; the fields may then be partly overwritten, so a caller must stop there and not
// use them.
bool CCountOptionDlg::ReadLimits(QCheckBox* box, QLineEdit* minEdit, QLineEdit* maxEdit, std::int32_t& enabled,
                                 QString& minText, QString& maxText, double& minValue, double& maxValue)
{
    enabled = box->isChecked() ? 1 : 0;
    // An unticked box makes the range open, from 0 to kCountNoLimit, and forgets the texts. The
    // edits are not parsed, so a wrong entry in a disabled edit cannot block OK.
    if (!enabled) {
        minText.clear();
        maxText.clear();
        minValue = 0;
        maxValue = kCountNoLimit;
        return true;
    }
    const std::pair<QLineEdit*, std::pair<QString*, double*>> edits[] = {
        {minEdit, {&minText, &minValue}}, {maxEdit, {&maxText, &maxValue}}};
    for (const auto& [edit, target] : edits) {
        *target.first = edit->text().trimmed();
        // An empty edit means no bound on its side. With a minimum of 10 and an empty maximum, the
        // range runs from 10 to kCountNoLimit.
        const double empty = edit == minEdit ? 0.0 : kCountNoLimit;
        // The decimal separator comes from the measuring options, so a limit is read by the same
        // setting as measurements.
        if (!ParseCountLimit(*target.first, MeasureOptions().decimalSeparator, empty, *target.second)) {
            // The focus moves to the wrong edit before the message, so the user can correct it as
            // soon as the box is closed.
            edit->setFocus();
            AfxMessageBox(Text(u"ids_inputv"), MB_OK | MB_ICONERROR);
            return false;
        }
    }
    return true;
}

bool CCountOptionDlg::ReadControls()
{
    CountExtra& e = m_extra;
    // Area comes first and a failure ends the reading, so the user sees one message at a time and
    // the perimeter and colours keep their old values.
    if (!ReadLimits(m_area, m_minArea, m_maxArea, e.bEnableArea, e.strminArea, e.strmaxArea, e.minArea, e.maxArea))
        return false;
    if (!ReadLimits(m_perimeter, m_minPerimeter, m_maxPerimeter, e.bEnablePerimeter, e.strminPerimeter,
                    e.strmaxPerimeter, e.minPerimeter, e.maxPerimeter))
        return false;
    // LoadControls may have given a button kAutomaticColor, so the colour is read through
    // EffectiveColor and not as the button's raw choice.
    e.labelcolor = m_labelColorButton->EffectiveColor();
    m_objectColor = m_objectColorButton->EffectiveColor();
    e.bEnableArea = m_area->isChecked() ? 1 : 0;
    e.bEnablePerimeter = m_perimeter->isChecked() ? 1 : 0;
    return true;
}

void CCountOptionDlg::OnOK()
{
    // With a wrong limit the dialog stays open and nothing is written to the profile.
    if (!ReadControls())
        return;
    const QString section = QStringLiteral("CountOption");
    ProfileStore& profile = AppProfile();
    // Colours and check boxes are stored as defaults for later; the histogram page reads "ocolor"
    // for a new category. The limits themselves are not written here and stay in m_extra.
    profile.WriteInt(section, QStringLiteral("color"), int(m_extra.labelcolor));
    profile.WriteInt(section, QStringLiteral("ocolor"), int(m_objectColor));
    profile.WriteInt(section, QStringLiteral("area"), m_extra.bEnableArea);
    profile.WriteInt(section, QStringLiteral("perimeter"), m_extra.bEnablePerimeter);
    EndDialog(IDOK);
}

void CCountOptionDlg::OnPresetCommand(UINT id)
{
    // The id decides which of the three functions runs; the manager dialog is created inside its
    // own function, so saving or applying does not build it.
    RunPresetCommand(
        id, [this] { SavePreset(); },
        [this] {
            CCountOptionsPresetDlg manager;
            ManagePresets(m_presets, nullptr, manager);
        },
        [this](std::size_t index) { ApplyPreset(index); });
}

void CCountOptionDlg::SavePreset()
{
    // The controls are read before the name is asked, so the preset holds what is on the screen,
    // and a wrong limit is reported before the user has typed a name.
    if (!ReadControls())
        return;
    QString name;
    if (!AskNewPresetName(m_presets, nullptr, this, name))
        return;
    m_presets.push_back({name, m_objectColor, m_extra});
    // The whole list is stored again at once, so the preset remains even if this dialog is
    // cancelled afterwards.
    StorePresetList(m_presets);
}

void CCountOptionDlg::ApplyPreset(std::size_t index)
{
    // An index past the end of the list leaves colours, limits and controls untouched.
    if (index >= m_presets.size())
        return;
    m_objectColor = m_presets[index].color;
    m_extra = m_presets[index].extra;
    // Loading the controls emits textChanged for each limit text that differs, and that enables
    // OK.
    LoadControls();
}

// --- Global settings ---------------------------------------------------------------

CCountGlobalDlg::CCountGlobalDlg(CountGlobals& counting, QWidget* parent)
    : CDialog(parent),
      m_counting(counting),
      m_outline(Named(new QComboBox(this), count_global_ids::kOutline)),
      m_shape(Named(new QComboBox(this), count_global_ids::kShape)),
      m_withHoles(Named(new QCheckBox(this), count_global_ids::kWithHoles)),
      m_labelMethod(Named(new QComboBox(this), count_global_ids::kLabelMethod)),
      m_labelType(Named(new QComboBox(this), count_global_ids::kLabelType))
{
    auto* grid = new QGridLayout;
    grid->addWidget(LabelNamed(QStringLiteral("outlineLabel"), this), 0, 0);
    grid->addWidget(m_outline, 0, 1);
    grid->addWidget(LabelNamed(QStringLiteral("approximationLabel"), this), 1, 0);
    grid->addWidget(m_shape, 1, 1);
    grid->addWidget(m_withHoles, 2, 0, 1, 2);
    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("labelGroup"));
    // The two label lists were made as children of the dialog; adding them to the group's layout
    // makes them children of the group.
    auto* labelGrid = new QGridLayout(group);
    labelGrid->addWidget(LabelNamed(QStringLiteral("methodLabel"), group), 0, 0);
    labelGrid->addWidget(m_labelMethod, 0, 1);
    labelGrid->addWidget(LabelNamed(QStringLiteral("typeLabel"), group), 1, 0);
    labelGrid->addWidget(m_labelType, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(group);
    layout->addWidget(MakeOkCancelButtons());
}

void CCountGlobalDlg::OnInitDialog()
{
    parlo_dialog(this, kTemplate);
    setWindowTitle(Text(u"ids_settings"));
    // The position of an entry is the value stored for it, so the order in these four lists must
    // not change: in the first, 0 is the outline, 1 filled and 2 none.
    for (const char16_t* key : {u"ids_objcountosoutline", u"ids_objcountosfilled", u"ids_none"})
        m_outline->addItem(Text(key));
    for (const char16_t* key : {u"ids_objcountappnone", u"ids_circle", u"ids_ellipse"})
        m_shape->addItem(Text(key));
    for (const char16_t* key : {u"ids_xor", u"ids_true", u"ids_false"})
        m_labelMethod->addItem(Text(key));
    for (const char16_t* key : {u"ids_index", u"ids_sheet4", u"ids_perimeter"})
        m_labelType->addItem(Text(key));
    const CountGlobals& globals = m_counting;
    // The entries must have been added by now, as an empty list cannot take an index.
    m_outline->setCurrentIndex(globals.os);
    m_shape->setCurrentIndex(globals.shape);
    m_labelMethod->setCurrentIndex(globals.label);
    m_labelType->setCurrentIndex(globals.labelType);
    m_withHoles->setChecked(globals.withHoles != 0);
}

void CCountGlobalDlg::OnOK()
{
    // The caller's settings change from here on, and not earlier, so Cancel leaves them as they
    // were.
    CountGlobals& g = m_counting;
    // A list without a selection gives -1, which becomes 0; the result stays within the three
    // entries, 0 to 2.
    auto selection = [](const QComboBox* box) { return std::clamp(std::max(0, box->currentIndex()), 0, 2); };
    g.os = selection(m_outline);
    g.shape = selection(m_shape);
    g.label = selection(m_labelMethod);
    g.labelType = selection(m_labelType);
    g.withHoles = m_withHoles->isChecked() ? 1 : 0;
    const QString section = QStringLiteral("CountGlobal");
    ProfileStore& profile = AppProfile();
    // The profile gets the values just taken, after the clamping, so it agrees with the settings
    // in use.
    profile.WriteInt(section, QStringLiteral("os"), g.os);
    profile.WriteInt(section, QStringLiteral("shape"), g.shape);
    profile.WriteInt(section, QStringLiteral("withholes"), g.withHoles);
    profile.WriteInt(section, QStringLiteral("label"), g.label);
    profile.WriteInt(section, QStringLiteral("labeltype"), g.labelType);
    EndDialog(IDOK);
}
