/*
 * Fills the live size, still size and capture format combos for the kind of source that is open,
 * and hands the user's choices on. SetupFromCamera rebuilds everything from the shared
 * CameraState; sizes chosen later are posted to the main window, while the format goes to the
 * capture handle and the profile. The m_stillFlags bits gathered during the fill tell later
 * handlers whether the still combo has sizes of its own, follows the live combo or is fixed. While
 * m_settingUp is set, the combo handlers return at once. OnCaptureStateChanged then enables and
 * disables the controls as capture work starts and ends.
 */
#include "camera/CameraPreviewDlg.h"

#include "core/LiveFrameSlot.h"
#include "camera/LiveBoxSizes.h"

#include "camera/CameraAnchors.h"
#include "camera/SampleFormatIds.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/CameraModel.h"
#include "libs/camsdk/NetDeviceInfo.h"
#include "libs/camsdk/SdkEntryPoints.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "platform/Dpi.h"
#include "platform/PostedMessage.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "view/LiveViewPart.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <cstring>

namespace {

constexpr int kCameraPreviewDlgSnap = preview_ids::kSnap;
constexpr int kCameraPreviewDlgRecord = preview_ids::kRecord;
constexpr int kCameraPreviewDlgPreview = preview_ids::kPreview;
constexpr int kStill = preview_ids::kStill;
constexpr int kCameraPreviewDlgFormat = preview_ids::kFormat;

// Busy bits of the camera pane.
constexpr std::uint32_t kCameraPreviewDlgBusyRecording = 0x1;
constexpr std::uint32_t kBusyStarting = 0x2;
constexpr std::uint32_t kBusyStillPending = 0x4;
constexpr std::uint32_t kCameraPreviewDlgBusyTimedCapture = 0x8;
constexpr std::uint32_t kBusyRecordingOrBroadcasting = 0x11;
// Recording, broadcasting and the 0xE00 bits: work on the running stream during which the live
// size must stay as it is.
constexpr std::uint32_t kCameraPreviewDlgBusyStreamWork = 0xE11;
// The recording bit 0x1 is left out on purpose of the mask, so the Record button stays enabled
// during a recording.
constexpr std::uint32_t kCameraPreviewDlgBusyRecordBlocked = 0x1C;
// The union of 0xE11 and 0x1C, so a change in any bit that the enabling code tests gets past the
// early return.
constexpr std::uint32_t kCameraPreviewDlgChangesThatEnable = 0xE1D;

// Source kinds without a camera pane of their own.
constexpr int kKindVideoFile = 4;
constexpr int kKindStream = 5;

constexpr std::uint64_t kModelIsp = camsdk::kModelFlagIsp;

// Width in the low and height in the high 16 bits: 1920 x 1080 gives 0x04380780. This is the item
// data for video-class devices, which are told a size and not an index.
std::int32_t Packed(int width, int height) { return std::int32_t((width & 0xFFFF) | ((height & 0xFFFF) << 16)); }

// The text also serves as a key: SelectSize and the duplicate checks find items by it, so all of
// them must build it here.
QString SizeText(int width, int height)
{
    return QStringLiteral("%1 %2 %3").arg(width).arg(parlo_string(QStringLiteral("ids_mul"))).arg(height);
}

// Selects the item of `box` that shows this size, where there is one.
void SelectSize(QComboBox* box, int width, int height)
{
    if (const int at = box->findText(SizeText(width, height), Qt::MatchExactly); at >= 0)
        box->setCurrentIndex(at);
}

// Returns a reference that the caller must Release, or null for a null camera or one without the
// still interface.
camsdk::ICameraStillResolution* QueryStills(camsdk::ICameraDevice* camera)
{
    void* object = nullptr;
    if (!camera || camera->QueryInterface(camsdk::kIidCameraStillResolution, &object) < 0)
        return nullptr;
    return static_cast<camsdk::ICameraStillResolution*>(object);
}

// Selects the item whose data equals `data`; none selects item 0. False then.
bool SelectComboItemByData(QComboBox* combo, int data)
{
    const int at = combo->findData(data);
    combo->setCurrentIndex(at >= 0 ? at : 0);
    return at >= 0;
}

bool CameraPreviewDlgIsRawFourCc(std::uint32_t fourcc)
{
    return fourcc == camsdk::kFourCcMono || fourcc == camsdk::kFourCcRggb || fourcc == camsdk::kFourCcGrbg ||
           fourcc == camsdk::kFourCcGbrg || fourcc == camsdk::kFourCcBggr;
}

} // namespace

CCameraPreviewDlg::CCameraPreviewDlg(const CameraState& state) : CCameraBaseDlg(state)
{
    const int format = AppProfile().GetInt(QStringLiteral("CameraPreview"), QStringLiteral("eCapture"), 0);
    // A stored value outside 0 to 2 counts as 0. FillCaptureFormats may still change the format
    // once it knows what the camera offers.
    m_captureFormat = format >= 0 && format <= 2 ? format : 0;
}

void CCameraPreviewDlg::CreateControls()
{
    AddLayoutItems({{kCameraPreviewDlgSnap, AnchorLeftHalf}, {kCameraPreviewDlgRecord, AnchorRightHalf}, {kCameraPreviewDlgPreview, AnchorStretch},
                    {kStill, AnchorStretch}, {kCameraPreviewDlgFormat, AnchorStretch}});
    constexpr int width = 220, margin = 4, row = 26, labelWidth = 56;
    int y = margin;
    // The ids become object names, by which Combo finds the boxes later.
    const std::pair<int, const char*> combos[] = {{kCameraPreviewDlgPreview, "liveLabel"}, {kStill, "snapLabel"}, {kCameraPreviewDlgFormat, "formatLabel"}};
    for (const auto& [id, label] : combos) {
        auto* text = new QLabel(this);
        text->setObjectName(QString::fromLatin1(label));
        text->setGeometry(margin, y + 3, labelWidth, row - 6);
        auto* combo = new QComboBox(this);
        combo->setObjectName(QString::number(id));
        combo->setGeometry(margin + labelWidth, y, width - 2 * margin - labelWidth, row - 4);
        y += row;
    }
    // Without scaling, three combo rows put the buttons at y = 82 with a height of 40, and the
    // dialog ends at 126.
    const int buttonHeight = DpiScaleY(32) + 8;
    const int half = width / 2;
    for (int id : {kCameraPreviewDlgSnap, kCameraPreviewDlgRecord}) {
        auto* button = new QPushButton(this);
        button->setObjectName(QString::number(id));
        button->setIconSize(QSize(DpiScaleX(32), DpiScaleY(32)));
        button->setGeometry(id == kCameraPreviewDlgSnap ? margin : half + 2, y, half - margin - 2, buttonHeight);
    }
    resize(width, y + buttonHeight + margin);

    // Qt's activated signal comes from the user's choice, not from setCurrentIndex. So when
    // OnPreviewChanged moves the still combo along, OnStillChanged does not run.
    connect(Combo(kCameraPreviewDlgPreview), &QComboBox::activated, this, [this] { OnPreviewChanged(); });
    connect(Combo(kStill), &QComboBox::activated, this, [this] { OnStillChanged(); });
    connect(Combo(kCameraPreviewDlgFormat), &QComboBox::activated, this, [this] { OnFormatChanged(); });
    connect(Button(kCameraPreviewDlgSnap), &QPushButton::clicked, this, [this] { OnSnap(); });
    connect(Button(kCameraPreviewDlgRecord), &QPushButton::clicked, this, [this] { OnRecord(); });
}

QComboBox* CCameraPreviewDlg::Combo(int id) const { return findChild<QComboBox*>(QString::number(id)); }
QPushButton* CCameraPreviewDlg::Button(int id) const { return findChild<QPushButton*>(QString::number(id)); }
int CCameraPreviewDlg::Kind() const { return State().kind ? *State().kind : 0; }
void* CCameraPreviewDlg::Handle() const { return State().captureHandle ? *State().captureHandle : nullptr; }
// The pointer's type depends on Kind: an ICameraDevice for the SDK, a QuorbelCamera for a network
// camera. Test the kind before each cast. State holds pointers to the shared values, so a call
// sees the present camera.
void* CCameraPreviewDlg::Camera() const { return State().camera ? *State().camera : nullptr; }

QWidget* CCameraPreviewDlg::MainWindow() const
{
    // A floating pane's window still belongs to the main window.
    QWidget* top = window();
    while (top && top->parentWidget())
        top = top->parentWidget()->window();
    // A dialog that is its own top window has no main window to tell; the callers then send
    // nothing.
    return top != this ? top : nullptr;
}

// Asks the main window to change a size; `still` is 1 for the still size and 0 for the live one.
// `value` is a list index for SDK and network cameras and a packed size for video-class devices.
// The step through uint32 keeps a packed value with its top bit set from being sign-extended in a
// wider WPARAM.
void CCameraPreviewDlg::PostResolution(int value, int still)
{
    if (QWidget* main = MainWindow())
        PostMessage(main, wm::LiveResolution, WPARAM(std::uint32_t(value)), LPARAM(still));
}

void CCameraPreviewDlg::SetButtonImages(QPushButton* button, const QString& normal, const QString& hot)
{
    QIcon icon;
    const QSize size(DpiScaleX(32), DpiScaleY(32));
    icon.addFile(QStringLiteral(":/icons/%1.svg").arg(normal), size, QIcon::Normal);
    icon.addFile(QStringLiteral(":/icons/%1.svg").arg(hot), size, QIcon::Active);
    button->setIcon(icon);
    button->setProperty("images", QStringLiteral("%1/%2").arg(normal, hot));
}

void CCameraPreviewDlg::ShowRecordImages(bool recording)
{
    if (QPushButton* record = Button(kCameraPreviewDlgRecord))
        SetButtonImages(record, recording ? QStringLiteral("456") : QStringLiteral("455"),
                        recording ? QStringLiteral("459") : QStringLiteral("458"));
}

// ---------------------------------------------------------------------------
// Set-up

void CCameraPreviewDlg::SetupFromCamera()
{
    QComboBox* preview = Combo(kCameraPreviewDlgPreview);
    QComboBox* still = Combo(kStill);
    if (!preview || !still)
        return;
    // Stays set until the last statement of this method. A return added in between would leave the
    // combos deaf to the user.
    m_settingUp = true;
    m_repeatedSize = false;
    // Drops a request still pending from the previous source; otherwise OnRecord would go on
    // ignoring clicks.
    m_recordRequested = false;
    SetButtonImages(Button(kCameraPreviewDlgSnap), QStringLiteral("457"), QStringLiteral("460"));
    ShowRecordImages(false);

    const int kind = Kind();
    void* handle = Handle();
    Button(kCameraPreviewDlgSnap)->setEnabled(handle != nullptr);
    Button(kCameraPreviewDlgRecord)->setEnabled(handle != nullptr && kind != kKindVideoFile);
    // Cleared before the lists are filled, because the code below and FillStillList only add bits.
    m_stillFlags = 0;
    m_stillIndex = -1;
    m_stillIndexRemembered = false;

    auto* camera = kind == CameraKindSdk ? static_cast<camsdk::ICameraDevice*>(Camera()) : nullptr;
    if (camera) {
        if (camsdk::ICameraStillResolution* stills = QueryStills(camera)) {
            const int count = stills->GetStillResolutionCount();
            if (count != 0)
                m_stillFlags |= StillOwn;
            // One still size beside several live ones: the still combo may then list the live
            // sizes, which FillStillList decides from the current sizes.
            if (count == 1 && camera->GetResolutionCount() > 1)
                m_stillFlags |= StillPreviews;
            stills->Release();
        }
        // Starts zeroed, so without a model in the state the name is null and the search for
        // repeated sizes is skipped.
        camsdk::CameraModel model{};
        if (State().model)
            std::memcpy(&model, State().model->data(), sizeof model);
        if ((m_stillFlags & StillOwn) && model.name && model.previewCount > 0) {
            const unsigned n = std::min<unsigned>(model.previewCount, camsdk::kMaxResolutions);
            for (unsigned i = 0; i < n && !m_repeatedSize; ++i)
                for (unsigned j = i + 1; j < n; ++j)
                    if (model.res[i].width == model.res[j].width && model.res[i].height == model.res[j].height) {
                        // Two live modes share a size, so sizes alone cannot tell them apart and
                        // NeedsStillCapture has to compare the chosen rows as well.
                        m_repeatedSize = true;
                        break;
                    }
        }
    }

    // Empties the still combo for all kinds of source but fills it for SDK cameras alone, so the
    // branches below append to a clean list.
    FillStillList();
    preview->clear();

    if (camera) {
        for (int i = 0; i < camera->GetResolutionCount(); ++i) {
            int w = 0, h = 0;
            if (camera->GetResolution(unsigned(i), &w, &h) < 0)
                continue;
            preview->addItem(SizeText(w, h), i);
            // Without still sizes of its own the camera's stills have the live size, so the still
            // combo mirrors the live list.
            if (m_stillFlags == 0)
                still->addItem(SizeText(w, h), i);
        }
        unsigned index = 0;
        if (camera->GetResolutionIndex(&index) >= 0) {
            preview->setCurrentIndex(int(index) < preview->count() ? int(index) : preview->currentIndex());
            if (m_stillFlags == 0)
                still->setCurrentIndex(int(index) < still->count() ? int(index) : still->currentIndex());
        }
    } else if (kind == CameraKindNetwork && Camera()) {
        auto* net = static_cast<QuorbelCamera*>(Camera());
        const QuorbelEntryPoints* sdk = State().networkSdk;
        int w = 0, h = 0;
        // A usable capture size from the network camera becomes the one still item. StillFixed
        // then keeps the live sizes out of that combo, both here and in OnPreviewChanged.
        if (sdk && sdk->get_CapSize && sdk->get_CapSize(net, &w, &h) >= 0 && w != 0 && h != 0) {
            m_stillFlags |= StillFixed;
            still->addItem(SizeText(w, h), 0);
            still->setCurrentIndex(0);
        }
        int cw = 0, ch = 0;
        const bool current = sdk && sdk->get_Size && sdk->get_Size(net, &cw, &ch) >= 0;
        camsdk::NetDeviceInfo info{};
        if (State().netDevice)
            std::memcpy(&info, State().netDevice->data(), sizeof info);
        int selected = -1;
        // The number of sizes is not asked for: the loop ends at the first index the call refuses.
        for (int i = 0; sdk && sdk->get_Size_ById && sdk->get_Size_ById(&info, i, &w, &h) >= 0; ++i) {
            preview->addItem(SizeText(w, h), i);
            if (!(m_stillFlags & StillFixed))
                still->addItem(SizeText(w, h), i);
            // The first entry with the current size wins; if none matches, row 0 is selected
            // below.
            if (current && selected < 0 && w == cw && h == ch)
                selected = i;
        }
        preview->setCurrentIndex(selected >= 0 ? selected : (preview->count() ? 0 : -1));
        if (!(m_stillFlags & StillFixed))
            still->setCurrentIndex(preview->currentIndex());
    } else if (kind == CameraKindVideoClass && handle) {
        auto* h = static_cast<HVELCOR>(handle);
        if (velcor_has_still(h))
            m_stillFlags |= StillOwn;
        VelcorCapability* list = nullptr;
        int count = velcor_get_still_capability(h, &list);
        for (int i = 0; list && i < count; ++i) {
            const QString text = SizeText(list[i].width, list[i].height);
            // A size that the capability list repeats is added once, since the text is all the
            // user could tell the items apart by.
            if (still->findText(text, Qt::MatchExactly) < 0)
                still->addItem(text, Packed(list[i].width, list[i].height));
        }
        if (list)
            velcor_free_capability(list);
        std::int32_t w = 0, hgt = 0;
        if (velcor_still_size(h, &w, &hgt))
            SelectSize(still, w, hgt);
        // The first list has been freed by now. The pointer is cleared so that a call that sets
        // nothing leaves null, which the loop and the second free both test.
        list = nullptr;
        count = velcor_get_capability(h, &list);
        for (int i = 0; list && i < count; ++i) {
            const QString text = SizeText(list[i].width, list[i].height);
            const std::int32_t packed = Packed(list[i].width, list[i].height);
            if (preview->findText(text, Qt::MatchExactly) < 0)
                preview->addItem(text, packed);
            // A device with its own stills keeps the list filled above; otherwise the live sizes
            // are added to the still combo too.
            if (!(m_stillFlags & StillOwn) && still->findText(text, Qt::MatchExactly) < 0)
                still->addItem(text, packed);
        }
        if (list)
            velcor_free_capability(list);
        if (velcor_video_size(h, &w, &hgt)) {
            SelectSize(preview, w, hgt);
            if (!(m_stillFlags & StillOwn))
                SelectSize(still, w, hgt);
        }
    }

    preview->setEnabled(preview->count() > 0);
    // A still list that merely mirrors the live sizes is shown but cannot be changed.
    still->setEnabled((m_stillFlags & (StillOwn | StillFixed)) != 0);
    FillCaptureFormats();
    // Has to follow the fill, as it rewrites the texts of existing items. The SDK paths work with
    // rows and item data, not with texts, so the new texts do not upset them.
    ShowLiveSizesAfterBinning(this);
    m_settingUp = false;
}

void ShowLiveSizesAfterBinning(CCameraBaseDlg* preview)
{
    // The live sizes as the camera delivers them: each resolution divided by the
    // binning factor, an odd result one less (as the live image is).
    const CameraState& state = preview->State();
    auto* camera = state.kind && *state.kind == CameraKindSdk && state.camera
                       ? static_cast<camsdk::ICameraDevice*>(*state.camera)
                       : nullptr;
    auto* box = preview->findChild<QComboBox*>(QString::number(kCameraPreviewDlgPreview));
    if (!camera || !box)
        return;
    int value = 1;
    // The low four bits hold the factor; a failed read, 0 or 1 means no binning. With factor 8,
    // 1920 x 1080 becomes 240 x 134, because 1080 / 8 = 135 is odd and loses one.
    const int factor = camera->GetOption(camsdk::kOptionBinning, &value) >= 0 && (value & 0xf) > 1 ? (value & 0xf) : 1;
    const auto binned = [factor](int length) { return factor > 1 ? (length / factor) & ~1 : length; };
    for (int i = 0; i < box->count(); ++i) {
        int w = 0, h = 0;
        // The full size is read from the camera again by the index in the item data, so a repeated
        // call does not divide twice.
        if (camera->GetResolution(unsigned(box->itemData(i).toInt()), &w, &h) >= 0)
            box->setItemText(i, SizeText(binned(w), binned(h)));
    }
}

void CCameraPreviewDlg::FillStillList()
{
    QComboBox* still = Combo(kStill);
    if (!still)
        return;
    // Cleared before the camera is asked, so a source without a still interface ends up with an
    // empty list.
    still->clear();
    auto* camera = Kind() == CameraKindSdk ? static_cast<camsdk::ICameraDevice*>(Camera()) : nullptr;
    camsdk::ICameraStillResolution* stills = QueryStills(camera);
    if (!stills)
        return;
    const int count = stills->GetStillResolutionCount();
    if (count == 0) {
        stills->Release();
        return;
    }
    // The flags are set here as well as in SetupFromCamera because ReloadValues clears them before
    // it calls this method.
    m_stillFlags |= StillOwn;
    if (count == 1 && camera->GetResolutionCount() > 1)
        m_stillFlags |= StillPreviews;

    // The live sizes are listed only while the live size differs from the single still size. With
    // live 1920 x 1080 and still 3840 x 2160 they are; once both are equal, the one still size is
    // listed instead.
    bool previews = false;
    if (m_stillFlags & StillPreviews) {
        int vw = 0, vh = 0, sw = 0, sh = 0;
        camera->GetSize(&vw, &vh);
        stills->GetStillSize(&sw, &sh);
        previews = vw != sw || vh != sh;
    }
    if (previews) {
        for (int i = 0; i < camera->GetResolutionCount(); ++i) {
            int w = 0, h = 0;
            if (camera->GetResolution(unsigned(i), &w, &h) >= 0)
                still->addItem(SizeText(w, h), i);
        }
    } else {
        for (int i = 0; i < count; ++i) {
            int w = 0, h = 0;
            if (stills->GetStillResolutionSize(unsigned(i), &w, &h) >= 0)
                still->addItem(SizeText(w, h), i);
        }
    }

    // A remembered row is restored when the list is refilled for a camera with one still size. If
    // the list has shrunk, say row 2 with one item left, the row no longer fits and the branches
    // below choose.
    if (m_stillIndexRemembered && m_stillIndex >= 0 && (m_stillFlags & StillPreviews) && m_stillIndex < still->count()) {
        still->setCurrentIndex(m_stillIndex);
    } else if (previews) {
        still->setCurrentIndex(still->count() ? 0 : -1);
    } else {
        unsigned index = 0;
        if (stills->GetStillResolution(&index) >= 0 && int(index) < still->count())
            still->setCurrentIndex(int(index));
    }
    // Whatever was selected is remembered for the next refill, until OnStillChanged stores another
    // row or the camera is set up again.
    m_stillIndex = still->currentIndex();
    m_stillIndexRemembered = true;
    // Balances the reference from QueryStills; the early return for a count of 0 releases its own.
    stills->Release();
}

void CCameraPreviewDlg::FillCaptureFormats()
{
    QComboBox* format = Combo(kCameraPreviewDlgFormat);
    if (!format)
        return;
    format->clear();
    void* handle = Handle();
    // Without a capture handle the combo stays empty, but m_captureFormat keeps its value for the
    // next source.
    if (!handle) {
        format->setEnabled(false);
        return;
    }
    format->setEnabled(true);
    // The item data 0, 1 and 2 are the values kept in m_captureFormat, stored under "eCapture" and
    // passed to velcor_put_capture.
    format->addItem(QStringLiteral("RGB24"), 0);
    bool raw = false, deep = false;
    if (auto* camera = Kind() == CameraKindSdk ? static_cast<camsdk::ICameraDevice*>(Camera()) : nullptr) {
        unsigned fourcc = 0, depth = 0;
        // RAW needs one of the known raw formats, and RGB48 needs more than 8 bits on top of that,
        // so RGB48 is never offered without RAW.
        if (camera->GetRawFormat(&fourcc, &depth) >= 0 && CameraPreviewDlgIsRawFourCc(fourcc)) {
            format->addItem(QStringLiteral("RAW"), 1);
            raw = true;
            if (depth > 8) {
                format->addItem(QStringLiteral("RGB48"), 2);
                deep = true;
            }
        }
    }
    // With a deep camera, format 0 is raised to RGB48 unless the "CaptureRGB48" setting is 0. The
    // profile is not written here, so the stored choice stays as it was.
    if (deep && m_captureFormat != 1 && m_captureFormat != 2) {
        if (AppProfile().GetInt(QStringLiteral("Settings"), QStringLiteral("CaptureRGB48"), 1) != 0)
            m_captureFormat = 2;
    } else if (raw && !deep && m_captureFormat == 2) {
        // RGB48 carried over from a deeper camera is not in this list, so the format returns to
        // RGB24.
        m_captureFormat = 0;
    }
    if (!raw)
        m_captureFormat = 0;
    // Keeps the field in step with the combo: when no item has this format, RGB24 in row 0 is
    // selected and the field follows.
    if (!SelectComboItemByData(format, m_captureFormat))
        m_captureFormat = 0;
    velcor_put_capture(static_cast<HVELCOR>(handle), m_captureFormat);
}

// ---------------------------------------------------------------------------
// The user's choices

void CCameraPreviewDlg::OnPreviewChanged()
{
    if (m_settingUp)
        return;
    QComboBox* preview = Combo(kCameraPreviewDlgPreview);
    QComboBox* still = Combo(kStill);
    const int selection = preview->currentIndex();
    if (selection < 0)
        return;
    const int kind = Kind();
    if (kind == CameraKindSdk && Camera()) {
        unsigned current = 0;
        auto* camera = static_cast<camsdk::ICameraDevice*>(Camera());
        // A failed read counts as a different size, so the request is posted rather than lost.
        if (camera->GetResolutionIndex(&current) < 0 || int(current) != selection)
            PostResolution(selection, 0);
        // Keeps the mirrored still combo on the same row as the live one.
        if (!(m_stillFlags & StillOwn))
            still->setCurrentIndex(selection);
    } else if (kind == CameraKindNetwork && Camera()) {
        const QuorbelEntryPoints* sdk = State().networkSdk;
        auto* net = static_cast<QuorbelCamera*>(Camera());
        camsdk::NetDeviceInfo info{};
        if (State().netDevice)
            std::memcpy(&info, State().netDevice->data(), sizeof info);
        int w = 0, h = 0, cw = 0, ch = 0;
        // For network cameras the sizes are compared, not the indices. If the chosen entry has no
        // readable size nothing is posted; if the current size cannot be read, the request goes
        // out.
        if (sdk && sdk->get_Size_ById && sdk->get_Size && sdk->get_Size_ById(&info, selection, &w, &h) >= 0 &&
            (sdk->get_Size(net, &cw, &ch) < 0 || w != cw || h != ch))
            PostResolution(selection, 0);
        if (!(m_stillFlags & StillFixed))
            still->setCurrentIndex(selection);
    } else if (kind == CameraKindVideoClass) {
        // Posts the packed size from the item data, without comparing it with the current one.
        PostResolution(preview->currentData().toInt(), 0);
    }
}

void CCameraPreviewDlg::OnStillChanged()
{
    if (m_settingUp)
        return;
    QComboBox* still = Combo(kStill);
    const int selection = still->currentIndex();
    const int kind = Kind();
    if (kind == CameraKindSdk && Camera()) {
        if (m_stillFlags & StillPreviews) {
            // The camera has one still size: the choice is only remembered.
            m_stillIndex = selection;
            return;
        }
        camsdk::ICameraStillResolution* stills = QueryStills(static_cast<camsdk::ICameraDevice*>(Camera()));
        if (!stills)
            return;
        unsigned current = 0;
        // Choosing the row the camera already uses posts nothing; a failed read counts as a
        // change.
        if (selection >= 0 && (stills->GetStillResolution(&current) < 0 || int(current) != selection))
            PostResolution(selection, 1);
        stills->Release();
    } else if (kind == CameraKindVideoClass && Handle() && velcor_has_still(static_cast<HVELCOR>(Handle())) &&
               selection >= 0) {
        PostResolution(still->currentData().toInt(), 1);
    }
}

void CCameraPreviewDlg::OnFormatChanged()
{
    if (m_settingUp)
        return;
    const int format = Combo(kCameraPreviewDlgFormat)->currentData().toInt();
    m_captureFormat = format;
    if (format < 0 || format > 2)
        return;
    // Passed on at once for SDK cameras; the profile entry below is written for the other kinds
    // too and is read by the constructor.
    if (Kind() == CameraKindSdk && Handle())
        velcor_put_capture(static_cast<HVELCOR>(Handle()), format);
    AppProfile().WriteInt(QStringLiteral("CameraPreview"), QStringLiteral("eCapture"), format);
}

void CCameraPreviewDlg::OnSnap()
{
    if (QWidget* main = MainWindow())
        SendMessage(main, WM_COMMAND, ID_CAPTURE_IMAGE);
}

void CCameraPreviewDlg::OnRecord()
{
    // A second click is ignored until OnCaptureStateChanged reports a change of the recording bit,
    // so an impatient double click does not send the command twice.
    if (m_recordRequested)
        return;
    m_recordRequested = true;
    if (QWidget* main = MainWindow())
        SendMessage(main, WM_COMMAND, ID_CAPTURE_RECORD);
}

// ---------------------------------------------------------------------------
// State

bool CCameraPreviewDlg::NeedsStillCapture() const
{
    const int kind = Kind();
    // For RAW (format 1) the answer is yes when the model flag, the camera and the capture handle
    // all report the ISP, whatever the sizes are.
    if (kind == CameraKindSdk && Camera() && m_captureFormat == 1 && Handle()) {
        camsdk::CameraModel model{};
        if (State().model)
            std::memcpy(&model, State().model->data(), sizeof model);
        if ((model.flags & kModelIsp) && static_cast<camsdk::ICameraDevice*>(Camera())->IsIspCapable() &&
            velcor_en_isp(static_cast<HVELCOR>(Handle())))
            return true;
    }
    const QComboBox* preview = Combo(kCameraPreviewDlgPreview);
    const QComboBox* still = Combo(kStill);
    if (m_stillFlags & StillPreviews) {
        // Here the rows are live sizes. A row above 0 means no separate still capture, while row 0
        // leaves the decision to the size comparison at the end.
        if (still && still->currentIndex() > 0)
            return false;
    } else if (m_repeatedSize && preview && still && preview->currentIndex() != still->currentIndex()) {
        // Different rows may have equal sizes on such a camera, so the comparison below would miss
        // the change of mode.
        return true;
    }
    const LiveGeometry& g = GeometryOf(State().LiveFrame());
    // A still size of 0 means none is set. Otherwise one differing side is enough: live 1920 x
    // 1080 with still 1920 x 1200 gives true.
    return g.stillWidth != 0 && g.stillHeight != 0 && (g.stillWidth != g.videoWidth || g.stillHeight != g.videoHeight);
}

void CCameraPreviewDlg::OnCaptureStateChanged(int /*on*/, std::uint32_t bits)
{
    QComboBox* preview = Combo(kCameraPreviewDlgPreview);
    QComboBox* still = Combo(kStill);
    QComboBox* format = Combo(kCameraPreviewDlgFormat);
    if (!preview || !still || !format)
        return;
    const int kind = Kind();
    void* handle = Handle();
    // When the starting bit changes, the live size may have changed too, so the choice between
    // live and still sizes in the still combo is made again.
    if (bits & kBusyStarting) {
        if (m_stillFlags & StillPreviews) {
            m_settingUp = true;
            FillStillList();
            m_settingUp = false;
        }
        // Shows the sizes the device reports now, which need not be the ones the user asked for.
        if (kind == CameraKindVideoClass && handle) {
            auto* h = static_cast<HVELCOR>(handle);
            std::int32_t w = 0, hgt = 0;
            if ((m_stillFlags & StillOwn) && velcor_still_size(h, &w, &hgt))
                SelectSize(still, w, hgt);
            if (velcor_video_size(h, &w, &hgt)) {
                SelectSize(preview, w, hgt);
                if (!(m_stillFlags & StillOwn))
                    SelectSize(still, w, hgt);
            }
        }
    }
    // The starting bit 0x2 is not in the mask, so a change of that bit alone ends here and leaves
    // the buttons untouched.
    if (!(bits & kCameraPreviewDlgChangesThatEnable))
        return;
    // `bits` says what has changed, this what is set now. The enabling below goes by the present
    // state.
    const std::uint32_t busy = State().busyBits ? *State().busyBits : 0;
    if (handle) {
        // Tested before the stream work so that the stricter case wins: with recording and a
        // pending still (0x5) all three combos are locked.
        if (busy & (kBusyStillPending | kCameraPreviewDlgBusyTimedCapture)) {
            preview->setEnabled(false);
            still->setEnabled(false);
            format->setEnabled(false);
        } else if (busy & kCameraPreviewDlgBusyStreamWork) {
            preview->setEnabled(false);
            // During stream work an SDK camera with its own still sizes may still change them; the
            // live size is locked, and the format stays open.
            still->setEnabled(kind == CameraKindSdk && (m_stillFlags & StillOwn));
            format->setEnabled(true);
        } else {
            preview->setEnabled(preview->count() > 0);
            still->setEnabled((m_stillFlags & (StillOwn | StillFixed)) != 0);
            format->setEnabled(true);
        }
    }
    // A start and a stop both answer the pending request. With bits 0x1 and busy 0 the recording
    // has just ended, and the start images come back.
    if (bits & kCameraPreviewDlgBusyRecording) {
        m_recordRequested = false;
        ShowRecordImages((busy & kCameraPreviewDlgBusyRecording) != 0);
    }
    Button(kCameraPreviewDlgRecord)->setEnabled(kind != 0 && kind != kKindVideoFile && kind != kKindStream &&
                                !(busy & kCameraPreviewDlgBusyRecordBlocked));
    // A pending still or timed capture locks Snap. Apart from that, it is locked for a video-class
    // device that records or broadcasts while its still would need a separate capture.
    if (busy & (kBusyStillPending | kCameraPreviewDlgBusyTimedCapture))
        Button(kCameraPreviewDlgSnap)->setEnabled(false);
    else
        Button(kCameraPreviewDlgSnap)->setEnabled(!(kind == CameraKindVideoClass && (busy & kBusyRecordingOrBroadcasting) &&
                                    NeedsStillCapture()));
}

void CCameraPreviewDlg::ReloadValues(int resetMode)
{
    auto* camera = Kind() == CameraKindSdk ? static_cast<camsdk::ICameraDevice*>(Camera()) : nullptr;
    // Mode 0 or a source other than an SDK camera changes nothing; any other mode shows the
    // camera's sizes again and returns the format to RGB24.
    if (!resetMode || !camera)
        return;
    QComboBox* preview = Combo(kCameraPreviewDlgPreview);
    QComboBox* still = Combo(kStill);
    QComboBox* format = Combo(kCameraPreviewDlgFormat);
    m_settingUp = true;
    unsigned index = 0;
    if (camera->GetResolutionIndex(&index) >= 0 && int(index) < preview->count())
        preview->setCurrentIndex(int(index));
    // Starting value for a camera without stills of its own, where the still combo follows the
    // live row.
    int stillIndex = int(index);
    if (camsdk::ICameraStillResolution* stills = QueryStills(camera)) {
        const int count = stills->GetStillResolutionCount();
        unsigned current = 0;
        if (count != 0 && stills->GetStillResolution(&current) >= 0) {
            m_stillIndex = stillIndex = int(current);
            // With fewer still sizes than live ones, the list may have to switch between the two.
            // The flags and the remembered row are cleared first, so that FillStillList decides
            // afresh and does not restore the old choice.
            if (count < camera->GetResolutionCount()) {
                m_stillFlags = 0;
                m_stillIndex = -1;
                m_stillIndexRemembered = false;
                FillStillList();
            }
        }
        // FillStillList takes and releases a reference of its own; this one belongs to the
        // QueryStills call above.
        stills->Release();
    }
    if (stillIndex >= 0 && stillIndex < still->count())
        still->setCurrentIndex(stillIndex);
    // OnFormatChanged does not run for a row set by code, so the field, the capture handle and the
    // profile are set to 0 one after the other here.
    format->setCurrentIndex(format->count() ? 0 : -1);
    m_captureFormat = 0;
    if (void* handle = Handle())
        velcor_put_capture(static_cast<HVELCOR>(handle), 0);
    AppProfile().WriteInt(QStringLiteral("CameraPreview"), QStringLiteral("eCapture"), 0);
    m_settingUp = false;
}
