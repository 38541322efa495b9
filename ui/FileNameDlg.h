#pragma once
// The name dialog for a file name: OK refuses a name holding any of the nine
// characters a file name cannot contain, with the focus back on the name.

#include "ui/NameDlg.h"

class CFileNameDlg : public CNameDlg
{
    Q_OBJECT
public:
    using CNameDlg::CNameDlg;

protected:
    void OnOK() override;
};
