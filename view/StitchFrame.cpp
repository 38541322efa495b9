#include "view/StitchFrame.h"

CStitchFrame::CStitchFrame() : CScopeFrame(ViewKindLiveStitch) {}

CScopeFrame* CStitchFrame::CreateObject() { return new CStitchFrame; }
