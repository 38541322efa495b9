/*
 * Runs three modal dialogs that act directly on camera libraries. The factory dialog pushes its
 * settings out on OK and reports whether the factory switch flipped. The vendor and offset dialogs
 * ask a callback for the camera at each send instead of keeping a pointer, and do nothing when it
 * gives none. In these two, input that fails its check moves the focus to its field, shows a
 * message and sends nothing.
 */
#include "dialogs/ServiceDlgs.h"

#include "core/ErrorBoxes.h"
#include "core/ServiceInput.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "ui/SpinButtonCtrl.h"
#include "ui/Texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// Each flag is passed twice to the flag calls, first as the new value (or 0) and then as the bit
// concerned. The first goes to the network call, the other two to the private-flag calls.
constexpr unsigned kNetworkFactoryFlag = 0x20;
constexpr unsigned kIppFlag = 0x2000;
constexpr unsigned kSimdFlag = 0x4000;

QLineEdit* MakeEdit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(CDialog::ControlName(id));
    return edit;
}

// The row has no parent yet: the caller must add it to a layout, which then owns it. Zero spacing
// sets the spin button against its edit.
QHBoxLayout* EditWithSpin(QLineEdit* edit, CSpinButtonCtrl* spin)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(edit);
    row->addWidget(spin);
    return row;
}

// The focus moves before the box opens, so the user comes back to the field that needs correcting.
// A null widget skips that step.
void ShowInformation(QWidget* focus, const char16_t* key)
{
    if (focus)
        focus->setFocus();
    AfxMessageBox(Text(key), MB_ICONINFORMATION);
}

const QString kServiceDlgsSettings = QStringLiteral("Settings");
const QString kAdOffset = QStringLiteral("AdOffset");

} // namespace

// --- Factory settings ---

CSecretDlg::CSecretDlg(const ServiceFlagCalls& calls, bool factoryModeOff, QWidget* parent)
    : CDialog(parent), m_calls(calls), m_factoryModeOff(factoryModeOff)
{
    setWindowTitle(QStringLiteral("Secret"));
    auto* factory = new QGroupBox(QStringLiteral("Factory Mode"), this);
    m_disable = new QRadioButton(QStringLiteral("Disable"), factory);
    m_disable->setObjectName(ControlName(kDisableId));
    m_enable = new QRadioButton(QStringLiteral("Enable"), factory);
    m_enable->setObjectName(ControlName(kEnableId));
    auto* factoryRow = new QHBoxLayout(factory);
    factoryRow->addWidget(m_disable);
    factoryRow->addWidget(m_enable);

    m_frameRate = MakeEdit(this, kFrameRateEditId);
    m_spin = new CSpinButtonCtrl(this);
    m_spin->setObjectName(ControlName(kFrameRateSpinId));
    m_spin->SetBuddy(m_frameRate);
    m_ipp = new QCheckBox(QStringLiteral("IPP"), this);
    m_ipp->setObjectName(ControlName(kIppId));
    m_simd = new QCheckBox(QStringLiteral("SIMD"), this);
    m_simd->setObjectName(ControlName(kSimdId));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Frame rate (%):"), EditWithSpin(m_frameRate, m_spin));
    auto* flags = new QHBoxLayout;
    flags->addWidget(m_ipp);
    flags->addWidget(m_simd);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(factory);
    layout->addLayout(form);
    layout->addLayout(flags);
    layout->addWidget(MakeOkCancelButtons());
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CSecretDlg::OnInitDialog()
{
    (m_factoryModeOff ? m_disable : m_enable)->setChecked(true);
    // Five characters are just enough for 10000, the top of the spin range.
    m_frameRate->setMaxLength(5);
    m_frameRate->setText(QString::number(velcor_get_framerate()));
    m_spin->SetRange32(1, 10000);
    // Without the getter the flags count as 0 and both boxes start unchecked.
    const unsigned flags = m_calls.getPrivateFlag ? m_calls.getPrivateFlag() : 0;
    m_ipp->setChecked(flags & kIppFlag);
    m_simd->setChecked(flags & kSimdFlag);
}

void CSecretDlg::OnOK()
{
    // The old switch must be read before the next line overwrites it. Opened with factory mode off
    // and closed with Enable chosen, the member goes from true to false and the change is
    // reported.
    const bool before = m_factoryModeOff;
    m_factoryModeOff = m_disable->isChecked();
    m_flagChanged = m_factoryModeOff != before;
    // The library's argument is the inverse of the member: 1 means factory mode on. The call is
    // made even when the switch did not change.
    velcor_factorymode(m_factoryModeOff ? 0 : 1);
    if (m_calls.networkPriFlag)
        m_calls.networkPriFlag(m_factoryModeOff ? 0 : kNetworkFactoryFlag, kNetworkFactoryFlag);
    if (m_calls.putPrivateFlag) {
        // One call for each flag, so each names a single bit. With only IPP checked the calls pass
        // 0x2000 with 0x2000, then 0 with 0x4000.
        m_calls.putPrivateFlag(m_ipp->isChecked() ? kIppFlag : 0, kIppFlag);
        m_calls.putPrivateFlag(m_simd->isChecked() ? kSimdFlag : 0, kSimdFlag);
    }
    // A text that is no number gives 0, which the library refuses and so keeps its rate.
    velcor_set_framerate(m_frameRate->text().trimmed().toUInt());
    CDialog::OnOK();
}

// --- Vendor request ---

CVenReqDlg::CVenReqDlg(ServiceCameraFn camera, QWidget* parent) : CDialog(parent), m_camera(std::move(camera))
{
    setWindowTitle(QStringLiteral("VenReq"));
    m_request = MakeEdit(this, kRequestId);
    m_direction = new QComboBox(this);
    m_direction->setObjectName(ControlName(kDirectionId));
    m_direction->addItems({QStringLiteral("OUT"), QStringLiteral("IN")});
    m_direction->setCurrentIndex(0);
    m_index = MakeEdit(this, kIndexId);
    m_value = MakeEdit(this, kValueId);
    m_length = MakeEdit(this, kLengthId);
    m_buffer = MakeEdit(this, kBufferId);
    m_result = new QLabel(QStringLiteral("RESULT:"), this);
    m_result->setObjectName(ControlName(kResultId));
    m_obscure = new QCheckBox(QStringLiteral("Obscure"), this);
    m_obscure->setObjectName(ControlName(kObscureId));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Request:"), m_request);
    form->addRow(QStringLiteral("Direction:"), m_direction);
    form->addRow(QStringLiteral("Index:"), m_index);
    form->addRow(QStringLiteral("Value:"), m_value);
    form->addRow(QStringLiteral("Length:"), m_length);
    form->addRow(QStringLiteral("Buffer:"), m_buffer);

    QPushButton* send = nullptr;
    // The OK button becomes Send, so pressing it arrives in OnOK.
    QDialogButtonBox* buttons = MakeOkCancelButtons(&send);
    send->setText(QStringLiteral("Send"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_result);
    layout->addWidget(m_obscure);
    layout->addWidget(buttons);
    m_buffer->setMinimumWidth(360);
}

QString CVenReqDlg::ResultText(HRESULT code)
{
    if (code == S_OK)
        return QStringLiteral("HRESULT: OK");
    if (code == E_FAIL)
        return QStringLiteral("HRESULT: FAIL");
    // The cast to unsigned keeps a negative code at eight digits: E_INVALIDARG shows as
    // 0x80070057, and a code of 1 as 0x00000001.
    return QStringLiteral("HRESULT: 0x%1").arg(std::uint32_t(code), 8, 16, QLatin1Char('0'));
}

void CVenReqDlg::OnOK()
{
    // CDialog::OnOK is deliberately not called, since it would close the dialog after one request.
    Send();
}

// Checks the four hex fields first, then makes one request in the chosen direction and shows its
// code. Each early return leaves the previous result text standing.
void CVenReqDlg::Send()
{
    camsdk::ICameraDevice* camera = m_camera ? m_camera() : nullptr;
    if (!camera)
        return;
    const int obscure = m_obscure->isChecked() ? 1 : 0;
    const int direction = m_direction->currentIndex() == 1 ? 1 : 0;

    std::uint32_t fields[4] = {};
    // The order here must match the fields read below: request, value, index, length. It differs
    // from the form, where the index comes before the value.
    QLineEdit* const edits[4] = {m_request, m_value, m_index, m_length};
    for (int i = 0; i < 4; ++i) {
        const std::optional<std::uint32_t> number = service::ParseHex(edits[i]->text());
        // The first field that does not parse ends the send, so one message is shown at a time.
        if (!number) {
            ShowInformation(edits[i], u"ids_inputv");
            return;
        }
        fields[i] = *number;
    }
    // The three casts keep the low 16 bits, and the request is cut to 8 bits at the call: a typed
    // 1A2 is sent as A2.
    const auto request = std::uint16_t(fields[0]);
    const auto value = std::uint16_t(fields[1]);
    const auto index = std::uint16_t(fields[2]);
    const std::uint32_t length = fields[3];
    // The buffer is made as long as the typed length: a bound keeps a mistyped
    // length from asking for gigabytes.
    if (length > service::kMaxVendorLength) {
        ShowInformation(m_length, u"ids_outofrange");
        return;
    }

    // Zero-filled to the requested length; a length of 0 gives an empty buffer.
    std::vector<std::uint8_t> buffer(length, 0);
    unsigned transferred = 0;
    HRESULT code = S_OK;
    if (direction == 1) {
        code = camera->VendorRequest(obscure, static_cast<unsigned char>(request), 1, value, index,
                                     buffer.data(), length, &transferred);
        if (code == S_OK) {
            // Written in hex because Send parses this box as hex on the next request: 18 bytes
            // transferred show as 12.
            m_length->setText(QString::number(transferred, 16));
            // The smaller count keeps the formatting inside the buffer should the camera report
            // more bytes than were asked for.
            m_buffer->setText(service::FormatHexBuffer(buffer.data(), std::min<std::size_t>(transferred, length)));
        } else {
            // Clears the bytes of an earlier read, which would otherwise look like the answer to
            // this failed one.
            m_buffer->clear();
        }
    } else {
        // With a length of 0 the buffer text is not parsed at all.
        if (length)
            buffer = service::ParseHexBuffer(m_buffer->text(), length);
        code = camera->VendorRequest(obscure, static_cast<unsigned char>(request), 0, value, index,
                                     buffer.data(), length, &transferred);
    }
    m_result->setText(ResultText(code));
}

// --- A/D offset ---

CAdOffsetDlg::CAdOffsetDlg(ServiceCameraFn camera, QWidget* parent) : CDialog(parent), m_camera(std::move(camera))
{
    setWindowTitle(QStringLiteral("A/D Offset"));
    m_edit = MakeEdit(this, kOffsetEditId);
    m_spin = new CSpinButtonCtrl(this);
    m_spin->setObjectName(ControlName(kSpinId));
    m_spin->SetBuddy(m_edit);
    auto* range = new QLabel(QStringLiteral("[-255, 255]"), this);

    QDialogButtonBox* buttons = MakeOkCancelButtons();
    QPushButton* apply = buttons->addButton(QStringLiteral("Apply"), QDialogButtonBox::ApplyRole);
    apply->setObjectName(ControlName(kApplyId));
    // The apply role does not close the dialog. The lambda drops Apply's answer, which matters
    // only to OnOK.
    connect(apply, &QPushButton::clicked, this, [this] { Apply(); });

    auto* row = EditWithSpin(m_edit, m_spin);
    row->addSpacing(8);
    row->addWidget(range);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CAdOffsetDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_ADOFFSET"));
    // Four characters are just enough for -255.
    m_edit->setMaxLength(4);
    m_spin->SetRange32(-255, 255);
    // The cast reads the low 16 bits as a signed number, so a stored 65526 becomes -10. The clamp
    // then brings a value such as 300 to 255, and a missing one starts at 0.
    const int stored = std::int16_t(AppProfile().GetInt(kServiceDlgsSettings, kAdOffset, 0));
    m_edit->setText(QString::number(std::clamp(stored, -255, 255)));
}

bool CAdOffsetDlg::Apply()
{
    // The text is parsed before the camera is asked for, so an input error is reported even with
    // no camera present.
    const service::OffsetInput input = service::ParseAdOffset(m_edit->text());
    if (input.error == service::OffsetError::Input) {
        ShowInformation(m_edit, u"ids_inputv");
        return false;
    }
    if (input.error == service::OffsetError::Range) {
        ShowInformation(m_edit, u"ids_outofrange");
        return false;
    }
    camsdk::ICameraDevice* camera = m_camera ? m_camera() : nullptr;
    if (!camera)
        return false;
    const HRESULT code = camera->SetAdOffset(static_cast<short>(input.offset));
    // Negative codes are failures; S_OK and other codes from 0 up count as success.
    if (code < 0) {
        ShowErrorCodeBox(std::uint32_t(code));
        return false;
    }
    // Reached only after the camera took the offset, so a refused one is not stored. The parser
    // decides through its store flag whether this input is to be kept.
    if (input.store)
        AppProfile().WriteInt(kServiceDlgsSettings, kAdOffset, input.offset);
    return true;
}

void CAdOffsetDlg::OnOK()
{
    if (Apply())
        CDialog::OnOK();
}

// --- Runs ---

bool RunSecretDialog(const ServiceFlagCalls& calls, bool& factoryModeOff, QWidget* parent)
{
    CSecretDlg dialog(calls, factoryModeOff, parent);
    if (dialog.DoModal() != IDOK)
        return false;
    // Copied on OK only. A false return can also follow an OK that left the switch alone but did
    // send the frame rate and the other flags.
    factoryModeOff = dialog.FactoryModeOff();
    return dialog.FlagChanged();
}

void RunVendorRequestDialog(ServiceCameraFn camera, QWidget* parent)
{
    CVenReqDlg dialog(std::move(camera), parent);
    dialog.DoModal();
}

void RunAdOffsetDialog(ServiceCameraFn camera, QWidget* parent)
{
    CAdOffsetDlg dialog(std::move(camera), parent);
    dialog.DoModal();
}
