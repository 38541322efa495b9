#include "compose/ColorComposite.h"

CDialogColorComposite::CDialogColorComposite(bool live) : m_live(live) {}

// The dialog's window and its channels come with colour composition.
void CDialogColorComposite::AssignChannel() {}

CDialogColorComposite& FilesColorComposite()
{
    static CDialogColorComposite dialog(false);
    return dialog;
}

CDialogColorComposite& LiveColorComposite()
{
    static CDialogColorComposite dialog(true);
    return dialog;
}
