#include "app/MainFrame.h"

#include "app/BrandInfo.h"
#include "app/CommandLineFiles.h"
#include "app/ErrorBoxes.h"
#include "app/OpenFiles.h"
#include "app/ProcessState.h"
#include "app/ScopeApp.h"
#include "app/TextFormat.h"
#include "imaging/DibGeometry.h"
#include "libs/parlo/parlo.h"
#include "platform/CommandRouter.h"
#include "platform/Dpi.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "platform/SingleInstance.h"
#include "ui/SvgResource.h"
#include "view/EdfFrame.h"
#include "view/ImageResults.h"
#include "view/ScopeView.h"
#include "view/StitchFrame.h"
#include "view/VideoFrame.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>

#include <algorithm>
#include <mutex>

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
    // Drops anywhere on the window (the MDI area, the bars) come here.
    setAcceptDrops(true);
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
    case wm::OpenPath: {
        QString path;
        if (m.TakeValue(path))
            theApp.OpenImageFile(path);
        return 0;
    }
    case wm::EdfResult: {
        FocusStackDelivery result;
        if (m.TakeValue(result) && result.image) {
            const FocusStackResult record = result.record.value_or(FocusStackResult());
            OpenDibInImageWindow(std::move(result.image), record.resolution, nullptr, record.captured);
        }
        return 0;
    }
    case wm::CompositeResult:
        return OnCompositeResult(m.wParam, m.lParam);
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

// Drops: the effect the target gives decides whether the drop is taken. Files are
// taken as a copy whatever the target says: a source told that its files moved may
// delete them.
namespace {

template <class Event>
void AnswerDrag(Event* event, int effect)
{
    if (effect == DROPEFFECT_NONE) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

} // namespace

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    AnswerDrag(event, m_dropTarget.OnDragEnter(event->mimeData()));
}

void CMainFrame::dragMoveEvent(QDragMoveEvent* event)
{
    AnswerDrag(event, m_dropTarget.OnDragOver(event->mimeData()));
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    if (m_dropTarget.OnDragOver(event->mimeData()) == DROPEFFECT_NONE) {
        event->ignore();
        return;
    }
    if (m_dropTarget.OnDropEx(event->mimeData()))
        event->setDropAction(Qt::CopyAction);
    else
        event->setDropAction(Qt::IgnoreAction);
    event->accept();
}

LRESULT CMainFrame::OnCompositeResult(WPARAM wParam, LPARAM action)
{
    auto* record = reinterpret_cast<CompositeResultRecord*>(wParam);
    constexpr int kFeedingLock = 0x1;
    // The view the record names, when it is still open.
    auto openView = [&]() -> CScopeView* {
        const std::vector<CScopeView*>& views = theApp.OpenViewList;
        CScopeView* view = record ? record->view.data() : nullptr;
        return view && std::find(views.begin(), views.end(), view) != views.end() ? view : nullptr;
    };
    auto release = [](CScopeView* view) {
        view->SetLocked(view->Locked() & ~kFeedingLock);
        view->SetDisplayCopiesAllowed(true);
        view->viewport()->update();
    };
    switch (action) {
    case 0: {
        if (!record || !record->image)
            return 0;
        CScopeView* view = openView();
        if (view) {
            if (record->mutex) {
                std::lock_guard lock(*record->mutex);
                view->CopyPixelsFrom(record->image);
            } else {
                view->CopyPixelsFrom(record->image);
            }
            view->SetCalibration(record->resolution);
        } else if (record->mutex) {
            DibHandle copy;
            {
                std::lock_guard lock(*record->mutex);
                copy.reset(DibDuplicate(record->image));
            }
            view = copy ? theApp.OpenDibInNewWindow(copy, QByteArray(), nullptr, false, record->resolution, true, 0,
                                                    0, parlo_string(QStringLiteral("ids_comp")))
                        : nullptr;
            // The image changes under the window while the composition runs.
            if (view)
                view->SetDisplayCopiesAllowed(false);
        } else {
            view = OpenDibCopyInImageWindow(record->image, 0, parlo_string(QStringLiteral("ids_comp")));
            if (view)
                view->SetCalibration(record->resolution);
        }
        record->view = view;
        if (view)
            view->SetLocked(view->Locked() | kFeedingLock);
        return 0;
    }
    case 1:
        if (CScopeView* view = openView()) {
            release(view);
            SendMessage(view->Frame(), wm::CloseWithoutCheck);
        }
        return 0;
    case 2:
        if (record && record->image) {
            DibHandle image(record->image);
            record->image = nullptr;
            OpenDibInImageWindow(std::move(image), record->resolution, nullptr, false);
        }
        return 0;
    case 3:
        for (CScopeView* view : theApp.OpenViewList)
            release(view);
        return 0;
    default:
        return 0;
    }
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
