// The calibration line: the Calibrate command, the line's placement and its drags.

#include "view/ViewCalibrationLine.h"

#include "core/TextFormat.h"
#include "platform/CommandRouter.h"
#include "platform/Dpi.h"
#include "platform/MessageBox.h"
#include "platform/WinTypes.h"
#include "res/CommandIds.h"
#include "ui/Texts.h"
#include "view/InteractionGeometry.h"
#include "view/ViewPicture.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ViewDialogs.h"
#include "view/ViewMetrics.h"
#include "view/ViewZoom.h"

namespace {

// At 96 dpi: the squares around the calibration line's ends reach 6 pixels each
// way; a click within 4 pixels of the line grabs the whole line.
constexpr int kLineEndHalfSize = 6;
constexpr int kLineTolerance = 4;

} // namespace

// Fetched from the frame's services on each use, and tested as a condition by the callers: an
// empty result means that this window offers no calibration.
decltype(WindowServices::openCalibrationDialog) ViewCalibrationLine::Opener() const
{
    return m_view.Frame()->Services().openCalibrationDialog;
}

ViewCalibrationLine::ViewCalibrationLine(CScopeView& view, const ViewZoom& zoom)
    : ViewCollaborator(view)
    , m_zoom(zoom)
{
}

// --- The command and its dialog ------------------------------------------------------

void ViewCalibrationLine::RegisterCommand()
{
    // Without an opener only the update handler below is registered, and since CanCalibrate then
    // returns false, the command is disabled.
    if (Opener())
        m_view.OnCommand(ViewCommandContext::View, ID_OPTIONS_CALIBRATE, [this] { OnCalibrate(); });
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_OPTIONS_CALIBRATE, [this](CommandUi& ui) { ui.Enable(CanCalibrate()); });
}

// The calibration entry in Dialogs() limits the view to one calibration dialog at a time.
bool ViewCalibrationLine::CanCalibrate() const
{
    return Opener() && !m_view.Dialogs().calibration && m_view.HasImageOrSource();
}

void ViewCalibrationLine::OnCalibrate()
{
    // AllowsCalibration is tested here but not in CanCalibrate, so an enabled command can still
    // end here without effect.
    if (!CanCalibrate() || !m_view.Picture().AllowsCalibration())
        return;
    Reset();
    m_part = CalibrationNone;
    // The line takes the mouse while the dialog is open: no other tool dialog may
    // hold it then, here or in another window.
    CloseModelessViewDialogsFor(m_view);
    ICalibrationDialog* dialog = Opener()(&m_view);
    if (!dialog)
        return;
    // From here on Grab and UpdateHoverCursor react to the line, as both test this entry.
    m_view.Dialogs().calibration = dialog;
    dialog->SetLine(m_line.p1(), m_line.p2());
    m_view.viewport()->update();
}

void ViewCalibrationLine::CloseDialog()
{
    ICalibrationDialog* dialog = m_view.Dialogs().calibration;
    // A dialog with its message box open must stay until the box is answered.
    if (!dialog || dialog->IsPinned() || dialog->IsShowingMessage())
        return;
    // The entry is cleared before Close, so a call of OnDialogClosed made while closing finds no
    // matching dialog. The null passed below skips that comparison and leaves just the drag reset
    // and the repaint.
    m_view.Dialogs().calibration = nullptr;
    dialog->Close();
    OnDialogClosed(nullptr);
}

// A dialog that is not the registered one leaves the entry alone, but any drag is still forgotten.
void ViewCalibrationLine::OnDialogClosed(ICalibrationDialog* dialog)
{
    ViewDialogs& dialogs = m_view.Dialogs();
    if (dialog && dialogs.calibration == dialog)
        dialogs.calibration = nullptr;
    m_part = CalibrationNone;
    m_view.viewport()->update();
}

void ViewCalibrationLine::FollowImage()
{
    // A live picture's size is the live part's to follow.
    if (!m_view.Dialogs().calibration || !m_view.Picture().CalibrationFollowsDocument())
        return;
    if (!m_view.HasImage()) {
        CloseDialog();
        return;
    }
    // An unchanged size keeps the line where the user put it; m_imageSize is the size noted by the
    // last Reset that had content.
    if (m_view.FrameSize() == m_imageSize)
        return;
    // The drag must end before the line is replaced, or the next mouse move would shift the new
    // line by a distance begun on the old one.
    if (m_part != CalibrationNone) {
        m_view.ReleaseMouseCapture();
        m_part = CalibrationNone;
    }
    Reset();
    TellDialog();
}

void ViewCalibrationLine::TellDialog() const
{
    if (ICalibrationDialog* dialog = m_view.Dialogs().calibration)
        dialog->SetLine(m_line.p1(), m_line.p2());
}

// --- The line ------------------------------------------------------------------------

void ViewCalibrationLine::Reset()
{
    if (m_view.HasContent())
        m_imageSize = m_view.FrameSize();
    const ZoomRatio zoom = m_zoom.DisplayRatio();
    m_line = PlaceCalibrationLine(m_view.GetImageDisplayRect(), m_view.ScrollPosition(), m_view.ClientSize(), zoom.num,
                                  zoom.den);
}

// Scales the line from image pixels to the zoomed size, cutting fractions off: at zoom 1/2 a
// coordinate of 101 becomes 50. The display rectangle's corner and the scroll position are not
// included.
QLine ViewCalibrationLine::ViewLine() const
{
    const ZoomRatio zoom = m_zoom.DisplayRatio();
    auto scale = [&](double v) { return int(v * zoom.num / zoom.den); };
    return QLine(scale(m_line.x1()), scale(m_line.y1()), scale(m_line.x2()), scale(m_line.y2()));
}

// Only forgets the grabbed part; unlike Release, it neither gives up the mouse capture nor informs
// the dialog.
void ViewCalibrationLine::DropDrag()
{
    m_part = CalibrationNone;
}

// --- The mouse -----------------------------------------------------------------------

int ViewCalibrationLine::HitTest(const QPoint& point) const
{
    // The comparison is made in scrolled view coordinates. With a scroll of 200, a click at x 100
    // becomes 300; an end at image x 400, at zoom 1/2 with the picture starting at 100, also lies
    // at 300 and is hit.
    const QPoint doc = point + m_view.ScrollPosition();
    const QRect display = m_view.GetImageDisplayRect();
    const ZoomRatio zoom = m_zoom.DisplayRatio();
    const double scale = double(zoom.num) / zoom.den;
    auto toDoc = [&](const QPointF& p) { return p * scale + QPointF(display.topLeft()); };
    const QPointF a = toDoc(m_line.p1()), b = toDoc(m_line.p2());
    // The ends are tested before the line because they lie on it too; otherwise a click on an end
    // would grab the whole line. Where both ends overlap, the first one wins.
    if (HitTestLineEnd(doc, a, DpiScaleX(kLineEndHalfSize)))
        return CalibrationFirstEnd;
    if (HitTestLineEnd(doc, b, DpiScaleX(kLineEndHalfSize)))
        return CalibrationSecondEnd;
    if (HitTestLine(doc, a, b, DpiScaleX(kLineTolerance)))
        return CalibrationWholeLine;
    return CalibrationNone;
}

bool ViewCalibrationLine::Grab(const QPoint& point)
{
    if (!m_view.Dialogs().calibration)
        return false;
    m_part = HitTest(point);
    if (m_part == CalibrationNone)
        return false;
    // Kept with the scroll position added, so scrolling during a drag counts as movement.
    m_dragLast = point + m_view.ScrollPosition();
    m_view.CaptureMouse();
    m_view.SetViewCursor(m_part == CalibrationWholeLine ? CursorLine : CursorSizeNWSE);
    return true;
}

bool ViewCalibrationLine::UpdateHoverCursor(const QPoint& point)
{
    if (!m_view.Dialogs().calibration)
        return false;
    const int part = HitTest(point);
    if (part == CalibrationNone)
        return false;
    m_view.SetViewCursor(part == CalibrationWholeLine ? CursorLine : CursorSizeNWSE);
    return true;
}

void ViewCalibrationLine::Drag(const QPoint& point)
{
    const QPoint doc = point + m_view.ScrollPosition();
    if (doc == m_dragLast || m_part == CalibrationNone)
        return;
    const QPointF delta = ImageDragDelta(m_dragLast, doc, m_zoom.DisplayRatio());
    // A step that is too small returns without advancing m_dragLast, so slow movements add up
    // until they count.
    if (!IsDragStep(delta.x(), delta.y()))
        return;
    m_dragLast = doc;
    m_line = MoveCalibrationLine(m_line, delta.x(), delta.y(), m_part, QSizeF(m_view.FrameSize()));
    TellDialog();
    m_view.viewport()->update();
}

bool ViewCalibrationLine::Release(bool released, const QPoint& point)
{
    if (m_part == CalibrationNone)
        return false;
    m_view.ReleaseMouseCapture();
    // The last move must be applied while m_part is still set, since Drag ignores calls once it is
    // CalibrationNone.
    if (released)
        Drag(point);
    m_part = CalibrationNone;
    // A cancelled drag still hands the line as it stands to the dialog.
    TellDialog();
    return true;
}

// Takes dx and dy directly in image pixels, independent of the zoom, and moves one end only:
// CalibrationWholeLine is refused like any other value.
void ViewCalibrationLine::NudgeEnd(int end, double dx, double dy)
{
    if (end != CalibrationFirstEnd && end != CalibrationSecondEnd)
        return;
    m_line = MoveCalibrationLine(m_line, dx, dy, end, QSizeF(m_view.FrameSize()));
    TellDialog();
    m_view.viewport()->update();
}
