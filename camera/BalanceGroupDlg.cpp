/*
 * Serves as the base of camera groups: it reaches the attached camera, finds and fills controls by
 * number, and brings camera callbacks and timer ticks back to the group. The camera accessors
 * follow State()'s pointers at each call, so they see a camera change at once, and return null or
 * a neutral value when the state or the right camera kind is absent. Only the handle table is
 * guarded by a mutex; the widget code belongs on the GUI thread.
 */
#include "camera/BalanceGroupDlg.h"

#include "camera/CameraPane.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/NetDeviceInfo.h"
#include "libs/camsdk/QuorbelExports.h"

#include <QAbstractButton>
#include <QSlider>
#include <QTimer>

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

// The handles of the groups that exist, by number. A camera calls back with
// nothing but the context it was given, so this is where a callback finds its
// group. Numbers are never reused, so a late callback cannot reach a group made
// after its own went. The table is the process's, as the camera's callbacks are:
// it outlives every group and pane that a late callback may name.
struct HandleTable
{
    struct Entry
    {
        QObject* receiver = nullptr;
        std::shared_ptr<void> payload;
    };
    std::mutex mutex;
    std::map<std::uintptr_t, Entry> entries;
    std::uintptr_t next = 1; // under mutex
};

HandleTable& Handles()
{
    static HandleTable table;
    return table;
}

} // namespace

// Numbers start at 1, so a null context, looked up as 0, never finds a group. The first handle
// gets 1, the second 2, and so on.
OnePushHandle::OnePushHandle(QObject* receiver)
{
    HandleTable& table = Handles();
    std::lock_guard lock(table.mutex);
    m_id = table.next++;
    table.entries[m_id].receiver = receiver;
}

// Waits for a Post in progress, then removes the entry; from there on callbacks with this number
// find nothing.
OnePushHandle::~OnePushHandle()
{
    HandleTable& table = Handles();
    std::lock_guard lock(table.mutex);
    table.entries.erase(m_id);
}

void OnePushHandle::SetPayload(std::shared_ptr<void> payload)
{
    HandleTable& table = Handles();
    std::lock_guard lock(table.mutex);
    table.entries[m_id].payload = std::move(payload);
}

// The caller gets its own reference, so the payload stays valid even when the group goes while the
// callback is still using it.
std::shared_ptr<void> OnePushHandle::Payload(void* context)
{
    HandleTable& table = Handles();
    std::lock_guard lock(table.mutex);
    const auto it = table.entries.find(reinterpret_cast<std::uintptr_t>(context));
    return it != table.entries.end() ? it->second.payload : nullptr;
}

bool OnePushHandle::Post(void* context, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The lock keeps the group alive until the message is queued; a message still
    // queued when the group goes is dropped with it.
    HandleTable& table = Handles();
    std::lock_guard lock(table.mutex);
    const auto it = table.entries.find(reinterpret_cast<std::uintptr_t>(context));
    return it != table.entries.end() && PostMessage(it->second.receiver, message, wParam, lParam);
}

GroupTimerHost::GroupTimerHost(QObject* owner, std::function<void(int)> tick)
    : m_owner(owner), m_tick(std::move(tick))
{
}

// Each id has one repeating timer, made on first use and owned by `m_owner`. Starting a running id
// restarts it with the new interval, so one id never ticks from two timers.
void GroupTimerHost::StartTimer(int id, int milliseconds)
{
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(m_owner);
        QObject::connect(timer, &QTimer::timeout, m_owner, [this, id] { m_tick(id); });
    }
    timer->start(milliseconds);
}

void GroupTimerHost::KillTimer(int id)
{
    if (QTimer* timer = m_timers[id])
        timer->stop();
}

CBalanceGroupDlg::CBalanceGroupDlg(const CameraState& state)
    : MessageReceiver<CCameraBaseDlg>(state), m_handle(this), m_ownTimers(this, [this](int id) { OnTimer(id); }),
      m_timerHost(&m_ownTimers)
{
}

CBalanceGroupDlg::~CBalanceGroupDlg() = default;

LRESULT CBalanceGroupDlg::OnMessage(Message& /*m*/)
{
    return 0;
}

int CBalanceGroupDlg::Kind() const
{
    return State().kind ? *State().kind : CameraKindNone;
}

void* CBalanceGroupDlg::CameraObject() const
{
    return State().camera ? *State().camera : nullptr;
}

camsdk::ICameraDevice* CBalanceGroupDlg::Device() const
{
    // The camera object is an untyped pointer whose real type depends on the kind, so the kind
    // must be checked before the cast.
    return Kind() == CameraKindSdk ? static_cast<camsdk::ICameraDevice*>(CameraObject()) : nullptr;
}

QuorbelCamera* CBalanceGroupDlg::NetCamera() const
{
    return Kind() == CameraKindNetwork ? static_cast<QuorbelCamera*>(CameraObject()) : nullptr;
}

VelcorSession* CBalanceGroupDlg::Capture() const
{
    return Kind() == CameraKindVideoClass && State().captureHandle
               ? static_cast<VelcorSession*>(*State().captureHandle)
               : nullptr;
}

std::uint32_t CBalanceGroupDlg::Bridge() const
{
    return State().bridgeFlags ? *State().bridgeFlags : 0;
}

bool CBalanceGroupDlg::Colour() const
{
    return State().colour ? *State().colour != 0 : true;
}

// A video-class camera counts as attached by its capture handle, the others by their camera
// object. An unknown colour state counts as colour.
bool CBalanceGroupDlg::Usable() const
{
    const bool attached = Kind() == CameraKindVideoClass ? Capture() != nullptr : CameraObject() != nullptr;
    return attached && Colour();
}

std::uint32_t CBalanceGroupDlg::NetFlags() const
{
    if (Kind() != CameraKindNetwork || !State().netDevice)
        return 0;
    camsdk::NetDeviceInfo info;
    std::memcpy(&info, State().netDevice->data(), sizeof info);
    return info.flags;
}

// An id outside the table, or no device record, gives a default entry. Otherwise entry `id` is
// copied from the record's bytes: id 3 starts three entry sizes past `params`.
wb::NetEntry CBalanceGroupDlg::Entry(int id) const
{
    wb::NetEntry entry;
    if (!State().netDevice || id < 0 || id >= camsdk::kNetParamCount)
        return entry;
    camsdk::NetParamEntry raw;
    std::memcpy(&raw, State().netDevice->data() + offsetof(camsdk::NetDeviceInfo, params) + sizeof raw * size_t(id),
                sizeof raw);
    entry.supported = raw.fixed == 0;
    entry.minimum = raw.minimum;
    entry.maximum = raw.maximum;
    entry.defaultValue = raw.defaultValue;
    return entry;
}

wb::WbCamera CBalanceGroupDlg::Describe() const
{
    wb::WbCamera camera;
    camera.kind = Kind();
    camera.usable = Usable();
    camera.netFlags = NetFlags();
    if (camera.kind == CameraKindNetwork) {
        camera.temperature = Entry(camsdk::kNetTemperature);
        camera.tint = Entry(camsdk::kNetTint);
        camera.mode = Entry(camsdk::kNetWhiteBalanceMode);
    }
    return camera;
}

// Any non-negative answer is a success here. Without a camera or entry point `value` is left
// untouched.
bool CBalanceGroupDlg::NetGet(int id, int& value) const
{
    const QuorbelEntryPoints* sdk = State().networkSdk;
    return NetCamera() && sdk && sdk->get_Para && sdk->get_Para(NetCamera(), id, &value) >= 0;
}

void CBalanceGroupDlg::NetPut(int id, int value) const
{
    const QuorbelEntryPoints* sdk = State().networkSdk;
    if (NetCamera() && sdk && sdk->put_Para)
        sdk->put_Para(NetCamera(), id, value);
}

// A control's object name is its number in decimal, such as "1104". Only direct children are
// searched, so a control nested in another widget is not found, and the helpers below then do
// nothing.
QWidget* CBalanceGroupDlg::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

QSlider* CBalanceGroupDlg::Slider(int id) const
{
    return qobject_cast<QSlider*>(Control(id));
}

void CBalanceGroupDlg::Enable(int id, bool on)
{
    if (QWidget* control = Control(id))
        control->setEnabled(on);
}

void CBalanceGroupDlg::SetValueText(int id, int value)
{
    if (QWidget* control = Control(id))
        control->setProperty("text", QString::number(value));
}

// The slider clamps to its range but the text does not: with a range of 0 to 100, 120 puts the
// slider at 100 beside the text "120". Set the range first.
void CBalanceGroupDlg::ShowValue(int sliderId, int textId, int value)
{
    if (QSlider* slider = Slider(sliderId))
        slider->setValue(value);
    SetValueText(textId, value);
}

void CBalanceGroupDlg::SetSliderRange(int id, int minimum, int maximum)
{
    if (QSlider* slider = Slider(id))
        slider->setRange(minimum, maximum);
}

bool CBalanceGroupDlg::IsChecked(int id) const
{
    auto* button = qobject_cast<QAbstractButton*>(Control(id));
    return button && button->isChecked();
}

void CBalanceGroupDlg::SetChecked(int id, bool on)
{
    if (auto* button = qobject_cast<QAbstractButton*>(Control(id)))
        button->setChecked(on);
}

void CBalanceGroupDlg::ReplaceControl(int id, QWidget* old, QWidget* made)
{
    made->setObjectName(QString::number(id));
    if (auto* slider = qobject_cast<QSlider*>(made))
        slider->setOrientation(Qt::Horizontal);
    if (old) {
        made->setGeometry(old->geometry());
        // isVisibleTo gives the control's own state even while the group is hidden; isVisible
        // would then be false and the new control would stay hidden.
        made->setVisible(old->isVisibleTo(this));
        // Deleted at once, as both controls bear the same name and Control() could still find the
        // old one.
        delete old;
    }
}

void CBalanceGroupDlg::ConnectSlider(int id)
{
    QSlider* slider = Ensure<QSlider>(id);
    // With tracking on, a drag also triggers actionTriggered. That signal comes before value()
    // changes, which is why the handler is given sliderPosition().
    slider->setTracking(true);
    // Moves made in code (setValue) do not reach the camera: only the user's.
    connect(slider, &QSlider::actionTriggered, this, [this, id, slider] { OnSliderMoved(id, slider->sliderPosition()); });
    // Comes only when the handle is let go; keys and the wheel move the slider without it.
    connect(slider, &QSlider::sliderReleased, this, [this, id] { OnSliderReleased(id); });
}

// The control must exist already, or nothing is connected. A second call for one id adds a handler
// and does not replace the first.
void CBalanceGroupDlg::ConnectClick(int id, std::function<void()> clicked)
{
    if (auto* button = qobject_cast<QAbstractButton*>(Control(id)))
        connect(button, &QAbstractButton::clicked, this, [clicked = std::move(clicked)] { clicked(); });
}

void CBalanceGroupDlg::PostRoiState()
{
    if (Pane())
        Pane()->PostWhiteBalanceRoiState();
}
