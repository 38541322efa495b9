#include "app/OpenFiles.h"

#include "core/BrandInfo.h"
#include "core/Magnifications.h"
#include "app/MainFrame.h"
#include "ui/MdiTabGroups.h"
#include "core/OpenFilter.h"
#include "app/RecentFileList.h"
#include "app/ScopeApp.h"
#include "browse/OpenDlg.h"
#include "imaging/DibConvert.h"
#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "ui/DibMimeData.h"
#include "view/ImageFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/SerFrame.h"
#include "view/ViewFullScreen.h"
#include "view/ViewLoader.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPointer>

#include <cstring>
#include <sys/stat.h>

namespace {

QMdiSubWindow* SubWindowOf(const QWidget* frame)
{
    return frame ? qobject_cast<QMdiSubWindow*>(frame->parentWidget()) : nullptr;
}

void ActivateFrame(QWidget* frame)
{
    QMdiSubWindow* child = SubWindowOf(frame);
    // Through the workspace, so that the window's tab group becomes the active one.
    if (CMainFrame* main = AppMainWindow(); child && main)
        main->TabGroups()->Activate(child);
    else if (child && child->mdiArea())
        child->mdiArea()->setActiveSubWindow(child);
}

// The file a path names, as the file system identifies it.
bool FileIdentity(const QString& path, dev_t* device, ino_t* inode)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    *device = st.st_dev;
    *inode = st.st_ino;
    return true;
}

// A palette image whose colour count is 0 gets its full count, so that every
// reader of the window sees the table it holds.
void CompleteColorCount(PackedDib* image)
{
    const int bits = image->biBitCount;
    if ((bits == 1 || bits == 4 || bits == 8) && image->biClrUsed == 0)
        image->biClrUsed = 1u << bits;
}

CScopeView* CreateImageWindow(bool layout)
{
    CMainFrame* main = AppMainWindow();
    if (!main)
        return nullptr;
    auto* frame = static_cast<CScopeFrame*>(main->CreateChildFrame(
        [main] { return CImageFrame::CreateObject(main->Settings(), main->Offers(), main->Services()); }, kImageFrameIcon, layout));
    return frame ? frame->View() : nullptr;
}

} // namespace

bool IsSameImagePath(const QString& a, const QString& b)
{
    if (IsUrl(a) || IsUrl(b))
        return a.compare(b, Qt::CaseInsensitive) == 0;
    dev_t deviceA, deviceB;
    ino_t inodeA, inodeB;
    if (FileIdentity(a, &deviceA, &inodeA) && FileIdentity(b, &deviceB, &inodeB))
        return deviceA == deviceB && inodeA == inodeB;
    // A file that is gone may still be shown: its name is all there is.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

CScopeView* FindViewOfPath(const QString& path)
{
    const CScopeApp* app = CScopeApp::Instance();
    if (!app)
        return nullptr;
    for (CScopeView* view : app->OpenViewList)
        if (!view->Document()->Path().isEmpty() && IsSameImagePath(view->Document()->Path(), path))
            return view;
    return nullptr;
}

// ---------------------------------------------------------------------------
// From paths

CScopeFrame* CScopeApp::OpenImageFile(const QString& requested)
{
    if (requested.isEmpty())
        return nullptr;
    const bool url = IsUrl(requested);
    QString path = requested;
    // A link stands for the file it leads to.
    if (!url && QFileInfo(requested).isSymLink()) {
        const QString target = QFileInfo(requested).canonicalFilePath();
        if (!target.isEmpty())
            path = target;
    }
    if (CScopeView* open = FindViewOfPath(path)) {
        ActivateFrame(open->Frame());
        return open->Frame();
    }
    if (!url && !QFileInfo::exists(path)) {
        AfxMessageBox(QStringLiteral("%1\n%2").arg(parlo_string(QStringLiteral("ids_filenofound")), path),
                      MB_OK | MB_ICONINFORMATION);
        return nullptr;
    }
    if (!m_mainWindow)
        return nullptr;
    const bool ser = !url && PathMatchSpecNoCase(path, QStringLiteral("*.ser"));
    const auto create = ser ? &CSerFrame::CreateObject : &CImageFrame::CreateObject;
    auto* frame = static_cast<CScopeFrame*>(m_mainWindow->CreateChildFrame(
        [create, main = m_mainWindow] { return create(main->Settings(), main->Offers(), main->Services()); }, kImageFrameIcon, true));
    if (!frame)
        return nullptr;
    // Sent, not posted: the load has ended when this returns. A load that failed
    // has said why and closes its window: no caller may use it.
    const QPointer<CScopeFrame> made(frame);
    const bool loaded = SendMessage(frame->View(), wm::OpenPath, 0, 0, MakeBlock(path)) != 0;
    return loaded && made ? frame : nullptr;
}

CScopeFrame* CScopeApp::OpenDocumentFile(const QString& path)
{
    return OpenImageFile(path);
}

void CScopeApp::OnFileOpen()
{
    if (IsAnyViewFullScreen())
        return;
    // The windows' own files are the dialog's.
    const bool telescopeFiles = m_mainWindow && m_mainWindow->Offers().saveTypes.telescopeFiles;
    const OpenFilter filter = BuildOpenFilter(telescopeFiles, parlo_string(QStringLiteral("ids_allsupported")),
                                              parlo_string(QStringLiteral("ids_allfiles")) + QStringLiteral(" (*.*)"));
    const QStringList names = DialogNameFilters(filter);
    // The program's own dialog, so that every edition shows the same filters, with
    // the preview of the file under the cursor.
    COpenDlg dialog(telescopeFiles, m_mainWindow);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(names);
    dialog.selectNameFilter(names.at(filter.initialIndex));
    // Like the system's dialog: big enough for its columns, and back in the folder
    // the last file came from.
    dialog.resize(DpiScaleX(800), DpiScaleY(500));
    if (!m_lastOpenFolder.isEmpty())
        dialog.setDirectory(m_lastOpenFolder);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_lastOpenFolder = dialog.directory().absolutePath();
    const QStringList files = dialog.selectedFiles();
    for (const QString& file : files)
        if (!file.isEmpty())
            OpenImageFile(file);
}

void CScopeApp::OnRecentFile(UINT id)
{
    if (!m_recentFiles)
        return;
    const int index = int(id - ID_FILE_MRU_FILE1);
    if (index < 0 || index >= m_recentFiles->Entries().size())
        return;
    const QString path = m_recentFiles->Entries().at(index);
    if (path.isEmpty())
        return;
    if (!OpenDocumentFile(path))
        m_recentFiles->Remove(index);
}

void CScopeApp::RegisterOpenCommands()
{
    OnCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    // The dialog would open behind the full-screen picture: the item says so.
    OnUpdateCommand(ID_FILE_OPEN, [](CommandUi& ui) { ui.Enable(!IsAnyViewFullScreen()); });
    OnCommand(ID_FILE_PASTE_AS_NEW, [this] { OnPasteAsNewFile(); });
    OnUpdateCommand(ID_FILE_PASTE_AS_NEW, [](CommandUi& ui) {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ui.Enable(HasDibMimeData(data) || HasPictureMimeData(data));
    });
    OnCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, [this](UINT id) { OnRecentFile(id); });
    // An entry's item is enabled while the entry holds a path (the first item
    // shows the placeholder, disabled, while the list is empty).
    OnUpdateCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, [this](CommandUi& ui) {
        const int index = int(ui.Id() - ID_FILE_MRU_FILE1);
        ui.Enable(m_recentFiles && index < m_recentFiles->Entries().size() &&
                  !m_recentFiles->Entries().at(index).isEmpty());
    });
}

// ---------------------------------------------------------------------------
// From packed images

bool OpenDibInImageWindow(DibHandle image, double resolution, const ImageMetadata* metadata, bool captured)
{
    CScopeView* view = CreateImageWindow(true);
    if (!view)
        return false;
    view->Loader().InitImage(std::move(image), QByteArray(), 0, 0, QString(), metadata, captured, resolution);
    return true;
}

CScopeView* OpenDibCopyInImageWindow(const BITMAPINFOHEADER* image, std::size_t size, const QString& title)
{
    if (!image)
        return nullptr;
    // Every image of the program is a block that knows its length; no copy reads
    // past it.
    const std::size_t block = DibBlockSize(image);
    if (size == 0 || size > block)
        size = block;
    if (size < sizeof(BITMAPINFOHEADER))
        return nullptr;
    DibHandle copy(DibAllocate(size));
    if (!copy)
        return nullptr;
    std::memcpy(copy.get(), image, size);
    CompleteColorCount(copy.get());
    CScopeView* view = CreateImageWindow(true);
    if (view)
        view->Loader().InitImage(std::move(copy), QByteArray(), 0, 0, title, nullptr, false, 0.0);
    return view;
}

CScopeView* CScopeApp::OpenDibInNewWindow(DibHandle& image, const QByteArray& measurements,
                                          const ImageMetadata* metadata, bool captured, double resolution,
                                          bool layout, int zoomDen, int zoomNum, const QString& title)
{
    if (!image)
        return nullptr;
    CompleteColorCount(image.get());
    CScopeView* view = CreateImageWindow(layout);
    if (view)
        view->Loader().InitImage(std::move(image), measurements, zoomDen, zoomNum, title, metadata, captured, resolution);
    return view;
}

void ShowCapturedImage(DibHandle image, const QByteArray& measurements, const ImageMetadata* metadata, int a, int b,
                       int zoomDen, int zoomNum)
{
    CScopeApp* app = CScopeApp::Instance();
    CMainFrame* main = app ? app->MainWindow() : nullptr;
    if (!main || !image)
        return;
    const bool focusNew = AppProfile().GetInt(QStringLiteral("Settings"), QStringLiteral("FousNew"), 1) != 0;
    // A capture that should not take the focus opens behind the current window.
    QPointer<QMdiSubWindow> previous = focusNew ? nullptr : main->TabGroups()->ActiveSubWindow();
    const double resolution = CurrentMagnificationResolution(a, b);
    app->OpenDibInNewWindow(image, measurements, metadata, true, resolution, focusNew, zoomDen, zoomNum,
                            QString());
    if (previous)
        main->TabGroups()->Activate(previous);
}

bool OpenClipboardDib(const QByteArray& bytes)
{
    DibHandle image(ClipboardDibToImage(bytes.constData(), std::size_t(bytes.size())));
    if (!image)
        return false;
    return OpenDibInImageWindow(std::move(image), 0.0, nullptr, false);
}

void CScopeApp::OnPasteAsNewFile()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (HasDibMimeData(data)) {
        OpenClipboardDib(DibBytesFromMimeData(data));
        return;
    }
    // Pictures that other programs offer only in a file format of their own are
    // what the system would have handed over as a bitmap.
    if (DibHandle picture{RenderPictureFromMimeData(data)})
        OpenDibInImageWindow(std::move(picture), 0.0, nullptr, false);
}

bool IsViewFrameActiveTab(const CScopeView* view)
{
    const QMdiSubWindow* child = view ? SubWindowOf(view->Frame()) : nullptr;
    return child && child->mdiArea() && child->mdiArea()->activeSubWindow() == child;
}
