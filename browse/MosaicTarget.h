#pragma once
// Where the mosaic sheet sends each page it renders.

#include "platform/WinTypes.h"

class QObject;

// The window that receives each rendered mosaic page as `message` (the page image
// travels with the message).
void SetMosaicTarget(QObject* window, UINT message);
QObject* MosaicTargetWindow();
UINT MosaicTargetMessage();
