/*
 * Runs the region-of-interest group: it shows the region's size and changes the region by Apply,
 * Maximum, a size dialog or a stored preset. Apply and Maximum share ApplyOrClear, while presets
 * go to the live frame through ApplyLiveSensorRoi. The list m_presets ties the preset code
 * together: ReloadPresets fills it, BuildPresetMenu turns positions in it into command ids, and
 * OnPresetCommand turns the ids back into positions. CreateControls has to run first, because the
 * other methods look the buttons up by id and use them without a null test.
 */
#include "camera/CameraRoiDlg.h"

#include "core/LiveFrameSlot.h"
#include "platform/OwnedMenus.h"
#include "core/LiveGeometry.h"
#include "camera/RoiDlg.h"
#include "camera/RoimanDlg.h"
#include "capture/LiveSetters.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/CameraModel.h"
#include "libs/parlo/parlo.h"
#include "res/CommandIds.h"
#include "ui/CommandTable.h"
#include "ui/MenuResource.h"
#include "ui/Texts.h"
#include "view/LiveViewPart.h"
#include "view/VideoFrame.h"

#include <QMap>
#include <QMenu>
#include <QPainter>

#include <algorithm>

namespace {

// Busy bits that keep the region from changing: recording, timed capture,
// broadcasting and the stacking and stitching runs; and the changes that count.
constexpr std::uint32_t kRegionBlocked = 0xE19;
// These are the blocking bits plus 0x82. The 0x2 among them is the restart bit below, so a restart
// passes this filter and reaches the preset reload.
constexpr std::uint32_t kRegionWatchedChanges = 0xE9B;
constexpr std::uint32_t kCameraRoiDlgStreamRestarted = 0x2;
// Bridge chips that set the region themselves (nxp, sam).
constexpr std::uint32_t kRegionBridges = 0x2 | 0x8;

// Whether the live window's source takes a region of interest.
bool LiveSensorRoi(const CScopeFrame* live) { return GeometryOf(live).sensorRoi != 0; }

// The first drop-down of a menu table as a menu of its own: items carry their
// command id as data and submenus their object name, for the translation.
std::unique_ptr<QMenu> MenuFromTable(unsigned resourceId)
{
    std::vector<MenuTableRow> rows;
    if (!LoadMenuTable(resourceId, rows))
        return nullptr;
    std::unique_ptr<QMenu> root;
    // Keyed by the whole path, so submenus with the same title under different parents stay apart.
    QMap<QStringList, QMenu*> menus;
    for (const MenuTableRow& row : rows) {
        if (row.path.isEmpty())
            continue;
        if (!root) {
            root = std::make_unique<QMenu>(row.path.front());
            root->setObjectName(MenuObjectName({row.path.front()}));
            menus.insert({row.path.front()}, root.get());
        }
        // The first row with a path names the root; rows of other drop-downs are skipped.
        if (row.path.front() != root->title())
            continue;
        QMenu* menu = root.get();
        // A path of A, B, C makes B under A, then C under B, reusing those that exist. A path of A
        // alone skips the loop and the row lands in the root.
        for (qsizetype depth = 2; depth <= row.path.size(); ++depth) {
            // This is a reference into the map, so assigning it below also records the new submenu
            // for later rows.
            QMenu*& sub = menus[row.path.first(depth)];
            if (!sub) {
                sub = menu->addMenu(row.path[depth - 1]);
                sub->setObjectName(MenuObjectName(row.path.first(depth)));
            }
            menu = sub;
        }
        if (row.kind == MenuTableRow::Kind::Separator)
            menu->addSeparator();
        else if (row.kind == MenuTableRow::Kind::Item)
            menu->addAction(row.text)->setData(row.commandId);
    }
    return root;
}

// Searches depth first and returns null when the id is absent. The isValid test matters because
// separators and submenu entries carry no data, which would otherwise read as id 0.
QAction* FindCommand(QMenu* menu, unsigned id)
{
    for (QAction* action : menu->actions()) {
        if (action->data().isValid() && action->data().toUInt() == id)
            return action;
        if (action->menu())
            if (QAction* found = FindCommand(action->menu(), id))
                return found;
    }
    return nullptr;
}

} // namespace

// Replaces the push button's own drawing entirely, so no frame or pressed look appears; only the
// text colour shows whether it is enabled.
void CRoiButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), CCameraBaseDlg::BackgroundColor());
    painter.setFont(parentWidget() ? parentWidget()->font() : font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text().left(kMaxTextLength));
}

CMFCMenuButtonPreset::CMFCMenuButtonPreset(CCameraRoiDlg* group, QWidget* parent)
    : QPushButton(parent), m_group(group)
{
    connect(this, &QPushButton::clicked, this, [this] {
        std::unique_ptr<QMenu> menu = m_group->BuildPresetMenu();
        if (!menu)
            return;
        // exec blocks until the menu closes and returns null when it is dismissed. The menu lives
        // to the end of this handler, so the chosen action is still valid when its id is read.
        if (QAction* chosen = menu->exec(mapToGlobal(rect().bottomLeft())))
            m_group->OnPresetCommand(chosen->data().toUInt());
    });
}

void CCameraRoiDlg::CreateControls()
{
    constexpr int width = 220, margin = 4, row = 26;
    auto* size = new CRoiButton(this);
    size->setObjectName(QString::number(kSizeId));
    size->setGeometry((width - 120) / 2, margin, 120, row - 4);
    // Three equal columns with a margin on both sides and between them: (220 - 16) / 3 = 68,
    // placed at x = 4, 76 and 148, ending at 216.
    const int buttonWidth = (width - 4 * margin) / 3;
    const int ids[] = {kApplyId, kMaximumId, kPresetId};
    for (int i = 0; i < 3; ++i) {
        QPushButton* button = ids[i] == kPresetId ? new CMFCMenuButtonPreset(this, this) : new QPushButton(this);
        // The id in decimal is the object name; Button finds the controls by it.
        button->setObjectName(QString::number(ids[i]));
        button->setGeometry(margin + i * (margin + buttonWidth), margin + row, buttonWidth, row - 4);
    }
    resize(width, margin + 2 * row + margin);
    connect(Button(kApplyId), &QPushButton::clicked, this, &CCameraRoiDlg::OnApply);
    connect(Button(kMaximumId), &QPushButton::clicked, this, &CCameraRoiDlg::OnMaximum);
    connect(Button(kSizeId), &QPushButton::clicked, this, &CCameraRoiDlg::OnSizeButton);
}

QPushButton* CCameraRoiDlg::Button(int id) const { return findChild<QPushButton*>(QString::number(id)); }
int CCameraRoiDlg::Kind() const { return State().kind ? *State().kind : 0; }
bool CCameraRoiDlg::TriggerIdle() const { return g_liveSourceValues.triggerState == 0; }

// Null unless the kind is SDK and a camera is attached. Callers use this both to get the device
// and to test whether presets are possible.
camsdk::ICameraDevice* CCameraRoiDlg::SdkCamera() const
{
    if (Kind() != CameraKindSdk || !State().camera)
        return nullptr;
    return static_cast<camsdk::ICameraDevice*>(*State().camera);
}

void CCameraRoiDlg::ReloadPresets()
{
    camsdk::ICameraDevice* camera = SdkCamera();
    // Without an SDK camera the list is emptied, so presets of an earlier camera do not linger.
    m_presets = camera ? LoadRoiPresetsForCamera(camera) : RoiPresetList{};
}

void CCameraRoiDlg::SetupFromCamera()
{
    const std::uint32_t bridge = State().bridgeFlags ? *State().bridgeFlags : 0;
    // An SDK camera needs a source that takes a region and an idle trigger; a video-class camera
    // needs one of the region bridges.
    const bool usable = (Kind() == CameraKindSdk && LiveSensorRoi(State().LiveFrame()) && TriggerIdle()) ||
                        (Kind() == CameraKindVideoClass && (bridge & kRegionBridges));
    for (int id : {kApplyId, kMaximumId, kSizeId})
        Button(id)->setEnabled(usable);
    // Presets are read from and saved for an SDK camera, so a bridge camera gets the other three
    // buttons but not this one.
    Button(kPresetId)->setEnabled(usable && SdkCamera());
    // The text stays blank until UpdateRoiSizeText runs, from ReloadValues or after the size
    // dialog.
    Button(kSizeId)->setText(QString());
    ReloadPresets();
}

void CCameraRoiDlg::OnCaptureStateChanged(int /*on*/, std::uint32_t bits)
{
    // The argument says what changed and only filters the call; whether the group is blocked is
    // worked out from the current busy bits.
    if ((Kind() != CameraKindSdk && Kind() != CameraKindVideoClass) || !(bits & kRegionWatchedChanges))
        return;
    const std::uint32_t bridge = State().bridgeFlags ? *State().bridgeFlags : 0;
    const std::uint32_t busy = State().busyBits ? *State().busyBits : 0;
    // Region bridges skip the source, trigger and busy tests. The size button keeps the state it
    // got in SetupFromCamera.
    const bool usable = (bridge & kRegionBridges)
                        || (LiveSensorRoi(State().LiveFrame()) && TriggerIdle() && !(busy & kRegionBlocked));
    Button(kApplyId)->setEnabled(usable);
    Button(kMaximumId)->setEnabled(usable);
    Button(kPresetId)->setEnabled(usable && SdkCamera());
    if (bits & kCameraRoiDlgStreamRestarted)
        ReloadPresets();
}

void CCameraRoiDlg::ReloadValues(int resetMode)
{
    if (!resetMode)
        return;
    UpdateRoiSizeText();
    ReloadPresets();
}

void CCameraRoiDlg::RelayoutControls()
{
    CCameraBaseDlg::RelayoutControls();
    // The base class has placed everything by now. Without a rectangle for Apply there is no row
    // to spread, so its layout stands.
    const QRect apply = FindLayoutItem(kApplyId).rect;
    if (apply.isEmpty())
        return;
    const int m = apply.left();
    // Apply's left edge serves as margin and gap. With a width of 300 and m = 4, w is 94 and the
    // buttons start at 4, 102 and 200.
    const int w = (width() - 4 * m) / 3;
    int x = m;
    for (int id : {kApplyId, kMaximumId, kPresetId}) {
        Button(id)->setGeometry(x, apply.top(), w, apply.height());
        x += m + w;
    }
}

void CCameraRoiDlg::UpdateRoiSizeText()
{
    int x = 0, y = 0, width = 0, height = 0;
    // When the region can't be read, the previous text stays.
    if (!State().LiveFrame() || !GetRoiInSensorPixels(State().LiveFrame(), &x, &y, &width, &height))
        return;
    Button(kSizeId)->setText(
        QStringLiteral("%1 %2 %3").arg(unsigned(width)).arg(Text(u"ids_mul")).arg(unsigned(height)));
}

void CCameraRoiDlg::ApplyOrClear(bool set)
{
    if (!State().LiveFrame())
        return;
    // The trigger is tested at the click, not just when the buttons were enabled. Video-class
    // cameras are not held back by it.
    if ((Kind() == CameraKindSdk && TriggerIdle()) || Kind() == CameraKindVideoClass)
        ApplyRoiToView(State().LiveFrame(), set);
}

void CCameraRoiDlg::OnApply() { ApplyOrClear(true); }
void CCameraRoiDlg::OnMaximum() { ApplyOrClear(false); }

void CCameraRoiDlg::OnSizeButton()
{
    if (!State().LiveFrame())
        return;
    int x = 0, y = 0, width = 0, height = 0;
    GetRoiInSensorPixels(State().LiveFrame(), &x, &y, &width, &height);
    const LiveGeometry& live = GeometryOf(State().LiveFrame());
    CRoiDlg dialog(unsigned(live.ImageWidth()), unsigned(live.ImageHeight()), unsigned(x), unsigned(y), unsigned(width),
                   unsigned(height), this);
    if (dialog.DoModal() != IDOK)
        return;
    // Only the selection is set on this path; ApplyRoiToView is not called.
    SetLiveRoiSelection(State().LiveFrame(), dialog.X(), dialog.Y(), dialog.RegionWidth(), dialog.RegionHeight());
    UpdateRoiSizeText();
}

// True when the region is smaller than the current resolution in at least one direction: 1920 x
// 540 at 1920 x 1080 counts, the full 1920 x 1080 does not. The outputs may already be written
// when it returns false, so use them only on true.
bool CCameraRoiDlg::CameraRegion(unsigned& x, unsigned& y, unsigned& width, unsigned& height) const
{
    camsdk::ICameraDevice* camera = SdkCamera();
    if (!camera)
        return false;
    unsigned index = 0;
    camera->GetResolutionIndex(&index);
    if (camera->GetRoi(&x, &y, &width, &height) < 0)
        return false;
    const camsdk::CameraModel* model = camera->GetModel();
    // The index is checked before it is used on the model's fixed-size resolution array.
    if (!model || index >= unsigned(camsdk::kMaxResolutions))
        return false;
    return width < model->res[index].width || height < model->res[index].height;
}

std::unique_ptr<QMenu> CCameraRoiDlg::BuildPresetMenu()
{
    std::unique_ptr<QMenu> menu = MenuFromTable(kPresetMenuId);
    if (!menu)
        return nullptr;
    // The group sets Save's state below and runs the item chosen.
    LeaveMenuToOwner(menu.get());
    // This runs before the preset entries are added, so the names users gave are not passed to it.
    parlo_menu(menu.get());
    unsigned x = 0, y = 0, width = 0, height = 0;
    if (QAction* save = FindCommand(menu.get(), ID_ROI_PRESET_SAVE))
        save->setEnabled(CameraRegion(x, y, width, height));
    // The table's placeholder entry marks the submenu that takes the presets. Its parent has to be
    // read before clear(), which deletes the placeholder.
    QAction* first = FindCommand(menu.get(), ID_ROI_PRESET_FIRST);
    QMenu* load = first ? qobject_cast<QMenu*>(first->parent()) : nullptr;
    if (!load)
        return menu;
    load->clear();
    if (m_presets.empty()) {
        QAction* none = load->addAction(Text(u"ids_none"));
        // The entry is disabled, and OnPresetCommand would ignore its id anyway, as index 0 is not
        // below a size of 0.
        none->setData(ID_ROI_PRESET_FIRST);
        none->setEnabled(false);
        return menu;
    }
    for (std::size_t i = 0; i < m_presets.size(); ++i) {
        const RoiPreset& p = m_presets[i];
        QString name = p.name;
        // Qt takes a single & as a shortcut mark, so "A&B" would lose its sign; doubled, it is
        // shown as typed.
        name.replace(QLatin1Char('&'), QStringLiteral("&&"));
        const QString text = QStringLiteral("%1 [%2 %3 %4]%5")
                                 .arg(name)
                                 .arg(p.right - p.left)
                                 .arg(Text(u"ids_mul"))
                                 .arg(p.bottom - p.top)
                                 .arg(p.def ? QStringLiteral("*") : QString());
        // The position is coded into the id, so m_presets must keep its order until the choice has
        // been handled.
        load->addAction(text)->setData(unsigned(ID_ROI_PRESET_FIRST + i));
    }
    return menu;
}

void CCameraRoiDlg::OnPresetCommand(unsigned commandId)
{
    // Tested again when the command runs. Saving and managing don't depend on the trigger, only on
    // the camera, which they check themselves.
    const bool canApply = SdkCamera() && TriggerIdle();
    if (commandId == ID_ROI_DEFAULTS) {
        if (!canApply)
            return;
        // The first preset marked as default wins; with none marked, the region is cleared as by
        // Maximum.
        const auto found = std::find_if(m_presets.begin(), m_presets.end(), [](const RoiPreset& p) { return p.def; });
        if (found != m_presets.end())
            ApplyLiveSensorRoi(State().LiveFrame(), {found->left, found->top, found->right, found->bottom});
        else
            OnMaximum();
    } else if (commandId == ID_ROI_PRESET_SAVE) {
        SavePreset();
    } else if (commandId == ID_ROI_PRESET_MANAGE) {
        ManagePresets();
    } else if (commandId >= ID_ROI_PRESET_FIRST && commandId - ID_ROI_PRESET_FIRST < m_presets.size()) {
        if (!canApply)
            return;
        // The range test above keeps the unsigned subtraction from wrapping and the index inside
        // the list: ID_ROI_PRESET_FIRST + 2 picks the third preset.
        const RoiPreset& p = m_presets[commandId - ID_ROI_PRESET_FIRST];
        ApplyLiveSensorRoi(State().LiveFrame(), {p.left, p.top, p.right, p.bottom});
    }
}

void CCameraRoiDlg::SavePreset()
{
    camsdk::ICameraDevice* camera = SdkCamera();
    if (!camera)
        return;
    QStringList names;
    for (const RoiPreset& p : m_presets)
        names << p.name;
    CRoiPresetNameDlg dialog(QString(), names, this);
    if (dialog.DoModal() != IDOK)
        return;
    // The region is read again: it may have gone while the dialog was open.
    unsigned x = 0, y = 0, width = 0, height = 0;
    // A region that now covers the full frame is not stored either.
    if (!CameraRegion(x, y, width, height))
        return;
    RoiPreset preset;
    preset.left = std::int32_t(x);
    preset.top = std::int32_t(y);
    // Right and bottom lie one past the region: x = 100 with width 640 gives 740, and the menu
    // gets 640 back as right - left.
    preset.right = std::int32_t(x + width);
    preset.bottom = std::int32_t(y + height);
    preset.name = dialog.Name();
    m_presets.push_back(preset);
    SaveRoiPresets(m_presets, camera);
}

void CCameraRoiDlg::ManagePresets()
{
    camsdk::ICameraDevice* camera = SdkCamera();
    if (!camera)
        return;
    unsigned index = 0;
    camera->GetResolutionIndex(&index);
    CRoimanDlg dialog(index, camera->GetModel(), m_presets, this);
    if (dialog.DoModal() != IDOK)
        return;
    // The group's list changes only after OK, and is then saved as a whole.
    m_presets = dialog.Presets();
    SaveRoiPresets(m_presets, camera);
}
