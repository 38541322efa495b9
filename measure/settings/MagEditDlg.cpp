/*
 * Shows one entry of a magnification table in three controls and writes it back on OK. The
 * constructor builds the controls and OnInitDialog fills them from the entry; OnOK then checks
 * name, duplicate, unit and resolution in that order. The first check that fails keeps the dialog
 * open with the focus on its control. The entry is written after the last check, so a refused or
 * cancelled edit leaves it as it was.
 */
#include "measure/settings/MagEditDlg.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/settings/CalibrateDlg.h"
#include "measure/settings/CalibrationText.h"
#include "measure/settings/MagnificationList.h"
#include "measure/units/LengthUnitTable.h"
#include "ui/NamedControls.h"
#include "ui/Texts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Replaces just the first "%s" of the text; a text without one comes back unchanged and the name
// is not shown.
QString FormatWithName(const QString& key, const QString& name)
{
    QString text = Text(key);
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    return at < 0 ? text : text.replace(at, 2, name);
}

} // namespace

CMagEditDlg::CMagEditDlg(MagnificationTable& table, int index, QWidget* parent)
    : CDialog(parent),
      m_table(table),
      m_index(index),
      m_name(Named(new QComboBox(this), kNameId)),
      m_resolution(Named(new QLineEdit(this), kResolutionId)),
      m_units(Named(new QComboBox(this), kUnitsId))
{
    m_name->setEditable(true);
    m_name->setInsertPolicy(QComboBox::NoInsert);

    auto* form = new QFormLayout;
    form->addRow(LabelNamed(QStringLiteral("nameLabel"), this), m_name);
    auto* resolutionRow = new QHBoxLayout;
    resolutionRow->addWidget(m_resolution, 1);
    resolutionRow->addWidget(LabelNamed(QStringLiteral("perMeterLabel"), this));
    form->addRow(LabelNamed(QStringLiteral("resolutionLabel"), this), resolutionRow);
    form->addRow(LabelNamed(QStringLiteral("unitLabel"), this), m_units);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(MakeOkCancelButtons());
}

void CMagEditDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_CALIBRATE"));
    // The controls share the calibration dialog's texts; the title is "Edit".
    parlo_dialog(this, QStringLiteral("IDD_EDIT"));
    const MagEntry& entry = m_table[std::size_t(m_index)];
    m_name->setEditText(MagnificationName(entry));
    const MeasureSettings& options = MeasureOptions();
    m_resolution->setText(FormatFixedDecimals(entry.resolution, options.decimals, options.decimalSeparator));

    const QString unit = MagnificationUnit(entry);
    int selected = -1;
    // Slot 0 is skipped and the first unused slot ends the list, so combo row n stands for unit
    // slot n + 1: slot 3 becomes row 2. OnOK undoes this shift and relies on the rows keeping this
    // order.
    for (int i = 1; i < kLengthUnitSlots && LengthUnitTable[std::size_t(i)].used; ++i) {
        const LengthUnit& u = LengthUnitTable[std::size_t(i)];
        m_units->addItem(QStringLiteral("%1 (%2)").arg(u.name, u.abbreviation));
        if (u.abbreviation == unit)
            selected = i - 1;
    }
    // A unit that matches no listed abbreviation leaves the box without a selection, and OnOK then
    // waits for the user to pick one.
    m_units->setCurrentIndex(selected);
}

void CMagEditDlg::OnOK()
{
    const QString name = GetMagnificationNameText(m_name);
    if (name.isEmpty() || name.size() > kMaxMagnificationName) {
        m_name->setFocus();
        AfxMessageBox(Text(u"ids_calibratedlgmagnification"), MB_OK | MB_ICONSTOP);
        return;
    }
    // The entry's own index is skipped, so an unchanged name, or one changed in case alone, does
    // not count as a duplicate.
    if (FindMagnificationName(m_table, name, m_index) >= 0) {
        m_name->setFocus();
        AfxMessageBox(FormatWithName(QStringLiteral("ids_calibratedlgmagnificationexists"), name), MB_OK | MB_ICONSTOP);
        return;
    }
    const int selected = m_units->currentIndex();
    if (selected < 0) {
        m_units->setFocus();
        return;
    }
    double resolution = 0;
    if (!ParsePlainNumber(m_resolution->text(), MeasureOptions().decimalSeparator, resolution)) {
        m_resolution->setFocus();
        AfxMessageBox(Text(u"ids_inputv"), MB_OK | MB_ICONSTOP);
        return;
    }
    if (!IsStorableResolution(resolution)) {
        m_resolution->setFocus();
        AfxMessageBox(Text(u"ids_outofrange"), MB_OK | MB_ICONSTOP);
        return;
    }
    MagEntry& entry = m_table[std::size_t(m_index)];
    entry.resolution = resolution;
    // The entry keeps the abbreviation, not the row, and OnInitDialog finds the unit again by that
    // text.
    SetMagnificationUnit(entry, LengthUnitTable[std::size_t(selected + 1)].abbreviation);
    SetMagnificationName(entry, name);
    EndDialog(IDOK);
}
