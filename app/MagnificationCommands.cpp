// The application's side of the magnifications and targets: loading them at
// start-up and the magnification command.

#include "core/AppDataPath.h"
#include "core/Magnifications.h"
#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "measure/settings/MagDlg.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "res/CommandIds.h"

void CScopeApp::RegisterMagnificationCommands()
{
    OnCommand(ID_OPTIONS_MAGNIFICATION, [this] { OnMagnifications(); });
}

void CScopeApp::LoadMagnifications()
{
    QString path;
    if (GetAppDataFilePath(path, QStringLiteral(".magn")))
        ReadMagnificationFile(Magnifications(), CurrentMagIndex, path);
}

bool CScopeApp::LoadTargets()
{
    QString path;
    if (!GetAppDataFilePath(path, QStringLiteral(".tgt")))
        return false;
    return ReadTargetFile(path, Targets);
}

void CScopeApp::OnMagnifications()
{
    CMagDlg dialog(m_mainWindow);
    dialog.WorkingTable() = Magnifications();
    // The dialog has copied its table back when it ends with OK.
    if (dialog.DoModal() == IDOK)
        StoreEditedMagnifications();
}

void CScopeApp::StoreEditedMagnifications()
{
    CurrentMagIndex = ClampMagnificationIndex(CurrentMagIndex, UsedMagnificationCount(Magnifications()));
    QString path;
    if (GetAppDataFilePath(path, QStringLiteral(".magn")))
        WriteMagnificationFile(Magnifications(), CurrentMagIndex, path);
    if (m_mainWindow)
        PostMessage(m_mainWindow, wm::MagnificationChanged, 1, 0);
}
