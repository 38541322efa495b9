#pragma once
// Every pixel size of the program is given at 96 dpi and scaled with the screen's
// logical DPI. Qt already maps device pixels to logical ones, so on a screen that Qt
// scales the logical DPI stays near 96 and sizes are not scaled twice.

// Measures the screen's DPI once (the values stay 96 when there is no screen).
void EnsureScreenDpi();
int ScreenDpiX();
int ScreenDpiY();
// MulDiv(length, dpiX, 96).
int DpiScaleX(int length);
// MulDiv(length, dpiY, 96).
int DpiScaleY(int length);
// MulDiv(points, dpiY, 72): a font size in points as pixels.
int PointsToPixelsY(int points);
// Fixes the DPI (tests, and screens that report none).
void SetScreenDpi(int dpiX, int dpiY);
