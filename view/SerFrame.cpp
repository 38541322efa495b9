#include "view/SerFrame.h"

CSerFrame::CSerFrame() : CScopeFrame(ViewKindSer) {}

CScopeFrame* CSerFrame::CreateObject() { return new CSerFrame; }
