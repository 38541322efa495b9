#include "measure/settings/MagDlg.h"

CMagDlg::CMagDlg(QWidget* parent) : m_parent(parent), m_table(std::make_unique<MagnificationTable>()) {}

CMagDlg::~CMagDlg() = default;

// The dialog itself comes with the magnification manager; until then it is
// cancelled at once and the table stays as it is.
int CMagDlg::DoModal()
{
    return IDCANCEL;
}
