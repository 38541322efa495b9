/*
 * Lets the user choose the stretch option for FITS images and can remember it in the application
 * profile. The constructor reads the stored choice, OnInitDialog shows it, and OnOK takes it back
 * from the box. Where CanStretch is false, the box is fixed at its first entry and the stored
 * choice is left alone.
 */
#include "dialogs/FitsDlg.h"

#include "libs/parlo/parlo.h"
#include "platform/ProfileStore.h"
#include "ui/Texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kFitsDlgSettings = QStringLiteral("Settings");
const QString kFitsStretch = QStringLiteral("FitsStretch");

} // namespace

// The clamp keeps an out-of-range profile entry from becoming an invalid list index: 7 becomes 1,
// -3 becomes 0, and the default is 1.
CFitsDlg::CFitsDlg(bool defaultsOnly, int bitsPerChannel, QWidget* parent)
    : CDialog(parent), m_defaultsOnly(defaultsOnly), m_bitsPerChannel(bitsPerChannel),
      m_stretch(std::clamp(AppProfile().GetInt(kFitsDlgSettings, kFitsStretch, 1), 0, 1))
{
    setWindowTitle(QStringLiteral("FITS Options"));
    m_compressionBox = new QComboBox(this);
    m_compressionBox->setObjectName(ControlName(kCompressionId));
    m_stretchBox = new QComboBox(this);
    m_stretchBox->setObjectName(ControlName(kStretchId));
    m_saveDefaults = new QCheckBox(QStringLiteral("Save these settings as defaults"), this);
    m_saveDefaults->setObjectName(ControlName(kSaveDefaultsId));
    QDialogButtonBox* buttons = MakeOkCancelButtons();
    m_defaults = buttons->addButton(QStringLiteral("Defaults"), QDialogButtonBox::ResetRole);
    m_defaults->setObjectName(ControlName(kDefaultsId));
    connect(m_defaults, &QPushButton::clicked, this, &CFitsDlg::OnDefaults);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Compression:"), m_compressionBox);
    form->addRow(QStringLiteral("Stretch:"), m_stretchBox);
    form->labelForField(m_compressionBox)->setObjectName(QStringLiteral("compressionLabel"));
    form->labelForField(m_stretchBox)->setObjectName(QStringLiteral("stretchLabel"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_saveDefaults);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CFitsDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_TESOPT"));
    // OnOK treats this mode as a request to save, so the box is ticked and locked to show it.
    if (m_defaultsOnly) {
        m_saveDefaults->setChecked(true);
        m_saveDefaults->setEnabled(false);
    }
    // The writer does not compress, so the choice is shown but fixed.
    m_compressionBox->addItems({QStringLiteral("None"), QStringLiteral("GZIP"), QStringLiteral("RICE"),
                                QStringLiteral("HCOMPRESS")});
    m_compressionBox->setCurrentIndex(0);
    m_compressionBox->setEnabled(false);
    // The order matters: the index, 0 for no and 1 for yes, is the value kept in m_stretch and the
    // profile.
    m_stretchBox->addItems({Text(u"ids_no"), Text(u"ids_yes")});
    m_stretchBox->setCurrentIndex(CanStretch() ? m_stretch : 0);
    m_stretchBox->setEnabled(CanStretch());
}

// Changes the boxes only; nothing is stored until OnOK.
void CFitsDlg::OnDefaults()
{
    m_compressionBox->setCurrentIndex(0);
    if (CanStretch())
        m_stretchBox->setCurrentIndex(1);
}

void CFitsDlg::OnOK()
{
    m_compression = 0;
    // currentIndex is -1 when nothing is selected, which becomes 0.
    m_stretch = std::max(0, m_stretchBox->currentIndex());
    // Without CanStretch the box shows a forced no, which must not overwrite the saved choice.
    if ((m_defaultsOnly || m_saveDefaults->isChecked()) && CanStretch())
        AppProfile().WriteInt(kFitsDlgSettings, kFitsStretch, m_stretch);
    CDialog::OnOK();
}
