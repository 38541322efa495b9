#pragma once
// The program's real main frame for tests of the feature folders, which may not
// name it themselves: made and shown without its bars, it makes the child frames
// and records the messages it receives.

#include "platform/WinTypes.h"

#include <memory>
#include <utility>
#include <vector>

class QMainWindow;
class QMdiArea;

class TestMainFrame
{
public:
    TestMainFrame();
    ~TestMainFrame();

    QMainWindow* Window() const;
    QMdiArea* MdiClient() const;
    // How often the frame received the message with that wParam.
    int CountOf(UINT id, WPARAM wParam) const;
    void ClearMessages();

private:
    class Frame;
    std::unique_ptr<Frame> m_frame;
};
