/*
 * Builds three dialogs that each offer one choice from a few radio buttons. Each has a table of
 * choices, from which BuildChoices makes the buttons and the layout. The value of a choice serves
 * as its button's id in the QButtonGroup, so a click delivers the value directly and Select finds
 * the button from the value.
 */
#include "imageui/dialogs/ChoiceDialogs.h"

#include "libs/parlo/parlo.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// `id` names the control, while `value` is what the dialog returns for it.
struct Choice
{
    int id;
    const char* text;
    int value;
};

// A group box of radio buttons (ids from the choices, each button's id in the
// group its value), above the OK and Cancel row.
template <std::size_t N>
void BuildChoices(CDialog* dialog, QButtonGroup* group, const QString& title, const Choice (&choices)[N],
                  QDialogButtonBox* buttons)
{
    auto* box = new QGroupBox(title, dialog);
    box->setObjectName(QStringLiteral("group"));
    auto* column = new QVBoxLayout(box);
    for (const Choice& c : choices) {
        auto* button = new QRadioButton(QLatin1String(c.text), box);
        button->setObjectName(CDialog::ControlName(c.id));
        // The values must differ within one dialog, and -1 cannot be used, since Qt takes it as a
        // request to assign an id itself.
        group->addButton(button, c.value);
        column->addWidget(button);
    }
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(box);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// A value without a button changes nothing. Checking a button from code does not emit idClicked,
// so the dialog's member is not written again.
void Select(QButtonGroup* group, int value)
{
    if (QAbstractButton* b = group->button(value))
        b->setChecked(true);
}

} // namespace

CClrQuantDlg::CClrQuantDlg(int bits, QWidget* parent) : CDialog(parent), m_bits(bits)
{
    setWindowTitle(QStringLiteral("Color Bits"));
    static const Choice choices[] = {{k24Bits, "24 bits", 24}, {k8Bits, "8 bits", 8}, {k1Bit, "1 bit", 1}};
    BuildChoices(this, &m_group, QString(), choices, MakeOkCancelButtons());
    // The member takes each click at once and does not wait for OK.
    connect(&m_group, &QButtonGroup::idClicked, this, [this](int value) { m_bits = value; });
}

// A depth other than 1 or 8 is read as 24, so an image of 4 bits opens with "24 bits" checked.
void CClrQuantDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_CLRQUANT"));
    if (m_bits != 1 && m_bits != 8)
        m_bits = 24;
    Select(&m_group, m_bits);
}

CColorBitsDlg::CColorBitsDlg(int bits, QWidget* parent) : CDialog(parent), m_bits(bits)
{
    setWindowTitle(QStringLiteral("Change Color Bits"));
    static const Choice choices[] = {{k24Bits, "24 Bits", 24}, {k8Bits, "8 Bits", 8}, {k1Bit, "1 Bit", 1}};
    BuildChoices(this, &m_group, QStringLiteral("New Color Bits"), choices, MakeOkCancelButtons());
    // "1 Bit" is offered but not available.
    m_group.button(1)->setEnabled(false);
    connect(&m_group, &QButtonGroup::idClicked, this, [this](int value) { m_bits = value; });
}

// The given depth is kept as it is: a 4 matches no button, so none is checked and m_bits stays 4
// until the user clicks one.
void CColorBitsDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_COLORBITS"));
    Select(&m_group, m_bits);
}

CColorDlg::CColorDlg(int channel, QWidget* parent) : CDialog(parent), m_channel(channel)
{
    setWindowTitle(QStringLiteral("Select Color"));
    // The values count from 1, so 0 is not a channel here.
    static const Choice choices[] = {{kRed, "Red", 1}, {kGreen, "Green", 2}, {kBlue, "Blue", 3}};
    BuildChoices(this, &m_group, QStringLiteral("Color"), choices, MakeOkCancelButtons());
    connect(&m_group, &QButtonGroup::idClicked, this, [this](int value) { m_channel = value; });
}

void CColorDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_COLORSELECT"));
    // The creators open it on red; a channel outside 1..3 is read as red too.
    if (m_channel < 1 || m_channel > 3)
        m_channel = 1;
    Select(&m_group, m_channel);
}
