#pragma once
// The main frame, which is also the application's main window; null before it is
// made and after exit. Start-up sets it once the frame exists.

class CMainFrame;

extern CMainFrame* g_pMainFrame;
