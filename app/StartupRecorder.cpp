/*
 * Holds one global recorder, swapped on installation so that the caller gets the previous one back
 * to restore.
 */
#include "app/StartupRecorder.h"

#include <utility>

namespace {
StartupRecorder g_recorder;
} // namespace

StartupRecorder SetStartupRecorder(StartupRecorder recorder)
{
    std::swap(g_recorder, recorder);
    return recorder;
}

void RecordStartupStep(int step, const QString& effect)
{
    if (g_recorder)
        g_recorder(step, effect);
}
