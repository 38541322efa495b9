#pragma once
// Work the main window's construction would otherwise begin with on the UI
// thread, done on workers while start-up reads its files and shows the splash.

#include "core/SplashPicture.h"

#include <optional>

// Takes the heap that start-up fills from the allocator in one piece and gives it
// back, so that start-up's allocations land in it. Called first in main(), before
// the application object.
void ReserveStartupHeap();

// Starts reading the splash picture of the program file given, on a worker of its
// own, before the application object is made; TakeStartupSplash hands it over.
void StartSplashPictureRead(const QString& programFile);

// Needs the application object. Without a thread to be had, nothing is done
// early: the UI thread does the work when it first needs it, as before.
void StartStartupWarmUp();

// Waits until the worker that prepares icons, image plugins and fonts is done with
// the icons and plugins; nothing when there is none. Until then the UI thread must
// not ask for a theme icon (the icon loader has no lock of its own; a message box
// asks for one): every way out of start-up and the step before the style calls
// this. The font database the UI thread may use at any time: Qt locks it, and the
// UI thread then waits for the worker's filling.
void FinishStartupWarmUp();

// Waits for every start-up worker; called once start-up is over and on every way
// out of it.
void EndStartupWarmUp();

// Gives the system back the heap pages start-up wrote and has freed since; called
// once the main window is made, before it first shows.
void ReturnFreedStartupHeap();

// The splash picture the worker read and converted while the UI thread made the
// application object and checked the single instance, the brand and the language;
// waits for it. Nothing when no worker read it (then the caller reads it itself),
// and on a second call.
std::optional<PreparedSplash> TakeStartupSplash();
