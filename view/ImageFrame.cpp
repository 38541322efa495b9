/*
 * Builds the frame of an image window: the base frame given the image view kind, with nothing
 * added.
 */
#include "view/ImageFrame.h"

CImageFrame::CImageFrame(ProgramSettings& settings, const WindowOffers& offers, const WindowServices& services)
    : CScopeFrame(ViewKindImage, settings, offers, services)
{
}

CScopeFrame* CImageFrame::CreateObject(ProgramSettings& settings, const WindowOffers& offers, const WindowServices& services)
{
    return new CImageFrame(settings, offers, services);
}
