#pragma once
// The name of a quick-saved image, asked before the save while
// ("QuickSave", "ShowRenameDlg") is set.

#include "dialogs/RenameDlg.h"

class CQuicksaveRenameDlg : public CRenameDlg
{
    Q_OBJECT
public:
    // showFlag: the program's quick-save setting that asks for this dialog.
    explicit CQuicksaveRenameDlg(const QString& proposedName, bool* showFlag = nullptr, QWidget* parent = nullptr)
        : CRenameDlg(proposedName, QStringLiteral("QuickSave"), showFlag, parent)
    {
    }
};
