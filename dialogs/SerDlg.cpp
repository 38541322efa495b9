/*
 * Lets the user edit two stored 0-or-1 choices of the capture library. OnInitDialog loads them
 * into the boxes, OnDefaults changes the boxes alone, and OnOK writes both back, so leaving by
 * Cancel keeps the stored values. A box's index is the stored value itself, which ties the order
 * of the items to the settings.
 */
#include "dialogs/SerDlg.h"

#include "libs/parlo/parlo.h"
#include "libs/velcor/core/LibrarySettings.h"
#include "ui/Texts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kByteOrder = QStringLiteral("SerByteOrder");
const QString kStretch = QStringLiteral("SerStretch");

// The library takes anything but 0 as 1, and so does a value that is missing or
// not a number.
int StoredChoice(const QString& name)
{
    // The result is used as a box index, so it must stay 0 or 1: a stored 7 gives 1.
    return velcor::LibrarySettings::Instance().Int(name, 1) != 0 ? 1 : 0;
}

} // namespace

CSerDlg::CSerDlg(QWidget* parent) : CDialog(parent)
{
    setWindowTitle(QStringLiteral("SER Options"));
    m_byteOrder = new QComboBox(this);
    m_byteOrder->setObjectName(ControlName(kByteOrderId));
    m_stretch = new QComboBox(this);
    m_stretch->setObjectName(ControlName(kStretchId));
    QDialogButtonBox* buttons = MakeOkCancelButtons();
    // A button with the reset role neither accepts nor rejects the dialog, so it needs its own
    // connection.
    m_defaults = buttons->addButton(QStringLiteral("Defaults"), QDialogButtonBox::ResetRole);
    m_defaults->setObjectName(ControlName(kDefaultsId));
    connect(m_defaults, &QPushButton::clicked, this, &CSerDlg::OnDefaults);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Byte order:"), m_byteOrder);
    form->addRow(QStringLiteral("Stretch:"), m_stretch);
    form->labelForField(m_byteOrder)->setObjectName(QStringLiteral("byteOrderLabel"));
    form->labelForField(m_stretch)->setObjectName(QStringLiteral("stretchLabel"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CSerDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_TESOPT"));
    // The order matters: index 0 is stored as little endian, index 1 as big endian.
    m_byteOrder->addItems({Text(u"ids_littleend"), Text(u"ids_bigend")});
    m_byteOrder->setCurrentIndex(StoredChoice(kByteOrder));
    m_stretch->addItems({Text(u"ids_no"), Text(u"ids_yes")});
    m_stretch->setCurrentIndex(StoredChoice(kStretch));
}

void CSerDlg::OnDefaults()
{
    // Index 1 is also what StoredChoice gives for a missing value.
    m_byteOrder->setCurrentIndex(1);
    m_stretch->setCurrentIndex(1);
}

void CSerDlg::OnOK()
{
    velcor::LibrarySettings::Instance().SetInt(kByteOrder, m_byteOrder->currentIndex() == 1 ? 1 : 0);
    velcor::LibrarySettings::Instance().SetInt(kStretch, m_stretch->currentIndex() == 1 ? 1 : 0);
    CDialog::OnOK();
}
