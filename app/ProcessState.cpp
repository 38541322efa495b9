/*
 * Gives the process-wide variables their storage and the values they hold until start-up sets
 * them.
 */
#include "app/ProcessState.h"

CMainFrame* g_pMainFrame = nullptr;
LiveFrameSlot g_pLiveFrame;
bool g_bFullScreen = false;
std::thread::id g_uiThreadId;
bool g_bMultiInstance = false;
bool g_bFactoryModeOff = true;
QChar g_decimalSeparator = u'.';
std::uint32_t g_displayCopyBudget = 0;
QString g_clipboardFormat;
MetadataDefs* g_metadataDefs = nullptr;
CountGlobals* g_countGlobals = nullptr;
QString g_dbNumberFormat = QStringLiteral("%.2f");
StartupSettings g_startupSettings;
ViewSettings g_viewSettings;
UserStoreKey g_zentilKey;
OlvoFeedTable g_processingHooks;

bool IsUiThread()
{
    // Until start-up notes the id, g_uiThreadId matches no running thread and the answer is false.
    return std::this_thread::get_id() == g_uiThreadId;
}
