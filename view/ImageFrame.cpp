#include "view/ImageFrame.h"

CImageFrame::CImageFrame() : CScopeFrame(ViewKindImage) {}

CScopeFrame* CImageFrame::CreateObject() { return new CImageFrame; }
