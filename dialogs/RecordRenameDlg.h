#pragma once
// The name of a recording, asked before it starts while
// ("Record", "ShowRenameDlg") is set.

#include "dialogs/RenameDlg.h"

class CRecordRenameDlg : public CRenameDlg
{
    Q_OBJECT
public:
    // showFlag: the program's record setting that asks for this dialog.
    explicit CRecordRenameDlg(const QString& proposedName, bool* showFlag = nullptr, QWidget* parent = nullptr)
        : CRenameDlg(proposedName, QStringLiteral("Record"), showFlag, parent)
    {
    }
};
