/*
 * Holds the one definition behind the header's extern declaration, initially null.
 */
#include "app/MainFramePointer.h"

CMainFrame* g_pMainFrame = nullptr;
