// The option store's entry points.

#include "libs/tessaro/Tessaro.h"

#include "libs/tessaro/FormatOptions.h"
#include "libs/tessaro/FormatOptionsDialog.h"
#include "libs/tessaro/OptionStore.h"

using namespace tessaro;

bool tesopt_init(const QString& maker, const QString& product)
{
    return OptionStore::Instance().Open(maker, product);
}

void tesopt_fini()
{
    OptionStore::Instance().Close();
}

// BuiltInOptions runs even when stored options exist, since value_or evaluates its argument first.
TessaroOptions tesopt_get_default(int format)
{
    return OptionStore::Instance().Stored(format).value_or(BuiltInOptions(format));
}

// The record is checked first, so an unknown id never reaches OptionFieldsOf.
int tesopt_bDlg(int format)
{
    return Tessaro_GetFmtInfo(format) && !OptionFieldsOf(format).empty() ? 1 : 0;
}

TessaroOptions tesopt_Dlg(int format, QWidget* parent, int mode)
{
    const TessaroOptions start = tesopt_get_default(format);
    if (!tesopt_bDlg(format))
        return start;
    // Any mode other than 1 is treated as choosing for one save.
    FormatOptionsDialog dialog(format, start, mode == 1, parent);
    if (dialog.exec() != QDialog::Accepted)
        return start;
    // The accepted choice is returned whether or not it is also stored as the default.
    const TessaroOptions chosen = dialog.Options();
    if (dialog.SaveAsDefaults())
        OptionStore::Instance().Store(format, chosen);
    return chosen;
}
