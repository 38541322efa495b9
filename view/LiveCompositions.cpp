/*
 * Holds the single table shared by the composition modes and the frames; the view getters read its
 * frame pointers at each call.
 */
#include "view/LiveCompositions.h"

#include "view/ScopeFrame.h"

LiveCompositionServices& LiveCompositions()
{
    static LiveCompositionServices services;
    return services;
}

CScopeView* LiveEdfView()
{
    CScopeFrame* frame = LiveCompositions().edfFrame;
    return frame ? frame->View() : nullptr;
}

CScopeView* LiveStitchView()
{
    CScopeFrame* frame = LiveCompositions().stitchFrame;
    return frame ? frame->View() : nullptr;
}
