/*
 * Runs the camera side pane: a device list as group 0, followed by one collapsible group for each
 * camera feature that fits the device type. The constructor makes every dialog object, OnCreate
 * gives them empty windows and lays out the groups, and BuildGroup adds the controls when a group
 * is opened or asked for through Dialog. m_created, m_building and m_built record how far each
 * group has come. The dialogs read the pane's live variables through the pointers in m_state. Work
 * that must reach all groups calls BuildAllGroups first, since ShownDialogs leaves out groups
 * without controls.
 */
#include "camera/CameraPane.h"

#include "core/BrandInfo.h"
#include "core/CaptureDeviceList.h"
#include "core/ProgramSettings.h"
#include "camera/CameraDialogs.h"
#include "camera/CameraLiveStackDlg.h"
#include "camera/CameraPaneSettings.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "ui/FileFilter.h"
#include "ui/SpinButtonCtrl.h"
#include "ui/SvgResource.h"
#include "ui/Texts.h"
#include "ui/UiStyle.h"
#include "ui/VisualManager.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>

#include <algorithm>
#include <cstring>

namespace {

const QString kCameraPanePaneSection = QStringLiteral("CameraPane");
const QString kSidebarSection = QStringLiteral("CameraSidebar");
constexpr UINT kCameraListIcon = 407;
constexpr int kIconSize = 16;
// Only so many device commands exist.
constexpr int kMaxDeviceTasks = int(ID_DEVICE_LAST - ID_DEVICE_FIRST + 1);

// An image that cannot be loaded gives an empty icon, so the group or task simply appears without
// one.
QIcon GroupIcon(unsigned id)
{
    const QImage image = LoadSvgResourceBitmap(id, kIconSize, kIconSize);
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

// The constructor calls this for every index below kCameraDialogCount and uses the result without
// a null test. A new CameraDialog value therefore needs a case here. The class chosen also matters
// elsewhere, because the pane casts a dialog to its class by this same pairing.
std::unique_ptr<CCameraBaseDlg> MakeDialog(CameraDialog which, const CameraState& s)
{
    using D = CameraDialog;
    switch (which) {
    case D::Preview: return std::make_unique<CCameraPreviewDlg>(s);
    case D::WBTemptint: return std::make_unique<CCameraWBTemptintDlg>(s);
    case D::NetOnceWB: return std::make_unique<CCameraNetOnceWBDlg>(s);
    case D::NetCheckWB: return std::make_unique<CCameraNetCheckWBDlg>(s);
    case D::NetOnceGainWB: return std::make_unique<CCameraNetOnceGainWBDlg>(s);
    case D::NetHisWB: return std::make_unique<CCameraNetHisWBDlg>(s);
    case D::NetCheckGainWB: return std::make_unique<CCameraNetCheckGainWBDlg>(s);
    case D::WBUvc: return std::make_unique<CCameraWBUvcDlg>(s);
    case D::WBRgbgain: return std::make_unique<CCameraWBRgbgainDlg>(s);
    case D::WBFbsNxp: return std::make_unique<CCameraWBFbsNxpDlg>(s);
    case D::WBHis: return std::make_unique<CCameraWBHisDlg>(s);
    case D::WBSam: return std::make_unique<CCameraWBSamDlg>(s);
    case D::HSB: return std::make_unique<CCameraHSBDlg>(s);
    case D::HSBUvc: return std::make_unique<CCameraHSBUvcDlg>(s);
    case D::HSBFbs: return std::make_unique<CCameraHSBFbsDlg>(s);
    case D::ExposureUvc: return std::make_unique<CCameraExposureUvcDlg>(s);
    case D::ExposureFbsHisSam: return std::make_unique<CCameraExposureFbsHisSamDlg>(s);
    case D::Exposure: return std::make_unique<CCameraExposureDlg>(s);
    case D::LsUvc: return std::make_unique<CCameraLsUvcDlg>(s);
    case D::Ls: return std::make_unique<CCameraLsDlg>(s);
    case D::Histogram: return std::make_unique<CCameraHistogramDlg>(s);
    case D::Speed: return std::make_unique<CCameraSpeedDlg>(s);
    case D::Precise: return std::make_unique<CCameraPreciseDlg>(s);
    case D::Bps: return std::make_unique<CCameraBpsDlg>(s);
    case D::LightSource: return std::make_unique<CCameraLightSourceDlg>(s);
    case D::Codec: return std::make_unique<CCameraCodecDlg>(s);
    case D::Mode: return std::make_unique<CCameraModeDlg>(s);
    case D::Flip: return std::make_unique<CCameraFlipDlg>(s);
    case D::Sample: return std::make_unique<CCameraSampleDlg>(s);
    case D::Preset: return std::make_unique<CCameraPresetDlg>(s);
    case D::Rotate: return std::make_unique<CCameraRotateDlg>(s);
    case D::ModeFbs: return std::make_unique<CCameraModeFbsDlg>(s);
    case D::BitDepth: return std::make_unique<CCameraBitDepthDlg>(s);
    case D::PixelFormat: return std::make_unique<CCameraPixelFormatDlg>(s);
    case D::Dfc: return std::make_unique<CCameraDfcDlg>(s);
    case D::Ffc: return std::make_unique<CCameraFfcDlg>(s);
    case D::MiscMicro: return std::make_unique<CCameraMiscMicroDlg>(s);
    case D::MiscAstro: return std::make_unique<CCameraMiscAstroDlg>(s);
    case D::MiscUvcNet: return std::make_unique<CCameraMiscUvcNetDlg>(s);
    case D::MiscFbs: return std::make_unique<CCameraMiscFbsDlg>(s);
    case D::Roi: return std::make_unique<CCameraRoiDlg>(s);
    case D::Format: return std::make_unique<CCameraFormatDlg>(s);
    case D::Cool: return std::make_unique<CCameraCoolDlg>(s);
    case D::Heat: return std::make_unique<CCameraHeatDlg>(s);
    // One class serves both trigger groups; the second argument tells them apart.
    case D::Trigger1: return std::make_unique<CCameraTriggerDlg>(s, 1);
    case D::Trigger2: return std::make_unique<CCameraTriggerDlg>(s, 0);
    case D::LiveStack: return std::make_unique<CCameraLiveStackDlg>(s);
    case D::BlackLevel: return std::make_unique<CCameraBlackLevelDlg>(s);
    case D::Usm: return std::make_unique<CCameraUsmDlg>(s);
    case D::Nr: return std::make_unique<CCameraNrDlg>(s);
    case D::CG: return std::make_unique<CCameraCGDlg>(s);
    case D::Binning: return std::make_unique<CCameraBinningDlg>(s);
    case D::AbbRgb: return std::make_unique<CCameraAbbRgbDlg>(s);
    case D::AbbMono: return std::make_unique<CCameraAbbMonoDlg>(s);
    case D::Af: return std::make_unique<CCameraAfDlg>(s);
    case D::Afdm: return std::make_unique<CCameraAfdmDlg>(s);
    case D::Motor: return std::make_unique<CCameraMotorDlg>(s);
    case D::DynamicDefect: return std::make_unique<CCameraDynamicDefectDlg>(s);
    case D::Hdr: return std::make_unique<CCameraHdrDlg>(s);
    case D::None: break;
    }
    return nullptr;
}

// The layout lists the pane gives its groups ({control id, anchor}).
struct LayoutList
{
    CameraDialog dialog;
    std::initializer_list<CameraLayoutPair> items;
};
// The constructor hands these lists to the dialogs before any control exists, so they name
// controls by id. A group missing from the table, such as Exposure or Histogram, gets no items
// from the pane.
const LayoutList kLayoutLists[] = {
    {CameraDialog::WBTemptint, {{1180, 2}, {1188, 2}, {1170, 1}, {1183, 1}, {1158, 32}, {1164, 64}, {1138, 1}}},
    {CameraDialog::NetOnceWB, {{1180, 2}, {1188, 2}, {1170, 1}, {1183, 1}, {1158, 32}, {1164, 64}}},
    {CameraDialog::NetCheckWB, {{1180, 2}, {1188, 2}, {1170, 1}, {1183, 1}, {1164, 4}}},
    {CameraDialog::NetOnceGainWB, {{1454, 2}, {1455, 2}, {1456, 2}, {1451, 1}, {1452, 1}, {1453, 1}, {1158, 32}, {1164, 64}}},
    {CameraDialog::WBRgbgain, {{1454, 2}, {1455, 2}, {1456, 2}, {1451, 1}, {1452, 1}, {1453, 1}, {1158, 32}, {1164, 64}}},
    {CameraDialog::NetHisWB, {{1454, 2}, {1455, 2}, {1456, 2}, {1451, 1}, {1452, 1}, {1453, 1}, {1164, 4}}},
    {CameraDialog::NetCheckGainWB, {{1454, 2}, {1455, 2}, {1456, 2}, {1451, 1}, {1452, 1}, {1453, 1}, {1164, 4}}},
    {CameraDialog::WBUvc, {{1180, 2}, {1170, 1}, {1164, 4}}},
    {CameraDialog::WBFbsNxp, {{1454, 2}, {1456, 2}, {1451, 1}, {1453, 1}, {1158, 32}, {1164, 64}}},
    {CameraDialog::WBHis, {{1454, 2}, {1456, 2}, {1455, 2}, {1451, 1}, {1453, 1}, {1452, 1}, {1164, 64}}},
    {CameraDialog::WBSam, {{1454, 2}, {1456, 2}, {1455, 2}, {1451, 1}, {1453, 1}, {1452, 1}, {1158, 32}, {1164, 64}}},
    {CameraDialog::HSB, {{1391, 2}, {1211, 2}, {1393, 2}, {1388, 1}, {1227, 1}, {1389, 1}, {1024, 4}, {1208, 2}, {1203, 2}, {1223, 1}, {1217, 1}}},
    {CameraDialog::HSBFbs, {{1211, 2}, {1227, 1}, {1024, 4}, {1208, 2}, {1203, 2}, {1223, 1}, {1217, 1}}},
    {CameraDialog::Ls, {{1104, 1}}},
    {CameraDialog::Speed, {{1314, 2}, {1409, 1}, {1104, 1}}},
    {CameraDialog::Precise, {{1141, 4}, {1177, 4}, {1409, 1}, {1646, 1}, {1182, 2}, {1145, 2}}},
    {CameraDialog::Bps, {{1341, 2}, {1409, 1}, {1344, 4}, {1576, 2}}},
    {CameraDialog::LightSource, {{1341, 2}, {1409, 1}, {1576, 2}}},
    {CameraDialog::Codec, {{1143, 1}, {1352, 4}}},
    {CameraDialog::Preset, {{1143, 1}, {1324, 64}, {1326, 32}, {1330, 32}, {1335, 64}}},
    {CameraDialog::Dfc, {{1450, 32}, {1092, 32}, {1141, 64}, {1177, 128}, {1149, 2}, {1039, 2}, {1104, 1}, {1101, 32}, {1131, 64}}},
    {CameraDialog::Ffc, {{1149, 2}, {1039, 2}, {1141, 64}, {1177, 128}, {1494, 32}, {1104, 1}, {1570, 32}, {1101, 32}, {1131, 64}}},
    {CameraDialog::MiscMicro, {{1352, 4}, {1354, 1}, {1143, 1}, {1147, 1}}},
    {CameraDialog::MiscAstro, {{1352, 4}, {1354, 1}, {1147, 1}}},
    {CameraDialog::MiscUvcNet, {{1233, 1}, {1238, 1}, {1352, 4}, {1235, 2}, {1241, 2}}},
    {CameraDialog::MiscFbs, {{1233, 1}, {1238, 1}, {1352, 4}, {1235, 2}, {1241, 2}}},
    {CameraDialog::Roi, {{1464, 0}, {1462, 0}, {1054, 0}, {1572, 4}}},
    // A row each: "Capture Format" is cut at half the pane's width.
    {CameraDialog::Format, {{1092, 1}, {1101, 1}}},
    {CameraDialog::Cool, {{1409, 1}, {1215, 1}, {1140, 1}, {1039, 128}, {1184, 128}, {1092, 2}, {1141, 1}, {1177, 1}, {1182, 1}, {1190, 32}, {1314, 2}}},
    {CameraDialog::Heat, {{1409, 1}, {1314, 2}}},
    {CameraDialog::BlackLevel, {{1552, 2}, {1698, 2}, {1409, 1}}},
    {CameraDialog::Usm, {{1552, 2}, {1698, 2}, {1409, 1}}},
    {CameraDialog::Nr, {{1552, 2}, {1698, 2}, {1409, 1}}},
    {CameraDialog::Binning, {{1143, 1}, {1147, 1}}},
    {CameraDialog::AbbRgb, {{1566, 32}, {1568, 64}, {1451, 1}, {1452, 1}, {1453, 1}, {1454, 2}, {1455, 2}, {1456, 2}}},
    {CameraDialog::AbbMono, {{1566, 32}, {1568, 64}, {1452, 1}, {1455, 2}}},
};

// The groups a pane makes, in the order it makes them.
constexpr CameraDialog kCreationOrder[] = {
    CameraDialog::Preview, CameraDialog::Trigger1, CameraDialog::Trigger2, CameraDialog::Exposure,
    CameraDialog::Roi, CameraDialog::WBRgbgain, CameraDialog::WBTemptint, CameraDialog::MiscAstro,
    CameraDialog::MiscMicro, CameraDialog::CG, CameraDialog::BlackLevel, CameraDialog::LiveStack,
    CameraDialog::ExposureUvc, CameraDialog::ExposureFbsHisSam, CameraDialog::WBUvc, CameraDialog::WBFbsNxp,
    CameraDialog::WBHis, CameraDialog::WBSam, CameraDialog::NetOnceWB, CameraDialog::LsUvc, CameraDialog::Ls,
    CameraDialog::MiscFbs, CameraDialog::MiscUvcNet, CameraDialog::NetCheckWB, CameraDialog::NetOnceGainWB,
    CameraDialog::NetHisWB, CameraDialog::NetCheckGainWB, CameraDialog::HSBUvc, CameraDialog::HSBFbs,
    CameraDialog::ModeFbs, CameraDialog::Format, CameraDialog::AbbRgb, CameraDialog::AbbMono, CameraDialog::HSB,
    CameraDialog::Speed, CameraDialog::Precise, CameraDialog::Bps, CameraDialog::LightSource, CameraDialog::Mode,
    CameraDialog::Flip, CameraDialog::Rotate, CameraDialog::Sample, CameraDialog::BitDepth,
    CameraDialog::PixelFormat, CameraDialog::Histogram, CameraDialog::Dfc, CameraDialog::Ffc,
    CameraDialog::Preset, CameraDialog::Cool, CameraDialog::Heat, CameraDialog::Binning, CameraDialog::Usm,
    CameraDialog::Nr, CameraDialog::Af, CameraDialog::Afdm, CameraDialog::Motor, CameraDialog::Codec,
    CameraDialog::DynamicDefect,
    CameraDialog::Hdr,
};
// CreateGroupWindows and BuildAllGroups walk this list, so a group left out would get neither a
// window nor controls. The check compares the counts; each group must also stand here once.
static_assert(std::size(kCreationOrder) == kCameraDialogCount);

// Finds a control by its object name, which is its id in decimal. The result is null when there is
// no such control or it is of another class, so callers test it before use.
template <class T>
T* Control(CCameraBaseDlg* dialog, int id)
{
    return dialog->findChild<T*>(QString::number(id));
}

void SetSliderRange(CCameraBaseDlg* dialog, int id, int lower, int upper)
{
    if (auto* slider = Control<QSlider>(dialog, id))
        slider->setRange(lower, upper);
}

void SetEditText(CCameraBaseDlg* dialog, int id, const QString& text)
{
    if (auto* edit = Control<QLineEdit>(dialog, id))
        edit->setText(text);
}

// The five colour-adjust ranges of the video-class and camera-SDK groups.
void SetColourAdjustRanges(CCameraBaseDlg* dialog)
{
    SetSliderRange(dialog, 1388, -180, 180);
    SetSliderRange(dialog, 1227, 0, 255);
    SetSliderRange(dialog, 1389, -64, 64);
    SetSliderRange(dialog, 1223, -100, 100);
    SetSliderRange(dialog, 1217, 20, 180);
}

// The export into the camera stays offered unless a camera whose firmware is newer
// than 2018-01-01 cannot read its settings memory.
bool CanExportIntoCamera(camsdk::ICameraDevice* camera)
{
    // A camera that does not offer the revision interface keeps the export enabled.
    void* found = nullptr;
    if (camera->QueryInterface(camsdk::kIidCameraRevision, &found) < 0 || !found)
        return true;
    auto* revision = static_cast<camsdk::ICameraRevision*>(found);
    char date[64] = {};
    bool enabled = true;
    if (revision->GetRevisionDate(date) >= 0 && date[0] != 0) {
        // Ends the text inside the buffer whatever the camera wrote, so that strcmp cannot run
        // past it.
        date[63] = 0;
        // Year, month and day in this order compare as text just as they do as dates: 20180102 is
        // newer and leads to the test read, while 20180101 itself does not.
        if (std::strcmp(date, "20180101") > 0) {
            std::uint8_t byte = 0;
            // Reading a single byte at address 0 is the test. Anything but exactly one byte read
            // disables the export.
            enabled = camera->ReadBytes(0, &byte, 1) == 1;
        }
    }
    // Gives back the reference that QueryInterface handed out; every path after the successful
    // query comes through here.
    revision->Release();
    return enabled;
}

} // namespace

// The brand's list decides just the default. A value in the profile wins in both directions, so a
// group hidden by the brand appears once its entry is not 0, and any other group disappears when
// its entry is 0.
bool IsCameraGroupShown(int id, const std::vector<std::int32_t>& hidden)
{
    const bool hiddenByDefault = std::find(hidden.begin(), hidden.end(), id) != hidden.end();
    return AppProfile().GetInt(kSidebarSection, QString::number(unsigned(id)), hiddenByDefault ? 0 : 1) != 0;
}

CCameraPane::CCameraPane(const CaptureOffers& offers, const StartupSettings& runSettings, const CaptureDevices& devices,
                         QChar decimalSeparator, QWidget* parent, std::vector<std::int32_t> hiddenByBrand,
                         CameraUartCalls uart, std::shared_ptr<const LiveFrameSlot> liveFrame,
                         const QuorbelEntryPoints* networkSdk)
    : CMFCTasksPaneEx(parent), m_devices(devices), m_hiddenByBrand(std::move(hiddenByBrand))
{
    setObjectName(QStringLiteral("cameraPane"));
    // The dialogs get the addresses of these members, not their values. A change of camera, handle
    // or busy bits is thus visible to every group at once, and the members must stay in place as
    // long as the dialogs use them.
    m_state = {&m_kind,      &m_captureHandle, &m_camera,      &m_busyBits,  &m_colour,
               &m_netDevice, &m_model,      &m_bridgeFlags, m_formatType, offers, decimalSeparator, &runSettings,
               uart,         std::move(liveFrame), networkSdk};
    // All dialogs are made, including those ShouldCreate will refuse, so m_dialogs has no empty
    // entry and can be indexed by CameraDialog without a test. This is cheap, because the controls
    // come later.
    for (int i = 0; i < kCameraDialogCount; ++i) {
        m_dialogs[size_t(i)] = MakeDialog(CameraDialog(i), m_state);
        m_dialogs[size_t(i)]->SetPane(this);
    }
    for (const LayoutList& list : kLayoutLists)
        m_dialogs[size_t(list.dialog)]->AddLayoutItems(list.items);
    // An index of -1 stands for a watched group that is not in the layout. AddLayout fills in the
    // real positions.
    m_groupIndex.fill(-1);
    m_collapsed.fill(1);

    // The last device type, format and flags come from the profile, so the pane can be laid out
    // for the likely camera before one is opened.
    const CameraPaneSettings settings = ReadCameraPaneSettings(AppProfile(), Brand().cameraSideBar, Telescope());
    m_deviceType = m_previousDeviceType = settings.deviceType;
    m_formatType[0] = m_formatType[1] = settings.formatType;
    m_flags = m_previousFlags = settings.flags;
    m_colour = m_flags[CapColorMode] ? 1 : 0;
    SetMargins(2, 4);
    m_timer1.setInterval(1000);
    connect(&m_timer1, &QTimer::timeout, this, &CCameraPane::OnPaneTimer1);
    m_styleListener = AddStyleChangeListener([this] { OnStyleChanged(); });
}

CCameraPane::~CCameraPane()
{
    // The listener captured this pane, so a style change after its destruction would call into
    // freed memory.
    RemoveStyleChangeListener(m_styleListener);
}

// Null for a group that ShouldCreate refused, so callers must test the result. Asking can have a
// side effect: the controls of a group that was still waiting are made during the call.
CCameraBaseDlg* CCameraPane::Dialog(CameraDialog which) const
{
    // A group being built is not there yet for its own set-up.
    if (which == CameraDialog::None || !m_created[size_t(which)] || m_building[size_t(which)])
        return nullptr;
    // Asking for a group is needing it: it is built now. The pane itself is never
    // a const object; only its content grows.
    if (!m_built[size_t(which)])
        const_cast<CCameraPane*>(this)->BuildGroup(which);
    return m_dialogs[size_t(which)].get();
}

// Decides once, at the start, which groups can exist in this edition; the layout later picks from
// these by device type. A refused group never gets a window, and BuildGroup and Dialog pass over
// it.
bool CCameraPane::ShouldCreate(CameraDialog which) const
{
    using D = CameraDialog;
    switch (which) {
    // The conditions of WBRgbgain and WBTemptint are exact opposites, so one of the two
    // white-balance groups is made and never both.
    case D::WBRgbgain:
        return Telescope() || m_state.settings->rgbGain;
    case D::WBTemptint:
        return !(Telescope() || m_state.settings->rgbGain);
    case D::MiscAstro:
    case D::LiveStack:
        return Telescope();
    case D::MiscMicro: case D::ExposureUvc: case D::ExposureFbsHisSam: case D::WBUvc: case D::WBFbsNxp:
    case D::WBHis: case D::WBSam: case D::NetOnceWB: case D::LsUvc: case D::Ls: case D::MiscFbs:
    case D::MiscUvcNet: case D::NetCheckWB: case D::NetOnceGainWB: case D::NetHisWB: case D::NetCheckGainWB:
    case D::HSBUvc: case D::HSBFbs: case D::ModeFbs: case D::Format: case D::AbbRgb: case D::AbbMono:
        return !Telescope();
    default:
        return true;
    }
}

// Works in three steps around InitCameraDialog: some ranges and list entries must be there before
// it, others are set after it. Controls are addressed by id, so CreateControls has to have run.
void CCameraPane::SetUpAtCreation(CameraDialog which, CCameraBaseDlg* dialog)
{
    using D = CameraDialog;
    // Ranges that are set before the group is translated and set up.
    switch (which) {
    case D::Exposure:
    case D::ExposureUvc:
        SetSliderRange(dialog, 1132, 16, 220);
        break;
    // The three gain sliders are symmetric around 0, and the edits beside them start with the
    // matching text.
    case D::WBRgbgain:
        for (int id : {1451, 1452, 1453})
            SetSliderRange(dialog, id, -127, 127);
        for (int id : {1454, 1455, 1456})
            SetEditText(dialog, id, QStringLiteral("0"));
        break;
    case D::Histogram: {
        // Both level up-downs cover 0 to 255, which is why the edits below take three characters.
        for (int id : {1149, 1167})
            if (auto* upDown = Control<CSpinButtonCtrl>(dialog, id))
                upDown->SetRange32(0, 255);
        for (int id : {1039, 1041})
            if (auto* edit = Control<QLineEdit>(dialog, id))
                edit->setMaxLength(3);
        if (auto* scale = Control<QComboBox>(dialog, 1072)) {
            scale->addItem(Text(u"ids_linear"));
            scale->addItem(Text(u"ids_log"));
            // The entries were added with linear first, so index 0 is linear and any stored value
            // other than 0 selects index 1, logarithmic.
            const bool logarithmic = AppProfile().GetInt(QStringLiteral("CameraHistogram"), QStringLiteral("Type"), 0) != 0;
            scale->setCurrentIndex(logarithmic ? 1 : 0);
        }
        break;
    }
    default:
        break;
    }
    dialog->InitCameraDialog(dialog->TemplateName());
    // Ranges that are set once the group is translated.
    switch (which) {
    case D::ExposureFbsHisSam:
        for (int id : {1132, 1137, 1142}) {
            // A range of 0 to 0 leaves the slider no room to move. The sliders and the text then
            // agree on 0 while no camera has supplied limits.
            SetSliderRange(dialog, id, 0, 0);
            if (auto* slider = Control<QSlider>(dialog, id))
                slider->setValue(0);
        }
        SetEditText(dialog, 1139, QStringLiteral("0"));
        // The casts hold because MakeDialog pairs this CameraDialog value with this class.
        static_cast<CCameraExposureFbsHisSamDlg*>(dialog)->ShowTime();
        static_cast<CCameraExposureFbsHisSamDlg*>(dialog)->ShowGain();
        break;
    case D::ExposureUvc:
        static_cast<CCameraExposureUvcDlg*>(dialog)->OnDefault(); // no camera yet: disables
        break;
    case D::Ls:
        // The note is English in every language: set again over the translation.
        if (auto* note = Control<QLabel>(dialog, 1104))
            note->setText(CCameraLsDlg::NoteText());
        break;
    case D::Exposure:
        SetSliderRange(dialog, 1132, 16, 220);
        static_cast<CCameraExposureDlg*>(dialog)->OnDefault();
        break;
    case D::WBUvc:
        // The range has to come before the value: a new slider runs from 0 to 99 and would cut
        // 6503 down to 99. The edit repeats the number so that both start equal.
        SetSliderRange(dialog, 1170, 2000, 15000);
        if (auto* slider = Control<QSlider>(dialog, 1170))
            slider->setValue(6503);
        SetEditText(dialog, 1180, QStringLiteral("6503"));
        break;
    case D::WBSam:
        for (int id : {1451, 1453, 1452}) {
            // As with the exposure sliders, an empty range keeps the gains at 0, and the edits
            // below show the same.
            SetSliderRange(dialog, id, 0, 0);
            if (auto* slider = Control<QSlider>(dialog, id))
                slider->setValue(0);
        }
        for (int id : {1454, 1456, 1455})
            SetEditText(dialog, id, QStringLiteral("0"));
        break;
    case D::HSBUvc:
    case D::HSB:
        SetColourAdjustRanges(dialog);
        break;
    case D::HSBFbs:
        SetSliderRange(dialog, 1227, 0, 15);
        SetSliderRange(dialog, 1223, 0, 15);
        SetSliderRange(dialog, 1217, 0, 63);
        break;
    default:
        break;
    }
}

void CCameraPane::CreateGroupWindows()
{
    // Most groups start collapsed and many belong to other device types: making
    // their controls (and styling them) is most of the pane's start. A group's
    // window is made now, its controls when it is first needed.
    for (CameraDialog which : kCreationOrder) {
        if (!ShouldCreate(which))
            continue;
        CCameraBaseDlg* dialog = m_dialogs[size_t(which)].get();
        dialog->setParent(this);
        dialog->hide();
        // AddWindow makes the group size this still empty window. BuildGroup needs the size from
        // before that.
        m_madeSize[size_t(which)] = dialog->size();
        m_created[size_t(which)] = true;
    }
}

namespace {

// Needs both the layout, which holds the caption, and the finished controls, and either can come
// first. BuildGroup therefore calls it for a group built after the layout, and AddLayout for one
// built before.
void NameLoneSlider(const CameraLayout& layout, CameraDialog which, CCameraBaseDlg* dialog)
{
    // A group of one quantity shows no label of its own: its caption names the
    // slider (and the value box beside it).
    const QList<QSlider*> sliders = dialog->findChildren<QSlider*>(Qt::FindDirectChildrenOnly);
    // Counts sliders that are direct children of the dialog. With none or several, the caption
    // would not say which one is meant, so nothing is named.
    if (sliders.size() != 1)
        return;
    for (const CameraLayoutGroup& g : layout.groups)
        if (g.dialog == which) {
            sliders.front()->setAccessibleName(Text(g.captionKey));
            return;
        }
}

} // namespace

// Makes the controls of one group, at most once. The order matters: controls, then their set-up by
// id, then the fitting of the translated texts, and finally the mark that lets Dialog hand the
// group out.
void CCameraPane::BuildGroup(CameraDialog which)
{
    const size_t i = size_t(which);
    // Besides repeated calls, this stops a call for the same group that comes back from its own
    // set-up while m_building is set.
    if (which == CameraDialog::None || !m_created[i] || m_built[i] || m_building[i])
        return;
    CCameraBaseDlg* dialog = m_dialogs[i].get();
    // A group added before its controls holds an empty window that the group has
    // sized: it is built hidden, from the size it was made with (the controls keep
    // their places relative to it), and the group then keeps its built height.
    const bool inGroup = dialog->parentWidget() != this;
    // isHidden tells whether the window itself was hidden, not whether it can be seen. A group
    // inside a pane that is not on screen yet counts as shown and is shown again below.
    const bool shown = !dialog->isHidden();
    if (inGroup) {
        dialog->hide();
        // The group fixed the height of the empty window. Without lifting both limits, the resize
        // below would be held to that height.
        dialog->setMinimumHeight(0);
        dialog->setMaximumHeight(QWIDGETSIZE_MAX);
        dialog->resize(m_madeSize[i]);
    }
    // While this is set, Dialog returns null for the group, so nobody reaches controls that are
    // half made.
    m_building[i] = true;
    dialog->CreateControls();
    SetUpAtCreation(which, dialog);
    dialog->FitLongTexts();
    NameLoneSlider(m_layout, which, dialog);
    m_building[i] = false;
    m_built[i] = true;
    if (inGroup) {
        // The height after the set-up and text fitting becomes the fixed one, as for a group built
        // before it was added.
        dialog->setFixedHeight(dialog->height());
        if (shown)
            dialog->show();
    }
}


// After the first call this returns at once, so callers may use it freely before anything that
// addresses all groups. Groups without a window are passed over by BuildGroup.
void CCameraPane::BuildAllGroups()
{
    if (m_allBuilt)
        return;
    // Every group hears what follows and acts on it as a built group would.
    for (CameraDialog which : kCreationOrder)
        BuildGroup(which);
    m_allBuilt = true;
}

// Runs after RestoreCollapsedStates, because it reads which groups are open; earlier, groups about
// to be collapsed would be built for nothing.
void CCameraPane::BuildGroupsNeededAtStart()
{
    std::vector<const QWidget*> open;
    // Starts at 1, since group 0 is the device list and has no dialog.
    for (int group = 1; group < GetGroupCount(); ++group)
        if (!IsGroupCollapsed(group))
            open.push_back(GetGroupWindow(group));
    const auto isOpen = [&](CameraDialog which) {
        return std::find(open.begin(), open.end(), m_dialogs[size_t(which)].get()) != open.end();
    };
    for (CameraDialog which : kCreationOrder) {
        const bool trigger = which == CameraDialog::Trigger1 || which == CameraDialog::Trigger2;
        // The capture group of most cameras is built as before. The trigger groups
        // set the live source's trigger state and write it to the profile as they
        // are set up: that stays part of the start, before any camera, while their
        // controls wait until they are needed like the other groups'.
        if (which == CameraDialog::Preview || isOpen(which))
            BuildGroup(which);
        else if (trigger && m_created[size_t(which)])
            static_cast<CCameraTriggerDlg*>(m_dialogs[size_t(which)].get())->TakeStartState();
    }
}

// Looks the window up among the dialogs. A null pointer or a window that is no group dialog gives
// false, as does a group still waiting for its controls.
bool CCameraPane::IsBuiltWindow(const QWidget* window) const
{
    for (size_t i = 0; i < m_dialogs.size(); ++i)
        if (m_dialogs[i].get() == window)
            return m_built[i];
    return false;
}

// Supplies the controls when the user opens a group for the first time. Later openings cost
// nothing, because BuildGroup returns for a built group.
void CCameraPane::OnGroupExpanding(int group)
{
    const QWidget* window = GetGroupWindow(group);
    for (size_t i = 0; i < m_dialogs.size(); ++i)
        if (window && m_dialogs[i].get() == window)
            BuildGroup(CameraDialog(i));
}

// Both groups derive from the same base, so one cast serves them. A null from Dialog stays null
// through the cast and is skipped. The call builds the groups if they were still waiting.
void CCameraPane::RefreshBridgeGains()
{
    for (CameraDialog which : {CameraDialog::WBHis, CameraDialog::WBFbsNxp})
        if (auto* group = static_cast<CCameraWBFbsHisBaseDlg*>(Dialog(which)); group)
            group->RefreshGains();
}

void CCameraPane::ShowCameraLevels()
{
    if (auto* histogram = static_cast<CCameraHistogramDlg*>(Dialog(CameraDialog::Histogram))) {
        // The read starts from the levels last shown, and they are replaced only when it succeeds.
        // When the camera does not answer, the display stays as it is.
        sf::Levels levels = histogram->Levels();
        if (histogram->GetCameraLevels(levels))
            histogram->ShowLevels(levels);
    }
}

// The order is fixed. The device list must be the first group, because the rest of the pane takes
// it as group 0. The windows must exist before AddLayout, which asks m_created for them, and the
// collapsed states must be restored before BuildGroupsNeededAtStart looks for open groups.
int CCameraPane::OnCreate()
{
    AddGroup(Text(u"ids_cameralist"), GroupIcon(kCameraListIcon));
    FillDeviceList();
    CreateGroupWindows();
    AddLayout();
    RestoreCollapsedStates();
    BuildGroupsNeededAtStart();
    m_timer1.start();
    return 0;
}

// Collects the device type, format and flags, lets LayOutCameraGroups choose and order the groups,
// and adds them behind the groups already there. Callers must have removed the groups of an
// earlier layout, since nothing is removed here.
void CCameraPane::AddLayout()
{
    CameraLayoutInput input;
    input.deviceType = m_deviceType;
    input.formatType = m_formatType[0];
    input.flags = m_flags;
    input.astronomy = Telescope();
    // A group without a window is reported as missing, so the layout does not choose one that this
    // edition lacks.
    input.exists = [this](CameraDialog d) { return d != CameraDialog::None && m_created[size_t(d)]; };
    input.shown = [this](int id) { return IsGroupShown(id); };
    m_layout = LayOutCameraGroups(input);
    const auto& table = CameraGroupTable();
    for (const CameraLayoutGroup& g : m_layout.groups) {
        const int group = AddGroup(Text(g.captionKey), GroupIcon(table[size_t(g.id)].icon));
        CCameraBaseDlg* dialog = m_dialogs[size_t(g.dialog)].get();
        // The height is that of the empty window for a group not built yet; BuildGroup corrects it
        // later. The id goes along as user data and becomes part of the profile key for the
        // collapsed state.
        AddWindow(group, dialog, dialog->height(), quintptr(g.id));
        if (m_built[size_t(g.dialog)])
            NameLoneSlider(m_layout, g.dialog, dialog);
    }
    // Taken over after all groups are added, when the positions the layout worked out match those
    // in the pane.
    m_groupIndex = m_layout.watched;
}

void CCameraPane::RestoreCollapsedStates()
{
    // Groups 0 and 1, the device list and the first group of the layout, are left as they are and
    // have no stored state.
    for (int group = 2; group < GetGroupCount(); ++group) {
        if (!GetGroupWindow(group))
            continue;
        // The key uses the group's id and not its position, which changes with the layout: id 12
        // is stored as Collapse12 wherever it stands. A missing entry counts as collapsed.
        const QString key = QString::asprintf("Collapse%u", unsigned(GetGroupUserData(group)));
        if (AppProfile().GetInt(kCameraPanePaneSection, key, 1) != 0)
            CollapseGroup(group, true);
    }
    RecordCollapsedStates();
}

// Copies the state of the watched groups into m_collapsed. Which groups are watched depends on the
// device type; for types not listed the array keeps its former values.
void CCameraPane::RecordCollapsedStates()
{
    auto record = [this](WatchedGroup which) { m_collapsed[which] = IsGroupCollapsed(m_groupIndex[which]) ? 1 : 0; };
    switch (m_deviceType) {
    case 0:
    case 8:
    case 13:
        for (WatchedGroup w : {WatchWhiteBalance, WatchExposure, WatchHistogram, WatchRoi})
            record(w);
        // Of the two groups, the one that matches the current colour mode is recorded; the entry
        // of the other is left alone.
        record(m_colour ? WatchAbbRgb : WatchAbbMono);
        break;
    case 5:
    case 10:
    case 11:
    case 12:
    case 14:
        record(WatchWhiteBalance);
        break;
    default:
        break;
    }
}

// Replaces all groups behind the device list, for a changed device type, format or set of flags.
// Every group is built first, so the new groups take their final heights directly and ShownDialogs
// leaves none out.
void CCameraPane::RebuildGroups()
{
    BuildAllGroups();
    // Removing from the end keeps the lower positions valid and stops with group 0, the device
    // list.
    while (GetGroupCount() > 1)
        RemoveGroup(GetGroupCount() - 1);
    // The old positions point at removed groups, so they are cleared before AddLayout sets new
    // ones.
    m_groupIndex.fill(-1);
    m_layout = CameraLayout();
    AddLayout();
    for (int group = 2; group < GetGroupCount(); ++group)
        CollapseGroup(group, true);
    // Matches the loop above without asking each group, as everything from group 2 on has just
    // been collapsed. Stored states are not read again here; they apply at the start of the pane.
    m_collapsed.fill(1);
    // The capture group of the trigger types holds the exposure controls and is
    // never collapsed.
    if (m_deviceType == 8 || m_deviceType == 13)
        m_collapsed[WatchExposure] = 0;
    RepaintGroups();
}

// The counterpart of RestoreCollapsedStates: the same groups and the same keys. Groups that are
// not in the present layout are not written, so their stored state survives.
bool CCameraPane::SaveState()
{
    for (int group = 2; group < GetGroupCount(); ++group) {
        if (!GetGroupWindow(group))
            continue;
        const QString key = QString::asprintf("Collapse%u", unsigned(GetGroupUserData(group)));
        AppProfile().WriteInt(kCameraPanePaneSection, key, IsGroupCollapsed(group) ? 1 : 0);
    }
    return true;
}

std::vector<CCameraBaseDlg*> CCameraPane::ShownDialogs() const
{
    // A group not built yet is left out. What changes a group's state (a camera,
    // the capture, a reload) builds every group first; before that, the rest (a
    // repaint, a group opened or closed) needs a camera to do anything in a group.
    std::vector<CCameraBaseDlg*> dialogs;
    for (int group = 1; group < GetGroupCount(); ++group)
        if (auto* dialog = qobject_cast<CCameraBaseDlg*>(GetGroupWindow(group)); dialog && IsBuiltWindow(dialog))
            dialogs.push_back(dialog);
    return dialogs;
}

// The groups are built first because ShownDialogs would otherwise leave out the waiting ones, and
// they would miss the reload.
void CCameraPane::ReloadGroupValues(int resetMode)
{
    BuildAllGroups();
    for (CCameraBaseDlg* dialog : ShownDialogs())
        dialog->ReloadValues(resetMode);
}

void CCameraPane::RepaintGroups()
{
    viewport()->update();
    for (CCameraBaseDlg* dialog : ShownDialogs())
        dialog->update();
}

void CCameraPane::FillDeviceList()
{
    RemoveAllTasks(0);
    const CaptureDeviceList& devices = m_devices.List();
    if (!devices) {
        AddSeparator(0);
        AddTask(0, Text(u"ids_nodevice"));
    } else {
        const QIcon icon = GroupIcon(kCameraListIcon);
        // Each device gets its own command id, and the limit keeps these ids from running past
        // ID_DEVICE_LAST.
        const int count = std::min(int(devices->size()), kMaxDeviceTasks);
        for (int i = 0; i < count; ++i) {
            AddSeparator(0);
            // The command id carries the position in the list: the third device gets
            // ID_DEVICE_FIRST + 2. The list must therefore be filled again when the devices
            // change.
            AddTask(0, (*devices)[size_t(i)].name, icon, ID_DEVICE_FIRST + UINT(i));
        }
    }
    AddSeparator(0);
    // The colours belong to the single tasks, so they have to be set again after the old tasks
    // were removed.
    ColourDeviceTasks();
    RepaintGroups();
}

// Uses the theme's text colour under an Office 2007 look and the palette's otherwise. The same
// colour is passed twice, so the text does not change under the mouse.
void CCameraPane::ColourDeviceTasks()
{
    const VisualManager& manager = InstalledVisualManager();
    const QColor text = manager.IsOffice2007() ? ToQColor(manager.ThemeTextColor())
                                               : QApplication::palette().color(QPalette::WindowText);
    for (int task = 0; task < GetTaskCount(0); ++task)
        if (!IsSeparator(0, task))
            SetTaskTextColor(0, task, text, text);
}

void CCameraPane::OnStyleChanged()
{
    // A group still waiting for its controls takes the new colours too: its
    // controls inherit them when they are made.
    for (size_t i = 0; i < m_dialogs.size(); ++i)
        if (m_dialogs[i]->IsInitialised() || (m_created[i] && !m_built[i]))
            m_dialogs[i]->RefreshTheme();
    ColourDeviceTasks();
    RepaintGroups();
}

// The pane does not open cameras itself; it forwards the task's id as a command. When the pane is
// its own top-level window there is nobody to send it to.
void CCameraPane::OnTaskCommand(UINT commandId)
{
    // The main window opens the camera of a device task.
    if (QWidget* main = window(); main && main != this)
        SendMessage(main, WM_COMMAND, commandId);
}

void CCameraPane::OnCaptionClicked(int)
{
    RepaintGroups();
    UpdateOverlayVisibility();
}

void CCameraPane::OnScrolled()
{
    RepaintGroups();
}

bool CCameraPane::OnBeforeShowPaneMenu(QMenu* menu)
{
    // The docking items are already translated (CDockablePaneEx::BuildPaneMenu).
    if (m_kind == CameraKindSdk && m_captureHandle && m_camera) {
        menu->addSeparator();
        // The command ids are stored as the data of the actions; OnPaneMenuCommand switches on the
        // same ids.
        menu->addAction(Text(u"ids_exsf"))->setData(ID_CAMERA_EXPORT_SETTINGS_FILE);
        QAction* intoCamera = menu->addAction(Text(u"ids_exse"));
        intoCamera->setData(ID_CAMERA_EXPORT_SETTINGS_CAMERA);
        // The camera is asked each time the menu is opened, so the entry follows the camera
        // connected at that moment.
        intoCamera->setEnabled(CanExportIntoCamera(static_cast<camsdk::ICameraDevice*>(m_camera)));
    }
    menu->addSeparator();
    menu->addAction(Text(u"ids_collapseall"))->setData(ID_CAMERA_COLLAPSE_ALL);
    menu->addAction(Text(u"ids_expandall"))->setData(ID_CAMERA_EXPAND_ALL);
    menu->addSeparator();
    menu->addAction(QStringLiteral("%1...").arg(Text(u"ids_settings")))->setData(ID_CAMERA_SETTINGS);
    return true;
}

bool CCameraPane::OnPaneMenuCommand(UINT commandId)
{
    switch (commandId) {
    case ID_CAMERA_COLLAPSE_ALL:
        CollapseAllGroups(true);
        UpdateOverlayVisibility();
        break;
    case ID_CAMERA_EXPAND_ALL:
        CollapseAllGroups(false);
        UpdateOverlayVisibility();
        break;
    case ID_CAMERA_EXPORT_SETTINGS_FILE:
        ExportSettingsToFile();
        break;
    case ID_CAMERA_EXPORT_SETTINGS_CAMERA:
        ExportSettingsToCamera();
        break;
    case ID_CAMERA_SETTINGS:
        // The preferences open at their options page.
        emit preferencesRequested(Telescope() ? 8 : 7);
        break;
    default:
        break;
    }
    // Also true for an id that none of the cases knows, so such a command does nothing here and
    // still counts as handled.
    return true;
}

// The layout keeps positions for these four groups. For any other group the answer is -1, which
// callers must not use as a position.
int CCameraPane::KeptGroupIndex(CameraDialog which) const
{
    switch (which) {
    case CameraDialog::Af: return m_layout.afIndex;
    case CameraDialog::Afdm: return m_layout.afdmIndex;
    case CameraDialog::Cool: return m_layout.coolIndex;
    case CameraDialog::LightSource: return m_layout.lightSourceIndex;
    default: return -1;
    }
}

// Tells which exposure group the layout paired with an anti-flicker group; None for every other
// argument.
CameraDialog CCameraPane::ExposureWindowOf(CameraDialog antiFlicker) const
{
    if (antiFlicker == CameraDialog::Ls)
        return m_layout.lsExposure;
    if (antiFlicker == CameraDialog::LsUvc)
        return m_layout.lsUvcExposure;
    return CameraDialog::None;
}

void CCameraPane::ExportSettingsToFile()
{
    // Checked again, although the menu offers the entry just for such a camera: it can have gone
    // between opening the menu and choosing the entry.
    if (m_kind != CameraKindSdk || !m_camera)
        return;
    QFileDialog dialog(MainWindowOfPane());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Added to a name typed without an extension: scope becomes scope.ini, while scope.json stays
    // as it is.
    dialog.setDefaultSuffix(QStringLiteral("ini"));
    dialog.setNameFilters(QtNameFilters(MakeFileFilter(QStringLiteral("Ini Files|*.ini|JSON Files|*.json"))));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // A local copy, so the characters behind c_str stay valid for the whole call.
    const std::u16string path = dialog.selectedFiles().constFirst().toStdU16String();
    // The camera writes the file; its answer is not shown.
    static_cast<camsdk::ICameraDevice*>(m_camera)->ExportSettings(path.c_str());
}

void CCameraPane::ExportSettingsToCamera()
{
    if (m_kind != CameraKindSdk || !m_camera)
        return;
    // The same call as the file export, with an asterisk in place of a path to mean the camera's
    // own memory. Here a negative result is shown, because the user would otherwise see no sign
    // that nothing was stored.
    if (static_cast<camsdk::ICameraDevice*>(m_camera)->ExportSettings(u"*") < 0)
        AfxMessageBox(Text(u"ids_dfcexportfail"), MB_OK | MB_ICONSTOP);
}
