// The view's smaller commands: the external program, the copy with overlays, the
// one-shot white balance and the renaming of an untitled image.

#include "view/ScopeView.h"

#include "app/LiveFrameAccess.h"
#include "app/LiveGeometry.h"
#include "app/ProcessState.h"
#include "libs/camsdk/WrenloxExports.h"
#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "res/CommandIds.h"
#include "ui/FileNameDlg.h"
#include "view/MouseMode.h"
#include "view/SaveServices.h"
#include "view/ScopeFrame.h"
#include "view/UndoHistory.h"
#include "view/VideoFrame.h"
#include "view/ViewOverlays.h"

#include <QPainter>
#include <QProcess>

namespace {

// Starts the external program on the file, the path as its one argument.
void StartExternalProgram(const QString& path)
{
    const QString program = g_startupSettings.externalProgram;
    // The path is passed as a list element, so blanks in it need no quoting, and the program keeps
    // running independently of this one.
    if (!program.isEmpty() && !path.isEmpty())
        QProcess::startDetached(program, {path});
}

// Depths made of three equal channels, from 8 bits each at 24 to 16 bits each at 48.
// OnWhiteBalance relies on this when it divides the depth by 3.
bool IsRgbDepth(int bits) { return bits == 24 || bits == 30 || bits == 36 || bits == 42 || bits == 48; }

} // namespace

// Returns a reference, so the function can be installed through it. Until that happens the pointer
// is null and OnWhiteBalance does nothing.
WrenloxAwbOnceFn& ViewAwbOnce()
{
    static WrenloxAwbOnceFn awbOnce = nullptr;
    return awbOnce;
}

void CScopeView::RegisterExtraCommands()
{
    OnCommand(ID_FILE_EXTERNAL_APP, [this] { OpenInExternalApp(); });
    OnUpdateCommand(ID_FILE_EXTERNAL_APP, [this](CommandUi& ui) {
        bool enable = false;
        if (!g_startupSettings.externalProgram.isEmpty()) {
            // The same split as in OpenInExternalApp: still pictures need only a configured
            // program, while live views must also be able to save a frame.
            if (m_kind == ViewKindImage || m_kind == ViewKindLiveStitch || m_kind == ViewKindLiveEdf)
                enable = true;
            else if (IsVideoViewKind(m_kind))
                enable = CanQuickSave();
        }
        ui.Enable(enable);
    });

    OnCommand(ID_EDIT_DEEP_COPY, [this] { DeepCopy(); });
    OnUpdateCommand(ID_EDIT_DEEP_COPY, [this](CommandUi& ui) {
        if (IsVideoViewKind(m_kind)) {
            const auto* video = qobject_cast<const CVideoFrame*>(m_frame);
            const LiveSaveHooks& live = LiveSaveHooksTable();
            // The hook names the capture format to ask about; without it, format 0 is tested.
            const int format = live.captureFormat ? live.captureFormat(m_frame) : 0;
            ui.Enable(video && video->CaptureHandle() && velcor_can_grab(video->CaptureHandle(), format) != 0);
        } else {
            ui.Enable(Image() != nullptr);
        }
    });

    OnCommand(ID_IMAGE_WHITE_BALANCE, [this] { OnWhiteBalance(); });
    OnUpdateCommand(ID_IMAGE_WHITE_BALANCE, [this](CommandUi& ui) { ui.Enable(CanWhiteBalance()); });

    OnCommand(ID_WINDOW_RENAME, [this] { OnRename(); });
    OnUpdateCommand(ID_WINDOW_RENAME, [this](CommandUi& ui) {
        // Only an image whose path has no file extension yet can be renamed; OnRename repeats the
        // test.
        ui.Enable(IsImageViewKind(m_kind) && !m_document->HasFileExtension());
    });
}

// --- External program ------------------------------------------------------------

void CScopeView::OpenInExternalApp()
{
    if (g_startupSettings.externalProgram.isEmpty())
        return;
    if (m_kind == ViewKindImage || m_kind == ViewKindLiveStitch || m_kind == ViewKindLiveEdf) {
        // Saving comes first, so that the program gets the picture in its present state. If the
        // document still has no file extension afterwards, there is no file to hand over and
        // nothing is started.
        QuickSave();
        if (m_document->HasFileExtension())
            StartExternalProgram(m_document->Path());
        return;
    }
    if (!IsVideoViewKind(m_kind) || !CanQuickSave())
        return;
    const LiveSaveHooks& live = LiveSaveHooksTable();
    if (live.usesStillRoad && live.usesStillRoad(m_frame)) {
        // The still arrives later and is opened in the program then.
        if (live.grabStill)
            live.grabStill(m_frame, 3);
        return;
    }
    QString path;
    // The path is filled by the save, so the status and the program's start depend on its success.
    if (QuickSaveLiveFrame(&path, false)) {
        m_frame->SetQuickSaveStatus(path);
        StartExternalProgram(path);
    }
}

// --- Deep copy -----------------------------------------------------------------

void CScopeView::DeepCopy()
{
    // The handle holds the exported picture until the copy is done. If the export yields nothing,
    // the clipboard is left as it was.
    DibHandle image(GetExportImage(nullptr, nullptr, nullptr, nullptr));
    if (!image)
        return;
    // The height of a DIB is negative when its rows run from the top, hence the absolute value.
    CopyDibRectToClipboard(image.get(), QRect(0, 0, image->biWidth, std::abs(image->biHeight)));
}

// --- White balance ---------------------------------------------------------------

bool CScopeView::CanWhiteBalance() const
{
    // The order matters: CanEditImage has to pass before Image() is dereferenced for its depth.
    return CanEditImage() && IsRgbDepth(Image()->biBitCount) && m_selection.IsActive();
}

void CScopeView::OnWhiteBalance()
{
    // The enabled state does not cover the installed function, so it is tested here as well.
    if (!CanWhiteBalance() || !ViewAwbOnce())
        return;
    // Inclusive corners; a rectangle of one pixel or less is empty.
    const QRect selection = m_selection.PixelRect();
    const int left = selection.x(), top = selection.y();
    // A selection at x = 10 with a width of 20 runs from 10 to 29. With a width of 1, right equals
    // left and the method stops before touching the undo history.
    const int right = selection.x() + selection.width() - 1, bottom = selection.y() + selection.height() - 1;
    if (right <= left || bottom <= top)
        return;
    PackedDib* image = Image();
    // The balance works in place on the image's own bits, so the original has to be kept before
    // the call.
    UndoHistorySaveOriginal(this, image);
    const int bits = image->biBitCount;
    // The last argument is the number of bits per channel, for example 8 for a 24-bit and 16 for a
    // 48-bit picture.
    const int result = ViewAwbOnce()(DibStorageBits(bits), DibBits(image), image->biWidth,
                                               std::abs(image->biHeight), left, top, right, bottom, bits / 3);
    // Any result other than 0 counts as failure: no undo entry is made and the image is not marked
    // as modified.
    if (result != 0)
        return;
    UndoHistoryPush(this, parlo_string(QStringLiteral("ids_whitebalance")), image, 0, 0);
    MarkImageModified(true);
}

// --- Rename --------------------------------------------------------------------------

void CScopeView::OnRename()
{
    if (!IsImageViewKind(m_kind) || m_document->HasFileExtension())
        return;
    CFileNameDlg dialog(m_document->Path(), 260, true, this);
    // Cancelling or confirming the unchanged name leaves the document alone.
    if (dialog.DoModal() != IDOK || dialog.Name() == m_document->Path())
        return;
    m_document->Rename(dialog.Name());
}
