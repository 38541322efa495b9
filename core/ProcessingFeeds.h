#pragma once
// The frame feeds the image-processing library hands back at start-up: live
// stitching and live focus stacking hand it their frames through them.

#include "libs/ostimar/olvo.h"

extern OlvoFeedTable g_processingHooks;
