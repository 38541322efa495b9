#pragma once
// A dialog whose modal loop a test can answer: with a runner set for the dialog's
// class, Run shows the dialog once (which initialises it), hides it and hands it
// to the runner, whose IDOK or IDCANCEL it returns; without one Run is DoModal.
// A dialog class takes it as a second base naming itself:
//     class CMyDlg : public CDialog, public RunnableDialog<CMyDlg>

#include <functional>

template <class Dlg>
class RunnableDialog
{
public:
    static std::function<int(Dlg& dialog)>& Runner()
    {
        static std::function<int(Dlg&)> run;
        return run;
    }

    int Run()
    {
        Dlg& dialog = static_cast<Dlg&>(*this);
        if (!Runner())
            return dialog.DoModal();
        dialog.setVisible(true);
        dialog.hide();
        return Runner()(dialog);
    }
};
