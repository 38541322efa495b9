#pragma once
// The program's real main frame for tests of the feature folders, which may not
// name it themselves: made and shown without its bars, it makes the child frames
// and records the messages it receives.

#include "platform/WinTypes.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

struct CameraSdks;
struct ProgramSettings;
class QMainWindow;
class QMdiArea;

class TestMainFrame
{
public:
    TestMainFrame();
    ~TestMainFrame();

    QMainWindow* Window() const;
    // Hands this frame to the application as its main window until it goes,
    // so that image windows open in it.
    void MakeMainFrame();
    // The automatic save extension start-up would have read ("titleext", "ext").
    static void SetAutoSaveExtension(const QString& extension);
    QMdiArea* MdiClient() const;
    // How often the frame received the message with that wParam.
    int CountOf(UINT id, WPARAM wParam) const;
    void ClearMessages();

private:
    class Frame;
    // No camera SDK is loaded: the feature folders' tests need none.
    std::unique_ptr<const CameraSdks> m_sdks;
    // The frame's own settings, fresh for every test frame.
    std::unique_ptr<ProgramSettings> m_settings;
    std::unique_ptr<Frame> m_frame;
};
