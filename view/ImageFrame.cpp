#include "view/ImageFrame.h"

CImageFrame::CImageFrame(const WindowOffers& offers, const WindowServices& services)
    : CScopeFrame(ViewKindImage, offers, services)
{
}

CScopeFrame* CImageFrame::CreateObject(const WindowOffers& offers, const WindowServices& services)
{
    return new CImageFrame(offers, services);
}
