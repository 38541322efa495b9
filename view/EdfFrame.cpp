/*
 * Keeps the window of a live stacking view listed in the shared LiveCompositions() record for as
 * long as it exists. It reaches the view through ILiveCompositionView, which a plain image view
 * need not offer, so each use tests for null. The view's live state picks the status layout.
 */
#include "view/EdfFrame.h"

#include "platform/Messages.h"
#include "view/LiveCompositions.h"
#include "view/ScopeView.h"

namespace {

ILiveCompositionView* EdfFrameLiveModeOf(CScopeView* view) { return dynamic_cast<ILiveCompositionView*>(view); }

} // namespace

CEdfFrame::CEdfFrame(ProgramSettings& settings, const WindowOffers& offers, const WindowServices& services, ViewFactory makeView)
    : CScopeFrame(ViewKindLiveEdf, settings, offers, services, makeView)
{
    LiveCompositions().edfFrame = this;
}

CEdfFrame::~CEdfFrame()
{
    if (ILiveCompositionView* mode = EdfFrameLiveModeOf(View()))
        mode->OnFrameDestroying();
    // Another frame may have registered since, and its entry must survive this one's end.
    if (LiveCompositions().edfFrame == this)
        LiveCompositions().edfFrame = nullptr;
}

CScopeFrame* CEdfFrame::CreateObject(ProgramSettings& settings, const WindowOffers& offers, const WindowServices& services)
{
    return new CEdfFrame(settings, offers, services);
}

UINT CEdfFrame::StatusLayoutMessage() const
{
    const ILiveCompositionView* mode = EdfFrameLiveModeOf(View());
    return mode && mode->IsLiveMode() ? wm::StatusLayoutLiveEdf : wm::StatusLayoutImage;
}

bool CEdfFrame::AgreeToClose()
{
    // No frame is stacked while the question is open.
    ILiveCompositionView* mode = EdfFrameLiveModeOf(View());
    // Accepting stops before the question and resumes only if the user refuses; an agreed close
    // leaves it off.
    if (mode)
        mode->SetAccepting(false);
    const bool agreed = QueryClose();
    if (mode && !agreed)
        mode->SetAccepting(true);
    return agreed;
}
