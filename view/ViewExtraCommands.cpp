// The view's smaller commands: the external program, the copy with overlays, the
// one-shot white balance, the renaming of an untitled image and the guide-port
// dialog of a live camera.

#include "view/ViewExtraCommands.h"

#include "core/ProgramSettings.h"
#include "libs/parlo/parlo.h"
#include "res/CommandIds.h"
#include "ui/FileNameDlg.h"
#include "view/CameraRoi.h"
#include "view/SaveServices.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ViewPicture.h"
#include "view/ImageDocument.h"
#include "view/St4Dlg.h"
#include "view/UndoHistory.h"
#include "view/ViewCommandSet.h"
#include "view/ViewEditCommands.h"
#include "view/ViewSaveCommands.h"
#include "view/ViewSelection.h"

#include <QProcess>

#include <cstdlib>
#include <utility>

namespace {

// Starts the external program on the file, the path as its one argument.
void StartExternalProgram(const QString& program, const QString& path)
{
    // The path goes in as one list element, so a path with spaces still reaches the program as a
    // single argument. If either string is empty, nothing is started.
    if (!program.isEmpty() && !path.isEmpty())
        QProcess::startDetached(program, {path});
}

// These are the depths with three equal channels of 8, 10, 12, 14 or 16 bits. OnWhiteBalance
// relies on this when it passes bits / 3 as the channel depth; 32 is left out because it does not
// divide by three.
bool IsRgbDepth(int bits) { return bits == 24 || bits == 30 || bits == 36 || bits == 42 || bits == 48; }

} // namespace

ViewExtraCommands::ViewExtraCommands(CScopeView& view) : ViewCollaborator(view)
{
    Register();
}

// Each handler captures this object, so it must live for as long as the view can dispatch these
// commands. The enable tests run again on each update and read the view's state at that moment.
void ViewExtraCommands::Register()
{
    m_view.OnCommand(ViewCommandContext::View, ID_SETUP_ST4_TEST, [this] { OnSt4Test(); });
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_SETUP_ST4_TEST, [this](CommandUi& ui) { ui.Enable(CanGuide()); });

    // External Application needs a program and, in a live window, a frame Quick
    // Save could store.
    m_view.OnCommand(ViewCommandContext::View, ID_FILE_EXTERNAL_APP, [this] { OpenInExternalApp(); });
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_FILE_EXTERNAL_APP, [this](CommandUi& ui) {
        ui.Enable(!m_view.Settings().startup.externalProgram.isEmpty() && m_view.Picture().OffersExternalApp());
    });

    m_view.OnCommand(ViewCommandContext::View, ID_EDIT_DEEP_COPY, [this] { DeepCopy(); });
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_EDIT_DEEP_COPY, [this](CommandUi& ui) {
        ui.Enable(m_view.Picture().CanGrabFrame());
    });

    m_view.OnCommand(ViewCommandContext::View, ID_IMAGE_WHITE_BALANCE, [this] { OnWhiteBalance(); });
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_IMAGE_WHITE_BALANCE, [this](CommandUi& ui) { ui.Enable(CanWhiteBalance()); });

    m_view.OnCommand(ViewCommandContext::View, ID_WINDOW_RENAME, [this] { OnRename(); });
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_WINDOW_RENAME, [this](CommandUi& ui) {
        ui.Enable(m_view.ShowsOwnImage() && !m_view.Document()->HasFileExtension());
    });
}

// --- External program ------------------------------------------------------------

void ViewExtraCommands::OpenInExternalApp()
{
    // The method is public and can be reached without the menu item's enable test, so the program
    // setting is checked again here.
    if (m_view.Settings().startup.externalProgram.isEmpty())
        return;
    // A still image is quick-saved first; a live window quick-saves its frame.
    m_view.Picture().OpenInExternalApp(
        [this] {
            // The order matters: the path is read only after the quick save, so a name given by
            // that save is the one passed on. A document that still has no file extension
            // afterwards starts no program.
            m_view.Commands().Save().QuickSave();
            if (m_view.Document()->HasFileExtension())
                StartExternalProgram(m_view.Settings().startup.externalProgram, m_view.Document()->Path());
        },
        [this](const QString& path) { StartExternalProgram(m_view.Settings().startup.externalProgram, path); });
}

// --- Deep copy -----------------------------------------------------------------

void ViewExtraCommands::DeepCopy()
{
    // The handle owns the rendered image until the method returns; the clipboard call below only
    // borrows the raw pointer.
    const DibHandle image = m_view.Commands().Save().GetExportImage(nullptr, nullptr, nullptr, nullptr);
    if (!image)
        return;
    // A top-down DIB stores its height as a negative number, so -480 has to become 480 rows for
    // the rectangle to cover the whole picture.
    CopyDibRectToClipboard(image.get(), QRect(0, 0, image->biWidth, std::abs(image->biHeight)));
}

// --- White balance ---------------------------------------------------------------

bool ViewExtraCommands::CanWhiteBalance() const
{
    // The order of the tests matters: CanEditImage comes before the image is dereferenced for its
    // depth.
    return m_view.CanEditImage() && IsRgbDepth(m_view.Document()->Image()->biBitCount) && m_view.Selection().IsActive();
}

// Balances the document's pixels in place from the selected area. The original is saved first, and
// the undo entry and the change notice follow only when the call succeeds.
void ViewExtraCommands::OnWhiteBalance()
{
    // The camera SDK the program lent the window balances; without it nothing does.
    const WrenloxAwbOnceFn awbOnce = m_view.Frame()->Services().awbOnce;
    if (!CanWhiteBalance() || !awbOnce)
        return;
    // Inclusive corners; a rectangle of one pixel or less is empty.
    const QRect selection = m_view.Selection().PixelRect();
    const int left = selection.x(), top = selection.y();
    // QRect's x plus width lies one past the last column, hence the -1: x 10 and width 5 give the
    // corners 10 and 14.
    const int right = selection.x() + selection.width() - 1, bottom = selection.y() + selection.height() - 1;
    // One pixel in either direction is enough to stop: x 10 and width 1 make left and right both
    // 10, whatever the height.
    if (right <= left || bottom <= top)
        return;
    PackedDib* image = m_view.Document()->Image();
    // This must come before the balancing call, which overwrites the pixels that an undo has to
    // bring back.
    m_view.Document()->Undo().SaveOriginal(image);
    const int bits = image->biBitCount;
    // The storage depth and the channel depth are passed separately: a 36-bit image has 36 / 3 =
    // 12 bits per channel. Zero means success; any other result leaves without an undo entry or a
    // change notice.
    const int result = awbOnce(DibStorageBits(bits), DibBits(image), image->biWidth, std::abs(image->biHeight), left,
                               top, right, bottom, bits / 3);
    if (result != 0)
        return;
    m_view.Document()->Undo().Push(parlo_string(QStringLiteral("ids_whitebalance")), image, 0, 0);
    m_view.Document()->NotifyPixelsChanged();
}

// --- Rename --------------------------------------------------------------------------

void ViewExtraCommands::OnRename()
{
    ImageDocument& document = *m_view.Document();
    if (!m_view.ShowsOwnImage() || document.HasFileExtension())
        return;
    CFileNameDlg dialog(document.Path(), 260, true, &m_view);
    // Cancelling, or confirming the name unchanged, leaves the document as it was.
    if (dialog.DoModal() != IDOK || dialog.Name() == document.Path())
        return;
    document.Rename(dialog.Name());
}

// --- Guiding -------------------------------------------------------------------

bool ViewExtraCommands::CanGuide() const
{
    return m_view.Picture().HasGuidePort();
}

// Works as a toggle through dialogs.guiding: with a dialog open, the command closes it or, if it
// is pinned, leaves it alone, and in neither case opens a second one.
void ViewExtraCommands::OnSt4Test()
{
    ViewDialogs& dialogs = m_view.Dialogs();
    if (ICalibrationDialog* open = dialogs.guiding) {
        // The shared pointer is cleared before Close runs, so code reached during closing no
        // longer finds the dialog there.
        if (!open->IsPinned())
            std::exchange(dialogs.guiding, nullptr)->Close();
        return;
    }
    // The dialog keeps its own reference to the guide port.
    camsdk::CameraRef<camsdk::ICameraSt4> st4;
    const LiveCameraLink& link = m_view.Frame()->CameraLink();
    // For any other source, or without a camera, st4 stays null and the dialog is built with a
    // null port. The menu's CanGuide test is a separate check, not repeated here.
    if (link.sourceKind == kSourceSdkCamera && link.camera)
        link.camera->QueryInterface(camsdk::kIidCameraSt4, st4.out());
    auto* dialog = new CSt4Dlg(st4.get(), &m_view, CSt4Dlg::StoredDuration(), m_view.window());
    dialogs.guiding = dialog;
    dialog->show();
}
