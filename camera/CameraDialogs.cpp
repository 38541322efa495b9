/*
 * Builds the child widgets of the camera groups in code: each CreateControls makes its group's
 * controls, places them in rows and sizes the group to fit. The controls come from the dialog's
 * layout list plus a list of extras, and they are named by their decimal ids, the key by which
 * later steps find them. Layout items have to be added before Build, which reads the rows from
 * that list; label rows and scale ends come after it, since they work from the positions it has
 * set. A control that needs another class than KindOf gives is made beforehand or replaced
 * afterwards.
 */
#include "camera/CameraDialogs.h"

#include "core/LiveGeometry.h"
#include "camera/CameraAnchors.h"
#include "camera/CameraNoticeRoutes.h"
#include "libs/parlo/parlo.h"
#include "platform/ProfileStore.h"
#include "view/VideoFrame.h"
#include "ui/MFCEditWithReturn.h"
#include "ui/SpinButtonCtrl.h"
#include "platform/Messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSlider>

#include <algorithm>

namespace {

// The width a group is made at; the pane then fits it to its own width and the
// anchors take over.
constexpr int kGroupWidth = 220;
// The pitch of the rows. Controls are made 4 less in height, which leaves the gap between one row
// and the next.
constexpr int kRowHeight = 24;
constexpr int kMargin = 4;
// The width of the right-edge column. With a group width of 220 it runs from 144 to 216, and a
// stretching control beside it gets 212 - 72 - 4 = 136, from 4 to 140.
constexpr int kRightColumn = 72;

enum class ControlKind { Label, Slider, Edit, Button, Check, Radio, Combo, UpDown, Graph };

// Chooses the widget class from the id alone, for every group. An id found in none of the sets
// becomes a label, so a new slider, edit or button has to be entered here or it silently turns
// into a text. The sets share no id, so the order of the tests does not matter.
ControlKind KindOf(int id)
{
    static const QSet<int> sliders{1132, 1137, 1140, 1142, 1170, 1183, 1215, 1217, 1223, 1227, 1233,
                                   1238, 1388, 1389, 1409, 1451, 1452, 1453, 1585, 1646, 1726, 1729};
    static const QSet<int> edits{1039, 1041, 1139, 1157, 1180, 1188, 1203, 1208, 1211, 1235, 1241,
                                 1314, 1341, 1391, 1393, 1454, 1455, 1456, 1552, 1576};
    static const QSet<int> buttons{1024, 1059, 1066, 1092, 1101, 1131, 1138, 1158, 1164, 1324, 1326,
                                   1330, 1335, 1352, 1450, 1494, 1566, 1568, 1570, 1572, 1093, 1251};
    static const QSet<int> checks{1129, 1351, 1354, 1355, 1396, 1398, 1463};
    static const QSet<int> radios{1016, 1018, 1121, 1124, 1127, 1394, 1395, 1586, 1587};
    static const QSet<int> combos{1053, 1072, 1104, 1106, 1143, 1147, 1344};
    static const QSet<int> upDowns{1149, 1167};
    if (sliders.contains(id))
        return ControlKind::Slider;
    if (edits.contains(id))
        return ControlKind::Edit;
    if (buttons.contains(id))
        return ControlKind::Button;
    if (checks.contains(id))
        return ControlKind::Check;
    if (radios.contains(id))
        return ControlKind::Radio;
    if (combos.contains(id))
        return ControlKind::Combo;
    if (upDowns.contains(id))
        return ControlKind::UpDown;
    if (id == 1060)
        return ControlKind::Graph;
    return ControlKind::Label;
}

// Makes the control as a child of `parent`, which then owns it, and names it by its id. The
// geometry is left to the caller.
QWidget* MakeControl(QWidget* parent, int id)
{
    QWidget* control = nullptr;
    // There is no default branch: a kind added to the enum needs its case here, or `control` stays
    // null and the naming below dereferences it.
    switch (KindOf(id)) {
    case ControlKind::Slider:
        control = new QSlider(Qt::Horizontal, parent);
        break;
    case ControlKind::Edit:
        control = new QLineEdit(parent);
        break;
    case ControlKind::Button:
        control = new QPushButton(parent);
        break;
    case ControlKind::Check:
        control = new QCheckBox(parent);
        break;
    case ControlKind::Radio:
        control = new QRadioButton(parent);
        break;
    case ControlKind::Combo:
        control = new QComboBox(parent);
        break;
    case ControlKind::UpDown:
        control = new CSpinButtonCtrl(parent);
        break;
    case ControlKind::Graph: {
        auto* frame = new QFrame(parent);
        frame->setFrameShape(QFrame::StyledPanel);
        control = frame;
        break;
    }
    case ControlKind::Label:
        control = new QLabel(parent);
        break;
    }
    control->setObjectName(QString::number(id));
    return control;
}

// Places the controls of a group in rows at the group's making width: a stretching
// control with a right-edge one beside it, pairs of half-width controls, centred
// and right-half controls, then the extra controls a row each. Returns the height.
int BuildRows(CCameraBaseDlg* dialog, const std::vector<int>& extras)
{
    // The first pass makes the controls and sorts their ids by anchor; the positions come
    // afterwards, when the number of rows of each sort is known. The check for an existing child
    // also passes over controls a group made beforehand: they keep their class, but get a row only
    // if they are among the extras.
    std::vector<int> stretch, right, leftHalf, rightHalf, other;
    for (const CameraLayoutItem& item : dialog->LayoutItems()) {
        if (dialog->findChild<QWidget*>(QString::number(item.controlId)))
            continue; // listed twice: made once
        switch (item.anchor) {
        case AnchorStretch:
            stretch.push_back(item.controlId);
            break;
        case AnchorRight:
        case AnchorRightToo:
            right.push_back(item.controlId);
            break;
        case AnchorLeftHalf:
            leftHalf.push_back(item.controlId);
            break;
        case AnchorRightHalf:
            rightHalf.push_back(item.controlId);
            break;
        default:
            other.push_back(item.controlId);
        }
        MakeControl(dialog, item.controlId);
    }
    int y = kMargin;
    // Takes `y` by reference, so it places on the row the loops have reached. An id without a
    // control is passed over, but the loops still advance and its row stays empty.
    auto place = [&](int id, int left, int width) {
        if (QWidget* c = dialog->findChild<QWidget*>(QString::number(id)))
            c->setGeometry(left, y, width, kRowHeight - 4);
    };
    const int full = kGroupWidth - 2 * kMargin;
    // Extras take the top rows in the order given. One that is also in the layout list, and was
    // not made beforehand, would be placed here and then moved to its own row further down,
    // leaving this row blank.
    for (int id : extras) {
        if (!dialog->findChild<QWidget*>(QString::number(id)))
            MakeControl(dialog, id);
        place(id, kMargin, full);
        y += kRowHeight;
    }
    // Pairs go by position: the first stretching control stands beside the first right-edge one,
    // whatever lies between them in the layout list. The order within each sort therefore decides
    // which value shows beside which slider. The longer list sets the number of rows, so leftovers
    // still get a row each.
    const size_t pairs = std::max(stretch.size(), right.size());
    for (size_t i = 0; i < pairs; ++i) {
        // A stretching control with nothing on its right takes the whole row.
        if (i < stretch.size())
            place(stretch[i], kMargin, i < right.size() ? full - kRightColumn - kMargin : full);
        if (i < right.size())
            place(right[i], kGroupWidth - kMargin - kRightColumn, kRightColumn);
        y += kRowHeight;
    }
    // Halves pair up by position too. Half of 220 is 110, so the left one runs from 4 to 108 and
    // the right one from 112 to 216.
    const size_t halves = std::max(leftHalf.size(), rightHalf.size());
    const int half = kGroupWidth / 2;
    for (size_t i = 0; i < halves; ++i) {
        if (i < leftHalf.size())
            place(leftHalf[i], kMargin, half - kMargin - 2);
        if (i < rightHalf.size())
            place(rightHalf[i], half + 2, half - kMargin - 2);
        y += kRowHeight;
    }
    // The remaining anchors get a row each, and the anchor is looked up again because only the id
    // was kept. A centred control is 80 wide and starts at (220 - 80) / 2 = 70.
    for (int id : other) {
        const CameraLayoutItem item = dialog->FindLayoutItem(id);
        if (item.anchor == AnchorCentre)
            place(id, (kGroupWidth - 80) / 2, 80);
        else if (item.anchor == AnchorRightMiddle)
            place(id, half + 2, half - kMargin - 2);
        else
            place(id, kMargin, full);
        y += kRowHeight;
    }
    return y + kMargin;
}

void Build(CCameraBaseDlg* dialog, const std::vector<int>& extras = {})
{
    dialog->resize(kGroupWidth, BuildRows(dialog, extras));
}

// Gives each label a row of its own right above its control; the rows beneath
// move down.
void PutLabelsAbove(CCameraBaseDlg* dialog, std::initializer_list<std::pair<int, int>> labelOf)
{
    // The pairs are worked in order, each on the positions the one before has left. Take rows at
    // 76, 100 and 124 with labels wanted for the first two: the first label goes to 76 and the
    // rows move to 100, 124 and 148; the second goes to 124 and the rows from there on move to 148
    // and 172.
    for (const auto& [labelId, controlId] : labelOf) {
        QWidget* control = dialog->findChild<QWidget*>(QString::number(controlId));
        if (!control)
            continue;
        // A new label is made each time, so its id must not have been made by Build as well; a
        // lookup by id would then find the earlier one.
        auto* label = new QLabel(dialog);
        label->setObjectName(QString::number(labelId));
        // Read before anything moves. The comparison below includes this row itself, so the
        // control and whatever stands beside it go down together and free the place for the label.
        const int top = control->y();
        for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child != label && child->y() >= top)
                child->move(child->x(), child->y() + kRowHeight);
        label->setGeometry(kMargin, top, kGroupWidth - 2 * kMargin, kRowHeight - 4);
        dialog->resize(kGroupWidth, dialog->height() + kRowHeight);
    }
}

// The ends of a slider's scale on the row beneath it: the lower end on the left,
// the greatest value (1698) right under the slider's right end, both reading as
// texts rather than boxes. `lowId` 0 is a plain "0".
void PutScaleEnds(CCameraBaseDlg* dialog, int lowId)
{
    // Both ends go on the row Build gave 1698, so the group's height stays as it is. Without the
    // slider or that label nothing is changed.
    QWidget* slider = dialog->findChild<QWidget*>(QStringLiteral("1409"), Qt::FindDirectChildrenOnly);
    auto* high = dialog->findChild<QLabel*>(QStringLiteral("1698"), Qt::FindDirectChildrenOnly);
    if (!slider || !high)
        return;
    QLabel* low = lowId ? dialog->findChild<QLabel*>(QString::number(lowId), Qt::FindDirectChildrenOnly) : nullptr;
    if (!low) {
        low = new QLabel(dialog);
        if (lowId)
            low->setObjectName(QString::number(lowId));
        else
            low->setText(QStringLiteral("0"));
    }
    // The greatest value has at most three digits; the lower end ("0 (Disabled)")
    // takes the rest of the slider's width.
    constexpr int highWidth = 32;
    // QRect::right() is the last pixel inside, hence the + 1. For a slider at 4 with a width of
    // 212, the greatest value starts at 216 - 32 = 184 and the lower end runs from 4 to 180.
    const int top = high->y();
    high->setGeometry(slider->geometry().right() + 1 - highWidth, top, highWidth, kRowHeight - 4);
    high->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    low->setGeometry(slider->x(), top, slider->width() - highWidth - kMargin, kRowHeight - 4);
}

// The exposure groups name their time and gain sliders, whose values show on
// their right.
void PutTimeAndGainLabels(CCameraBaseDlg* dialog)
{
    PutLabelsAbove(dialog, {{1466, 1137}, {2000, 1142}});
}

} // namespace

void CCameraSpeedDlg::CreateControls()
{
    Build(this);
}

void CCameraPreciseDlg::CreateControls()
{
    Build(this, {1104});
    PutLabelsAbove(this, {{1738, 1409}, {1739, 1646}});
}

void CCameraBpsDlg::CreateControls()
{
    Build(this, {1337});
}

void CCameraLightSourceDlg::CreateControls()
{
    Build(this, {1337});
}

void CCameraCodecDlg::CreateControls()
{
    Build(this);
}

// Groups with a check box or choice the pane reads: the auto-exposure box 1129 of
// the exposure and trigger groups, the "ROI" choice 1463 of the white-balance
// groups that offer one.
void CCameraExposureDlg::CreateControls()
{
    // The box and the target's label a row each, then each slider with its value
    // on its right, then Defaults centred.
    AddLayoutItems({{1132, 1}, {1139, 2}, {1137, 1}, {1144, 256}, {1142, 1}, {1157, 256}, {1316, 4}});
    Build(this, {1129, 1141});
    PutTimeAndGainLabels(this);
}

void CCameraExposureUvcDlg::CreateControls()
{
    Build(this, {1129, 1411});
    PutTimeAndGainLabels(this);
}

void CCameraExposureFbsHisSamDlg::CreateControls()
{
    Build(this, {1129, 1141});
    PutTimeAndGainLabels(this);
}

void CCameraHSBUvcDlg::CreateControls()
{
    // By position, 1388 stands beside 1391, 1227 beside 1211, 1389 beside 1393, 1223 beside 1208
    // and 1217 beside 1203. 1024 comes after all of these rows although it is listed among them.
    AddLayoutItems({{1391, 2}, {1211, 2}, {1393, 2}, {1388, 1}, {1227, 1}, {1389, 1}, {1024, 4}, {1208, 2},
                    {1203, 2}, {1223, 1}, {1217, 1}});
    Build(this);
    PutLabelsAbove(this, {{1390, 1388}, {1109, 1227}, {1392, 1389}, {1198, 1223}, {1193, 1217}});
}

void CCameraHistogramDlg::CreateControls()
{
    AddLayoutItems({{1060, 1}, {1106, 32}, {1072, 32}, {1053, 32}, {1039, 2}, {1041, 2}, {1149, 2},
                    {1167, 2}, {1141, 128}, {1177, 128}});
    Build(this);
    // The graph (8 bits, this group owning its markers) and the edits that report
    // Return take the places of the generic controls.
    auto replace = [this](int id, QWidget* made) {
        // The new control bears the same name as the old one for a moment. The search finds the
        // older child first; if there was none it finds `made` itself, which the second test keeps
        // from being deleted. Deleting the old control at once matters, since lookups by id would
        // otherwise go on finding it.
        made->setObjectName(QString::number(id));
        if (QWidget* old = findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly); old && old != made) {
            made->setGeometry(old->geometry());
            delete old;
        }
    };
    m_graph = new CHistogramGraph(8, this, this);
    replace(1060, m_graph);
    replace(1039, new CMFCEditWithReturn(wm::EditReturn, this));
    replace(1041, new CMFCEditWithReturn(wm::EditReturnHigh, this));
    // The graph over the whole width; beneath it the three lists on the left and
    // the two levels, each with its label and up-down, on the right.
    const int graphHeight = 96;
    m_graph->setGeometry(kMargin, kMargin, kGroupWidth - 2 * kMargin, graphHeight);
    // Pins the height, so a later resize of the graph can change only its width.
    m_graph->setFixedHeight(graphHeight);
    // 4 + 96 + 4 = 104, so the three rows beneath the graph lie at 104, 128 and 152. These
    // positions replace those Build worked out, and the group's height is set anew at the end: 104
    // + 72 + 4 = 180.
    const int top = kMargin + graphHeight + kMargin;
    auto at = [this](int id, int left, int y, int w) {
        if (QWidget* control = findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly))
            control->setGeometry(left, y, w, kRowHeight - 4);
    };
    const int half = kGroupWidth / 2;
    const int upDown = 18, edit = 40;
    // 220 - 4 - 18 - 40 = 158: the edit runs from 158 to 198 with the up-down directly against it
    // up to 216, and the label has 46 from the middle of the group.
    const int editLeft = kGroupWidth - kMargin - upDown - edit;
    const int lists[] = {1106, 1072, 1053};
    for (int row = 0; row < 3; ++row)
        at(lists[row], kMargin, top + row * kRowHeight, half - kMargin - 4);
    const int levels[2][3] = {{1141, 1039, 1149}, {1177, 1041, 1167}};
    for (int row = 0; row < 2; ++row) {
        const int y = top + row * kRowHeight;
        at(levels[row][0], half, y, editLeft - half - 2);
        at(levels[row][1], editLeft, y, edit);
        at(levels[row][2], kGroupWidth - kMargin - upDown, y, upDown);
    }
    resize(kGroupWidth, top + 3 * kRowHeight + kMargin);
}

void CCameraSampleDlg::CreateControls()
{
    Build(this, {1394, 1395});
}

void CCameraLsUvcDlg::CreateControls()
{
    Build(this, {1124, 1127, 1121});
}

void CCameraLsDlg::CreateControls()
{
    Build(this, {1124, 1127, 1121});
}

void FormatBitRate(CCameraBaseDlg* dialog, int controlId, int value)
{
    // The flags are held by pointer and may be absent, which counts as no flags set.
    const std::uint32_t bridge = dialog->State().bridgeFlags ? *dialog->State().bridgeFlags : 0;
    // Setting the "text" property by name serves labels, edits and buttons alike, without knowing
    // which class the id was made as. A group without the control is left alone.
    if (QWidget* control = dialog->findChild<QWidget*>(QString::number(controlId)))
        control->setProperty("text", BitRateText(value, bridge, dialog->State().decimalSeparator));
}

// The balance groups: labels, the automatic box and the mode radios besides the
// controls of their layout lists.
namespace {

template <class T>
void CameraDialogsMake(QWidget* dialog, std::initializer_list<int> ids)
{
    // Ids that already exist are passed over, so the class that was made first stays.
    for (int id : ids)
        if (!dialog->findChild<QWidget*>(QString::number(id))) {
            auto* control = new T(dialog);
            control->setObjectName(QString::number(id));
        }
}

void BuildBalanceGroup(CCameraBaseDlg* dialog, std::initializer_list<int> labels, bool autoBox, bool radios)
{
    // These come before Build because KindOf would choose other classes: 1347, 1162 and 1461 would
    // become labels and 1463 a check box.
    CameraDialogsMake<QLabel>(dialog, labels);
    if (autoBox)
        CameraDialogsMake<QCheckBox>(dialog, {1347});
    if (radios)
        CameraDialogsMake<QRadioButton>(dialog, {1162, 1461, 1463});
    // Build passes over controls that already exist when it reads the layout list, so the box and
    // the radios get their rows only by being handed over as extras.
    std::vector<int> extras;
    if (autoBox)
        extras.push_back(1347);
    if (radios)
        extras.insert(extras.end(), {1162, 1461, 1463});
    Build(dialog, extras);
    // Each label gets a row of its own right above its slider.
    static const std::pair<int, int> kLabelOf[] = {{1161, 1170}, {1173, 1183}, {1459, 1451},
                                                   {1457, 1452}, {1458, 1453}, {1460, 1452}};
    // 1457 and 1460 both belong to slider 1452, so a group should ask for just one of them; the
    // search in `labels` leaves out those it did not ask for. Each label pushes down the rows from
    // its slider on, as in PutLabelsAbove, but here the label already exists.
    for (const auto& [labelId, sliderId] : kLabelOf) {
        auto* label = dialog->findChild<QLabel*>(QString::number(labelId));
        QWidget* slider = dialog->findChild<QWidget*>(QString::number(sliderId));
        if (!label || !slider || std::find(labels.begin(), labels.end(), labelId) == labels.end())
            continue;
        const int top = slider->y();
        for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child != label && child->y() >= top)
                child->move(child->x(), child->y() + kRowHeight);
        label->setGeometry(kMargin, top, kGroupWidth - 2 * kMargin, kRowHeight - 4);
        dialog->resize(kGroupWidth, dialog->height() + kRowHeight);
    }
    // The note is a text, whatever the generic maker made of its id.
    if (auto* note = dialog->findChild<QPushButton*>(QStringLiteral("1138"))) {
        // Done after the label rows, so the geometry taken over is the note's final place. The
        // wrapping lets a longer text use more than one line.
        auto* label = new QLabel(dialog);
        label->setObjectName(QStringLiteral("1138"));
        label->setWordWrap(true);
        label->setGeometry(note->geometry());
        delete note;
    }
}

} // namespace

void CCameraWBBaseDlg::CreateControls()
{
    BuildBalanceGroup(this, {1161, 1173}, false, false);
}

void CCameraNetCheckWBDlg::CreateControls()
{
    BuildBalanceGroup(this, {1161, 1173}, true, false);
}

void CCameraWBRgbgainDlg::CreateControls()
{
    BuildBalanceGroup(this, {1459, 1457, 1458}, false, false);
}

void CCameraWBUvcDlg::CreateControls()
{
    BuildBalanceGroup(this, {1161}, true, false);
}

void CCameraWBFbsNxpDlg::CreateControls()
{
    BuildBalanceGroup(this, {1459, 1458}, false, true);
}

void CCameraWBHisDlg::CreateControls()
{
    BuildBalanceGroup(this, {1459, 1458, 1457}, false, true);
}

void CCameraWBSamDlg::CreateControls()
{
    BuildBalanceGroup(this, {1459, 1458, 1457}, false, true);
}

void CCameraNetOnceGainWBDlg::CreateControls()
{
    BuildBalanceGroup(this, {1459, 1457, 1458}, false, false);
}

void CCameraNetCheckGainWBDlg::CreateControls()
{
    BuildBalanceGroup(this, {1459, 1457, 1458}, true, false);
}

void CCameraNetHisWBDlg::CreateControls()
{
    BuildBalanceGroup(this, {1459, 1458, 1457}, false, true);
}

void CCameraAbbBaseDlg::CreateControls()
{
    // The colour mode is asked once, while the controls are made, so IsRgb() must already give its
    // answer by then. Otherwise the single label goes above slider 1452, where the RGB case puts
    // 1457.
    if (IsRgb())
        BuildBalanceGroup(this, {1459, 1457, 1458}, false, false);
    else
        BuildBalanceGroup(this, {1460}, false, false);
}

// The sample-format, flip and rotate groups: a row for each choice.
namespace {

void BuildChoices(CCameraBaseDlg* dialog, std::initializer_list<int> radios, std::initializer_list<int> checks = {})
{
    // The classes are settled before Build, as KindOf would make a label of an id such as 1442.
    // The radios share the dialog as their parent, so Qt lets only one of them be checked at a
    // time; check boxes stay independent of each other.
    CameraDialogsMake<QRadioButton>(dialog, radios);
    CameraDialogsMake<QCheckBox>(dialog, checks);
    // Check boxes come first, then the radios, each in the order given by the caller.
    std::vector<int> rows(checks);
    rows.insert(rows.end(), radios.begin(), radios.end());
    Build(dialog, rows);
}

} // namespace

void CCameraModeDlg::CreateControls()
{
    BuildChoices(this, {1016, 1018});
}

void CCameraModeFbsDlg::CreateControls()
{
    BuildChoices(this, {1016, 1018, 1023});
}

void CCameraCGDlg::CreateControls()
{
    BuildChoices(this, {1562, 1564, 1594});
}

void CCameraBitDepthDlg::CreateControls()
{
    BuildChoices(this, {1442, 1443});
}

void CCameraPixelFormatDlg::CreateControls()
{
    // The order here is the order on screen, not that of the ids: the five rows start at 4, 28,
    // 52, 76 and 100.
    BuildChoices(this, {1442, 1443, 1384, 1151, 1446});
}

void CCameraFlipDlg::CreateControls()
{
    // Check boxes rather than radios, so both can be on at once.
    BuildChoices(this, {}, {1396, 1398});
}

void CCameraRotateDlg::CreateControls()
{
    BuildChoices(this, {1197, 1207, 1206, 1029});
}

void CCameraHSBDlg::CreateControls()
{
    Build(this);
    PutLabelsAbove(this, {{1390, 1388}, {1109, 1227}, {1392, 1389}, {1198, 1223}, {1193, 1217}});
}

void CCameraHSBFbsDlg::CreateControls()
{
    Build(this);
    PutLabelsAbove(this, {{1109, 1227}, {1198, 1223}, {1193, 1217}});
}

void CCameraMiscBaseDlg::CreateControls()
{
    // The boxes the layout list does not name keep their place.
    if (TemplateId() == 1578)
        Build(this, {1351, 1059});
    else
        Build(this, {1351, 1355});
    // The list type is spelled out because a bare braced list cannot be an operand of the
    // conditional operator. Only template 1578 gets a label above 1143.
    PutLabelsAbove(this, TemplateId() == 1578 ? std::initializer_list<std::pair<int, int>>{{1144, 1143}, {1148, 1147}}
                                              : std::initializer_list<std::pair<int, int>>{{1148, 1147}});
}

void CCameraHdrDlg::CreateControls()
{
    // Each slider is followed by the value shown beside it. The label rows added after Build move
    // both down together.
    AddLayoutItems({{1409, 1}, {1141, 2}, {1646, 1}, {1177, 2}, {1729, 1}, {1182, 2}, {1092, 4}});
    Build(this);
    PutLabelsAbove(this, {{1410, 1409}, {1647, 1646}, {1730, 1729}});
}

void CCameraDynamicDefectDlg::CreateControls()
{
    AddLayoutItems({{1409, 1}, {1141, 2}, {1646, 1}, {1177, 2}, {1092, 32}, {1101, 64}});
    Build(this);
    PutLabelsAbove(this, {{1410, 1409}, {1647, 1646}});
}

void CCameraMiscUvcNetDlg::CreateControls()
{
    Build(this, {1351});
    PutLabelsAbove(this, {{1234, 1233}, {1239, 1238}});
}

void CCameraMiscFbsDlg::CreateControls()
{
    Build(this);
    PutLabelsAbove(this, {{1234, 1233}, {1239, 1238}});
}

void CCameraFormatDlg::CreateControls()
{
    Build(this);
}

void CCameraBlackLevelDlg::CreateControls()
{
    Build(this);
    // No id for the lower end: a fixed "0" is made, which cannot be looked up by id later.
    PutScaleEnds(this, 0);
}

void CCameraUsmDlg::CreateControls()
{
    Build(this);
    // The lower end has an id here, so its text can be set later. A label Build has already made
    // under 1141 is moved beside the greatest value, otherwise a new one is made.
    PutScaleEnds(this, 1141);
}

void CCameraNrDlg::CreateControls()
{
    Build(this);
    PutScaleEnds(this, 1141);
}

void CCameraBinningDlg::CreateControls()
{
    Build(this);
    PutLabelsAbove(this, {{1148, 1147}, {1144, 1143}});
}
