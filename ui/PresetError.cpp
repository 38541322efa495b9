/*
 * Turns an error code into a text key, looks up the translation and shows it in a box over the
 * owner, or through AfxMessageBox when there is none.
 */
#include "ui/PresetError.h"

#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"

#include <QApplication>

QString PresetErrorKey(int code)
{
    switch (code) {
    case -2: return QStringLiteral("ids_errnullname");
    case -3: return QStringLiteral("ids_errsamename");
    case -4: return QStringLiteral("ids_erropenfile");
    case -5: return QStringLiteral("ids_errfileformat");
    case -6: return QStringLiteral("ids_errmsgproduct");
    case -7: return QStringLiteral("ids_errusb");
    case -8: return QStringLiteral("ids_errmode");
    // Codes 0 and -1 end here too, so a caller must test for success before showing a message.
    default: return QStringLiteral("ids_errgeneric");
    }
}

void ShowPresetError(int code, QWidget* owner)
{
    const QString text = parlo_string(PresetErrorKey(code));
    if (owner)
        ShowMessageBox(owner, text, QApplication::applicationDisplayName(), MB_ICONEXCLAMATION);
    else
        AfxMessageBox(text, MB_ICONEXCLAMATION);
}
