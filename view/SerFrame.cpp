#include "view/SerFrame.h"

CSerFrame::CSerFrame(Edition edition) : CScopeFrame(ViewKindSer, edition) {}

CScopeFrame* CSerFrame::CreateObject(Edition edition) { return new CSerFrame(edition); }
