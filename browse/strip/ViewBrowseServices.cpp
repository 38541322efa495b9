/*
 * Answers the image views' requests to browse a folder and to show a file's properties.
 * InstallViewBrowseServices registers a handler for each with the ViewEvents singleton, which is
 * how a view's request reaches them. A folder request updates an existing folders pane first, then
 * brings up the browse window, and last posts the optional pane request to the main window.
 */
#include "browse/strip/ViewBrowseServices.h"

#include "browse/BrowseFrame.h"
#include "browse/BrowsePropertiesBox.h"
#include "browse/FoldersPane.h"
#include "browse/strip/ThumbnailView.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "view/ViewEvents.h"
#include "view/WindowHost.h"

#include <QString>
#include <QWidget>

namespace {

void ShowFileProperties(const QString& path, QWidget* parent)
{
    // The desktop's file manager shows its own window when one answers.
    if (ShowFileManagerProperties(path))
        return;
    auto* box = new CBrowsePropertiesBox(path, nullptr, parent);
    // show() returns at once, so the box outlives this function and has to delete itself when it
    // is closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

} // namespace

void BrowseToFolder(const QString& folder)
{
    if (CFoldersPane* folders = CurrentFoldersPane()) {
        folders->SelectFolder(folder);
        // The pane sits in a docking window of the main frame.
        QWidget* pane = folders->parentWidget() ? folders->parentWidget() : folders;
        if (!pane->isVisible())
            pane->show();
    }
    ShowBrowseFrame();
    if (AppProfile().GetInt(QStringLiteral("Settings"), QStringLiteral("AutoFoldersPane"), 1) != 0)
        if (QWidget* main = HostMainWindow())
            PostMessage(main, wm::ShowPane, WPARAM(kThumbnailFoldersPane));
}

void InstallViewBrowseServices()
{
    ViewEvents& events = ViewEvents::Instance();
    events.Listen("browse: folder", &ViewEvents::folderBrowseRequested, &BrowseToFolder);
    events.Listen("browse: properties", &ViewEvents::filePropertiesRequested, &ShowFileProperties);
}
