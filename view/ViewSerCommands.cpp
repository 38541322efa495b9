// Stepping through the frames of a SER file shown in a view.

#include "view/ViewSerCommands.h"

#include "imagefiles/SerFile.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "res/CommandIds.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QSlider>

#include <limits>

// Steps a view through the frames of a SER file. The Next and Previous commands and the seek
// slider all end in StepSerFrame, which passes the reader a selector, puts the frame it returns
// into the document and then reports the position. Keys pressed on the picture are handed to the
// slider instead, so they step by its rules. The current index and the frame count live in the
// document's SerState, and nothing is kept here.
ViewSerCommands::ViewSerCommands(CScopeView& view) : ViewCollaborator(view)
{
    Register();
}

void ViewSerCommands::Register()
{
    m_view.OnCommand(ViewCommandContext::View, ID_PLAYBACK_NEXT_FRAME, [this] { OnNextSerFrame(); });
    m_view.OnCommand(ViewCommandContext::View, ID_PLAYBACK_PREVIOUS_FRAME, [this] { OnPreviousSerFrame(); });
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_PLAYBACK_NEXT_FRAME, [this](CommandUi& ui) {
        const SerState& ser = m_view.Document()->Ser();
        // Frames count from 0: of 10 frames, index 8 still has a next one and index 9 does not.
        ui.Enable(ser.frameCount != 0 && ser.currentFrame + 1 < ser.frameCount);
    });
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_PLAYBACK_PREVIOUS_FRAME, [this](CommandUi& ui) {
        const SerState& ser = m_view.Document()->Ser();
        ui.Enable(ser.frameCount != 0 && ser.currentFrame > 0);
    });
}

// `which` is 1 for the next frame, the lowest int for the previous one, and ~index for a given
// frame: slider position 5 arrives as ~4 = -5. No slider position yields the lowest int, so the
// two forms cannot collide.
void ViewSerCommands::StepSerFrame(int which, bool moveSlider)
{
    if (m_view.Kind() != ViewKindSer)
        return;
    SerState& ser = m_view.Document()->Ser();
    if (PackedDib* frame = ReadSerFrame(&ser, which)) {
        m_view.Document()->SetImage(DibHandle(frame));
        m_view.UpdateAfterImageChange(0);
    }
    // The slider counts from 1, so index 4 shows as 5. A seek passes moveSlider as false because
    // the slider is already where the user put it.
    if (QSlider* slider = m_view.Frame()->SeekSlider(); slider && moveSlider) {
        slider->setValue(ser.currentFrame + 1);
        slider->update();
    }
    PostMessage(m_view.window(), wm::SerFramePosition, WPARAM(ser.currentFrame), LPARAM(ser.frameCount));
}

void ViewSerCommands::OnNextSerFrame() { StepSerFrame(1, true); }

// The reader's selector of the previous frame: the lowest 32-bit value.
void ViewSerCommands::OnPreviousSerFrame() { StepSerFrame(std::numeric_limits<int>::min(), true); }

// Position p selects ~(p - 1), the reader's form of index p - 1; 0 reads the first.
void ViewSerCommands::OnSerSeek(int position) { StepSerFrame(position > 0 ? ~(position - 1) : 0, false); }

bool ViewSerCommands::OnSeekKey(int key, Qt::KeyboardModifiers modifiers)
{
    QSlider* slider = m_view.Frame()->SeekSlider();
    // False leaves the key to the caller.
    if (!slider || slider->isHidden() || !slider->isEnabled())
        return false;
    // The keypad modifier is not in this list, so the arrows of the keypad step as well.
    if (modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        break;
    default:
        return false;
    }
    // The slider's own keys, so that both step alike; its move reads the frame.
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    // sendEvent returns only after the slider has handled the key, so an event on the stack will
    // do.
    QCoreApplication::sendEvent(slider, &press);
    // True even if the slider could not move, as with Home on the first frame.
    return true;
}
