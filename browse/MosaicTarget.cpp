/*
 * Holds one window and message pair; the weak pointer reads as null once the window is destroyed.
 */
#include "browse/MosaicTarget.h"

#include <QObject>
#include <QPointer>

namespace {
QPointer<QObject> g_window;
UINT g_message = 0;
} // namespace

void SetMosaicTarget(QObject* window, UINT message)
{
    g_window = window;
    g_message = message;
}

QObject* MosaicTargetWindow()
{
    return g_window;
}

UINT MosaicTargetMessage()
{
    return g_message;
}
