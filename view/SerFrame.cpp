/*
 * Sets up a frame for a SER view with a seek slider and hands the user's slider actions to the
 * view's SER commands.
 */
#include "view/SerFrame.h"

#include "view/ScopeView.h"
#include "view/ViewCommandSet.h"
#include "view/ViewSerCommands.h"

#include <QSlider>

CSerFrame::CSerFrame(ProgramSettings& settings, const WindowOffers& offers, const WindowServices& services)
    : CScopeFrame(ViewKindSer, settings, offers, services, nullptr, FrameFeatures{.seekSlider = true})
{
    // The user's moves only: the view sets the position itself as it steps.
    QSlider* slider = SeekSlider();
    // actionTriggered comes before value() changes, so the new place is read from
    // sliderPosition().
    connect(slider, &QAbstractSlider::actionTriggered, View(),
            [this, slider] { View()->Commands().Ser().OnSerSeek(slider->sliderPosition()); });
}

CScopeFrame* CSerFrame::CreateObject(ProgramSettings& settings, const WindowOffers& offers, const WindowServices& services)
{
    return new CSerFrame(settings, offers, services);
}
