/*
 * Connects the preset combo and its four buttons to the preset interface of the open SDK camera.
 * Row 0 of the combo is the factory item and row n is the camera's preset n - 1, a shift that the
 * load and overwrite commands undo. The commands check the camera kind first and then ask for the
 * interface anew, so no reference outlives a command; negative results go to ShowPresetError. Busy
 * bits matter for the factory item alone, which is why its Load button is worked out both on
 * selection and on capture-state changes.
 */
#include "camera/CameraPresetDlg.h"

#include "camera/CameraPane.h"
#include "camera/PresetManDlg.h"
#include "capture/LiveSetters.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/CameraModel.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "ui/PresetError.h"
#include "ui/Texts.h"
#include "view/VideoFrame.h"

#include <QComboBox>
#include <QPushButton>

namespace {

// Busy bits that keep the factory settings from being loaded: recording, a still
// pending, timed capture and broadcasting; a capture-state change also counts the
// stacking and stitching runs.
constexpr std::uint32_t kFactoryBlockedOnSelect = 0x1D;
constexpr std::uint32_t kFactoryBlockedOnChange = 0xE1D;
// The bits of kFactoryBlockedOnChange plus 0x82: a change in one of these makes
// OnCaptureStateChanged work out Load again.
constexpr std::uint32_t kFactoryWatchedChanges = 0xE9F;

// The pointer is cast without a check, so callers must first make sure through IsSdkCamera that it
// is an SDK camera. The result is empty for a null pointer or a camera without the preset
// interface.
camsdk::CameraRef<camsdk::ICameraPresets> QueryPresets(void* object)
{
    camsdk::CameraRef<camsdk::ICameraPresets> presets;
    if (auto* camera = static_cast<camsdk::ICameraDevice*>(object))
        if (camera->QueryInterface(camsdk::kIidCameraPresets, presets.out()) < 0)
            presets.reset();
    return presets;
}

QString PresetName(camsdk::ICameraPresets* presets, int index)
{
    CameraPreset record;
    presets->GetPreset(unsigned(index), record.bytes.data());
    return record.Name();
}

} // namespace

void CCameraPresetDlg::CreateControls()
{
    constexpr int width = 220, margin = 4, row = 26;
    auto* combo = new QComboBox(this);
    combo->setObjectName(QString::number(kComboId));
    combo->setGeometry(margin, margin, width - 2 * margin, row - 4);
    // Two rows of button pairs under the combo: Load and Save, Overwrite and
    // Management. The pane lists the anchors that keep them sharing the width.
    const int half = width / 2;
    const struct
    {
        int id;
        bool left;
        int row;
    } buttons[] = {{kLoadId, true, 1}, {kSaveId, false, 1}, {kOverwriteId, true, 2}, {kManagementId, false, 2}};
    // With half = 110 the left buttons span 4 to 108 and the right ones 112 to 216, which leaves a
    // gap of 4 and the margin of 4 at the right edge.
    for (const auto& b : buttons) {
        auto* button = new QPushButton(this);
        button->setObjectName(QString::number(b.id));
        button->setGeometry(b.left ? margin : half + 2, margin + b.row * row, half - margin - 2, row - 4);
    }
    resize(width, margin + 3 * row + margin);
    // Qt sends activated for a user's choice but not for setCurrentIndex, so RefreshPresets has to
    // call UpdatePresetButtons itself.
    connect(combo, &QComboBox::activated, this, [this] { UpdatePresetButtons(); });
    connect(Button(kSaveId), &QPushButton::clicked, this, &CCameraPresetDlg::OnSave);
    connect(Button(kLoadId), &QPushButton::clicked, this, &CCameraPresetDlg::OnLoad);
    connect(Button(kOverwriteId), &QPushButton::clicked, this, &CCameraPresetDlg::OnOverwrite);
    connect(Button(kManagementId), &QPushButton::clicked, this, &CCameraPresetDlg::OnManagement);
}

// Both lookups go by the object names given in CreateControls and find nothing before it has run.
QComboBox* CCameraPresetDlg::Combo() const { return findChild<QComboBox*>(QString::number(kComboId)); }
QPushButton* CCameraPresetDlg::Button(int id) const { return findChild<QPushButton*>(QString::number(id)); }
int CCameraPresetDlg::Kind() const { return State().kind ? *State().kind : 0; }

bool CCameraPresetDlg::IsSdkCamera() const
{
    return Kind() == CameraKindSdk && State().camera && *State().camera;
}

bool CCameraPresetDlg::FactoryLoadAllowed(std::uint32_t busy) const
{
    const std::uint32_t bits = State().busyBits ? *State().busyBits : 0;
    return g_liveSourceValues.triggerState == 0 && !(bits & busy);
}

void CCameraPresetDlg::SetupFromCamera()
{
    RefreshPresets(0);
}

void CCameraPresetDlg::RefreshPresets(int selection)
{
    const bool sdk = IsSdkCamera();
    Button(kSaveId)->setEnabled(sdk);
    // These stay off on the early return below; with an SDK camera they are turned on again one by
    // one as far as the camera and the selection allow.
    for (int id : {kLoadId, kOverwriteId, kManagementId})
        Button(id)->setEnabled(false);
    QComboBox* combo = Combo();
    combo->setEnabled(false);
    combo->clear();
    if (!sdk)
        return;
    combo->setEnabled(true);
    combo->addItem(Text(u"ids_fset"));
    if (const auto presets = QueryPresets(*State().camera)) {
        Button(kManagementId)->setEnabled(true);
        const int count = presets->GetCount();
        for (int i = 0; i < count; ++i)
            combo->addItem(PresetName(presets.get(), i));
    }
    // The count includes the factory item, so with three presets the selections 0 to 3 are kept
    // and 4 falls back to 0.
    combo->setCurrentIndex(selection < 0 || selection >= combo->count() ? 0 : selection);
    UpdatePresetButtons();
}

void CCameraPresetDlg::UpdatePresetButtons()
{
    const int selection = Combo()->currentIndex();
    Button(kOverwriteId)->setEnabled(selection > 0);
    // A camera preset may be loaded whatever the busy bits say; the factory item has to pass
    // FactoryLoadAllowed.
    Button(kLoadId)->setEnabled(selection > 0 || (selection == 0 && FactoryLoadAllowed(kFactoryBlockedOnSelect)));
}

void CCameraPresetDlg::OnCaptureStateChanged(int /*on*/, std::uint32_t bits)
{
    // With a preset selected, Load does not depend on the busy bits, so the button is left as it
    // is.
    if (Kind() != CameraKindSdk || !(bits & kFactoryWatchedChanges) || Combo()->currentIndex() != 0)
        return;
    Button(kLoadId)->setEnabled(FactoryLoadAllowed(kFactoryBlockedOnChange));
}

void CCameraPresetDlg::OnSave()
{
    if (!IsSdkCamera())
        return;
    const auto presets = QueryPresets(*State().camera);
    if (!presets)
        return;
    CCameraPresetNameDlg dialog(presets.get(), this);
    if (dialog.DoModal() != IDOK)
        return;
    const std::u16string name = dialog.Name().toStdU16String();
    if (const HRESULT result = presets->SavePreset(name.c_str()); result < 0) {
        ShowPresetError(result, this);
        return;
    }
    // The index is read before the refill clears the combo, so the selection stays where it was
    // and does not move to the new preset.
    RefreshPresets(Combo()->currentIndex());
}

void CCameraPresetDlg::OnLoad()
{
    const int selection = Combo()->currentIndex();
    if (selection < 0 || !IsSdkCamera())
        return;
    const auto presets = QueryPresets(*State().camera);
    if (!presets)
        return;
    // Row 0 becomes index -1, which stands for the factory settings; row 3 loads preset 2.
    if (const HRESULT result = presets->LoadPreset(selection - 1); result < 0) {
        ShowPresetError(result, this);
        return;
    }
    const bool factory = selection == 0;
    CScopeFrame* liveWindow = State().LiveFrame();
    // The live geometry is reset before the pane reloads its values, and the relayout follows
    // after them. It runs just when the reset reported true, which a camera preset never asks for.
    const bool live = factory && ResetLiveGeometryForFactory(liveWindow);
    if (CCameraPane* pane = Pane())
        pane->ReloadGroupValues(factory ? 1 : 0);
    if (live)
        RelayoutLiveAfterFactory(liveWindow);
}

void CCameraPresetDlg::OnOverwrite()
{
    const int selection = Combo()->currentIndex();
    if (selection < 1 || !IsSdkCamera())
        return;
    if (const auto presets = QueryPresets(*State().camera))
        if (const HRESULT result = presets->OverwritePreset(unsigned(selection - 1)); result < 0)
            ShowPresetError(result, this);
}

void CCameraPresetDlg::OnManagement()
{
    if (!IsSdkCamera())
        return;
    const auto presets = QueryPresets(*State().camera);
    if (!presets)
        return;
    CPresetManDlg dialog(presets.get(), this);
    // Rows may stand for other presets after the list was managed, so the selection returns to the
    // factory item.
    if (dialog.DoModal() == IDOK)
        RefreshPresets(0);
}

// The interface pointer is borrowed: the caller must hold its reference while the dialog runs, as
// OnSave does. The length passed is 128, the 127 characters of a name and its NUL.
CCameraPresetNameDlg::CCameraPresetNameDlg(camsdk::ICameraPresets* presets, QWidget* parent)
    : CNameDlg(QString(), CameraPreset::kMaxNameLength + 1, true, parent), m_presets(presets)
{
}

void CCameraPresetNameDlg::OnOK()
{
    ReadName();
    // The comparison is exact, so names that differ in case count as different. A taken name
    // returns before CNameDlg::OnOK, and the user can enter another.
    bool taken = m_name == Text(u"ids_fset");
    const int count = m_presets ? m_presets->GetCount() : 0;
    for (int i = 0; i < count && !taken; ++i)
        taken = PresetName(m_presets, i) == m_name;
    if (taken) {
        AfxMessageBox(Text(u"ids_errsamename"), MB_ICONEXCLAMATION);
        return;
    }
    CNameDlg::OnOK();
}
