#pragma once
// Keeping the machine awake while live video runs: the system does not go to idle
// sleep, and optionally the screen saver does not start either. On Linux both are
// inhibitions held over the session's D-Bus; without a session bus (CI, offscreen)
// nothing is held.

#include <memory>

class KeepAwake
{
public:
    virtual ~KeepAwake() = default;
    // Holds off idle sleep, and the screen saver too when `screenSaver` is set (a
    // screen-saver inhibition held before is let go when it is not). Calling it
    // again while held changes nothing.
    virtual void Hold(bool screenSaver) = 0;
    // Lets every inhibition go.
    virtual void Release() = 0;
};

// Inhibitions over the session bus; the live window that runs video holds one.
std::unique_ptr<KeepAwake> MakeSessionKeepAwake();
