#include "view/EdfFrame.h"

CEdfFrame::CEdfFrame() : CScopeFrame(ViewKindLiveEdf) {}

CScopeFrame* CEdfFrame::CreateObject() { return new CEdfFrame; }
