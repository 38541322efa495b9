/*
 * Ties a stitching window to the shared LiveCompositions record and passes its activation, closing
 * and destruction on to the view. The view is asked for its composition interface at each use, and
 * a plain image view gets ordinary frame behaviour.
 */
#include "view/StitchFrame.h"

#include "platform/Messages.h"
#include "view/LiveCompositions.h"
#include "view/ScopeView.h"

namespace {

// A null view and a view without the interface both give null, so callers need a single check.
ILiveCompositionView* LiveModeOf(CScopeView* view) { return dynamic_cast<ILiveCompositionView*>(view); }

} // namespace

CStitchFrame::CStitchFrame(ProgramSettings& settings, const WindowOffers& offers, const WindowServices& services, ViewFactory makeView)
    : CScopeFrame(ViewKindLiveStitch, settings, offers, services, makeView, FrameFeatures{.edfCommand = false})
{
    LiveCompositions().stitchFrame = this;
}

CStitchFrame::~CStitchFrame()
{
    if (ILiveCompositionView* mode = LiveModeOf(View()))
        mode->OnFrameDestroying();
    // A frame made later may have taken the entry over, and its registration must survive this
    // one's end.
    if (LiveCompositions().stitchFrame == this)
        LiveCompositions().stitchFrame = nullptr;
}

CScopeFrame* CStitchFrame::CreateObject(ProgramSettings& settings, const WindowOffers& offers, const WindowServices& services)
{
    return new CStitchFrame(settings, offers, services);
}

UINT CStitchFrame::StatusLayoutMessage() const
{
    const ILiveCompositionView* mode = LiveModeOf(View());
    return mode && mode->IsLiveMode() ? wm::StatusLayoutLiveStitch : wm::StatusLayoutImage;
}

void CStitchFrame::OnActivated()
{
    ILiveCompositionView* mode = LiveModeOf(View());
    if (mode && mode->IsLiveMode())
        mode->OnFrameActivated();
}

bool CStitchFrame::AgreeToClose()
{
    ILiveCompositionView* mode = LiveModeOf(View());
    // Accepting stops before the close query runs. A refusal turns it on again; after agreement it
    // stays off.
    if (mode)
        mode->SetAccepting(false);
    const bool agreed = QueryClose();
    if (mode && !agreed)
        mode->SetAccepting(true);
    return agreed;
}
