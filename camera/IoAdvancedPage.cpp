/*
 * Property page for a camera's advanced input/output settings: shutter mode, exposure-active mode
 * with its line range, the software trigger switch and a UART port. OnInitDialog fills the
 * controls from the camera and from the settings in the sheet's context. After that there are two
 * paths: the trigger, shutter and exposure settings wait for OnApply, while the UART controls act
 * at once, updating the shared settings, the profile and the camera. The camera, the UART settings
 * and the UART calls in the context may each be null, and the handlers check for that before using
 * them.
 */
#include "camera/IoAdvancedPage.h"

#include "camera/IoPageIds.h"
#include "capture/CameraUart.h"
#include "capture/SequenceRules.h"
#include "capture/TriggerState.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "platform/ProfileStore.h"
#include "ui/SpinButtonCtrl.h"
#include "view/VideoFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

// Controls.
using io_advanced_ids::kTriggerMix, io_advanced_ids::kShutter, io_advanced_ids::kExposureActive,
      io_advanced_ids::kStartLine, io_advanced_ids::kStartUpDown, io_advanced_ids::kEndLine,
      io_advanced_ids::kEndUpDown, io_advanced_ids::kUartEnable, io_advanced_ids::kBaudRate,
      io_advanced_ids::kLineMode, io_advanced_ids::kTransmit, io_advanced_ids::kSend, io_advanced_ids::kReceive,
      io_advanced_ids::kRecv;

// Input/output control types.
constexpr unsigned kUartEnableWrite = 42, kBaudRateWrite = 44, kLineModeWrite = 46;
constexpr unsigned kExposureActiveRead = 47, kExposureActiveWrite = 48;
constexpr unsigned kStartLineRead = 49, kStartLineWrite = 50, kEndLineRead = 51, kEndLineWrite = 52;
constexpr int kBaudRateMax = 4;

const QString kSettings = QStringLiteral("Settings");

QString IoAdvancedPageStr(const char* key) { return parlo_string(QString::fromLatin1(key)); }

bool ShutterModeSupported() { return g_liveSourceValues.ioOptionCapable; }
bool ExposureActiveSupported() { return g_liveSourceValues.ioControlCapable; }

} // namespace

CIoAdvancedPage::CIoAdvancedPage(const TriggerSheetContext& context, QWidget* parent)
    : CMFCPropertyPage(parent), m_context(context)
{
    SetCaption(IoAdvancedPageStr("ids_adv"));
    auto* grid = new QGridLayout(this);
    int row = 0;
    // Places one control in the next grid row, with an optional label before it and an optional
    // extra widget after it. The id becomes the object name, the key under which the rest of the
    // page asks for its controls. `row` is captured by reference, so the calls have to stay in
    // display order.
    auto add = [&](QWidget* w, int id, const QString& label = QString(), QWidget* extra = nullptr) {
        w->setObjectName(QString::number(id));
        if (!label.isEmpty())
            grid->addWidget(new QLabel(label, this), row, 0);
        grid->addWidget(w, row, 1);
        if (extra)
            grid->addWidget(extra, row, 2);
        ++row;
        return w;
    };
    add(new QCheckBox(QStringLiteral("Always enable software trigger"), this), kTriggerMix);
    add(new QComboBox(this), kShutter, QStringLiteral("Shutter Mode:"));
    add(new QComboBox(this), kExposureActive, QStringLiteral("Exposure Active:"));
    for (auto [edit, upDown, label] : {std::tuple{kStartLine, kStartUpDown, "Start Line:"},
                                       std::tuple{kEndLine, kEndUpDown, "End Line:"}}) {
        auto* e = new QLineEdit(this);
        auto* spin = new CSpinButtonCtrl(this);
        spin->setObjectName(QString::number(upDown));
        spin->SetBuddy(e);
        add(e, edit, QString::fromLatin1(label), spin);
    }
    auto* uart = new QGroupBox(QStringLiteral("UART"), this);
    grid->addWidget(uart, row++, 0, 1, 3);
    auto* u = new QGridLayout(uart);
    auto* enable = new QCheckBox(QStringLiteral("Enable"), uart);
    enable->setObjectName(QString::number(kUartEnable));
    u->addWidget(enable, 0, 0);
    auto* baud = new QComboBox(uart);
    baud->setObjectName(QString::number(kBaudRate));
    u->addWidget(new QLabel(QStringLiteral("Baud Rate:"), uart), 1, 0);
    u->addWidget(baud, 1, 1, 1, 2);
    auto* lineMode = new QComboBox(uart);
    lineMode->setObjectName(QString::number(kLineMode));
    u->addWidget(new QLabel(QStringLiteral("Line Mode:"), uart), 2, 0);
    u->addWidget(lineMode, 2, 1, 1, 2);
    const struct
    {
        int edit, button;
        const char* caption;
    } ends[] = {{kTransmit, kSend, "Send"}, {kReceive, kRecv, "Recv"}};
    // The send and receive rows sit below the three UART rows already placed, hence the 3 + i.
    for (int i = 0; i < 2; ++i) {
        auto* e = new QLineEdit(uart);
        e->setObjectName(QString::number(ends[i].edit));
        auto* b = new QPushButton(QString::fromLatin1(ends[i].caption), uart);
        b->setObjectName(QString::number(ends[i].button));
        u->addWidget(e, 3 + i, 1);
        u->addWidget(b, 3 + i, 2);
    }
    Item<QLineEdit>(kReceive)->setReadOnly(true);
    // `row` is now one past the last used row, so this empty row takes the spare height and the
    // controls stay together at the top.
    grid->setRowStretch(row, 1);

    // The signals connected here for the lists, check boxes and edits report user actions only.
    // Filling the controls from code in OnInitDialog therefore neither marks the page as modified
    // nor runs the UART handlers.
    connect(Item<QComboBox>(kShutter), &QComboBox::activated, this, [this] { SetModified(); });
    connect(Item<QComboBox>(kExposureActive), &QComboBox::activated, this, [this] { OnExposureActiveModeChanged(); });
    connect(Item<QCheckBox>(kTriggerMix), &QCheckBox::clicked, this, [this] { SetModified(); });
    for (int id : {kStartLine, kEndLine})
        connect(Item<QLineEdit>(id), &QLineEdit::textEdited, this, [this] { SetModified(); });
    connect(enable, &QCheckBox::clicked, this, [this] { OnUartEnable(); });
    connect(baud, &QComboBox::activated, this, [this] { OnBaudRate(); });
    connect(lineMode, &QComboBox::activated, this, [this] { OnLineMode(); });
    connect(Item<QPushButton>(kSend), &QPushButton::clicked, this, [this] { OnSend(); });
    connect(Item<QPushButton>(kRecv), &QPushButton::clicked, this, [this] { OnReceive(); });
}

// Sends one input/output control to the camera, or does nothing without one. The call wants
// somewhere to put a result, which writes have no use for, and its return code is not passed on to
// the caller.
void CIoAdvancedPage::WriteIo(unsigned type, int value) const
{
    int ignored = 0;
    if (m_context.camera)
        m_context.camera->IoControl(0, type, value, &ignored);
}

void CIoAdvancedPage::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_IOADVANCED"));
    camsdk::ICameraDevice* camera = m_context.camera;
    auto* shutter = Item<QComboBox>(kShutter);
    shutter->addItems({IoAdvancedPageStr("ids_rosh"), IoAdvancedPageStr("ids_globalrs")});
    shutter->setCurrentIndex(0);
    if (ShutterModeSupported() && camera) {
        int value = 0;
        // Anything but a successful read of 1 leaves the first entry selected.
        if (camera->GetOption(camsdk::kOptionShutterMode, &value) >= 0 && value == 1)
            shutter->setCurrentIndex(1);
    } else {
        shutter->setEnabled(false);
    }

    auto* mode = Item<QComboBox>(kExposureActive);
    mode->addItems({IoAdvancedPageStr("ids_expactive0"), IoAdvancedPageStr("ids_expactive1")});
    mode->setCurrentIndex(0);
    // A negative height counts as 0, which keeps the conversion to unsigned from turning it into a
    // huge number.
    const std::uint32_t height = std::uint32_t(std::max(m_context.videoHeight, 0));
    if (ExposureActiveSupported() && camera) {
        int value = 0;
        // The value doubles as the list index, so a reading outside 0..1 is ignored and the first
        // entry stays.
        if (camera->IoControl(0, kExposureActiveRead, 0, &value) >= 0 && value >= 0 && value <= 1)
            mode->setCurrentIndex(value);
        for (auto [edit, upDown, type] : {std::tuple{kStartLine, kStartUpDown, kStartLineRead},
                                          std::tuple{kEndLine, kEndUpDown, kEndLineRead}}) {
            if (camera->IoControl(0, type, 0, &value) >= 0)
                Item<QLineEdit>(edit)->setText(QString::number(std::uint32_t(value)));
            // The field takes as many digits as the height has: 1080 allows four, and a height of
            // 0 allows one.
            Item<QLineEdit>(edit)->setMaxLength(int(QString::number(height).size()));
            Item<CSpinButtonCtrl>(upDown)->SetRange32(0, int(height));
        }
    } else {
        mode->setEnabled(false);
        // The fields get a plain 0 because there is no camera reading to show; UpdateLineEdits
        // below greys them when the feature is not supported.
        Item<QLineEdit>(kStartLine)->setText(QStringLiteral("0"));
        Item<QLineEdit>(kEndLine)->setText(QStringLiteral("0"));
    }
    // Has to follow the mode selection above, since it reads the list's current index.
    UpdateLineEdits();
    Item<QCheckBox>(kTriggerMix)->setChecked(TriggerMix() != 0);

    // Without shared settings a default-constructed set fills the controls and is also what gets
    // written to the camera below.
    const LiveUartSettings uart = m_context.uart ? *m_context.uart : LiveUartSettings();
    Item<QCheckBox>(kUartEnable)->setChecked(uart.enable != 0);
    auto* baud = Item<QComboBox>(kBaudRate);
    baud->addItems({QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400"),
                    QStringLiteral("57600"), QStringLiteral("115200")});
    // Keeps a stored index within the five rates: 7 would select entry 4, 115200. The write below
    // applies the same limit, so camera and list agree.
    baud->setCurrentIndex(std::min<int>(uart.baudRateIndex, kBaudRateMax));
    auto* lineMode = Item<QComboBox>(kLineMode);
    lineMode->addItems({QStringLiteral("TX(GPIO_0)/RX(GPIO_1)"), QStringLiteral("TX(GPIO_1)/RX(GPIO_0)")});
    lineMode->setCurrentIndex(uart.lineMode ? 1 : 0);
    Item<QLineEdit>(kTransmit)->setMaxLength(4);
    UpdateUartControls();
    // The port's settings reach the camera whenever the page opens.
    WriteIo(kUartEnableWrite, uart.enable ? 1 : 0);
    // Rate and line mode are written here even while the port is disabled; the handlers for later
    // changes write them only while it is enabled.
    WriteIo(kBaudRateWrite, std::min<int>(uart.baudRateIndex, kBaudRateMax));
    WriteIo(kLineModeWrite, uart.lineMode ? 1 : 0);
}

void CIoAdvancedPage::UpdateLineEdits()
{
    // The line range belongs to the first mode alone. OnApply follows the same rule and writes the
    // lines only for index 0.
    const bool on = ExposureActiveSupported() && Item<QComboBox>(kExposureActive)->currentIndex() == 0;
    for (int id : {kStartLine, kStartUpDown, kEndLine, kEndUpDown})
        Item<QWidget>(id)->setEnabled(on);
}

void CIoAdvancedPage::OnExposureActiveModeChanged()
{
    UpdateLineEdits();
    SetModified();
}

void CIoAdvancedPage::UpdateUartControls()
{
    const bool on = Item<QCheckBox>(kUartEnable)->isChecked();
    // The rate and line mode lists are left out on purpose of use: they can be set while the port
    // is off, and OnUartEnable picks up the choice when it is switched on.
    for (int id : {kTransmit, kSend, kRecv})
        Item<QWidget>(id)->setEnabled(on);
}

void CIoAdvancedPage::OnUartEnable()
{
    const bool on = Item<QCheckBox>(kUartEnable)->isChecked();
    // Compared as booleans, so a click that ends in the stored state causes no profile or camera
    // write. Without shared settings nothing is stored, and only the controls follow the check
    // box.
    if (m_context.uart && (m_context.uart->enable != 0) != on) {
        m_context.uart->enable = on ? 1 : 0;
        AppProfile().WriteInt(kSettings, QStringLiteral("UartEnable"), on ? 1 : 0);
        WriteIo(kUartEnableWrite, on ? 1 : 0);
    }
    // These come after `enable` is stored because both return early while it is 0. On switching
    // on, they store and send whatever was chosen while the port was off; on switching off, they
    // do nothing.
    OnBaudRate();
    OnLineMode();
    UpdateUartControls();
}

void CIoAdvancedPage::OnBaudRate()
{
    if (!m_context.uart || !m_context.uart->enable)
        return;
    // The clamp also turns -1, a list without a selection, into rate 0.
    const int index = std::clamp(Item<QComboBox>(kBaudRate)->currentIndex(), 0, kBaudRateMax);
    m_context.uart->baudRateIndex = std::uint8_t(index);
    AppProfile().WriteInt(kSettings, QStringLiteral("UartBaudrate"), index);
    WriteIo(kBaudRateWrite, index);
}

void CIoAdvancedPage::OnLineMode()
{
    if (!m_context.uart || !m_context.uart->enable)
        return;
    // Anything but the second entry counts as 0, including no selection.
    const int mode = Item<QComboBox>(kLineMode)->currentIndex() == 1 ? 1 : 0;
    m_context.uart->lineMode = std::uint8_t(mode);
    AppProfile().WriteInt(kSettings, QStringLiteral("UartLinemode"), mode);
    WriteIo(kLineModeWrite, mode);
}

void CIoAdvancedPage::OnSend()
{
    auto* edit = Item<QLineEdit>(kTransmit);
    // The text is checked before the camera is looked at, so an invalid entry is reported even
    // with no camera present.
    const std::optional<std::uint8_t> byte = ParseUartByte(edit->text());
    if (!byte) {
        edit->setFocus();
        AfxMessageBox(IoAdvancedPageStr("ids_inputv"), MB_ICONINFORMATION);
        return;
    }
    // Exactly one byte goes out per click, passed by the address of the value inside the optional.
    if (m_context.uartCalls.write && m_context.camera)
        m_context.uartCalls.write(m_context.camera, &*byte, 1);
}

void CIoAdvancedPage::OnReceive()
{
    if (!m_context.uartCalls.read || !m_context.camera)
        return;
    // A read asks for up to two bytes; the buffer size and the count passed below have to stay
    // equal.
    unsigned char buffer[2] = {0, 0};
    const int got = m_context.uartCalls.read(m_context.camera, buffer, 2);
    QString text;
    // Two bytes are joined with the first as the low one: 0x34 then 0x12 shows "1234". Any other
    // return value is shown itself in eight hex digits, so -1 appears as "ffffffff"; the length
    // tells the two cases apart.
    if (got == 2)
        text = QStringLiteral("%1").arg(unsigned(buffer[0] | buffer[1] << 8), 4, 16, QLatin1Char('0'));
    else
        text = QStringLiteral("%1").arg(std::uint32_t(got), 8, 16, QLatin1Char('0'));
    Item<QLineEdit>(kReceive)->setText(text);
}

// Validates first and writes afterwards. A refused line number returns false before anything on
// the page has been sent or stored, leaving the focus in the field at fault.
bool CIoAdvancedPage::OnApply()
{
    camsdk::ICameraDevice* camera = m_context.camera;
    if (ExposureActiveSupported() && camera) {
        const int mode = Item<QComboBox>(kExposureActive)->currentIndex();
        if (mode == 0) {
            // Both lines are checked before either is written.
            std::uint32_t lines[2] = {0, 0};
            const int ids[2] = {kStartLine, kEndLine};
            for (int i = 0; i < 2; ++i) {
                const std::optional<std::uint32_t> value = ParseUnsignedField(Item<QLineEdit>(ids[i])->text());
                if (!value) {
                    Item<QLineEdit>(ids[i])->setFocus();
                    AfxMessageBox(IoAdvancedPageStr("ids_inputv"), MB_ICONINFORMATION);
                    return false;
                }
                lines[i] = *value;
            }
            // The lines go out ahead of the mode, so they are already in place when the camera is
            // switched to the mode that uses them.
            WriteIo(kStartLineWrite, int(lines[0]));
            WriteIo(kEndLineWrite, int(lines[1]));
        }
        WriteIo(kExposureActiveWrite, mode == 1 ? 1 : 0);
    }
    const bool mix = Item<QCheckBox>(kTriggerMix)->isChecked();
    // Only a real change is stored and announced; applying the page again with the same setting
    // skips the profile, the callback and the messages.
    if (mix != (TriggerMix() != 0)) {
        // The shared value is updated before the callback and the messages, so whoever reacts to
        // them reads the new setting.
        TriggerMix() = mix ? 1 : 0;
        AppProfile().WriteInt(kSettings, QStringLiteral("TriggerMix"), mix ? 1 : 0);
        if (m_context.triggerMixChanged)
            m_context.triggerMixChanged();
        if (m_context.mainWindow) {
            // Posted rather than called directly, so the main window handles both after this
            // handler has returned to the message loop.
            PostMessage(m_context.mainWindow, wm::LiveFlip, 1, 0);
            PostMessage(m_context.mainWindow, wm::LiveFlip, 2, 0);
        }
    }
    // The list index is the option value: 0 for the first entry, 1 for the second, matching how
    // OnInitDialog reads it.
    if (ShutterModeSupported() && camera)
        camera->SetOption(camsdk::kOptionShutterMode, Item<QComboBox>(kShutter)->currentIndex());
    return CMFCPropertyPage::OnApply();
}
