#include "app/MainFrame.h"

#include "app/BrandInfo.h"
#include "app/CommandLineFiles.h"
#include "app/ErrorBoxes.h"
#include "app/ProcessState.h"
#include "app/ScopeApp.h"
#include "app/TextFormat.h"
#include "libs/parlo/parlo.h"
#include "platform/CommandRouter.h"
#include "platform/Dpi.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "platform/SingleInstance.h"
#include "ui/SvgResource.h"
#include "view/EdfFrame.h"
#include "view/StitchFrame.h"
#include "view/VideoFrame.h"

#include <QCloseEvent>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>

namespace {

const QString kPlacementSection = QStringLiteral("Workspace");
const QString kPlacementEntry = QStringLiteral("WindowPlacement");

// The UTF-16 path of an "OPEN" record, up to its terminator.
QString PathOf(const QByteArray& data)
{
    const auto* units = reinterpret_cast<const char16_t*>(data.constData());
    qsizetype length = 0;
    const qsizetype count = data.size() / 2;
    while (length < count && units[length] != 0)
        ++length;
    return QString::fromUtf16(units, length);
}

// The status-bar layout of a child frame's kind, tested from the most special
// class on; 0 for a window without one.
UINT StatusLayoutMessage(const QWidget* frame)
{
    if (qobject_cast<const CVideoFrame*>(frame)) // live camera and playback
        return wm::StatusLayoutLive;
    if (qobject_cast<const CStitchFrame*>(frame))
        return wm::StatusLayoutLiveStitch;
    if (qobject_cast<const CEdfFrame*>(frame))
        return wm::StatusLayoutLiveEdf;
    if (qobject_cast<const CScopeFrame*>(frame)) // still image and SER
        return wm::StatusLayoutImage;
    return 0;
}

constexpr int kChildIconSize = 16;

} // namespace

CMainFrame::CMainFrame() : m_mdiArea(new QMdiArea(this))
{
    g_pLiveFrame = nullptr;
    m_mdiArea->setViewMode(QMdiArea::TabbedView);
    m_mdiArea->setTabsClosable(true);
    m_mdiArea->setTabsMovable(true);
    setCentralWidget(m_mdiArea);
}

CMainFrame::~CMainFrame() = default;

bool CMainFrame::LoadFrame(UINT resourceId)
{
    if (resourceId != 128 && resourceId != 129)
        return false;
    setWindowTitle(Brand().productName);
    // The native window exists from here on, as the window of a loaded frame does.
    winId();
    return true;
}

bool CMainFrame::RestoreWindowPlacement()
{
    const std::optional<QByteArray> placement = AppProfile().GetBinary(kPlacementSection, kPlacementEntry);
    return placement && restoreGeometry(*placement);
}

void CMainFrame::SaveWindowPlacement()
{
    AppProfile().WriteBinary(kPlacementSection, kPlacementEntry, saveGeometry());
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    SaveWindowPlacement();
    QMainWindow::closeEvent(event);
}

LRESULT CMainFrame::OnMessage(Message& m)
{
    switch (m.id) {
    case WM_COPYDATA:
        return OnCopyData(m);
    case wm::WorkerError: {
        QString path;
        m.TakeValue(path);
        return OnWorkerError(int(LPARAM(m.wParam)), path);
    }
    default:
        return 0;
    }
}

QWidget* CMainFrame::CreateChildFrame(const ChildFrameFactory& create, UINT iconId, bool layout)
{
    m_creatingChild = true;
    QWidget* frame = create ? create() : nullptr;
    if (frame) {
        QMdiSubWindow* child = m_mdiArea->addSubWindow(frame);
        child->setAttribute(Qt::WA_DeleteOnClose);
        const QImage icon = LoadSvgResourceBitmap(iconId, DpiScaleX(kChildIconSize), DpiScaleY(kChildIconSize));
        if (!icon.isNull())
            child->setWindowIcon(QIcon(QPixmap::fromImage(icon)));
        child->show();
        m_mdiArea->setActiveSubWindow(child);
    }
    m_creatingChild = false;

    if (layout && frame) {
        if (const UINT message = StatusLayoutMessage(frame))
            PostMessage(this, message, 1, 0);
    }
    return frame;
}

LRESULT CMainFrame::OnCopyData(const Message& m)
{
    const CopyData* record = m.Value<CopyData>();
    if (!record || record->dwData != COPYDATA_OPEN || record->data.isEmpty())
        return 0;
    const QString path = PathOf(record->data);
    // The second copy could not know its edition when it chose what to hand over.
    if (IsOpenableFromCommandLine(path, g_bAstronomy))
        theApp.OpenImageFile(path);
    return 1;
}

LRESULT CMainFrame::OnWorkerError(int code, const QString& path)
{
    // Menus and toolbars show at once that the work has ended.
    AppCommands().UpdateAll();
    if (code >= 0)
        return 0;
    switch (code) {
    case -3:
        ShowOutOfMemoryBox();
        break;
    case -4:
        AfxMessageBox(parlo_string(QStringLiteral("ids_actioncanceld")), MB_OK | MB_ICONEXCLAMATION);
        break;
    case -8:
        AfxMessageBox(parlo_string(QStringLiteral("ids_erropenfile")) + QStringLiteral(": ") + path,
                      MB_OK | MB_ICONINFORMATION);
        break;
    case -9:
        AfxMessageBox(FillTextFields(parlo_string(QStringLiteral("ids_imagesizenotsame")), {path}), MB_OK);
        break;
    case -10:
        AfxMessageBox(parlo_string(QStringLiteral("ids_watermarkdlg24bit")), MB_OK | MB_ICONINFORMATION);
        break;
    case -11:
        AfxMessageBox(FillTextFields(parlo_string(QStringLiteral("ids_maxedf")), {QStringLiteral("512")}), MB_OK);
        break;
    default:
        AfxMessageBox(parlo_string(QStringLiteral("ids_errgeneric")), MB_OK | MB_ICONEXCLAMATION);
        break;
    }
    return 0;
}
