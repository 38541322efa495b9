/*
 * Defines the shared live geometry and resets it by assigning a default-constructed one.
 */
#include "capture/LiveGeometry.h"

LiveGeometry g_liveGeometry;

void ResetLiveGeometry()
{
    g_liveGeometry = LiveGeometry{};
}
