#pragma once
// What the white- and black-balance groups share: reading the pane's camera state,
// the controls by id, window messages, the timers they tick on and the handle that
// the camera's one-push callbacks reach the group through.

#include "camera/CameraBaseDlg.h"
#include "camera/WhiteBalanceRules.h"
#include "platform/DeviceChanges.h"
#include "platform/PostedMessage.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QSlider;
class QTimer;
struct VelcorSession;
struct QuorbelCamera;
namespace camsdk {
class ICameraDevice;
struct NetDeviceInfo;
}

// A handle for callbacks from other threads: a number that stays unique for the
// life of the process, registered while its group exists. A callback that comes
// after the group went finds nothing and posts nothing.
class OnePushHandle
{
public:
    explicit OnePushHandle(QObject* receiver);
    ~OnePushHandle();
    OnePushHandle(const OnePushHandle&) = delete;
    OnePushHandle& operator=(const OnePushHandle&) = delete;

    // The value handed to the camera as the callback's context.
    void* Context() const { return reinterpret_cast<void*>(m_id); }
    // Leaves data with the handle for the callbacks (a buffer they fill).
    void SetPayload(std::shared_ptr<void> payload);
    // From any thread: posts the message when the context's group still exists.
    static bool Post(void* context, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // From any thread: the context's payload, kept alive while the caller holds it;
    // null once its group went.
    static std::shared_ptr<void> Payload(void* context);

private:
    std::uintptr_t m_id;
};

// The groups' timers as QTimers; tests put a host of their own in place.
class GroupTimerHost final : public TimerHost
{
public:
    GroupTimerHost(QObject* owner, std::function<void(int)> tick);
    void StartTimer(int id, int milliseconds) override;
    void KillTimer(int id) override;

private:
    QObject* m_owner;
    std::function<void(int)> m_tick;
    std::map<int, QTimer*> m_timers;
};

class CBalanceGroupDlg : public MessageReceiver<CCameraBaseDlg>
{
public:
    explicit CBalanceGroupDlg(const CameraState& state);
    ~CBalanceGroupDlg() override;

    LRESULT OnMessage(Message& m) override;
    // A timer tick (the host calls it; tests too).
    virtual void OnTimer(int /*id*/) {}
    // Gives the group another timer source; the group's running timers are not moved.
    void SetTimerHost(TimerHost* host) { m_timerHost = host; }
    TimerHost& Timers() { return *m_timerHost; }
    void* OnePushContext() const { return m_handle.Context(); }
    void SetOnePushPayload(std::shared_ptr<void> payload) { m_handle.SetPayload(std::move(payload)); }

protected:
    int Kind() const;
    void* CameraObject() const;
    camsdk::ICameraDevice* Device() const; // kind 1 only
    QuorbelCamera* NetCamera() const;      // kind 2 only
    VelcorSession* Capture() const;        // kind 3 only
    std::uint32_t Bridge() const;
    bool Colour() const;
    // Attached and colour: white balance is never offered for monochrome cameras.
    bool Usable() const;
    std::uint32_t NetFlags() const;
    wb::NetEntry Entry(int id) const;
    wb::WbCamera Describe() const;
    bool NetGet(int id, int& value) const;
    void NetPut(int id, int value) const;

    QWidget* Control(int id) const;
    QSlider* Slider(int id) const;
    void Enable(int id, bool on);
    void SetValueText(int id, int value);
    void ShowValue(int sliderId, int textId, int value);
    void SetSliderRange(int id, int minimum, int maximum);
    bool IsChecked(int id) const;
    void SetChecked(int id, bool on);
    // Makes sure the control is of the kind given (replacing a generic one in place).
    template <class T>
    T* Ensure(int id);
    // Calls `moved` for each move by the user (not for moves made in code) and
    // `released` when the mouse lets the slider go.
    void ConnectSlider(int id);
    void ConnectClick(int id, std::function<void()> clicked);
    virtual void OnSliderMoved(int /*id*/, int /*position*/) {}
    virtual void OnSliderReleased(int /*id*/) {}
    void PostRoiState();

private:
    void ReplaceControl(int id, QWidget* old, QWidget* made);

    OnePushHandle m_handle;
    GroupTimerHost m_ownTimers;
    TimerHost* m_timerHost;
};

template <class T>
T* CBalanceGroupDlg::Ensure(int id)
{
    QWidget* old = Control(id);
    if (auto* same = qobject_cast<T*>(old))
        return same;
    auto* made = new T(this);
    ReplaceControl(id, old, made);
    return made;
}
