#include "view/ImageFrame.h"

CImageFrame::CImageFrame(Edition edition) : CScopeFrame(ViewKindImage, edition) {}

CScopeFrame* CImageFrame::CreateObject(Edition edition) { return new CImageFrame(edition); }
