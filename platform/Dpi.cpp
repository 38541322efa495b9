/*
 * Keeps one process-wide DPI pair, measured on first use or set by SetScreenDpi, and scales
 * lengths and font sizes by it.
 */
#include "platform/Dpi.h"

#include "platform/WinTypes.h"

#include <QGuiApplication>
#include <QScreen>

#include <atomic>
#include <cmath>

namespace {
std::atomic<int> g_dpiX{96};
std::atomic<int> g_dpiY{96};
std::atomic<bool> g_measured{false};
} // namespace

void EnsureScreenDpi()
{
    // The first call settles the matter even when it finds no GUI application, so a call made
    // before that exists leaves 96 in place.
    if (g_measured.exchange(true))
        return;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const int x = int(std::lround(screen->logicalDotsPerInchX()));
        const int y = int(std::lround(screen->logicalDotsPerInchY()));
        if (x > 0)
            g_dpiX = x;
        if (y > 0)
            g_dpiY = y;
    }
}

int ScreenDpiX()
{
    EnsureScreenDpi();
    return g_dpiX;
}

int ScreenDpiY()
{
    EnsureScreenDpi();
    return g_dpiY;
}

int DpiScaleX(int length) { return MulDiv(length, ScreenDpiX(), 96); }
int DpiScaleY(int length) { return MulDiv(length, ScreenDpiY(), 96); }
// At 96 dpi, 9 points give 9 * 96 / 72 = 12 pixels.
int PointsToPixelsY(int points) { return MulDiv(points, ScreenDpiY(), 72); }

void SetScreenDpi(int dpiX, int dpiY)
{
    // Marked as measured so that a later EnsureScreenDpi does not overwrite these values.
    g_measured = true;
    g_dpiX = dpiX;
    g_dpiY = dpiY;
}
