#pragma once
// The eleven UI styles (0-10) and the colour queries every window uses to match
// the installed one.

#include "platform/WinTypes.h"

#include <functional>
#include <memory>

class QWidget;
class ProfileStore;
class VisualManager;

constexpr int kUiStyleCount = 11;
constexpr int kDarkUiStyle = 4;

int ClampUiStyle(int style);

// Makes the style's manager and paints the application with it (palette and style
// sheet over Fusion). Without a QApplication only the manager is installed.
void InstallUiStyle(int style);
// The current style number (0 until a style is installed).
int CurrentUiStyle();
// The installed manager (a Windows manager until a style is installed).
const VisualManager& InstalledVisualManager();

// The theme text and background colours of the installed style.
COLORREF GetThemeTextColor();
COLORREF GetThemeBackColor();
// The theme text colour while the dark style is active, else -1 (keep your own colours).
COLORREF GetDarkStyleTextColor();
bool IsDarkStyleActive();

// Called after every style change so that windows with colours of their own
// (measurement panes, the database list, the camera pane's dialogs) recolour.
// Returns an id for RemoveStyleChangeListener.
int AddStyleChangeListener(std::function<void()> listener);
void RemoveStyleChangeListener(int id);

// Switches the style at run time: clamps it, makes it current, stores it as
// ("Settings", "UIStyle"), installs it and lets the listeners recolour, with the
// main window's drawing held back until everything has its new colours.
void ApplyUiStyle(int style, ProfileStore& profile, QWidget* mainWindow);
