/*
 * Fills the live, snap and format combos from the attached camera and passes the user's choices
 * on. A resolution choice is only signalled to the group, while a format choice is applied here to
 * the capture library and the profile. CreateChoices and CreateButtons must both have run before
 * the other methods, which use their widgets unchecked, except for the snap combo, which may be
 * absent. FillResolutionCombos ends in FillCaptureFormats, which fits the kept format to what the
 * camera can deliver. The enabling methods work from the pane's busy bits and the trigger state.
 */
#include "camera/TriggerCapturePage.h"

#include "camera/CameraTriggerIds.h"
#include "camera/TriggerGroupCamera.h"
#include "camera/TriggerPageGrid.h"
#include "capture/TriggerState.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/CameraModel.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "platform/Dpi.h"
#include "platform/ProfileStore.h"
#include "view/LiveViewPart.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

// Busy bits of the camera pane.
constexpr std::uint32_t kCaptureBusyRecording = 0x1;
// While this bit is set, the live resolution, the format and Snap are all off.
constexpr std::uint32_t kCaptureBusyTimedCapture = 0x8;
// Contains the recording bit 0x1 as well, so UpdateRecordButton must look at that bit separately
// to keep a running recording stoppable.
constexpr std::uint32_t kCaptureBusyRecordBlocked = 0x1D;
// Also contains 0x1: the live resolution cannot be changed during a recording.
constexpr std::uint32_t kCaptureBusyStreamWork = 0xE11;
// The union of the two masks above: 0xE11 | 0x1D = 0xE1D. A bit used by either mask must be in
// here too, or its change would not update the controls.
constexpr std::uint32_t kCaptureChangesThatEnable = 0xE1D;

const QString kCaptureSection = QStringLiteral("CameraTrigger");

QString CaptureSizeText(int width, int height)
{
    return QStringLiteral("%1 %2 %3").arg(width).arg(parlo_string(QStringLiteral("ids_mul"))).arg(height);
}

// Mono and the four Bayer orders count as raw. With another FourCC the camera gets neither a RAW
// nor an RGB48 entry.
bool CaptureIsRawFourCc(std::uint32_t fourcc)
{
    return fourcc == camsdk::kFourCcMono || fourcc == camsdk::kFourCcRggb || fourcc == camsdk::kFourCcGrbg ||
           fourcc == camsdk::kFourCcGbrg || fourcc == camsdk::kFourCcBggr;
}

// Returns null without a camera or without the interface. A non-null result carries a reference
// that the caller must release.
camsdk::ICameraStillResolution* CaptureQueryStills(camsdk::ICameraDevice* camera)
{
    void* object = nullptr;
    if (!camera || camera->QueryInterface(camsdk::kIidCameraStillResolution, &object) < 0)
        return nullptr;
    return static_cast<camsdk::ICameraStillResolution*>(object);
}

// Selects the camera's still resolution in `still`.
void ShowStillResolution(camsdk::ICameraDevice* camera, QComboBox* still)
{
    if (camsdk::ICameraStillResolution* stills = CaptureQueryStills(camera)) {
        unsigned s = 0;
        // The item data holds the camera's index, which can differ from the row, so the row is
        // searched for. If the index is not in the list, findData gives -1 and the first row is
        // shown.
        if (stills->GetStillResolution(&s) >= 0)
            still->setCurrentIndex(std::max(0, still->findData(int(s))));
        stills->Release();
    }
}

} // namespace

TriggerCapturePage::TriggerCapturePage(TriggerGroupCamera& camera, bool withStill)
    : m_camera(camera), m_withStill(withStill)
{
    const int format = AppProfile().GetInt(kCaptureSection, QStringLiteral("eCapture"), 0);
    // A stored value outside 0 to 2 counts as RGB24, so a profile entry of 5 gives 0.
    m_captureFormat = format >= 0 && format <= 2 ? format : 0;
}

int TriggerCapturePage::CreateChoices(QWidget* host, const TriggerPageGrid& grid, int top)
{
    const int margin = grid.margin, row = grid.row, labelWidth = grid.labelWidth, full = grid.Full();
    // The lambda below advances y by reference, so the order of its calls is the order of the
    // rows. With top 0 and row 24 the first label lies at 2, 20 high, and the next row starts at
    // 24.
    int y = top;
    // One row: its name at the left, the combo filling the rest.
    auto choice = [&](const char* name, int id) {
        auto* label = new QLabel(host);
        label->setObjectName(QString::fromLatin1(name));
        label->setGeometry(QRect(margin, y + 2, labelWidth, row - 4));
        auto* combo = new QComboBox(host);
        combo->setObjectName(QString::number(id));
        combo->setGeometry(QRect(margin + labelWidth, y, full - labelWidth, row - 4));
        y += row;
        return combo;
    };
    // m_still stays null when the group has no snap resolution, so its users test it first.
    m_preview = choice("liveLabel", trigger_ids::kPreview);
    if (m_withStill)
        m_still = choice("snapLabel", trigger_ids::kStill);
    m_format = choice("formatLabel", trigger_ids::kFormat);

    // Qt emits activated for the user's choices but not for setCurrentIndex, so filling a combo
    // does not look like a choice.
    connect(m_preview, &QComboBox::activated, this, [this] { OnPreviewChanged(); });
    if (m_still)
        connect(m_still, &QComboBox::activated, this, [this] { OnStillChanged(); });
    connect(m_format, &QComboBox::activated, this, [this] { OnFormatChanged(); });
    return y;
}

int TriggerCapturePage::CreateButtons(QWidget* host, const TriggerPageGrid& grid, int top)
{
    const int margin = grid.margin, half = grid.Half();
    // Room for a 32 by 32 icon and 8 pixels more: 40 high on an unscaled display.
    const int buttonHeight = DpiScaleY(32) + 8;
    for (int id : {trigger_ids::kSnap, trigger_ids::kRecord}) {
        auto* button = new QPushButton(host);
        button->setObjectName(QString::number(id));
        // Snap ends at half - 2 and Record starts at half + 2, which leaves a gap of 4.
        button->setGeometry(QRect(id == trigger_ids::kSnap ? margin : half + 2, top, half - margin - 2, buttonHeight));
        button->setIconSize(QSize(DpiScaleX(32), DpiScaleY(32)));
        (id == trigger_ids::kSnap ? m_snap : m_record) = button;
    }
    connect(m_record, &QPushButton::clicked, this, &TriggerCapturePage::recordClicked);
    connect(m_snap, &QPushButton::clicked, this, &TriggerCapturePage::snapClicked);
    return top + buttonHeight;
}

// Offers RGB and RAW as a start, before a camera tells what it can do; FillCaptureFormats replaces
// this list.
void TriggerCapturePage::InitControls()
{
    m_preview->setEnabled(false);
    m_updating = true;
    m_format->addItem(QStringLiteral("RGB"), 0);
    m_format->addItem(QStringLiteral("RAW"), 1);
    // A stored RGB48 (2) is not in this short list, so the first row is shown. m_captureFormat
    // itself stays 2 for the next FillCaptureFormats.
    m_format->setCurrentIndex(std::max(0, m_format->findData(m_captureFormat)));
    m_updating = false;
}

void TriggerCapturePage::ShowCameraIcons()
{
    m_snapIcon = QIcon(QStringLiteral(":/icons/457.svg"));
    m_snapIcon.addFile(QStringLiteral(":/icons/460.svg"), QSize(), QIcon::Active);
    m_snap->setIcon(m_snapIcon);
    ShowRecordIcons(false);
}

// The state is also kept as a property of the button, where it can be read without comparing
// icons.
void TriggerCapturePage::ShowRecordIcons(bool recording)
{
    QIcon icon(QStringLiteral(":/icons/%1.svg").arg(recording ? 456 : 455));
    icon.addFile(QStringLiteral(":/icons/%1.svg").arg(recording ? 459 : 458), QSize(), QIcon::Active);
    m_record->setIcon(icon);
    m_record->setProperty("recording", recording);
}

// Empties just the live list. The format and snap lists are turned off with their entries in
// place, and the next fill clears them. m_captureFormat is kept for the next camera.
void TriggerCapturePage::ClearCamera()
{
    m_preview->clear();
    m_preview->setEnabled(false);
    m_format->setEnabled(false);
    if (m_still)
        m_still->setEnabled(false);
}

void TriggerCapturePage::FillResolutionCombos()
{
    camsdk::ICameraDevice* camera = m_camera.Device();
    // Set while the lists are rebuilt, so that the change handlers return early.
    m_updating = true;
    m_preview->clear();
    if (m_still)
        m_still->clear();
    if (camera) {
        const int count = camera->GetResolutionCount();
        for (int i = 0; i < count; ++i) {
            int w = 0, h = 0;
            // A resolution the camera cannot report gets no row. If index 1 fails, row 1 holds
            // index 2, which is why each item stores its index.
            if (camera->GetResolution(unsigned(i), &w, &h) < 0)
                continue;
            m_preview->addItem(CaptureSizeText(w, h), i);
            if (m_still)
                m_still->addItem(CaptureSizeText(w, h), i);
        }
        unsigned index = 0;
        if (camera->GetResolutionIndex(&index) >= 0)
            m_preview->setCurrentIndex(std::max(0, m_preview->findData(int(index))));
        if (m_still)
            ShowStillResolution(camera, m_still);
    }
    // Without a camera both lists are empty here and therefore turned off.
    m_preview->setEnabled(m_preview->count() > 0);
    if (m_still)
        m_still->setEnabled(m_still->count() > 0);
    m_updating = false;
    // Comes after the flag is cleared because FillCaptureFormats sets and clears the same flag
    // itself.
    FillCaptureFormats();
}

// Builds the list from the camera's raw format: RGB24 is there for any open source, RAW needs a
// raw FourCC, and RGB48 also needs more than 8 bits of depth. The kept format is then moved to one
// the list contains.
void TriggerCapturePage::FillCaptureFormats()
{
    m_updating = true;
    m_format->clear();
    // With no open source the kept format is left alone, so it is still known when the next camera
    // is opened.
    if (!m_camera.Handle()) {
        m_format->setEnabled(false);
        m_updating = false;
        return;
    }
    m_format->setEnabled(true);
    m_format->addItem(QStringLiteral("RGB24"), 0);
    bool raw = false, deep = false;
    if (camsdk::ICameraDevice* camera = m_camera.Device()) {
        unsigned fourcc = 0, depth = 0;
        if (camera->GetRawFormat(&fourcc, &depth) >= 0 && CaptureIsRawFourCc(fourcc)) {
            m_format->addItem(QStringLiteral("RAW"), 1);
            raw = true;
            if (depth > 8) {
                m_format->addItem(QStringLiteral("RGB48"), 2);
                deep = true;
            }
        }
    }
    if (deep) {
        // RGB24 is raised to RGB48 unless the profile turns that off. A 12-bit raw camera with
        // format 0 ends at 2, while RAW (1) stays RAW.
        if (m_captureFormat == 0 &&
            AppProfile().GetInt(QStringLiteral("Settings"), QStringLiteral("CaptureRGB48"), 1) != 0)
            m_captureFormat = 2;
    } else if (raw) {
        // An 8-bit raw camera has no RGB48, so 2 falls back to 0 and RAW is kept.
        if (m_captureFormat == 2)
            m_captureFormat = 0;
    } else {
        m_captureFormat = 0;
    }
    const int at = m_format->findData(m_captureFormat);
    if (at < 0)
        m_captureFormat = 0;
    m_format->setCurrentIndex(std::max(0, at));
    // The library is told on each fill because the format may just have changed. The profile is
    // not written, so a fallback forced by this camera does not replace the user's stored choice.
    velcor_put_capture(static_cast<HVELCOR>(m_camera.Handle()), m_captureFormat);
    m_updating = false;
}

// Needs an attached camera, as the device is used unchecked. The resolutions are read from the
// camera and shown, not set, so the camera must already have its factory values.
void TriggerCapturePage::ResetToFactory()
{
    camsdk::ICameraDevice* camera = m_camera.Device();
    m_updating = true;
    unsigned index = 0;
    if (camera->GetResolutionIndex(&index) >= 0)
        m_preview->setCurrentIndex(std::max(0, m_preview->findData(int(index))));
    if (m_still)
        ShowStillResolution(camera, m_still);
    // A later FillCaptureFormats may raise this 0 to RGB48 again on a deep camera.
    m_captureFormat = 0;
    m_format->setCurrentIndex(std::max(0, m_format->findData(0)));
    m_updating = false;
    if (void* handle = m_camera.Handle())
        velcor_put_capture(static_cast<HVELCOR>(handle), 0);
    AppProfile().WriteInt(kCaptureSection, QStringLiteral("eCapture"), 0);
}

void TriggerCapturePage::OnFormatChanged()
{
    if (m_updating || !m_camera.Device())
        return;
    const int format = m_format->currentData().toInt();
    if (format < 0 || format > 2)
        return;
    // Unlike a fallback made while filling, the user's own choice is also stored in the profile.
    m_captureFormat = format;
    if (void* handle = m_camera.Handle())
        velcor_put_capture(static_cast<HVELCOR>(handle), format);
    AppProfile().WriteInt(kCaptureSection, QStringLiteral("eCapture"), format);
}

void TriggerCapturePage::OnPreviewChanged()
{
    camsdk::ICameraDevice* camera = m_camera.Device();
    if (m_updating || !camera)
        return;
    const int index = m_preview->currentData().toInt();
    unsigned current = 0;
    // Choosing the resolution already in use signals nothing. If the camera cannot tell its
    // current one, the choice goes through.
    if (camera->GetResolutionIndex(&current) >= 0 && int(current) == index)
        return;
    emit resolutionChosen(index, 0);
}

void TriggerCapturePage::OnStillChanged()
{
    camsdk::ICameraDevice* camera = m_camera.Device();
    if (m_updating || !camera || !m_still)
        return;
    const int index = m_still->currentData().toInt();
    if (camsdk::ICameraStillResolution* stills = CaptureQueryStills(camera)) {
        unsigned current = 0;
        const bool same = stills->GetStillResolution(&current) >= 0 && int(current) == index;
        // Released before the comparison is acted on, so both ways out leave no reference behind.
        stills->Release();
        if (same)
            return;
    }
    emit resolutionChosen(index, 1);
}

// There are two ways to yes: RAW capture on an ISP-capable camera whose open source also agrees,
// or triggers off and a snap size that differs from the live size. The second way needs the snap
// combo: live 1920 x 1080 with snaps of 3840 x 2160 gives true, equal sizes or a zero size give
// false.
bool TriggerCapturePage::CanEnableIspCapture() const
{
    camsdk::ICameraDevice* camera = m_camera.Device();
    void* handle = m_camera.Handle();
    // The order matters: the handle is tested before it is handed to velcor_en_isp.
    if (camera && m_captureFormat == 1 && handle && (m_camera.ModelFlags() & camsdk::kModelFlagIsp) &&
        camera->IsIspCapable() && velcor_en_isp(static_cast<HVELCOR>(handle)))
        return true;
    if (m_withStill && TriggerMode() == 0) {
        const LiveGeometry& g = GeometryOf(m_camera.LiveFrame());
        return g.stillWidth != 0 && g.stillHeight != 0 &&
               (g.stillWidth != g.videoWidth || g.stillHeight != g.videoHeight);
    }
    return false;
}

// The first matching case decides: no camera, busy pane, external-only triggering, other
// triggering, free running. Models without a trigger leave the button as it is.
void TriggerCapturePage::UpdateRecordButton()
{
    if (!m_camera.HasAnyTrigger())
        return;
    // With busy 0x1 or 0x9 the button stays on to stop the recording; with 0x8 alone it is off.
    const std::uint32_t busy = m_camera.BusyBits();
    bool on = false;
    if (!m_camera.Handle() || !m_camera.Device())
        on = false;
    else if (busy & kCaptureBusyRecordBlocked)
        on = (busy & kCaptureBusyRecording) != 0;
    else if (TriggerMode() != 0 && m_camera.HasExternal() && TriggerMode() == 2 && !TriggerMix())
        on = false;
    else if (TriggerMode() != 0)
        on = TriggerRunState() == 0 || TriggerRunState() == 3;
    else
        on = true;
    m_record->setEnabled(on);
}

// `bits` tells what changed and `busy` how things stand now, so a bit set in the first and clear
// in the second has just ended.
void TriggerCapturePage::OnCaptureStateChanged(std::uint32_t bits, std::uint32_t busy)
{
    if (!(bits & kCaptureChangesThatEnable))
        return;
    // With no open source the combos keep the state they were given when the camera went away.
    if (m_camera.Handle()) {
        if (busy & kCaptureBusyTimedCapture) {
            m_preview->setEnabled(false);
            m_format->setEnabled(false);
        } else {
            // During a recording (0x1) the live resolution is off while the format stays on.
            m_preview->setEnabled(!(busy & kCaptureBusyStreamWork) && m_preview->count() > 0);
            m_format->setEnabled(true);
        }
    }
    if (bits & kCaptureBusyRecording) {
        ShowRecordIcons((busy & kCaptureBusyRecording) != 0);
        UpdateRecordButton();
    }
    if (bits & kCaptureBusyTimedCapture)
        m_snap->setEnabled(!(busy & kCaptureBusyTimedCapture));
}
