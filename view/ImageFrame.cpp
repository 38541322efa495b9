#include "view/ImageFrame.h"

CImageFrame::CImageFrame(const WindowOffers& offers) : CScopeFrame(ViewKindImage, offers) {}

CScopeFrame* CImageFrame::CreateObject(const WindowOffers& offers) { return new CImageFrame(offers); }
