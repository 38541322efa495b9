/*
 * Checks what the user enters for a divided grid or a preset's name before the dialog may close.
 * The divide dialog passes the text and the chosen unit to ParseDivideSpacing and keeps the
 * resulting spacing only on success. The name dialogs read the name, compare it with the presets
 * and go on to the base class's OnOK only when it is acceptable. A refusal shows a message and
 * leaves the dialog open.
 */
#include "view/GridDialogs.h"

#include "core/BrandInfo.h"
#include "measure/objects/MeasureSettings.h"
#include "libs/parlo/parlo.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/MessageBox.h"
#include "ui/Texts.h"
#include "view/RulerSteps.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Compares names exactly, including case. `except` skips the preset being renamed; its default of
// -1 matches no index, so the whole list is searched.
bool NameTaken(const std::vector<GridPreset>& presets, const QString& name, int except = -1)
{
    for (std::size_t i = 0; i < presets.size(); ++i)
        if (int(i) != except && presets[i].name == name)
            return true;
    return false;
}

} // namespace

CDivideDlg::CDivideDlg(bool uncalibrated, bool countsOnly, QWidget* parent)
    : CDialog(parent), m_uncalibrated(uncalibrated), m_countsOnly(countsOnly)
{
    setWindowTitle(QStringLiteral("Divide"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(ControlName(kValueEditId));
    m_units = new QComboBox(this);
    m_units->setObjectName(ControlName(kUnitBoxId));
    QDialogButtonBox* buttons = MakeOkCancelButtons(&m_ok);
    auto* spacing = new QLabel(this);
    spacing->setObjectName(QStringLiteral("spacingLabel"));
    spacing->setBuddy(m_edit);
    auto* row = new QHBoxLayout;
    row->addWidget(spacing);
    row->addWidget(m_edit);
    row->addWidget(m_units);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CDivideDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_DIVIDE"));
    // The unit list stays empty in this mode, and OnOK does not read it.
    if (m_countsOnly) {
        m_units->hide();
        m_edit->setValidator(new QIntValidator(0, INT_MAX, m_edit));
        m_edit->setAlignment(Qt::AlignHCenter);
    } else {
        // Pixels are whole numbers, so the field can be limited to integers. With a calibration it
        // takes free text, since a length may have decimals; ParseDivideSpacing judges it in OnOK.
        if (m_uncalibrated)
            m_edit->setValidator(new QIntValidator(0, INT_MAX, m_edit));
        const int count = m_uncalibrated ? 1 : DefinedUnitCount();
        // An item's position equals its index in LengthUnitTable, and OnOK relies on that to find
        // the factor. Entry 0 is the pixel, the one unit offered without a calibration.
        for (int i = 0; i < count; ++i) {
            const LengthUnit& unit = LengthUnitTable[std::size_t(i)];
            m_units->addItem(QStringLiteral("%1 (%2)").arg(unit.name, unit.abbreviation));
        }
        // The current unit may lie outside the list: with five units, an index of 7 selects the
        // last, 4.
        m_units->setCurrentIndex(m_uncalibrated ? 0 : std::clamp(CurrentLengthUnit, 0, m_units->count() - 1));
    }
    connect(m_edit, &QLineEdit::textChanged, this, &CDivideDlg::OnValueChanged);
    // Called once by hand, so that OK starts out disabled while the field is empty.
    OnValueChanged();
}

void CDivideDlg::OnValueChanged()
{
    m_ok->setEnabled(!m_edit->text().trimmed().isEmpty());
}

void CDivideDlg::OnOK()
{
    double factor = 0.0;
    if (!m_uncalibrated && !m_countsOnly) {
        const int selection = m_units->currentIndex();
        // With nothing selected the index is -1, which must not reach the table.
        if (selection < 0) {
            m_ok->setEnabled(false);
            return;
        }
        m_pixelMode = selection == 0;
        factor = LengthUnitTable[std::size_t(selection)].factor;
    } else {
        m_pixelMode = true;
    }
    int pixels = 0;
    double length = 0.0;
    const DivideInput result =
        ParseDivideSpacing(m_edit->text(), m_pixelMode, factor, MeasureOptions().decimalSeparator, pixels, length);
    if (result != DivideInput::Ok) {
        m_edit->setFocus();
        AfxMessageBox(Text(result == DivideInput::Invalid ? u"ids_inputv" : u"ids_outofrange"), MB_ICONSTOP);
        return;
    }
    // Stored only after a successful parse, so a refused entry leaves the earlier spacing in
    // place.
    m_pixelSpacing = pixels;
    m_lengthSpacing = length;
    CDialog::OnOK();
}

// The presets are held by reference, so the caller's vector has to outlive the dialog.
CGridPresetNameDlg::CGridPresetNameDlg(const std::vector<GridPreset>& presets, QWidget* parent)
    : CNameDlg(QString(), kGridPresetNameLength + 1, true, parent), m_presets(presets)
{
}

void CGridPresetNameDlg::OnOK()
{
    ReadName();
    if (NameTaken(m_presets, m_name)) {
        AfxMessageBox(Text(u"ids_errsamename"), MB_ICONINFORMATION);
        return;
    }
    CNameDlg::OnOK();
}

// at() throws for an index outside the list, so the caller must pass the position of an existing
// preset.
CGridPresetRenameDlg::CGridPresetRenameDlg(const std::vector<GridPreset>& presets, int index, QWidget* parent)
    : CNameDlg(presets.at(std::size_t(index)).name, kGridPresetNameLength + 1, true, parent)
    , m_presets(presets)
    , m_index(index)
{
}

void CGridPresetRenameDlg::OnOK()
{
    ReadName();
    // An unchanged name passes even if another preset has it too: with two presets named "A",
    // confirming the second as "A" is accepted, while renaming it to an existing "B" is refused.
    // The text of ids_fset is refused in either case.
    const bool changed = m_name != m_presets.at(std::size_t(m_index)).name;
    if (m_name == Text(u"ids_fset") || (changed && NameTaken(m_presets, m_name, m_index))) {
        AfxMessageBox(Text(u"ids_errsamename"), MB_ICONINFORMATION);
        return;
    }
    CNameDlg::OnOK();
}
