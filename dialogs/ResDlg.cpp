/*
 * Keeps one pixel size in the base unit and shows it in the unit chosen in a box. The size comes
 * either from the text field, read only in OnOK, or from a magnification, taken as soon as it is
 * picked. Item 0 of the magnification box means a custom value, and OK is switched on and off to
 * show whether there is something to apply.
 */
#include "dialogs/ResDlg.h"

#include "dialogs/ResolutionInput.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "ui/Texts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QString kResDlgSettings = QStringLiteral("Settings");
const QString kUnitEntry = QStringLiteral("ResDlgCombo");
// An index into the unit box, used when no selection is stored. ClampUnitSelection holds it to the
// units given: with two units it becomes 1.
constexpr int kDefaultUnit = 3;
} // namespace

CResDlg::CResDlg(double resolution, ResolutionChoices choices, QWidget* parent)
    : CDialog(parent), m_value(resolution), m_choices(std::move(choices))
{
    setWindowTitle(QStringLiteral("Resolution"));
    m_magnifications = new QComboBox(this);
    m_magnifications->setObjectName(ControlName(kMagnificationBoxId));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(ControlName(kValueEditId));
    m_units = new QComboBox(this);
    m_units->setObjectName(ControlName(kUnitBoxId));
    m_pixelLabel = new QLabel(this);
    m_pixelLabel->setObjectName(ControlName(kPixelLabelId));
    auto* magnificationLabel = new QLabel(QStringLiteral("Magnification:"), this);
    magnificationLabel->setObjectName(QStringLiteral("magnificationLabel"));

    QDialogButtonBox* buttons = MakeOkCancelButtons(&m_ok);

    auto* grid = new QGridLayout;
    grid->addWidget(magnificationLabel, 0, 0);
    grid->addWidget(m_magnifications, 0, 1, 1, 2);
    grid->addWidget(m_pixelLabel, 1, 0);
    grid->addWidget(m_edit, 1, 1);
    grid->addWidget(m_units, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CResDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_RES"));

    for (const ResolutionUnit& unit : m_choices.units)
        m_units->addItem(QStringLiteral("%1 (%2)").arg(unit.name, unit.abbreviation));
    m_units->setCurrentIndex(
        ClampUnitSelection(AppProfile().GetInt(kResDlgSettings, kUnitEntry, kDefaultUnit), m_units->count()));
    UpdateValueField();

    m_magnifications->addItem(Text(u"ids_custom"));
    const int magnifications = std::min<int>(m_choices.magnifications.size(), kMaxMagnifications);
    // The list ends at the first entry without a name, even if named ones follow. That keeps box
    // item i + 1 matched to table entry i.
    for (int i = 0; i < magnifications && !m_choices.magnifications.at(i).name.isEmpty(); ++i)
        m_magnifications->addItem(m_choices.magnifications.at(i).name);
    m_magnifications->setCurrentIndex(0);

    m_pixelLabel->setText(QStringLiteral("%1 /").arg(Text(u"ids_px")));
    m_ok->setEnabled(false);

    // Connected only after the boxes and the field are filled, so that filling them runs no
    // handler and OK stays off until a value is typed or a magnification picked.
    connect(m_units, &QComboBox::currentIndexChanged, this, &CResDlg::OnUnitChanged);
    connect(m_magnifications, &QComboBox::currentIndexChanged, this, &CResDlg::OnMagnificationChanged);
    connect(m_edit, &QLineEdit::textChanged, this, [this] { m_ok->setEnabled(true); });
}

void CResDlg::UpdateValueField()
{
    const int unit = m_units->currentIndex();
    if (unit < 0) {
        m_ok->setEnabled(false);
        return;
    }
    // A value of 2 with factor 0.5 and 2 decimal places shows as 4.00. A changed text fires
    // textChanged, which enables OK, so the test below has to come after this call.
    m_edit->setText(
        FormatResolution(m_value, m_choices.units.at(unit).factor, m_choices.decimalPlaces));
    // Until a custom value is typed there is nothing new to apply.
    if (m_magnifications->currentIndex() == 0)
        m_ok->setEnabled(false);
}

// Shows the stored value again in the new unit. Text typed but not yet confirmed is replaced,
// because only OnOK reads the field.
void CResDlg::OnUnitChanged()
{
    UpdateValueField();
}

void CResDlg::OnMagnificationChanged()
{
    const int item = m_magnifications->currentIndex();
    if (item >= 1) {
        // Item 0 is the custom entry, so item 3 stands for magnifications.at(2).
        m_value = m_choices.magnifications.at(item - 1).pixelSize;
        UpdateValueField();
        m_ok->setEnabled(true);
        m_edit->setEnabled(false);
    } else {
        // Back on custom, the field still shows the last magnification's size, and OK waits for an
        // edit.
        m_edit->setEnabled(true);
        m_ok->setEnabled(false);
    }
}

void CResDlg::StoreUnitSelection()
{
    AppProfile().WriteInt(kResDlgSettings, kUnitEntry, m_units->currentIndex());
}

void CResDlg::Refuse(const char16_t* key)
{
    m_edit->setFocus();
    AfxMessageBox(Text(key), MB_ICONSTOP);
}

void CResDlg::OnOK()
{
    const int unit = m_units->currentIndex();
    if (unit < 0) {
        // Without a unit there is no factor to convert with, so the dialog stays open.
        m_ok->setEnabled(false);
        return;
    }
    // Stored before the input is checked, so the unit is remembered even when the value is
    // refused.
    StoreUnitSelection();
    const int item = m_magnifications->currentIndex();
    // A typed 4 with factor 0.5 gives 2. A refused input returns with m_value unchanged and the
    // dialog still open.
    if (item <= 0) {
        double value = 0;
        switch (ParseCustomResolution(m_edit->text(), m_choices.units.at(unit).factor, value)) {
        case ResolutionInput::NotANumber: Refuse(u"ids_inputv"); return;
        case ResolutionInput::OutOfRange: Refuse(u"ids_outofrange"); return;
        case ResolutionInput::Accepted: m_value = value; break;
        }
    } else {
        m_value = m_choices.magnifications.at(item - 1).pixelSize;
    }
    StoreUnitSelection();
    CDialog::OnOK();
}
