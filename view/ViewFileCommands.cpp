// The view's file commands: the tab menu's path, folder and properties commands,
// the reports of the image with its measurements, and the database insert.

#include "view/ViewFileCommands.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureRows.h"
#include "platform/CommandRouter.h"
#include "platform/ShellOpen.h"
#include "res/CommandIds.h"
#include "view/CameraRoi.h"
#include "view/ViewPicture.h"
#include "view/ReportCommands.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ViewCommandSet.h"
#include "view/ViewEvents.h"
#include "view/ViewSaveCommands.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMenu>

#include <vector>

namespace {

// The folder part of a path; empty when the path names no folder.
QString FolderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {};
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

ViewFileCommands::ViewFileCommands(CScopeView& view) : ViewCollaborator(view)
{
    Register();
}

QString ViewFileCommands::OwnFolder() const
{
    return FolderOf(m_view.Document()->Path());
}

QString ViewFileCommands::CommandFilePath() const
{
    // An untitled image has a bare number for its name and no file yet.
    if (m_view.ShowsOwnImage())
        return FolderOf(m_view.Document()->Path()).isEmpty() ? QString() : m_view.Document()->Path();
    CScopeFrame* frame = m_view.Frame();
    if (frame && frame->SourceKind() == kSourceVideoFile)
        return frame->SourcePath();
    return {};
}

bool ViewFileCommands::CanReport() const
{
    // A live window reports the frame it would grab.
    return m_view.Picture().HasFrameToCount(false);
}

void ViewFileCommands::RunReport(const QString* templateName)
{
    IReportDriver* driver = ReportDriver();
    if (!driver || !CanReport())
        return;
    DibHandle rendered = m_view.Commands().Save().GetExportImage(nullptr, nullptr, nullptr, nullptr);
    if (!rendered)
        return;
    std::vector<DibHandle> images;
    images.push_back(std::move(rendered));
    std::vector<MeasureRowTable> tables(1);
    LayerSetBuildResultRows(&m_view.Document()->Layers(), tables.front());
    driver->Run(std::move(images), tables, templateName);
}

void ViewFileCommands::Register()
{
    m_view.OnCommand(ViewCommandContext::View, ID_FILE_COPY_FULL_PATH, [this] {
        const QString path = CommandFilePath();
        if (!path.isEmpty())
            QApplication::clipboard()->setText(path);
    });
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_FILE_COPY_FULL_PATH, [this](CommandUi& ui) { ui.Enable(!CommandFilePath().isEmpty()); });
    m_view.OnCommand(ViewCommandContext::View, ID_FILE_OPEN_FOLDER, [this] {
        const QString folder = FolderOf(CommandFilePath());
        if (!folder.isEmpty())
            ShellOpen(folder);
    });
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_FILE_OPEN_FOLDER,
                         [this](CommandUi& ui) { ui.Enable(!FolderOf(CommandFilePath()).isEmpty()); });
    // Browsing goes by the view's own path, also in a live window.
    m_view.OnCommand(ViewCommandContext::View, ID_FILE_BROWSE_FOLDER, [this] {
        const QString folder = OwnFolder();
        if (!folder.isEmpty())
            emit ViewEvents::Instance().folderBrowseRequested(folder);
    });
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_FILE_BROWSE_FOLDER, [this](CommandUi& ui) { ui.Enable(!OwnFolder().isEmpty()); });
    // An image's file must be on disk; a live window's is the video file it plays.
    auto propertiesPath = [this]() -> QString {
        const QString path = CommandFilePath();
        if (m_view.ShowsOwnImage() && !QFileInfo::exists(path))
            return {};
        return path;
    };
    m_view.OnCommand(ViewCommandContext::View, ID_IMAGE_FILE_PROPERTIES, [this, propertiesPath] {
        const QString path = propertiesPath();
        if (!path.isEmpty())
            emit ViewEvents::Instance().filePropertiesRequested(path, &m_view);
    });
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_IMAGE_FILE_PROPERTIES,
                         [propertiesPath](CommandUi& ui) { ui.Enable(!propertiesPath().isEmpty()); });

    // Reports: the default template, or entry n of the template list as it stands now.
    m_view.OnCommand(ViewCommandContext::View, ID_MEASURE_REPORT, [this] { RunReport(nullptr); });
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_MEASURE_REPORT, [this](CommandUi& ui) { ui.Enable(CanReport()); });
    m_view.OnCommandRange(ViewCommandContext::View, ID_FILE_REPORT_FIRST, ID_FILE_REPORT_LAST, [this](UINT id) {
        const QStringList names = ReportDriver() ? ReportDriver()->TemplateNames() : QStringList();
        const qsizetype index = qsizetype(id - ID_FILE_REPORT_FIRST);
        if (index < names.size())
            RunReport(&names[index]);
    });
    m_view.OnUpdateCommandRange(ViewCommandContext::View, ID_FILE_REPORT_FIRST, ID_FILE_REPORT_LAST,
                              [this](CommandUi& ui) { ui.Enable(CanReport()); });

    m_view.OnCommand(ViewCommandContext::View, ID_DATABASE_INSERT, [this] { m_view.Commands().Save().OnDatabaseInsert(); });
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_DATABASE_INSERT,
                         [this](CommandUi& ui) { ui.Enable(m_view.Commands().Save().CanInsertIntoDatabase()); });
}

void FillReportPopup(QMenu* popup, const QStringList& names, bool enabled)
{
    if (!popup)
        return;
    popup->clear();
    if (names.isEmpty()) {
        // A plain item: no command stands behind it, so nothing enables it again.
        QAction* none = popup->addAction(parlo_string(QStringLiteral("ids_none")));
        none->setEnabled(false);
        return;
    }
    CommandRouter& commands = AppCommands();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const UINT id = ID_FILE_REPORT_FIRST + UINT(i);
        QAction* item = id <= ID_FILE_REPORT_LAST ? commands.Action(id) : new QAction(popup);
        QString text = names[i];
        item->setText(text.replace(QLatin1Char('&'), QLatin1String("&&")));
        item->setEnabled(enabled && id <= ID_FILE_REPORT_LAST);
        popup->addAction(item);
    }
}
