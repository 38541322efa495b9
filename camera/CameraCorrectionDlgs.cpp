/*
 * Captures, switches, imports and exports the dark-field and flat-field corrections of a camera.
 * The shared base builds the controls, keeps the frame count in the profile and passes each button
 * on to a virtual method that the two groups fill in. At each call a group picks its source anew:
 * the SDK device if there is one, otherwise the velcor library handle, which the flat field uses
 * for two kinds of bridge chip. The state comes back as a word that sets the Enable box, Export
 * and the progress text, or from the library's own queries.
 */
#include "camera/CameraCorrectionDlgs.h"

#include "camera/CameraAnchors.h"
#include "camera/CorrectionIds.h"
#include "camera/CorrectionState.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "ui/FileFilter.h"
#include "ui/SpinButtonCtrl.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using correction_ids::kCount, correction_ids::kUpDown, correction_ids::kCountLabel, correction_ids::kProgress,
      correction_ids::kInstruction, correction_ids::kImport, correction_ids::kExport;

// Used when the profile holds no count and when the values are reset.
constexpr int kDefaultCount = 5;

// Busy-bit events after which the groups read their source again.
constexpr std::uint32_t kStreamRestarted = 0x2;
// Only the dark field reads its state again on this bit; the flat field reacts to a stream restart
// alone.
constexpr std::uint32_t kLibraryDialogClosed = 0x100;

// Bridge chips of video-class cameras that keep a flat field of their own.
constexpr std::uint32_t kCameraCorrectionDlgsBridgeSam = 0x8;
constexpr std::uint32_t kCameraCorrectionDlgsBridgeHis = 0x10;
// The sam chip's flat-field state word and its start value.
constexpr std::int32_t kSamFlatState = 23;
constexpr std::int32_t kSamFlatStart = 24;

QString OpenOrSaveWithDialog(QWidget* owner, bool save, const QString& filter, const QString& extension)
{
    QFileDialog dialog(owner);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The extension arrives with its dot, and mid(1) drops it: ".dfc" becomes "dfc".
    dialog.setDefaultSuffix(extension.mid(1));
    dialog.setNameFilters(QtNameFilters(filter));
    // A cancelled dialog gives an empty path, which OnImport and OnExport take as nothing to do.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

template <class T>
T* CameraCorrectionDlgsMake(QWidget* parent, int id, const QRect& rect)
{
    auto* control = new T(parent);
    control->setObjectName(QString::number(id));
    control->setGeometry(rect);
    return control;
}

QString CameraCorrectionDlgsText(const char* key)
{
    return parlo_string(QString::fromLatin1(key));
}

} // namespace

// ---------------------------------------------------------------------------
// What both groups share

QString CCorrectionGroupDlg::ChoosePath(bool save)
{
    // A chooser set in m_chooser replaces the file dialog and gets the same filter and the
    // extension with its dot.
    const QString filter = MakeFileFilter(Filter());
    return m_chooser ? m_chooser(this, save, filter, Extension()) : OpenOrSaveWithDialog(this, save, filter, Extension());
}

CCorrectionGroupDlg::CCorrectionGroupDlg(const CameraState& state, Ids ids) : CBalanceGroupDlg(state), m_ids(ids) {}

void CCorrectionGroupDlg::CreateControls()
{
    // Capture beside the progress; Enable beside the frame count; the instruction;
    // Import beside Export.
    constexpr int width = 220, m = 4, row = 26;
    const int half = width / 2;
    int y = m;
    CameraCorrectionDlgsMake<QPushButton>(this, m_ids.capture, QRect(m, y, half - m - 2, row - 2));
    CameraCorrectionDlgsMake<QLabel>(this, kProgress, QRect(half + 2, y + 2, half - m - 2, row - 6));
    y += row;
    CameraCorrectionDlgsMake<QCheckBox>(this, m_ids.enable, QRect(m, y, half - m - 2, row - 4));
    // With a width of 220 the edit starts at 172 and is 28 wide, so the arrows at 200 touch it and
    // end at the margin, 216. The label gets the 58 pixels from 112 to 170.
    const int countLeft = width - m - 44;
    CameraCorrectionDlgsMake<QLabel>(this, kCountLabel, QRect(half + 2, y + 2, countLeft - 2 - (half + 2), row - 6));
    auto* count = CameraCorrectionDlgsMake<QLineEdit>(this, kCount, QRect(countLeft, y, 28, row - 4));
    auto* upDown = CameraCorrectionDlgsMake<CSpinButtonCtrl>(this, kUpDown, QRect(width - m - 16, y, 16, row - 4));
    upDown->SetBuddy(count);
    y += row;
    // The instruction takes two rows, as its text wraps; y must therefore move on by two rows
    // before Import and Export are placed.
    auto* instruction = CameraCorrectionDlgsMake<QLabel>(this, kInstruction, QRect(m, y, width - 2 * m, 2 * row - 4));
    instruction->setWordWrap(true);
    y += 2 * row;
    CameraCorrectionDlgsMake<QPushButton>(this, kImport, QRect(m, y, half - m - 2, row - 2));
    CameraCorrectionDlgsMake<QPushButton>(this, kExport, QRect(half + 2, y, half - m - 2, row - 2));
    // The last row starts at 108, so the dialog is 108 + 26 + 4 = 138 high.
    resize(width, y + row + m);

    ConnectClick(m_ids.enable, [this] { OnEnable(); });
    ConnectClick(m_ids.capture, [this] { OnCapture(); });
    ConnectClick(kImport, [this] { OnImport(); });
    ConnectClick(kExport, [this] { OnExport(); });
}

void CCorrectionGroupDlg::InitCameraDialog(const QString& templateName)
{
    CBalanceGroupDlg::InitCameraDialog(templateName);
    if (QLineEdit* count = CountEdit()) {
        // Two digits match the range of 1 to 99 that the arrows get below.
        count->setMaxLength(2);
        const int stored = AppProfile().GetInt(QString::fromLatin1(m_ids.section), QStringLiteral("Num"), kDefaultCount);
        // A negative stored count becomes 0 before the cast; as an unsigned number -1 would turn
        // into 4294967295.
        count->setText(QString::number(correction::FrameCount(unsigned(std::max(stored, 0)))));
    }
    if (auto* upDown = dynamic_cast<CSpinButtonCtrl*>(Control(kUpDown)))
        upDown->SetRange32(1, 99);
    SetProgress(QString());
}

QLineEdit* CCorrectionGroupDlg::CountEdit() const
{
    return qobject_cast<QLineEdit*>(Control(kCount));
}

// captureHandle points at a handle kept elsewhere, so it is read afresh at each call and follows a
// change of camera. The result is null both when the pointer is missing and when no handle is
// open.
void* CCorrectionGroupDlg::Handle() const
{
    return State().captureHandle ? *State().captureHandle : nullptr;
}

unsigned CCorrectionGroupDlg::FrameCount() const
{
    // A missing edit is treated like an empty text, and FrameCountOfText decides the count for
    // both.
    QLineEdit* count = CountEdit();
    return correction::FrameCountOfText(count ? count->text() : QString());
}

// The Enable box and Export share one condition, as both need a correction to work on; whether the
// box is ticked is a separate matter.
void CCorrectionGroupDlg::SetEnableAndExport(bool ticked, bool enabled)
{
    SetChecked(m_ids.enable, ticked);
    Enable(m_ids.enable, enabled);
    Enable(kExport, enabled);
}

void CCorrectionGroupDlg::SetProgress(const QString& text)
{
    if (QWidget* progress = Control(kProgress))
        progress->setProperty("text", text);
}

// While a capture runs, 3 of 10 shows as "3 / 10". A total of 0 means there is no progress to
// show: the text is cleared and the library is asked whether it now holds a correction.
void CCorrectionGroupDlg::ShowLibraryCaptureProgress(unsigned done, unsigned total)
{
    if (total != 0) {
        SetProgress(QString::asprintf("%u / %u", done, total));
        return;
    }
    SetProgress(QString());
    // The handle is tested first because LibraryHasCorrection passes it to the library unchecked.
    const bool present = Handle() && LibraryHasCorrection();
    Enable(m_ids.enable, present);
    Enable(kExport, present);
}

void CCorrectionGroupDlg::ShowStateWord(std::int32_t word)
{
    // EnableOf may have no answer for a word; the box and Export then keep their state while the
    // progress text still changes.
    if (const auto enable = correction::EnableOf(word))
        SetEnableAndExport(enable->ticked, enable->enabled);
    SetProgress(correction::ProgressText(word));
}

void CCorrectionGroupDlg::ReloadValues(int resetMode)
{
    SetupFromCamera();
    // The reset changes the edit alone. The stored count stays as it is until the next capture
    // writes it.
    if (resetMode)
        if (QLineEdit* count = CountEdit())
            count->setText(QString::number(kDefaultCount));
}

LRESULT CCorrectionGroupDlg::OnMessage(Message& m)
{
    if (m.id == wm::CameraGroupRanges)
        SetupFromCamera();
    return 0;
}

void CCorrectionGroupDlg::OnEnable()
{
    // The click has already flipped the box, so its present state is the one to send.
    SwitchCorrection(IsChecked(m_ids.enable));
}

void CCorrectionGroupDlg::OnCapture()
{
    // The count is saved as FrameCount returns it, not as typed, and before the capture starts, so
    // it is remembered even if the capture fails.
    const unsigned count = FrameCount();
    AppProfile().WriteInt(QString::fromLatin1(m_ids.section), QStringLiteral("Num"), int(count));
    StartCapture(count);
}

void CCorrectionGroupDlg::OnImport()
{
    const QString path = ChoosePath(false);
    if (path.isEmpty())
        return;
    const HRESULT result = Import(path.toStdU16String());
    // E_INVALIDARG has a message of its own and other failures share the general one. AfterImport
    // runs after a success only.
    if (result < 0)
        ShowMessageBox(this, CameraCorrectionDlgsText(result == E_INVALIDARG ? "ids_dfcimportmis" : "ids_dfcimportfail"), QString(),
                       MB_OK | MB_ICONSTOP);
    else
        AfterImport();
}

void CCorrectionGroupDlg::OnExport()
{
    const QString path = ChoosePath(true);
    if (path.isEmpty())
        return;
    if (Export(path.toStdU16String()) < 0)
        ShowMessageBox(this, CameraCorrectionDlgsText("ids_dfcexportfail"), QString(), MB_OK | MB_ICONSTOP);
    else
        AfterExport();
}

// ---------------------------------------------------------------------------
// Dark field

CCameraDfcDlg::CCameraDfcDlg(const CameraState& state)
    : CCorrectionGroupDlg(state, {correction_ids::kDarkEnable, correction_ids::kDarkCapture, "CameraDfc"})
{
}

void CCameraDfcDlg::SetupFromCamera()
{
    auto* handle = static_cast<HVELCOR>(Handle());
    // These four follow the library handle, even for an SDK camera, while the Enable box and
    // Export follow the state of the correction.
    for (int id : {kCount, kUpDown, ids().capture, kImport})
        Enable(id, handle != nullptr);
    SetProgress(QString());
    // An SDK camera answers with its state word and the library with two queries. With neither,
    // the box keeps its tick but is disabled together with Export.
    if (Device())
        RefreshDfcState();
    else if (handle)
        SetEnableAndExport(velcor_is_dfc(handle) != 0, velcor_has_dfc(handle) != 0);
    else
        SetEnableAndExport(IsChecked(ids().enable), false);
}

void CCameraDfcDlg::RefreshDfcState()
{
    camsdk::ICameraDevice* camera = Device();
    if (!camera)
        return;
    int word = 0;
    // A failed read counts as word 0, whatever the call may have left in the variable.
    if (camera->GetOption(camsdk::kOptionDarkField, &word) < 0)
        word = 0;
    ShowStateWord(word);
}

void CCameraDfcDlg::OnCaptureStateChanged(int /*on*/, std::uint32_t bits)
{
    if (bits & (kStreamRestarted | kLibraryDialogClosed))
        SetupFromCamera();
}

void CCameraDfcDlg::SwitchCorrection(bool on)
{
    if (camsdk::ICameraDevice* camera = Device())
        camera->SetOption(camsdk::kOptionDarkField, on ? 1 : 0);
    else if (auto* handle = static_cast<HVELCOR>(Handle()))
        velcor_dfc_enable(handle, on ? 1 : 0);
}

void CCameraDfcDlg::StartCapture(unsigned count)
{
    if (camsdk::ICameraDevice* camera = Device()) {
        // The option carries the frame count, so the capture starts only once the camera has
        // accepted it.
        if (camera->SetOption(camsdk::kOptionDarkField, correction::CaptureWord(count)) >= 0)
            camera->CaptureDarkField();
    } else if (auto* handle = static_cast<HVELCOR>(Handle())) {
        velcor_dfc_once(handle, std::int32_t(count));
    }
}

// The handle must not be null here; ShowLibraryCaptureProgress checks it before the call.
bool CCameraDfcDlg::LibraryHasCorrection() const
{
    return velcor_has_dfc(static_cast<HVELCOR>(Handle())) != 0;
}

QString CCameraDfcDlg::Filter() const
{
    // The device works with .dfc files and the library with bitmaps. Extension makes the same
    // choice, and the two must agree or the dialog would add a suffix that its filter does not
    // show.
    return Device() ? QStringLiteral("DFC Files|*.dfc") : QStringLiteral("Bitmap Files|*.bmp");
}

QString CCameraDfcDlg::Extension() const
{
    return Device() ? QStringLiteral(".dfc") : QStringLiteral(".bmp");
}

HRESULT CCameraDfcDlg::Import(const std::u16string& path)
{
    if (camsdk::ICameraDevice* camera = Device())
        return camera->ImportDarkField(path.c_str());
    if (auto* handle = static_cast<HVELCOR>(Handle())) {
        const HRESULT result = velcor_dfc_import(handle, path.c_str());
        // The library is asked whatever the import returned, so after a failure the box and Export
        // still show what it really holds.
        const bool present = velcor_has_dfc(handle) != 0;
        Enable(ids().enable, present);
        Enable(kExport, present);
        return result;
    }
    // With no source at all this makes OnImport show the general failure message.
    return E_FAIL;
}

HRESULT CCameraDfcDlg::Export(const std::u16string& path)
{
    if (camsdk::ICameraDevice* camera = Device())
        return camera->ExportDarkField(path.c_str());
    if (auto* handle = static_cast<HVELCOR>(Handle()))
        return velcor_dfc_export(handle, path.c_str());
    return E_FAIL;
}

// ---------------------------------------------------------------------------
// Flat field

CCameraFfcDlg::CCameraFfcDlg(const CameraState& state)
    : CCorrectionGroupDlg(state, {correction_ids::kFlatEnable, correction_ids::kFlatCapture, "CameraFfc"})
{
}

// The kind, the chip's bit and an open handle are all required, here and in HisBridge. Code behind
// either test can therefore pass the handle to the library without checking it again.
bool CCameraFfcDlg::SamBridge() const
{
    return Kind() == CameraKindVideoClass && (Bridge() & kCameraCorrectionDlgsBridgeSam) && Handle();
}

bool CCameraFfcDlg::HisBridge() const
{
    return Kind() == CameraKindVideoClass && (Bridge() & kCameraCorrectionDlgsBridgeHis) && Handle();
}

bool CCameraFfcDlg::Supported() const
{
    return Device() != nullptr || SamBridge() || HisBridge();
}

void CCameraFfcDlg::SetupFromCamera()
{
    const bool usable = Supported();
    // Unlike the dark field, an open handle is not enough here: a camera with neither an SDK
    // device nor one of the two chips has the controls disabled.
    for (int id : {ids().capture, kCount, kUpDown, kImport})
        Enable(id, usable);
    if (usable) {
        RefreshFfcState();
    } else {
        SetProgress(QString());
        Enable(ids().enable, false);
        Enable(kExport, false);
    }
}

void CCameraFfcDlg::RefreshFfcState()
{
    auto* handle = static_cast<HVELCOR>(Handle());
    int word = 0;
    bool read = false;
    if (camsdk::ICameraDevice* camera = Device())
        read = camera->GetOption(camsdk::kOptionFlatField, &word) >= 0;
    else if (SamBridge())
        read = velcor_get_sam(handle, kSamFlatState, &word) >= 0;
    // A failed read and a camera without a state word both go on as word 0.
    if (!read)
        word = 0;
    // This must come before the his chip's queries, which overwrite the box and Export that word 0
    // may have set.
    ShowStateWord(word);
    // The his chip has no state word: its switch and its data say it all.
    if (!read && HisBridge()) {
        SetChecked(ids().enable, velcor_is_ffc(handle) != 0);
        const bool present = velcor_has_ffc(handle) != 0;
        Enable(ids().enable, present);
        Enable(kExport, present);
    }
}

void CCameraFfcDlg::OnCaptureStateChanged(int /*on*/, std::uint32_t bits)
{
    if (bits & kStreamRestarted)
        SetupFromCamera();
}

void CCameraFfcDlg::SwitchCorrection(bool on)
{
    // The handle may be null at this point; it is used only behind the bridge tests, which require
    // it.
    auto* handle = static_cast<HVELCOR>(Handle());
    if (camsdk::ICameraDevice* camera = Device())
        camera->SetOption(camsdk::kOptionFlatField, on ? 1 : 0);
    else if (SamBridge())
        velcor_put_sam(handle, kSamFlatState, on ? 1 : 0);
    else if (HisBridge())
        velcor_ffc_enable(handle, on ? 1 : 0);
}

void CCameraFfcDlg::StartCapture(unsigned count)
{
    auto* handle = static_cast<HVELCOR>(Handle());
    if (camsdk::ICameraDevice* camera = Device()) {
        if (camera->SetOption(camsdk::kOptionFlatField, correction::CaptureWord(count)) >= 0)
            camera->CaptureFlatField();
    } else if (SamBridge()) {
        // The sam chip takes two writes, first the word with the count and then the start, and the
        // second is sent only if the first succeeded. The state is read at once so that the
        // progress text shows the new capture.
        if (velcor_put_sam(handle, kSamFlatState, correction::CaptureWord(count)) >= 0) {
            velcor_put_sam(handle, kSamFlatStart, 1);
            RefreshFfcState();
        }
    } else if (HisBridge()) {
        // The his chip takes the plain count in a single call, without a capture word.
        velcor_ffc_once(handle, std::int32_t(count));
    }
}

bool CCameraFfcDlg::LibraryHasCorrection() const
{
    return velcor_has_ffc(static_cast<HVELCOR>(Handle())) != 0;
}

QString CCameraFfcDlg::Filter() const
{
    return QStringLiteral("FFC Files|*.ffc");
}

QString CCameraFfcDlg::Extension() const
{
    return QStringLiteral(".ffc");
}

HRESULT CCameraFfcDlg::Import(const std::u16string& path)
{
    if (camsdk::ICameraDevice* camera = Device())
        return camera->ImportFlatField(path.c_str());
    // Both chips import through the same library call; their difference matters only when the
    // state is read, switched or captured.
    if (SamBridge() || HisBridge())
        return velcor_ffc_import(static_cast<HVELCOR>(Handle()), path.c_str());
    return E_FAIL;
}

HRESULT CCameraFfcDlg::Export(const std::u16string& path)
{
    if (camsdk::ICameraDevice* camera = Device())
        return camera->ExportFlatField(path.c_str());
    if (SamBridge() || HisBridge())
        return velcor_ffc_export(static_cast<HVELCOR>(Handle()), path.c_str());
    return E_FAIL;
}

void CCameraFfcDlg::AfterImport()
{
    // The library call changes no control, so the state is read again here for the box and Export
    // to follow the imported data. For an SDK camera nothing is read at this point.
    if (SamBridge() || HisBridge())
        RefreshFfcState();
}

void CCameraFfcDlg::AfterExport()
{
    if (SamBridge() || HisBridge())
        RefreshFfcState();
}
