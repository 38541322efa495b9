/*
 * Feeds the frames of the capture library to a live stack and passes the stacked images on to the
 * library's output. OnEnable toggles between Start and Stop. Start creates the stack, publishes it
 * under m_stackLock and then installs the frame tap, so that OnFrame adds frames on the library's
 * thread and OnStacked receives results on the stack's thread. The two callbacks share atomics
 * with the user interface, which reads the counts from a timer and the status after a posted
 * message. Stop takes everything down in the reverse order, and the destructor relies on it
 * because both callbacks hold this object as their context.
 */
#include "camera/CameraLiveStackDlg.h"

#include "camera/CameraPane.h"
#include "libs/ostimar/ostimar.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "ui/FocusEdit.h"
#include "ui/SpinButtonCtrl.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kCameraLiveStackDlgSection = QStringLiteral("LiveStack");
constexpr int kTimer1Interval = 1000;
constexpr int kDefaultNumber = 10;

// The statuses of the stack's result callback, by status code.
constexpr const char* kStatusKeys[] = {"ids_livestacknormal", "ids_livestackvalfail", "ids_livestacknostars",
                                       "ids_livestacknomatches"};

int ProfileInt(const char* entry, int fallback)
{
    return AppProfile().GetInt(kCameraLiveStackDlgSection, QString::fromLatin1(entry), fallback);
}

void WriteProfileInt(const char* entry, int value) { AppProfile().WriteInt(kCameraLiveStackDlgSection, QString::fromLatin1(entry), value); }

// The object name is the control id as decimal text, which is how a control is found again by its
// id. Static follows the same rule.
QRadioButton* Radio(QWidget* parent, int id)
{
    auto* radio = new QRadioButton(parent);
    radio->setObjectName(QString::number(id));
    return radio;
}

QLabel* Static(QWidget* parent, int id)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::number(id));
    return label;
}

QLabel* Caption(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

// The interval and the connection are set here, but the timer does not run until InitCameraDialog
// starts it.
CCameraLiveStackDlg::CCameraLiveStackDlg(const CameraState& state) : MessageReceiver<CCameraBaseDlg>(state)
{
    m_timer1.setInterval(kTimer1Interval);
    connect(&m_timer1, &QTimer::timeout, this, &CCameraLiveStackDlg::OnTimer1);
}

// The frame tap and the stack call back with this object, so both must be gone before its members
// are destroyed.
CCameraLiveStackDlg::~CCameraLiveStackDlg() { Stop(); }

// The state holds a pointer to the pane's variable, not a copy of the handle, so each call sees
// the present value. The result is null when either the pointer or the handle itself is null.
void* CCameraLiveStackDlg::Handle() const { return State().captureHandle ? *State().captureHandle : nullptr; }
void* CCameraLiveStackDlg::Camera() const { return State().camera ? *State().camera : nullptr; }

void CCameraLiveStackDlg::CreateControls()
{
    m_enable = new QCheckBox(this);
    m_enable->setObjectName(QString::number(kEnable));
    connect(m_enable, &QCheckBox::clicked, this, &CCameraLiveStackDlg::OnEnable);

    auto* numberLabel = Static(this, kNumberLabel);
    m_number = new CFocusEdit(this);
    m_number->setObjectName(QString::number(kNumber));
    // Two characters are enough for the largest number, 99.
    m_number->setMaxLength(2);
    m_spin = new CSpinButtonCtrl(this);
    m_spin->setObjectName(QString::number(kNumberSpin));
    m_spin->SetBuddy(m_number);
    numberLabel->setBuddy(m_number);
    // The arrows change the text without the user's typing: apply it at once.
    connect(m_number, &QLineEdit::textChanged, this, [this] {
        // Typing marks the edit as modified, so the 2 of a half-typed 25 is not applied; typed
        // text waits for FocusEditComplete. m_settingUp keeps the text restored by
        // InitCameraDialog out as well.
        if (!m_settingUp && !m_number->isModified() && IsStacking())
            ApplyNumber();
    });

    // Radio buttons exclude each other within one parent. The two group boxes therefore keep the
    // mode pair and the type pair independent.
    auto* mode = new QGroupBox(this);
    mode->setObjectName(QString::number(kModeGroup));
    m_additive = Radio(mode, kAdditive);
    m_average = Radio(mode, kAverage);
    auto* modeLayout = new QVBoxLayout(mode);
    modeLayout->addWidget(m_additive);
    modeLayout->addWidget(m_average);
    auto* type = new QGroupBox(this);
    type->setObjectName(QString::number(kTypeGroup));
    m_planet = Radio(type, kPlanet);
    m_deepSky = Radio(type, kDeepSky);
    auto* typeLayout = new QVBoxLayout(type);
    typeLayout->addWidget(m_planet);
    typeLayout->addWidget(m_deepSky);
    // clicked comes from the user and not from setChecked, so restoring the choices from the
    // profile writes nothing back.
    for (QRadioButton* radio : {m_additive, m_average, m_planet, m_deepSky})
        connect(radio, &QRadioButton::clicked, this, &CCameraLiveStackDlg::OnModeOrType);

    m_align = new QCheckBox(this);
    m_align->setObjectName(QString::number(kAlign));
    connect(m_align, &QCheckBox::clicked, this, &CCameraLiveStackDlg::OnAlign);

    m_input = Static(this, kInput);
    m_status = Static(this, kStatus);
    m_output = Static(this, kOutput);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_enable, 0, 0, 1, 3);
    grid->addWidget(numberLabel, 1, 0);
    grid->addWidget(m_number, 1, 1);
    grid->addWidget(m_spin, 1, 2);
    grid->addWidget(mode, 2, 0, 1, 3);
    grid->addWidget(type, 3, 0, 1, 3);
    grid->addWidget(m_align, 4, 0, 1, 3);
    grid->addWidget(Caption(this, "inputLabel"), 5, 0);
    grid->addWidget(m_input, 5, 1, 1, 2);
    grid->addWidget(Caption(this, "outputLabel"), 6, 0);
    grid->addWidget(m_output, 6, 1, 1, 2);
    grid->addWidget(Caption(this, "statusLabel"), 7, 0);
    grid->addWidget(m_status, 7, 1, 1, 2);
}

void CCameraLiveStackDlg::InitCameraDialog(const QString& templateName)
{
    m_settingUp = true;
    m_spin->SetRange32(kMinimumNumber, kMaximumNumber);
    // A stored number outside the range is pulled in: 150 becomes 99 and 0 becomes 1.
    const int number = std::clamp(ProfileInt("Number", kDefaultNumber), kMinimumNumber, kMaximumNumber);
    m_number->setText(QString::number(number));
    (ProfileInt("Mode", 0) != 0 ? m_average : m_additive)->setChecked(true);
    (ProfileInt("Type", 0) != 0 ? m_deepSky : m_planet)->setChecked(true);
    m_align->setChecked(ProfileInt("Align", 1) != 0);
    m_settingUp = false;
    CCameraBaseDlg::InitCameraDialog(templateName);
    UpdateEnableStates();
    m_timer1.start();
}

void CCameraLiveStackDlg::OnCameraDetach()
{
    // The source that feeds the stack goes: the stack goes with it.
    if (IsStacking()) {
        Stop();
        m_enable->setChecked(false);
    }
}

// Also covers a camera that went away while the stack was still running. The stack is stopped
// first, so that UpdateEnableStates then sees it gone and clears the counts and the status.
void CCameraLiveStackDlg::SetupFromCamera()
{
    if (!Camera() && IsStacking()) {
        Stop();
        m_enable->setChecked(false);
    }
    m_enable->setEnabled(Camera() != nullptr);
    UpdateEnableStates();
}

void CCameraLiveStackDlg::OnEnable()
{
    // Zeroed before Start, because frames can be counted on another thread as soon as the tap is
    // in.
    m_inputCount = 0;
    m_outputCount = 0;
    if (IsStacking())
        Stop();
    else
        Start();
    // The click has already changed the box. Setting it from the stack's existence takes the tick
    // away again when Start gave up for want of a handle or a stack.
    m_enable->setChecked(IsStacking());
    UpdateEnableStates();
}

void CCameraLiveStackDlg::Start()
{
    auto* handle = static_cast<HVELCOR>(Handle());
    if (!handle)
        return;
    // Each choice is passed as 1 or 2: additive with planet gives 1 and 1, average with deep sky
    // gives 2 and 2.
    void* stack = ostimar_livestack_new(m_average->isChecked() ? 2 : 1, m_deepSky->isChecked() ? 2 : 1,
                                        &CCameraLiveStackDlg::OnStacked, this);
    if (!stack)
        return;
    NotifyCaptureState(Pane(), true, kBusyBit);
    ostimar_livestack_setalign(stack, m_align->isChecked() ? 1 : 0);
    {
        std::lock_guard lock(m_stackLock);
        m_stack = stack;
    }
    // ApplyNumber does nothing while m_stack is null, so it has to come after the stack is
    // published.
    ApplyNumber();
    ostimar_livestack_start(stack);
    // The handle is kept so that Stop removes the tap from the same source, whatever the state's
    // handle is by then.
    m_tapHandle = handle;
    // The tap comes last, so the first frame meets a stack that is set up and started. The library
    // is given m_route to fill with the way back for stacked images.
    velcor_frame_inout(handle, &CCameraLiveStackDlg::OnFrame, this, &m_route);
}

void CCameraLiveStackDlg::Stop()
{
    if (!m_stack)
        return;
    // The tap goes first (the library waits for a running call), then the stack
    // stops, after which no result arrives, and only then the way back is cleared.
    if (m_tapHandle)
        velcor_frame_inout(std::exchange(m_tapHandle, nullptr), nullptr, nullptr, nullptr);
    // The pointer is taken out under the lock: a running OnFrame finishes its add first, and a
    // later one finds null and leaves.
    void* stack = nullptr;
    {
        std::lock_guard lock(m_stackLock);
        stack = std::exchange(m_stack, nullptr);
    }
    ostimar_livestack_stop(stack);
    m_route = VelcorOutputRoute{};
    ostimar_livestack_delete(stack);
    NotifyCaptureState(Pane(), false, kBusyBit);
}

void CCameraLiveStackDlg::ApplyNumber()
{
    if (!IsStacking())
        return;
    bool ok = false;
    // Empty text, a minus sign or letters leave ok false and are refused like a number out of
    // range; nothing is stored or sent to the stack then.
    const uint value = m_number->text().trimmed().toUInt(&ok);
    if (!ok || value < uint(kMinimumNumber) || value > uint(kMaximumNumber)) {
        m_number->setFocus();
        AfxMessageBox(QString::asprintf(parlo_string(QStringLiteral("ids_intminmax")).toUtf8().constData(),
                                        static_cast<long long>(kMinimumNumber),
                                        static_cast<long long>(kMaximumNumber)),
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    WriteProfileInt("Number", int(value));
    ostimar_livestack_setnum(m_stack, std::int32_t(value));
}

void CCameraLiveStackDlg::OnModeOrType()
{
    // Both take effect at the next start.
    WriteProfileInt("Mode", m_average->isChecked() ? 1 : 0);
    WriteProfileInt("Type", m_deepSky->isChecked() ? 1 : 0);
}

// Unlike the mode and the type, alignment is also changed on a running stack, so its box stays
// enabled while stacking.
void CCameraLiveStackDlg::OnAlign()
{
    const bool align = m_align->isChecked();
    WriteProfileInt("Align", align ? 1 : 0);
    if (IsStacking())
        ostimar_livestack_setalign(m_stack, align ? 1 : 0);
}

void CCameraLiveStackDlg::UpdateEnableStates()
{
    const bool camera = Camera() != nullptr;
    const bool editable = camera && !IsStacking();
    for (QWidget* w : std::initializer_list<QWidget*>{m_additive, m_average, m_planet, m_deepSky, m_number, m_spin})
        w->setEnabled(editable);
    m_align->setEnabled(camera);
    if (!IsStacking()) {
        m_input->clear();
        m_output->clear();
        m_status->clear();
        // OnStacked posts a message when the key differs from the last one. With null here, the
        // first status of the next run counts as a change and is shown.
        m_statusKey = nullptr;
    }
}

void CCameraLiveStackDlg::OnTimer1()
{
    if (!IsStacking())
        return;
    m_input->setText(QString::number(m_inputCount.load()));
    m_output->setText(QString::number(m_outputCount.load()));
}

LRESULT CCameraLiveStackDlg::OnMessage(Message& m)
{
    if (m.id == wm::FocusEditComplete) {
        ApplyNumber();
    } else if (m.id == wm::LiveStackStatus) {
        const char* key = m_statusKey.load();
        // A status posted shortly before Stop can arrive after it; the text stays empty then. The
        // key is the latest one, not necessarily the one that caused the message.
        m_status->setText(key && IsStacking() ? parlo_string(QString::fromLatin1(key)) : QString());
    }
    return 0;
}

void CCameraLiveStackDlg::OnFrame(void* context, const std::uint8_t* pixels, std::int32_t width,
                                  std::int32_t height, std::int32_t bitsPerPixel)
{
    auto* self = static_cast<CCameraLiveStackDlg*>(context);
    // Held during the add as well, so Stop cannot take the stack away in the middle of it.
    std::lock_guard lock(self->m_stackLock);
    if (!self->m_stack)
        return;
    ++self->m_inputCount;
    ostimar_livestack_add(self->m_stack, pixels, width, height, bitsPerPixel);
}

void CCameraLiveStackDlg::OnStacked(void* context, const std::uint8_t* pixels, std::int32_t width,
                                    std::int32_t height, std::int32_t status, std::int32_t bitsPerPixel)
{
    auto* self = static_cast<CCameraLiveStackDlg*>(context);
    // kStatusKeys has four entries, so a status outside 0 to 3 must not reach the index below.
    if (status < 0 || status > 3)
        return;
    // Status 0 is the one that carries an image. The failures 1 to 3 skip the output and change
    // the status text alone.
    if (status == 0) {
        if (!pixels || bitsPerPixel == 0)
            return;
        ++self->m_outputCount;
        const VelcorOutputRoute route = self->m_route;
        if (route.put)
            route.put(route.route, pixels, width, height, bitsPerPixel);
    }
    const char* key = kStatusKeys[status];
    // The keys come from one table, so comparing pointers is enough. From a fresh start, the
    // statuses 0, 0, 2, 2, 0 post three messages, not five.
    if (self->m_statusKey.exchange(key) != key)
        PostMessage(self, wm::LiveStackStatus);
}
