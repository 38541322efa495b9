#pragma once
// The process-wide state that start-up sets and the whole program reads. Types of
// the parts that own a value are only declared here, so that every folder can
// include this header without depending on the windows above it.

#include "app/LiveFrameSlot.h"
#include "app/StartupSettings.h"
#include "libs/ostimar/olvo.h"

#include <QChar>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <thread>

class CMainFrame;
class CScopeFrame;
class MetadataDefs;

// The main frame, which is also the application's main window; null before it is
// made and after exit.
extern CMainFrame* g_pMainFrame;
// The live frame; null while no live source is open. Threads other than the UI
// thread reach it only through g_pLiveFrame.Visit().
extern LiveFrameSlot g_pLiveFrame;
// The live view shows full screen (set by the view's full-screen toggle).
extern bool g_bFullScreen;

// The UI thread, noted once at the start of the run.
extern std::thread::id g_uiThreadId;
bool IsUiThread();

// The hidden switch that lets several copies of the program run at once is on.
extern bool g_bMultiInstance;
// The capture library's factory mode is off; every run starts with it off, and only
// the service settings dialog changes it for the rest of the run.
extern bool g_bFactoryModeOff;
// The user's decimal separator ('.' until start-up has looked).
extern QChar g_decimalSeparator;
// Memory budget of the views' display copies, in bytes.
extern std::uint32_t g_displayCopyBudget;
// The clipboard and drag format of the live view's drag record.
extern QString g_clipboardFormat;
// The metadata definitions (made at start-up, kept for the whole run).
extern MetadataDefs* g_metadataDefs;
// The counting options read at start-up (ordinary edition); null in the astronomy
// edition.
extern CountGlobals* g_countGlobals;
// The number format of database values ("%.2f" by default).
extern QString g_dbNumberFormat;
// The first group of start-up settings and the view settings, read once at start.
extern StartupSettings g_startupSettings;
extern ViewSettings g_viewSettings;

// The image-processing library's key below the user store of the maker and product:
// HKEY_CURRENT_USER\SOFTWARE\<maker>\<product>\zentil. Open once start-up has made
// it.
struct UserStoreKey
{
    QString path; // below the user store; empty while not open
    bool IsOpen() const { return !path.isEmpty(); }
};
extern UserStoreKey g_zentilKey;

// The frame feeds the image-processing library hands back at start-up.
extern OlvoFeedTable g_processingHooks;
