/*
 * Connects an image selector to the OK button, so that OK follows the selector's report of whether
 * enough images are chosen.
 */
#include "compose/stitch/HdrDlg.h"

#include "libs/parlo/parlo.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

CHdrDlg::CHdrDlg(const ImageListEntries& available, QWidget* parent) : CDialog(parent)
{
    setWindowTitle(QStringLiteral("High Dynamic Range"));
    // m_ok stays null until MakeOkCancelButtons sets it, so an earlier report is ignored.
    m_selector = new ImageSelector({1441, 1440, 1437, 1445, 1438, 1439}, true, [this](bool enough) {
        if (m_ok)
            m_ok->setEnabled(enough);
    }, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_selector);
    layout->addWidget(MakeOkCancelButtons(&m_ok));
    m_selector->AddAvailable(available);
}

void CHdrDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_HDR"));
    m_selector->UpdateButtons();
}
