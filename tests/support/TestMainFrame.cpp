/*
 * Wraps a main frame that notes the id and wParam of each message before handling it, so that
 * tests can count what arrived. The settings and the SDK object are made before the frame and
 * outlive it, because members are destroyed in reverse order.
 */
#include "tests/support/TestMainFrame.h"

#include "app/CameraSdks.h"
#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "core/ProgramSettings.h"

#include <algorithm>

class TestMainFrame::Frame : public CMainFrame
{
public:
    using CMainFrame::CMainFrame;
    LRESULT OnMessage(Message& m) override
    {
        received.emplace_back(m.id, m.wParam);
        return CMainFrame::OnMessage(m);
    }
    std::vector<std::pair<UINT, WPARAM>> received;
};

TestMainFrame::TestMainFrame()
    : m_sdks(std::make_unique<const CameraSdks>()),
      m_settings(std::make_unique<ProgramSettings>()),
      m_frame(std::make_unique<Frame>(*m_sdks, Edition::Ordinary, *m_settings))
{
    m_frame->show();
}

TestMainFrame::~TestMainFrame()
{
    // Another frame may have become the main window meanwhile, and that one must stay; this frame
    // must not be left behind as a dangling pointer.
    if (AppMainWindow() == m_frame.get())
        theApp.SetMainWindow(nullptr);
}

void TestMainFrame::MakeMainFrame()
{
    theApp.SetMainWindow(m_frame.get());
}

void TestMainFrame::SetAutoSaveExtension(const QString& extension)
{
    if (CScopeApp* app = CScopeApp::Instance())
        app->AutoSaveExtension = extension;
}

QMainWindow* TestMainFrame::Window() const
{
    return m_frame.get();
}

QMdiArea* TestMainFrame::MdiClient() const
{
    return m_frame->MdiClient();
}

int TestMainFrame::CountOf(UINT id, WPARAM wParam) const
{
    return int(std::count(m_frame->received.begin(), m_frame->received.end(), std::pair<UINT, WPARAM>{id, wParam}));
}

void TestMainFrame::ClearMessages()
{
    m_frame->received.clear();
}
