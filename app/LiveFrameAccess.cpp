/*
 * Holds the one shared hook table, created on the first call.
 */
#include "app/LiveFrameAccess.h"

LiveFrameAccess& LiveFrameHooks()
{
    static LiveFrameAccess access;
    return access;
}
