/*
 * These panes adjust a camera's colour, HDR, defect correction, sharpness, denoise and negative
 * image, and one pane holds two buttons that post video commands. InitCameraDialog connects the
 * handlers and sets starting ranges, SetupFromCamera enables what the attached camera can do and
 * loads its values, and the slider and button handlers write changes back. A write goes to the SDK
 * device, to a network parameter, or to a capture session whose bridge bits choose between chip
 * registers and interfaces. Static tables tie sliders, texts and properties together, and their
 * row number also indexes the per-property state. On network cameras a dragging flag spans move
 * and release, so change notifications don't move a slider the user is holding.
 */
#include "camera/ColourMiscDlgs.h"

#include "camera/CameraDialogs.h"
#include "camera/ColourAdjustRules.h"
#include "camera/ColourMiscIds.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/CameraModel.h"
#include "libs/camsdk/NetDeviceInfo.h"
#include "libs/camsdk/SdkEntryPoints.h"
#include "libs/velcor/VideoClassInterfaces.h"
#include "libs/velcor/velcor.h"
#include "platform/Messages.h"
#include "res/CommandIds.h"
#include "ui/Texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QPushButton>
#include <QSlider>

#include <cstring>

namespace {

using camsdk::ICameraDevice;

// The five colour properties in the order Defaults sends them.
struct ColourProperty
{
    // Control ids of the slider and its text, then the network parameter id that Entry, NetGet and
    // NetPut take.
    int slider, text, netId;
    // Range and neutral value used for SDK cameras, for an empty pane and for properties a camera
    // doesn't support.
    colour::StandardRange standard;
    // Member pointers let one loop serve all five properties; a call reads
    // (device->*p.get)(&value).
    HRESULT (ICameraDevice::*get)(int*);
    HRESULT (ICameraDevice::*set)(int);
    // Set for hue, saturation and brightness, which are neither read nor moved while Colour() is
    // false. Contrast and gamma work either way.
    bool colourOnly;
};
// The row number also indexes m_dragging, m_supported, m_defaults and kVideo, and SetupVideoClass
// tests rows 0 and 2 by number. Reordering rows means changing all of those together.
const ColourProperty kColour[5] = {
    {colour_ids::kHueSlider, colour_ids::kHueText, camsdk::kNetHue, colour::kHue, &ICameraDevice::GetHue,
     &ICameraDevice::SetHue, true},
    {colour_ids::kSaturationSlider, colour_ids::kSaturationText, camsdk::kNetSaturation, colour::kSaturation,
     &ICameraDevice::GetSaturation, &ICameraDevice::SetSaturation, true},
    {colour_ids::kBrightnessSlider, colour_ids::kBrightnessText, camsdk::kNetBrightness, colour::kBrightness,
     &ICameraDevice::GetBrightness, &ICameraDevice::SetBrightness, true},
    {colour_ids::kContrastSlider, colour_ids::kContrastText, camsdk::kNetContrast, colour::kContrast,
     &ICameraDevice::GetContrast, &ICameraDevice::SetContrast, false},
    {colour_ids::kGammaSlider, colour_ids::kGammaText, camsdk::kNetGamma, colour::kGamma, &ICameraDevice::GetGamma,
     &ICameraDevice::SetGamma, false},
};
// Row of gamma in kColour. CCameraHSBDlg formats this row with GammaText instead of printing the
// plain integer.
constexpr int kGammaIndex = 4;

// Finds the kColour row of a slider. The answer is -1 for an id that isn't in the table, so
// callers must test it before indexing.
int ColourIndexOfSlider(int slider)
{
    for (int i = 0; i < 5; ++i)
        if (kColour[i].slider == slider)
            return i;
    return -1;
}

} // namespace

// ---------------------------------------------------------------------------
// Colour adjustment of SDK and network cameras

void CCameraHSBDlg::InitCameraDialog(const QString& templateName)
{
    for (const ColourProperty& p : kColour)
        ConnectSlider(p.slider);
    ConnectClick(colour_ids::kDefaults, [this] { OnDefaults(); });
    CBalanceGroupDlg::InitCameraDialog(templateName);
    // Ranges go in before the values, because a QSlider clamps a new value to the range it has at
    // that moment.
    for (const ColourProperty& p : kColour)
        SetSliderRange(p.slider, p.standard.minimum, p.standard.maximum);
    OnDefaults(); // no camera yet: the neutral values
}

// Needs both a kind this pane can drive and a live camera object. Video-class cameras count as not
// attached here and are handled by CCameraHSBUvcDlg.
bool CCameraHSBDlg::Attached() const
{
    return (Kind() == CameraKindSdk || Kind() == CameraKindNetwork) && CameraObject();
}

bool CCameraHSBDlg::Dragging(int sliderId) const
{
    const int i = ColourIndexOfSlider(sliderId);
    // The index test comes first, so an unknown slider never reaches m_dragging[-1].
    return i >= 0 && m_dragging[i];
}

// Puts a value into the slider and its text. Either control may be absent, and then only the other
// one is updated.
void CCameraHSBDlg::Show(int index, int value)
{
    const ColourProperty& p = kColour[index];
    if (QSlider* slider = Slider(p.slider))
        slider->setValue(value);
    if (QWidget* text = Control(p.text))
        text->setProperty("text", index == kGammaIndex ? colour::GammaText(value, true, State().decimalSeparator)
                                                        : QString::number(value));
}

// Decides ranges and enabled states first and loads values last, so that the loaded values meet
// the ranges of the new camera.
void CCameraHSBDlg::SetupFromCamera()
{
    const bool attached = Attached();
    const bool network = attached && Kind() == CameraKindNetwork;
    // Matters for network cameras only, where Defaults is offered as soon as one of the five
    // properties is supported. An SDK camera gets Defaults in any case.
    bool anySupported = false;
    for (const ColourProperty& p : kColour) {
        bool on = attached && (!p.colourOnly || Colour());
        if (network) {
            const wb::NetEntry entry = Entry(p.netId);
            anySupported = anySupported || entry.supported;
            on = on && entry.supported;
            // A network camera brings its own limits for each parameter, so the standard range
            // doesn't apply.
            SetSliderRange(p.slider, entry.minimum, entry.maximum);
        } else {
            SetSliderRange(p.slider, p.standard.minimum, p.standard.maximum);
        }
        Enable(p.slider, on);
    }
    Enable(colour_ids::kDefaults, attached && (Kind() == CameraKindSdk || anySupported));
    if (attached)
        ReloadValues(0);
}

// Reads all five values again and shows them; the reset mode plays no part. It relies on
// SetupFromCamera having set the ranges.
void CCameraHSBDlg::ReloadValues(int /*resetMode*/)
{
    if (!Attached())
        return;
    ICameraDevice* device = Device();
    for (int i = 0; i < 5; ++i) {
        const ColourProperty& p = kColour[i];
        // Starting value for an SDK camera. It is what the pane shows for hue, saturation and
        // brightness without colour, and for a getter that fails without writing.
        int value = p.standard.neutral;
        // For a network camera this default is shown only when the property is skipped for lack of
        // colour; a property that is read starts again from neutral below.
        if (!device)
            value = Entry(p.netId).defaultValue;
        if (!p.colourOnly || Colour()) {
            if (device) {
                (device->*p.get)(&value); // a failed read keeps the preset
            } else {
                // Shown if NetGet leaves the variable alone.
                value = p.standard.neutral;
                NetGet(p.netId, value);
            }
        }
        Show(i, value);
    }
}

// Updates the text and sends the position at once, on every move. An SDK device has precedence;
// otherwise the network parameter is written, if the camera supports it.
void CCameraHSBDlg::OnSliderMoved(int id, int position)
{
    const int i = ColourIndexOfSlider(id);
    if (i < 0 || !Attached() || (kColour[i].colourOnly && !Colour()))
        return;
    const ColourProperty& p = kColour[i];
    if (QWidget* text = Control(p.text))
        text->setProperty("text", i == kGammaIndex ? colour::GammaText(position, true, State().decimalSeparator)
                                                    : QString::number(position));
    if (ICameraDevice* device = Device()) {
        (device->*p.set)(position);
    } else if (Kind() == CameraKindNetwork && Entry(p.netId).supported) {
        // The flag goes up before the put, so that a change notification caused by it is already
        // ignored by OnNetParamChanged.
        m_dragging[i] = true;
        NetPut(p.netId, position);
    }
}

// Ends a drag. For a network camera the value is read back, so the slider settles on what the
// camera holds, which may differ from the position that was sent.
void CCameraHSBDlg::OnSliderReleased(int id)
{
    const int i = ColourIndexOfSlider(id);
    if (i < 0)
        return;
    // Cleared ahead of the camera tests, so the flag can't stay set when the camera has gone away
    // during the drag.
    m_dragging[i] = false;
    const ColourProperty& p = kColour[i];
    if (Kind() != CameraKindNetwork || !Attached() || !Entry(p.netId).supported)
        return;
    int value = Entry(p.netId).defaultValue;
    NetGet(p.netId, value);
    // False only if a new drag began while NetGet was running; the value just read must not
    // disturb that drag.
    if (!m_dragging[i])
        Show(i, value);
}

// Takes over a change reported by the camera. A report during a drag is dropped without loss,
// because OnSliderReleased reads the value again.
void CCameraHSBDlg::OnNetParamChanged(int id, int value)
{
    for (int i = 0; i < 5; ++i)
        if (kColour[i].netId == id && !m_dragging[i])
            Show(i, value);
}

// Has three outcomes: an SDK device gets the standard neutral values, a network camera gets its
// own defaults, and without a camera only the display changes.
void CCameraHSBDlg::OnDefaults()
{
    if (ICameraDevice* device = Device()) {
        for (int i = 0; i < 5; ++i) {
            const ColourProperty& p = kColour[i];
            // Without colour the first three properties are not sent, yet the loop at the end
            // still shows their neutral values.
            if (!p.colourOnly || Colour())
                (device->*p.set)(p.standard.neutral);
        }
    } else if (Kind() == CameraKindNetwork && Attached()) {
        for (int i = 0; i < 5; ++i) {
            const wb::NetEntry entry = Entry(kColour[i].netId);
            if (entry.supported)
                NetPut(kColour[i].netId, entry.defaultValue);
            Show(i, entry.defaultValue);
        }
        // Leaving here keeps the last loop from replacing the camera's defaults on screen with the
        // standard neutral values.
        return;
    }
    for (int i = 0; i < 5; ++i)
        Show(i, kColour[i].standard.neutral);
}

// ---------------------------------------------------------------------------
// Colour adjustment of the fbs bridge

namespace {
struct FbsColour
{
    // Here value is the number velcor_get_fbs and velcor_put_fbs take for the property, not a
    // setting. The setting runs from 0 to maximum, and preset is what Defaults sends.
    int slider, text, value, preset, maximum;
};
// Presets sit just above the middle of the range: 8 of 0 to 15 for saturation and contrast, 32 of
// 0 to 63 for gamma.
const FbsColour kFbsColour[3] = {{colour_ids::kSaturationSlider, colour_ids::kSaturationText, 66, 8, 15},
                                 {colour_ids::kContrastSlider, colour_ids::kContrastText, 67, 8, 15},
                                 {colour_ids::kGammaSlider, colour_ids::kGammaText, 72, 32, 63}};
} // namespace

void CCameraHSBFbsDlg::InitCameraDialog(const QString& templateName)
{
    for (const FbsColour& c : kFbsColour)
        ConnectSlider(c.slider);
    ConnectClick(colour_ids::kDefaults, [this] { OnDefaults(); });
    CBalanceGroupDlg::InitCameraDialog(templateName);
    // The minimum is 0 for all three rows, which is why the table has no field for it.
    for (const FbsColour& c : kFbsColour)
        SetSliderRange(c.slider, 0, c.maximum);
    OnDefaults();
}

// True only with an open capture session whose bridge has the fbs bit. This pane makes no velcor
// call without checking it first.
bool CCameraHSBFbsDlg::Fbs() const
{
    return Capture() && (Bridge() & colour::kBridgeFbs);
}

// Without an fbs bridge the controls are disabled and keep the values they last showed.
void CCameraHSBFbsDlg::SetupFromCamera()
{
    const bool fbs = Fbs();
    for (const FbsColour& c : kFbsColour)
        Enable(c.slider, fbs);
    Enable(colour_ids::kDefaults, fbs);
    if (!fbs)
        return;
    for (const FbsColour& c : kFbsColour) {
        std::int32_t value = c.preset;
        // A failed read skips ShowValue, so the control keeps its earlier value; the preset in the
        // variable is not shown.
        if (velcor_get_fbs(Capture(), c.value, &value) >= 0)
            ShowValue(c.slider, c.text, value);
    }
}

void CCameraHSBFbsDlg::OnCaptureStateChanged(int /*on*/, std::uint32_t bits)
{
    // Either bit is enough to reload the pane: 0x30 contains 0x20 and reloads, while 0x10 alone
    // does nothing.
    if (bits & (0x2 | 0x20))
        SetupFromCamera();
}

void CCameraHSBFbsDlg::OnSliderMoved(int id, int position)
{
    // Each slider appears in one row, so at most one property is written for a move.
    for (const FbsColour& c : kFbsColour)
        if (c.slider == id && Fbs()) {
            SetValueText(c.text, position);
            velcor_put_fbs(Capture(), c.value, position);
        }
}

// Shows the presets even without a camera, which is how InitCameraDialog fills the pane, and
// writes them only when an fbs bridge is there.
void CCameraHSBFbsDlg::OnDefaults()
{
    const bool fbs = Fbs();
    for (const FbsColour& c : kFbsColour) {
        ShowValue(c.slider, c.text, c.preset);
        if (fbs)
            velcor_put_fbs(Capture(), c.value, c.preset);
    }
}

// ---------------------------------------------------------------------------
// Miscellaneous options of SDK and network cameras

namespace {
using misc_ids::kNegative, misc_ids::kTone, misc_ids::kLowNoise, misc_ids::kDemosaic, misc_ids::kAntiShutter,
      misc_ids::kHighFullWell;
} // namespace

// The microscope switch selects the variant: anti-shutter box and tone curve list when true, high
// full well box when false. The other methods test it before they touch these controls.
CCameraMiscBaseDlg::CCameraMiscBaseDlg(const CameraState& state, bool microscope)
    : CBalanceGroupDlg(state), m_microscope(microscope)
{
}

// Reads the 64-bit flags out of the stored model. No model gives 0, which turns off the options
// that depend on a flag being set.
std::uint64_t CCameraMiscBaseDlg::ModelFlags() const
{
    if (!State().model)
        return 0;
    std::uint64_t flags = 0;
    // Copying the bytes at the field's offset works for a buffer of any alignment, where reading
    // through a cast pointer would need an aligned one.
    std::memcpy(&flags, State().model->data() + offsetof(camsdk::CameraModel, flags), sizeof flags);
    return flags;
}

// Tests for the absence of the mono flag, so it also answers true when there is no model. Callers
// therefore combine it with a check for a device.
bool CCameraMiscBaseDlg::ColourModel() const
{
    return !(ModelFlags() & camsdk::kModelFlagMono);
}

void CCameraMiscBaseDlg::InitCameraDialog(const QString& templateName)
{
    Ensure<QCheckBox>(kNegative);
    Ensure<QCheckBox>(kLowNoise);
    Ensure<QComboBox>(kDemosaic);
    ConnectClick(kNegative, [this] { OnNegative(); });
    ConnectClick(kLowNoise, [this] { OnBox(kLowNoise, camsdk::kOptionLowNoise); });
    ConnectClick(misc_ids::kDefaults, [this] { OnDefaults(); });
    connect(Ensure<QComboBox>(kDemosaic), &QComboBox::activated, this, [this](int i) { OnDemosaicChosen(i); });
    if (m_microscope) {
        Ensure<QCheckBox>(kAntiShutter);
        ConnectClick(kAntiShutter, [this] { OnBox(kAntiShutter, camsdk::kOptionAntiShutterEffect); });
        connect(Ensure<QComboBox>(kTone), &QComboBox::activated, this, [this](int i) { OnToneChosen(i); });
    } else {
        Ensure<QCheckBox>(kHighFullWell);
        ConnectClick(kHighFullWell, [this] { OnBox(kHighFullWell, camsdk::kOptionHighFullWell); });
    }
    CBalanceGroupDlg::InitCameraDialog(templateName);
    // The tip is added to the label that is already there, as in "label (tip)". Running this twice
    // on the same box would add it twice.
    if (QWidget* box = Control(kLowNoise))
        box->setProperty("text", box->property("text").toString() + QStringLiteral(" (") + Text(u"ids_lntip")
                                     + QStringLiteral(")"));
    if (m_microscope) {
        auto* tone = Ensure<QComboBox>(kTone);
        tone->clear();
        // The order is part of the mapping between list index and option value: OnDefaults pairs
        // index 0, the log entry, with tone value 2.
        tone->addItems({Text(u"ids_log"), Text(u"ids_poly"), Text(u"ids_dis")});
        tone->setCurrentIndex(0);
    }
}

// Switches the list between four methods and a single "not available" entry. The two lists differ
// in length, so the length is enough to tell which one is loaded.
void CCameraMiscBaseDlg::FillDemosaic(bool colourModel)
{
    const int items = colourModel ? 4 : 1;
    // An unchanged list is left alone, which keeps the current selection and avoids a needless
    // rebuild.
    if (items == m_demosaicItems)
        return;
    m_demosaicItems = items;
    auto* combo = Ensure<QComboBox>(kDemosaic);
    combo->clear();
    if (colourModel)
        combo->addItems({Text(u"ids_bilinear"), Text(u"ids_ea"), Text(u"ids_vng"), Text(u"ids_ahd")});
    else
        combo->addItem(Text(u"ids_na"));
    combo->setCurrentIndex(0);
}

// Sets what the camera type and model allow, then lets ReloadValues read the state and disable
// boxes whose option can't be read.
void CCameraMiscBaseDlg::SetupFromCamera()
{
    ICameraDevice* device = Device();
    // Negative and Defaults work through either route; low noise, demosaic and the variant's box
    // need an SDK device.
    const bool attached = device || NetCamera();
    Enable(kNegative, attached);
    Enable(misc_ids::kDefaults, attached);
    if (m_microscope)
        Enable(kTone, attached);
    Enable(kLowNoise, device && (ModelFlags() & camsdk::kModelFlagLowNoise));
    if (m_microscope) {
        int value = 0;
        // Here the option is probed by reading it, and only E_NOTIMPL counts as missing. ReadBox
        // is stricter afterwards and disables the box on any failed read.
        Enable(kAntiShutter, device && device->GetOption(camsdk::kOptionAntiShutterEffect, &value) != E_NOTIMPL);
    } else {
        Enable(kHighFullWell, device && (ModelFlags() & camsdk::kModelFlagHighFullWell));
    }
    Enable(kDemosaic, device && ColourModel());
    if (!attached)
        return;
    // Must come before ReloadValues: a rebuilt list starts at index 0, and the reload then selects
    // the method the camera uses.
    FillDemosaic(device && ColourModel());
    ReloadValues(0);
}

// Shows an on/off option, treating any nonzero value as on. The caller must have checked that
// Device() isn't null. A failed read unchecks and disables the box, and a later success does not
// enable it again; SetupFromCamera does that.
void CCameraMiscBaseDlg::ReadBox(int id, unsigned option)
{
    int value = 0;
    if (Device()->GetOption(option, &value) >= 0) {
        SetChecked(id, value != 0);
    } else {
        SetChecked(id, false);
        Enable(id, false);
    }
}

// Reads negative through the SDK device or the network library. With neither it returns before
// touching any control.
void CCameraMiscBaseDlg::ReloadValues(int /*resetMode*/)
{
    ICameraDevice* device = Device();
    int negative = 0;
    if (device)
        device->GetNegative(&negative);
    else if (NetCamera() && State().networkSdk && State().networkSdk->get_Negative)
        State().networkSdk->get_Negative(NetCamera(), &negative);
    else
        return;
    SetChecked(kNegative, negative != 0);
    if (!device) {
        // These boxes stand for SDK options, so they are cleared and disabled when the camera is
        // reached over the network.
        for (int id : {kLowNoise, kAntiShutter}) {
            SetChecked(id, false);
            Enable(id, false);
        }
        if (m_microscope)
            Enable(kTone, false); // the curve is an SDK option
        return;
    }
    ReadBox(kLowNoise, camsdk::kOptionLowNoise);
    ReadBox(m_microscope ? kAntiShutter : kHighFullWell,
            m_microscope ? camsdk::kOptionAntiShutterEffect : camsdk::kOptionHighFullWell);
    if (m_microscope) {
        // A failed read that writes nothing leaves 2, the same curve OnDefaults sends, and the
        // list is then disabled.
        int tone = 2;
        const bool read = device->GetOption(camsdk::kOptionToneCurve, &tone) >= 0;
        Ensure<QComboBox>(kTone)->setCurrentIndex(colour::ToneIndexOfValue(tone));
        Enable(kTone, read);
    }
    // Without colour the list holds only its "not available" entry, so there is no method to
    // select.
    if (ColourModel()) {
        int method = 0;
        device->GetOption(camsdk::kOptionDemosaic, &method);
        Ensure<QComboBox>(kDemosaic)->setCurrentIndex(colour::DemosaicIndex(method));
    }
}

void CCameraMiscBaseDlg::OnNegative()
{
    const bool on = IsChecked(kNegative);
    if (ICameraDevice* device = Device())
        device->SetNegative(on ? 1 : 0);
    else if (NetCamera() && State().networkSdk && State().networkSdk->put_Negative)
        State().networkSdk->put_Negative(NetCamera(), on ? 1 : 0);
}

// Sends the chosen curve to an SDK device. The list index is translated because the option's
// values are numbered differently: index 0 stands for value 2.
void CCameraMiscBaseDlg::OnToneChosen(int index)
{
    if (ICameraDevice* device = Device(); device && index >= 0)
        device->SetOption(camsdk::kOptionToneCurve, colour::ToneValueOfIndex(index));
}

void CCameraMiscBaseDlg::OnDemosaicChosen(int index)
{
    // The limits keep the table lookup within four entries. The colour test stops the single "not
    // available" entry, which is also index 0, from being sent as a method.
    if (ICameraDevice* device = Device(); device && ColourModel() && index >= 0 && index < 4)
        device->SetOption(camsdk::kOptionDemosaic, colour::kDemosaicValues[std::size_t(index)]);
}

// Shared click handler of the plain on/off options. It reads the box after the click has changed
// it and sends 1 or 0.
void CCameraMiscBaseDlg::OnBox(int id, unsigned option)
{
    if (ICameraDevice* device = Device())
        device->SetOption(option, IsChecked(id) ? 1 : 0);
}

// Resets negative, the demosaic method and, in the microscope variant, the tone curve. The low
// noise, anti-shutter and high full well options keep their state.
void CCameraMiscBaseDlg::OnDefaults()
{
    ICameraDevice* device = Device();
    if (device) {
        device->SetNegative(0);
        if (ColourModel()) {
            Ensure<QComboBox>(kDemosaic)->setCurrentIndex(0);
            device->SetOption(camsdk::kOptionDemosaic, 0);
        }
    } else if (NetCamera() && State().networkSdk && State().networkSdk->put_Negative) {
        State().networkSdk->put_Negative(NetCamera(), 0);
    }
    // Unchecked for both routes, and also when no camera took the write.
    SetChecked(kNegative, false);
    if (m_microscope && device && ColourModel()) {
        // Option value and list index are set together; 2 is the value of the first entry.
        device->SetOption(camsdk::kOptionToneCurve, 2);
        Ensure<QComboBox>(kTone)->setCurrentIndex(0);
    }
}

// ---------------------------------------------------------------------------
// HDR

void CCameraHdrDlg::InitCameraDialog(const QString& templateName)
{
    for (int id : {hdr_ids::kThresholdSlider, hdr_ids::kKSlider, hdr_ids::kBSlider})
        ConnectSlider(id);
    ConnectClick(hdr_ids::kDefaults, [this] { OnDefaults(); });
    CBalanceGroupDlg::InitCameraDialog(templateName);
    // Threshold and K travel as the two halves of one option. K may use the full 16 bits, up to
    // 65535, while B has an option to itself.
    SetSliderRange(hdr_ids::kThresholdSlider, 1, 25500);
    SetSliderRange(hdr_ids::kKSlider, 0, 65535);
    SetSliderRange(hdr_ids::kBSlider, 0, 4094);
}

void CCameraHdrDlg::SetupFromCamera()
{
    // The state holds a pointer to the handle, so both the pointer and the handle it points to
    // must be non-null. An SDK device without an open capture leaves the pane disabled.
    const bool on = Device() && State().captureHandle && *State().captureHandle;
    for (int id : {hdr_ids::kThresholdSlider, hdr_ids::kKSlider, hdr_ids::kBSlider, hdr_ids::kDefaults})
        Enable(id, on);
    if (on)
        ReloadValues(0);
}

// Refreshes three sliders from two options: the high half of the first is the threshold, its low
// half is K, and B is read separately.
void CCameraHdrDlg::ReloadValues(int /*resetMode*/)
{
    ICameraDevice* device = Device();
    if (!device)
        return;
    int packed = 0;
    device->GetOption(camsdk::kOptionHdrThresholdK, &packed);
    const int threshold = colour::HighHalf(packed);
    if (QSlider* slider = Slider(hdr_ids::kThresholdSlider))
        slider->setValue(threshold);
    if (QWidget* text = Control(hdr_ids::kThresholdText))
        text->setProperty("text", colour::HdrThresholdText(threshold));
    ShowValue(hdr_ids::kKSlider, hdr_ids::kKText, colour::LowHalf(packed));
    int b = 0;
    device->GetOption(camsdk::kOptionHdrB, &b);
    ShowValue(hdr_ids::kBSlider, hdr_ids::kBText, b);
}

// Changes one value without disturbing its partner. If the camera holds threshold 400 and K 100,
// moving K to 200 sends Pack(400, 200).
void CCameraHdrDlg::OnSliderMoved(int id, int position)
{
    ICameraDevice* device = Device();
    if (!device)
        return;
    // B isn't packed with anything, so it is written directly and the read below is skipped.
    if (id == hdr_ids::kBSlider) {
        SetValueText(hdr_ids::kBText, position);
        device->SetOption(camsdk::kOptionHdrB, position);
        return;
    }
    // The current pair is read from the camera rather than from the sliders, so the half that
    // isn't moving is sent back as the camera reported it.
    int packed = 0;
    device->GetOption(camsdk::kOptionHdrThresholdK, &packed);
    if (id == hdr_ids::kThresholdSlider) {
        packed = colour::Pack(position, colour::LowHalf(packed));
        if (QWidget* text = Control(hdr_ids::kThresholdText))
            text->setProperty("text", colour::HdrThresholdText(position));
    } else if (id == hdr_ids::kKSlider) {
        packed = colour::Pack(colour::HighHalf(packed), position);
        SetValueText(hdr_ids::kKText, position);
    } else {
        // An id from another slider must not cause a write of the unchanged pair.
        return;
    }
    device->SetOption(camsdk::kOptionHdrThresholdK, packed);
}

// Sends -1 for both options and then reads them back, so the sliders show the numbers the camera
// reports after the reset. Without a device nothing changes.
void CCameraHdrDlg::OnDefaults()
{
    if (ICameraDevice* device = Device()) {
        device->SetOption(camsdk::kOptionHdrThresholdK, -1);
        device->SetOption(camsdk::kOptionHdrB, -1);
    }
    ReloadValues(0);
}

// ---------------------------------------------------------------------------
// Dynamic defect correction

void CCameraDynamicDefectDlg::InitCameraDialog(const QString& templateName)
{
    ConnectSlider(defect_ids::kThresholdSlider);
    ConnectSlider(defect_ids::kValueSlider);
    // Disable and Defaults differ only in the pair of numbers they pass to Send.
    ConnectClick(defect_ids::kDisable, [this] { Send(colour::kDefectThresholdOff, colour::kDefectValueOff); });
    ConnectClick(defect_ids::kDefaults,
                 [this] { Send(colour::kDefectThresholdDefault, colour::kDefectValueDefault); });
    CBalanceGroupDlg::InitCameraDialog(templateName);
    SetSliderRange(defect_ids::kThresholdSlider, 10, 100);
    SetSliderRange(defect_ids::kValueSlider, 0, 100);
    // Before a camera is set up, the pane shows the pair that means correction is off.
    Show(colour::Pack(colour::kDefectThresholdOff, colour::kDefectValueOff));
}

// Splits a packed pair, with the threshold in the high half and the value in the low half, and
// updates both sliders and both texts. Loading, Disable and Defaults all end here.
void CCameraDynamicDefectDlg::Show(int packed)
{
    const int threshold = colour::HighHalf(packed), value = colour::LowHalf(packed);
    if (QSlider* slider = Slider(defect_ids::kThresholdSlider))
        slider->setValue(threshold);
    if (QSlider* slider = Slider(defect_ids::kValueSlider))
        slider->setValue(value);
    if (QWidget* text = Control(defect_ids::kThresholdText))
        text->setProperty("text", colour::DefectThresholdText(threshold));
    if (QWidget* text = Control(defect_ids::kValueText))
        text->setProperty("text", colour::DefectValueText(value));
}

void CCameraDynamicDefectDlg::SetupFromCamera()
{
    const bool on = Device() && State().captureHandle && *State().captureHandle;
    for (int id :
         {defect_ids::kThresholdSlider, defect_ids::kValueSlider, defect_ids::kDisable, defect_ids::kDefaults})
        Enable(id, on);
    if (on)
        ReloadValues(0);
}

void CCameraDynamicDefectDlg::ReloadValues(int /*resetMode*/)
{
    if (ICameraDevice* device = Device()) {
        // Preloaded with the off pair, so a read that fails without writing is shown as correction
        // switched off.
        int packed = colour::Pack(colour::kDefectThresholdOff, colour::kDefectValueOff);
        device->GetOption(camsdk::kOptionDynamicDefect, &packed);
        Show(packed);
    }
}

// Works like the HDR handler: read the pair, replace the half that moved, write both back.
void CCameraDynamicDefectDlg::OnSliderMoved(int id, int position)
{
    ICameraDevice* device = Device();
    // Foreign ids are turned away here, so the else branch below can only mean the value slider.
    if (!device || (id != defect_ids::kThresholdSlider && id != defect_ids::kValueSlider))
        return;
    // If the read fails without writing, the half that isn't moving falls back to its off setting.
    int packed = colour::Pack(colour::kDefectThresholdOff, colour::kDefectValueOff);
    device->GetOption(camsdk::kOptionDynamicDefect, &packed);
    if (id == defect_ids::kThresholdSlider) {
        packed = colour::Pack(position, colour::LowHalf(packed));
        if (QWidget* text = Control(defect_ids::kThresholdText))
            text->setProperty("text", colour::DefectThresholdText(position));
    } else {
        packed = colour::Pack(colour::HighHalf(packed), position);
        if (QWidget* text = Control(defect_ids::kValueText))
            text->setProperty("text", colour::DefectValueText(position));
    }
    device->SetOption(camsdk::kOptionDynamicDefect, packed);
}

// Writes both halves at once, so no earlier pair has to be read. The pane then shows what was
// requested, even without a device, and does not read it back.
void CCameraDynamicDefectDlg::Send(int threshold, int value)
{
    const int packed = colour::Pack(threshold, value);
    if (ICameraDevice* device = Device())
        device->SetOption(camsdk::kOptionDynamicDefect, packed);
    Show(packed);
}

// ---------------------------------------------------------------------------
// Colour adjustment of video-class cameras

namespace {

// The camera's processing-amplifier interfaces; each released after its call.
template <class T>
struct InterfaceRef
{
    // The reference owned by this object, or null when the session doesn't offer the interface.
    T* p = nullptr;
    // Accepts a null session and then holds nothing. The result arrives untyped and is cast
    // without a check, so T and the interface id must belong together.
    InterfaceRef(VelcorSession* capture, const camsdk::CameraIid& iid)
        : p(capture ? static_cast<T*>(velcor_get_interface(capture, &iid)) : nullptr)
    {
    }
    ~InterfaceRef()
    {
        if (p)
            p->Release();
    }
    // A copy would hold the same pointer and release the one reference a second time.
    InterfaceRef(const InterfaceRef&) = delete;
    InterfaceRef& operator=(const InterfaceRef&) = delete;
    explicit operator bool() const { return p != nullptr; }
};

// One property through both interfaces and the his chip, in the order of kColour.
struct VideoCalls
{
    // Getter, setter and range query of IProcAmpControl, held as member pointers so that a table
    // row can stand for a property.
    HRESULT (IProcAmpControl::*get)(std::int32_t*, std::int32_t*);
    HRESULT (IProcAmpControl::*set)(std::int32_t, std::int32_t);
    HRESULT (IProcAmpControl::*range)(std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*);
    std::int32_t property; // of IAMVideoProcAmp
    // Number of the same property in the velcor_*_his calls, used when the bridge has the his bit.
    int his;
};
// Rows must match kColour one for one, because the same index selects the slider in one table and
// the camera call in the other.
const VideoCalls kVideo[5] = {
    {&IProcAmpControl::GetHue, &IProcAmpControl::SetHue, &IProcAmpControl::GetHueRange, VideoProcAmp_Hue, 31},
    {&IProcAmpControl::GetSaturation, &IProcAmpControl::SetSaturation, &IProcAmpControl::GetSaturationRange,
     VideoProcAmp_Saturation, 23},
    {&IProcAmpControl::GetBrightness, &IProcAmpControl::SetBrightness, &IProcAmpControl::GetBrightnessRange,
     VideoProcAmp_Brightness, 26},
    {&IProcAmpControl::GetContrast, &IProcAmpControl::SetContrast, &IProcAmpControl::GetContrastRange,
     VideoProcAmp_Contrast, 25},
    {&IProcAmpControl::GetGamma, &IProcAmpControl::SetGamma, &IProcAmpControl::GetGammaRange, VideoProcAmp_Gamma,
     24},
};
// Goes with every interface write and has the value of DirectShow's VideoProcAmp_Flags_Manual,
// which sets a property by hand instead of leaving it to the driver.
constexpr int kManualFlag = 2;

// Asks IProcAmpControl first and IAMVideoProcAmp only when the first is missing. If the first
// exists, its failure is final. The step size is read but not passed on.
bool VideoRange(VelcorSession* capture, int index, std::int32_t& minimum, std::int32_t& maximum,
                std::int32_t& defaultValue, std::int32_t& caps)
{
    std::int32_t step = 0;
    const VideoCalls& c = kVideo[index];
    // The reference lives in the if statement, so it is released as soon as the call has returned.
    if (InterfaceRef<IProcAmpControl> procAmp(capture, velcor_iid::kProcAmpControl); procAmp)
        return (procAmp.p->*c.range)(&minimum, &maximum, &step, &defaultValue, &caps) >= 0;
    if (InterfaceRef<IAMVideoProcAmp> videoProcAmp(capture, velcor_iid::kAMVideoProcAmp); videoProcAmp)
        return videoProcAmp.p->GetRange(c.property, &minimum, &maximum, &step, &defaultValue, &caps) >= 0;
    return false;
}

// Uses the same order of interfaces as VideoRange. The value counts only when the result is true.
bool VideoRead(VelcorSession* capture, int index, std::int32_t& value)
{
    std::int32_t flags = 0;
    const VideoCalls& c = kVideo[index];
    if (InterfaceRef<IProcAmpControl> procAmp(capture, velcor_iid::kProcAmpControl); procAmp)
        return (procAmp.p->*c.get)(&value, &flags) >= 0;
    if (InterfaceRef<IAMVideoProcAmp> videoProcAmp(capture, velcor_iid::kAMVideoProcAmp); videoProcAmp)
        return videoProcAmp.p->Get(c.property, &value, &flags) >= 0;
    return false;
}

void VideoWrite(VelcorSession* capture, int index, std::int32_t value)
{
    const VideoCalls& c = kVideo[index];
    if (InterfaceRef<IProcAmpControl> procAmp(capture, velcor_iid::kProcAmpControl); procAmp) {
        (procAmp.p->*c.set)(value, kManualFlag);
        // Stops here even if the setter failed, so a value is never written through both
        // interfaces.
        return;
    }
    if (InterfaceRef<IAMVideoProcAmp> videoProcAmp(capture, velcor_iid::kAMVideoProcAmp); videoProcAmp)
        videoProcAmp.p->Set(c.property, value, kManualFlag);
}

} // namespace

void CCameraHSBUvcDlg::InitCameraDialog(const QString& templateName)
{
    for (const ColourProperty& p : kColour)
        ConnectSlider(p.slider);
    ConnectClick(colour_ids::kDefaults, [this] { OnDefaults(); });
    CBalanceGroupDlg::InitCameraDialog(templateName);
    for (const ColourProperty& p : kColour)
        SetSliderRange(p.slider, p.standard.minimum, p.standard.maximum);
    OnDefaults();
}

// An fbs bridge is excluded although a session is open, because its properties go through other
// calls and are handled by CCameraHSBFbsDlg.
bool CCameraHSBUvcDlg::VideoPath() const
{
    return Capture() && !(Bridge() & colour::kBridgeFbs);
}

bool CCameraHSBUvcDlg::Supported(int sliderId) const
{
    const int i = ColourIndexOfSlider(sliderId);
    // Answers false for a slider outside the table as well as for a property the camera lacks.
    return i >= 0 && m_supported[i];
}

bool CCameraHSBUvcDlg::Dragging(int sliderId) const
{
    const int i = ColourIndexOfSlider(sliderId);
    return i >= 0 && m_dragging[i];
}

void CCameraHSBUvcDlg::Show(int index, int value)
{
    ShowValue(kColour[index].slider, kColour[index].text, value);
}

// Forgets support, defaults and drags, so nothing from the previous camera is sent to the next
// one.
void CCameraHSBUvcDlg::Clear()
{
    for (int i = 0; i < 5; ++i) {
        m_dragging[i] = m_supported[i] = false;
        m_defaults[i] = 0;
    }
}

// The capture session is tried before the network. With neither, every slider and the Defaults
// button are disabled.
void CCameraHSBUvcDlg::SetupFromCamera()
{
    Clear();
    if (VideoPath()) {
        SetupVideoClass();
    } else if (Kind() == CameraKindNetwork && NetCamera()) {
        SetupNetwork();
    } else {
        for (const ColourProperty& p : kColour)
            Enable(p.slider, false);
        Enable(colour_ids::kDefaults, false);
    }
}

// A colour-only slider also needs Colour(). Defaults depends on support alone and stays on if any
// of the five is supported.
void CCameraHSBUvcDlg::ApplyEnables()
{
    bool any = false;
    for (int i = 0; i < 5; ++i) {
        Enable(kColour[i].slider, m_supported[i] && (!kColour[i].colourOnly || Colour()));
        any = any || m_supported[i];
    }
    Enable(colour_ids::kDefaults, any);
}

// Works in three steps: find support and ranges, set the enabled states, then fill ranges and
// values. It clears the state itself because OnCaptureStateChanged calls it directly.
void CCameraHSBUvcDlg::SetupVideoClass()
{
    Clear();
    VelcorSession* capture = Capture();
    const bool his = Bridge() & colour::kBridgeHis;
    const bool nxp = Bridge() & colour::kBridgeNxp;
    std::int32_t minimum[5] = {}, maximum[5] = {};
    for (int i = 0; i < 5; ++i) {
        std::int32_t def = 0, caps = 0;
        if (his) {
            // The chip has no hue; the other four are always there.
            m_supported[i] = i != 0;
            // When the range can't be read, the property stays available with the standard range
            // and neutral value.
            if (m_supported[i] && velcor_range_his(capture, kVideo[i].his, &minimum[i], &maximum[i], &def) < 0) {
                minimum[i] = kColour[i].standard.minimum;
                maximum[i] = kColour[i].standard.maximum;
                def = kColour[i].standard.neutral;
            }
        } else {
            const bool read = VideoRange(capture, i, minimum[i], maximum[i], def, caps);
            // On an nxp bridge rows 0 and 2, hue and brightness, are withheld even when the driver
            // reports them; contrast, row 3, passes if VideoClassOffered accepts it.
            m_supported[i] = colour::VideoClassOffered(read, caps) && !(nxp && (i == 0 || i == 2));
        }
        if (m_supported[i])
            m_defaults[i] = def;
    }
    ApplyEnables();
    for (int i = 0; i < 5; ++i) {
        const ColourProperty& p = kColour[i];
        // An unsupported property gets the standard range again, so the limits of an earlier
        // camera don't linger.
        if (!m_supported[i]) {
            SetSliderRange(p.slider, p.standard.minimum, p.standard.maximum);
            Show(i, p.standard.neutral);
            continue;
        }
        SetSliderRange(p.slider, minimum[i], maximum[i]);
        // Without colour the camera isn't asked for this value; the neutral one is shown on a
        // disabled slider.
        if (p.colourOnly && !Colour()) {
            Show(i, p.standard.neutral);
            continue;
        }
        std::int32_t value = 0;
        const bool read = his ? velcor_get_his(capture, kVideo[i].his, &value) >= 0 : VideoRead(capture, i, value);
        // After a failed read the slider isn't given a new value, and the property still counts as
        // supported.
        if (read)
            Show(i, value);
    }
}

// The first loop records support, limits and defaults, and the second reads the current values
// once the ranges are in place.
void CCameraHSBUvcDlg::SetupNetwork()
{
    for (int i = 0; i < 5; ++i) {
        const ColourProperty& p = kColour[i];
        const wb::NetEntry entry = Entry(p.netId);
        m_supported[i] = entry.supported;
        if (entry.supported) {
            SetSliderRange(p.slider, entry.minimum, entry.maximum);
            m_defaults[i] = entry.defaultValue;
        } else {
            SetSliderRange(p.slider, p.standard.minimum, p.standard.maximum);
            Show(i, p.standard.neutral);
        }
    }
    ApplyEnables();
    for (int i = 0; i < 5; ++i) {
        const ColourProperty& p = kColour[i];
        if (p.colourOnly && !Colour()) {
            Show(i, p.standard.neutral);
        } else if (m_supported[i]) {
            // Shown if NetGet delivers nothing.
            int value = p.standard.neutral;
            NetGet(p.netId, value);
            Show(i, value);
        }
    }
}

void CCameraHSBUvcDlg::OnCaptureStateChanged(int /*on*/, std::uint32_t bits)
{
    // Only the capture route is set up again. Doing so also clears the drag flags and asks the
    // camera anew for support and ranges.
    if (VideoPath() && (bits & (0x2 | 0x20)))
        SetupVideoClass();
}

// Picks the route for one value: chip register, interface or network parameter. It does not test
// support itself, so callers must check m_supported first.
void CCameraHSBUvcDlg::Send(int index, int value)
{
    if (VideoPath()) {
        if (Bridge() & colour::kBridgeHis)
            velcor_put_his(Capture(), kVideo[index].his, value);
        else
            VideoWrite(Capture(), index, value);
    } else if (Kind() == CameraKindNetwork) {
        NetPut(kColour[index].netId, value);
    }
}

// On the capture route the text follows the slider even for an unsupported property, but only
// supported ones are sent.
void CCameraHSBUvcDlg::OnSliderMoved(int id, int position)
{
    const int i = ColourIndexOfSlider(id);
    if (i < 0 || (kColour[i].colourOnly && !Colour()))
        return;
    if (VideoPath()) {
        SetValueText(kColour[i].text, position);
        if (m_supported[i])
            Send(i, position);
    } else if (Kind() == CameraKindNetwork && NetCamera() && m_supported[i]) {
        // Set for network cameras only, since only they send parameter notifications that could
        // move the slider. It precedes the send, which may trigger one.
        m_dragging[i] = true;
        SetValueText(kColour[i].text, position);
        Send(i, position);
    }
}

void CCameraHSBUvcDlg::OnSliderReleased(int id)
{
    const int i = ColourIndexOfSlider(id);
    if (i < 0)
        return;
    m_dragging[i] = false;
    if (Kind() != CameraKindNetwork || !NetCamera() || !m_supported[i])
        return;
    // The camera's default is shown if the read back leaves the variable untouched.
    int value = Entry(kColour[i].netId).defaultValue;
    NetGet(kColour[i].netId, value);
    if (!m_dragging[i])
        Show(i, value);
}

void CCameraHSBUvcDlg::OnNetParamChanged(int id, int value)
{
    for (int i = 0; i < 5; ++i)
        if (kColour[i].netId == id && !m_dragging[i])
            Show(i, value);
}

// Sends the defaults the camera reported during setup, not the standard neutral values. Those are
// only shown, for unsupported properties or when no camera is there.
void CCameraHSBUvcDlg::OnDefaults()
{
    const bool camera = VideoPath() || (Kind() == CameraKindNetwork && NetCamera());
    for (int i = 0; i < 5; ++i) {
        if (camera && m_supported[i]) {
            Send(i, m_defaults[i]);
            Show(i, m_defaults[i]);
        } else {
            Show(i, kColour[i].standard.neutral);
        }
    }
}

// ---------------------------------------------------------------------------
// Sharpness, denoise and negative of video-class and network cameras

namespace {
using misc_ids::kSharpnessSlider, misc_ids::kSharpnessText, misc_ids::kDenoiseSlider, misc_ids::kDenoiseText;
// Property numbers for the velcor his calls; the line below has those for the fbs calls. The two
// sets are not interchangeable.
constexpr int kHisSharpness = 22, kHisDenoise = 5;
constexpr int kFbsSharpness = 65, kFbsDenoise = 73;

// Returns whether sharpness should be offered, not merely whether the range was read, because
// VideoClassOffered also weighs the capabilities.
bool SharpnessRange(VelcorSession* capture, std::int32_t& minimum, std::int32_t& maximum, std::int32_t& def)
{
    std::int32_t step = 0, caps = 0;
    bool read = false;
    if (InterfaceRef<IProcAmpControl> procAmp(capture, velcor_iid::kProcAmpControl); procAmp)
        read = procAmp.p->GetSharpnessRange(&minimum, &maximum, &step, &def, &caps) >= 0;
    else if (InterfaceRef<IAMVideoProcAmp> videoProcAmp(capture, velcor_iid::kAMVideoProcAmp); videoProcAmp)
        read = videoProcAmp.p->GetRange(VideoProcAmp_Sharpness, &minimum, &maximum, &step, &def, &caps) >= 0;
    return colour::VideoClassOffered(read, caps);
}

bool SharpnessRead(VelcorSession* capture, std::int32_t& value)
{
    std::int32_t flags = 0;
    if (InterfaceRef<IProcAmpControl> procAmp(capture, velcor_iid::kProcAmpControl); procAmp)
        return procAmp.p->GetSharpness(&value, &flags) >= 0;
    if (InterfaceRef<IAMVideoProcAmp> videoProcAmp(capture, velcor_iid::kAMVideoProcAmp); videoProcAmp)
        return videoProcAmp.p->Get(VideoProcAmp_Sharpness, &value, &flags) >= 0;
    return false;
}

// Writes through the first interface found, as VideoWrite does, with the manual flag.
void SharpnessWrite(VelcorSession* capture, std::int32_t value)
{
    if (InterfaceRef<IProcAmpControl> procAmp(capture, velcor_iid::kProcAmpControl); procAmp) {
        procAmp.p->SetSharpness(value, kManualFlag);
        return;
    }
    if (InterfaceRef<IAMVideoProcAmp> videoProcAmp(capture, velcor_iid::kAMVideoProcAmp); videoProcAmp)
        videoProcAmp.p->Set(VideoProcAmp_Sharpness, value, kManualFlag);
}
} // namespace

void CCameraMiscUvcNetDlg::InitCameraDialog(const QString& templateName)
{
    Ensure<QCheckBox>(kNegative);
    ConnectSlider(kSharpnessSlider);
    ConnectSlider(kDenoiseSlider);
    ConnectClick(kNegative, [this] { OnNegative(); });
    ConnectClick(misc_ids::kDefaults, [this] { OnDefaults(); });
    CBalanceGroupDlg::InitCameraDialog(templateName);
    // A range of 0 to 0 pins each slider at 0 until a camera supplies real limits.
    SetSliderRange(kSharpnessSlider, 0, 0);
    SetSliderRange(kDenoiseSlider, 0, 0);
    SetValueText(kSharpnessText, 0);
    SetValueText(kDenoiseText, 0);
}

bool CCameraMiscUvcNetDlg::VideoPath() const
{
    return Capture() && !(Bridge() & colour::kBridgeFbs);
}

// Returns null both when the state has no handle slot and when the slot is empty, so callers need
// a single test.
void* CCameraMiscUvcNetDlg::CaptureHandle() const
{
    return State().captureHandle ? *State().captureHandle : nullptr;
}

// Must run before a new setup, because Finish and OnDefaults act on whatever support flags and
// defaults are left here.
void CCameraMiscUvcNetDlg::Clear()
{
    m_sharpnessDragging = m_denoiseDragging = false;
    m_sharpnessSupported = m_denoiseSupported = false;
    m_sharpnessDefault = m_denoiseDefault = m_denoise = 0;
}

void CCameraMiscUvcNetDlg::SetupFromCamera()
{
    Clear();
    if (Kind() == CameraKindVideoClass && Capture() && (Bridge() & colour::kBridgeFbs)
        && !(Bridge() & (colour::kBridgeNxp | colour::kBridgeSam))) {
        // The support flags were just cleared, so Finish disables and zeroes both sliders.
        Finish(false);
    } else if (VideoPath()) {
        SetupVideoClass();
    } else if (Kind() == CameraKindNetwork && NetCamera()) {
        SetupNetwork();
    } else {
        Finish(false);
    }
}

// Sharpness comes from the his chip or from the interfaces. Denoise exists only on an nxp bridge,
// and only if its current value can be read.
void CCameraMiscUvcNetDlg::SetupVideoClass()
{
    Clear();
    VelcorSession* capture = Capture();
    const std::uint32_t bridge = Bridge();
    std::int32_t minimum = 0, maximum = 0, def = 0, value = 0;
    if (bridge & colour::kBridgeHis) {
        m_sharpnessSupported = true;
        // The his chip counts as having sharpness regardless. A failed range read leaves the
        // slider pinned at 0.
        if (velcor_range_his(capture, kHisSharpness, &minimum, &maximum, &def) < 0)
            minimum = maximum = def = 0;
    } else {
        m_sharpnessSupported = SharpnessRange(capture, minimum, maximum, def);
    }
    if (m_sharpnessSupported) {
        m_sharpnessDefault = def;
        SetSliderRange(kSharpnessSlider, minimum, maximum);
        const bool read = (bridge & colour::kBridgeHis) ? velcor_get_his(capture, kHisSharpness, &value) >= 0
                                                        : SharpnessRead(capture, value);
        if (read)
            ShowValue(kSharpnessSlider, kSharpnessText, value);
    }
    if ((bridge & colour::kBridgeNxp) && velcor_get_his(capture, kHisDenoise, &value) >= 0) {
        m_denoiseSupported = true;
        // Without a range the slider is fixed at the value just read: a reading of 3 makes
        // minimum, maximum and default all 3.
        if (velcor_range_his(capture, kHisDenoise, &minimum, &maximum, &def) < 0)
            minimum = maximum = def = value;
        m_denoiseDefault = def;
        // Keeps the last denoise value, which OnSliderReleased writes to the chip again.
        m_denoise = value;
        SetSliderRange(kDenoiseSlider, minimum, maximum);
        ShowValue(kDenoiseSlider, kDenoiseText, value);
    }
    Finish(true);
}

void CCameraMiscUvcNetDlg::SetupNetwork()
{
    const wb::NetEntry sharpness = Entry(camsdk::kNetSharpness), denoise = Entry(camsdk::kNetDenoise);
    m_sharpnessSupported = sharpness.supported;
    m_denoiseSupported = denoise.supported;
    // Each row carries a pointer to the member that receives its default, so one loop can fill
    // both.
    const struct { bool on; wb::NetEntry entry; int param, slider, text; int* def; } rows[] = {
        {sharpness.supported, sharpness, camsdk::kNetSharpness, kSharpnessSlider, kSharpnessText, &m_sharpnessDefault},
        {denoise.supported, denoise, camsdk::kNetDenoise, kDenoiseSlider, kDenoiseText, &m_denoiseDefault},
    };
    for (const auto& r : rows) {
        // Rows without support are left to Finish, which resets them to 0.
        if (!r.on)
            continue;
        *r.def = r.entry.defaultValue;
        SetSliderRange(r.slider, r.entry.minimum, r.entry.maximum);
        int value = 0;
        NetGet(r.param, value);
        ShowValue(r.slider, r.text, value);
    }
    Finish(true);
}

// Last step of every setup route. It leaves supported sliders as the route filled them, zeroes the
// others, and settles the Defaults button and the negative box.
void CCameraMiscUvcNetDlg::Finish(bool defaultsOn)
{
    const struct { bool on; int slider, text; } rows[] = {{m_sharpnessSupported, kSharpnessSlider, kSharpnessText},
                                                          {m_denoiseSupported, kDenoiseSlider, kDenoiseText}};
    for (const auto& r : rows) {
        Enable(r.slider, r.on);
        if (!r.on) {
            SetSliderRange(r.slider, 0, 0);
            ShowValue(r.slider, r.text, 0);
        }
    }
    Enable(misc_ids::kDefaults, defaultsOn);
    void* handle = CaptureHandle();
    // Negative is read from the capture session for network cameras too. Without a handle the box
    // is unchecked.
    SetChecked(kNegative, handle && velcor_get_negative(static_cast<VelcorSession*>(handle)) != 0);
    Enable(kNegative, handle && (Kind() == CameraKindNetwork || VideoPath()));
}

void CCameraMiscUvcNetDlg::OnCaptureStateChanged(int /*on*/, std::uint32_t bits)
{
    if (VideoPath() && (bits & (0x2 | 0x20)))
        SetupVideoClass();
}

// Chooses between chip and interfaces for the capture route. Callers must have checked VideoPath
// and sharpness support.
void CCameraMiscUvcNetDlg::SendSharpness(int value)
{
    if (Bridge() & colour::kBridgeHis)
        velcor_put_his(Capture(), kHisSharpness, value);
    else
        SharpnessWrite(Capture(), value);
}

void CCameraMiscUvcNetDlg::OnSliderMoved(int id, int position)
{
    const bool sharpness = id == kSharpnessSlider;
    if (!sharpness && id != kDenoiseSlider)
        return;
    if (VideoPath()) {
        if (sharpness && m_sharpnessSupported) {
            SetValueText(kSharpnessText, position);
            SendSharpness(position);
        } else if (!sharpness && m_denoiseSupported && (Bridge() & colour::kBridgeNxp)) {
            // Remembered before the write, so that the release handler repeats the position the
            // user ended on.
            m_denoise = position;
            SetValueText(kDenoiseText, position);
            velcor_put_his(Capture(), kHisDenoise, position);
        }
    } else if (Kind() == CameraKindNetwork && NetCamera()) {
        (sharpness ? m_sharpnessDragging : m_denoiseDragging) = true;
        SetValueText(sharpness ? kSharpnessText : kDenoiseText, position);
        NetPut(sharpness ? camsdk::kNetSharpness : camsdk::kNetDenoise, position);
    }
}

// A network camera is read back to show what it accepted; on an nxp bridge the last denoise value
// is sent again.
void CCameraMiscUvcNetDlg::OnSliderReleased(int id)
{
    const bool sharpness = id == kSharpnessSlider;
    if (!sharpness && id != kDenoiseSlider)
        return;
    (sharpness ? m_sharpnessDragging : m_denoiseDragging) = false;
    if (Kind() == CameraKindNetwork && NetCamera()) {
        int value = 0;
        NetGet(sharpness ? camsdk::kNetSharpness : camsdk::kNetDenoise, value);
        // Tested again in case a new drag of the same slider started during the read.
        if (!(sharpness ? m_sharpnessDragging : m_denoiseDragging))
            ShowValue(sharpness ? kSharpnessSlider : kDenoiseSlider, sharpness ? kSharpnessText : kDenoiseText, value);
    } else if (!sharpness && VideoPath() && m_denoiseSupported && (Bridge() & colour::kBridgeNxp)) {
        velcor_put_his(Capture(), kHisDenoise, m_denoise); // the chip takes the last value once more
    }
}

void CCameraMiscUvcNetDlg::OnNetParamChanged(int id, int value)
{
    if (id == camsdk::kNetSharpness && !m_sharpnessDragging)
        ShowValue(kSharpnessSlider, kSharpnessText, value);
    else if (id == camsdk::kNetDenoise && !m_denoiseDragging)
        ShowValue(kDenoiseSlider, kDenoiseText, value);
}

// Writes to the capture session on the video path and through the network library otherwise.
// Without a capture handle the click has no effect.
void CCameraMiscUvcNetDlg::OnNegative()
{
    void* handle = CaptureHandle();
    if (!handle)
        return;
    const int on = IsChecked(kNegative) ? 1 : 0;
    if (VideoPath())
        velcor_put_negative(Capture(), on);
    else if (NetCamera() && State().networkSdk && State().networkSdk->put_Negative)
        State().networkSdk->put_Negative(NetCamera(), on);
}

void CCameraMiscUvcNetDlg::OnDefaults()
{
    if (VideoPath()) {
        const int sharpness = m_sharpnessSupported ? m_sharpnessDefault : 0;
        ShowValue(kSharpnessSlider, kSharpnessText, sharpness);
        if (m_sharpnessSupported)
            SendSharpness(sharpness);
        if (m_denoiseSupported) {
            // Updated along with the chip, otherwise a later release could write the value from
            // before the reset.
            m_denoise = m_denoiseDefault;
            ShowValue(kDenoiseSlider, kDenoiseText, m_denoise);
            velcor_put_his(Capture(), kHisDenoise, m_denoise);
        }
    } else if (Kind() == CameraKindNetwork && NetCamera()) {
        const struct { bool on; int def, param, slider, text; } rows[] = {
            {m_sharpnessSupported, m_sharpnessDefault, camsdk::kNetSharpness, kSharpnessSlider, kSharpnessText},
            {m_denoiseSupported, m_denoiseDefault, camsdk::kNetDenoise, kDenoiseSlider, kDenoiseText}};
        for (const auto& r : rows) {
            if (r.on)
                NetPut(r.param, r.def);
            // An unsupported row is shown as 0, the value Finish gave it, and nothing is sent for
            // it.
            ShowValue(r.slider, r.text, r.on ? r.def : 0);
        }
    }
    SetChecked(kNegative, false);
    // The network library comes first for a network camera. If it has no put_Negative, an open
    // capture session takes the write instead.
    if (Kind() == CameraKindNetwork && NetCamera() && State().networkSdk && State().networkSdk->put_Negative)
        State().networkSdk->put_Negative(NetCamera(), 0);
    else if (Capture())
        velcor_put_negative(Capture(), 0);
}

// ---------------------------------------------------------------------------
// Sharpness and denoise of the fbs bridge

void CCameraMiscFbsDlg::InitCameraDialog(const QString& templateName)
{
    ConnectSlider(kSharpnessSlider);
    ConnectSlider(kDenoiseSlider);
    ConnectClick(misc_ids::kDefaults, [this] { OnDefaults(); });
    CBalanceGroupDlg::InitCameraDialog(templateName);
    // Both settings run from 0 to 7. The starting values 3 and 5 below are repeated in OnDefaults,
    // so the two places must change together.
    SetSliderRange(kSharpnessSlider, 0, 7);
    SetSliderRange(kDenoiseSlider, 0, 7);
    ShowValue(kSharpnessSlider, kSharpnessText, 3);
    ShowValue(kDenoiseSlider, kDenoiseText, 5);
}

bool CCameraMiscFbsDlg::Fbs() const
{
    return Capture() && (Bridge() & colour::kBridgeFbs);
}

void CCameraMiscFbsDlg::SetupFromCamera()
{
    const bool fbs = Fbs();
    for (int id : {kSharpnessSlider, kDenoiseSlider, misc_ids::kDefaults})
        Enable(id, fbs);
    if (!fbs)
        return;
    // Reused for both reads, which is harmless because each value is shown only after its own read
    // succeeded.
    std::int32_t value = 0;
    if (velcor_get_fbs(Capture(), kFbsSharpness, &value) >= 0)
        ShowValue(kSharpnessSlider, kSharpnessText, value);
    if (velcor_get_fbs(Capture(), kFbsDenoise, &value) >= 0)
        ShowValue(kDenoiseSlider, kDenoiseText, value);
}

void CCameraMiscFbsDlg::OnCaptureStateChanged(int /*on*/, std::uint32_t bits)
{
    if (bits & (0x2 | 0x20))
        SetupFromCamera();
}

void CCameraMiscFbsDlg::OnSliderMoved(int id, int position)
{
    // Other ids are rejected first, so below anything that isn't sharpness is denoise.
    if (!Fbs() || (id != kSharpnessSlider && id != kDenoiseSlider))
        return;
    SetValueText(id == kSharpnessSlider ? kSharpnessText : kDenoiseText, position);
    velcor_put_fbs(Capture(), id == kSharpnessSlider ? kFbsSharpness : kFbsDenoise, position);
}

// Display first, camera second: the presets appear even when no fbs bridge is there to receive
// them.
void CCameraMiscFbsDlg::OnDefaults()
{
    ShowValue(kSharpnessSlider, kSharpnessText, 3);
    ShowValue(kDenoiseSlider, kDenoiseText, 5);
    if (Fbs()) {
        velcor_put_fbs(Capture(), kFbsSharpness, 3);
        velcor_put_fbs(Capture(), kFbsDenoise, 5);
    }
}

// ---------------------------------------------------------------------------
// Video format buttons

void CCameraFormatDlg::InitCameraDialog(const QString& templateName)
{
    // The buttons carry out nothing here; they hand a command to the main window through Post.
    ConnectClick(video_format_ids::kProperties, [this] { Post(ID_SETUP_VIDEO_PROPERTIES); });
    ConnectClick(video_format_ids::kFormat, [this] { Post(ID_SETUP_VIDEO_FORMAT); });
    CBalanceGroupDlg::InitCameraDialog(templateName);
    // The second number names the icon in the Qt resources, so 542 becomes :/icons/542.svg.
    const struct { int id, icon; } buttons[] = {{video_format_ids::kProperties, 542}, {video_format_ids::kFormat, 543}};
    for (const auto& b : buttons)
        if (auto* button = qobject_cast<QPushButton*>(Control(b.id))) {
            button->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(b.icon)));
            button->setIconSize(QSize(16, 16));
            // Stays off until SetupFromCamera finds a session that Offered accepts.
            button->setEnabled(false);
        }
}

// Needs an open session on a bridge that has none of the fbs, nxp and sam bits; a single one of
// them is enough to rule the commands out.
bool CCameraFormatDlg::Offered() const
{
    return Capture() && !(Bridge() & (colour::kBridgeFbs | colour::kBridgeNxp | colour::kBridgeSam));
}

void CCameraFormatDlg::SetupFromCamera()
{
    Enable(video_format_ids::kProperties, Offered());
    Enable(video_format_ids::kFormat, Offered());
}

void CCameraFormatDlg::OnCaptureStateChanged(int /*on*/, std::uint32_t /*bits*/)
{
    // Runs for any change, whatever the bits, since it only refreshes two enabled states and reads
    // nothing from the camera.
    SetupFromCamera();
}

void CCameraFormatDlg::Post(unsigned command)
{
    // Checked again at the click, because the session may have changed since the buttons were last
    // enabled.
    if (!Offered())
        return;
    // A floating pane's window still belongs to the main window.
    QWidget* top = window();
    // Climbs from window to parent window until one has no parent. A floating pane thus goes from
    // its own window to the main window, while a docked one is there at once.
    while (top && top->parentWidget())
        top = top->parentWidget()->window();
    // If the pane is itself the topmost window, there is no main window above it and the command
    // is dropped.
    if (top && top != this)
        PostMessage(top, WM_COMMAND, command);
}
