/*
 * Puts combo boxes and drop-down buttons in the place of plain toolbar buttons and keeps them in
 * step with the active window. SetToolBar must come before Reset, which builds the widgets for the
 * edition in use; afterwards they are found again through the toolbar by command id. Picks in the
 * unit and magnification boxes change the program-wide current unit and magnification, and the
 * zoom box drives the active compare, live or image view. Views report their zoom back through
 * ShowZoom, which compares it with the remembered text of the box. The last methods read the
 * toolbar's resource to find images by position and to let the pause button show the resume image.
 */
#include "app/MainToolbarBoxes.h"

#include "app/MainFrame.h"
#include "ui/MdiTabGroups.h"

#include "browse/CompareFrame.h"
#include "browse/CompareView.h"

#include "core/BrandInfo.h"
#include "core/LiveFrameSlot.h"
#include "core/Magnifications.h"
#include "app/ScopeApp.h"
#include "core/ZoomText.h"
#include "libs/parlo/parlo.h"
#include "measure/settings/CurrentUnit.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/CommandRouter.h"
#include "platform/Dpi.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "ui/MenuResource.h"
#include "ui/Texts.h"
#include "ui/ToolBarEx.h"
#include "ui/ToolBarMenuButton.h"
#include "view/LiveViewPart.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ViewEvents.h"
#include "view/ViewZoom.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSignalBlocker>
#include <QWidgetAction>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

const QString kMainFrameToolbarSettings = QStringLiteral("Settings");
const QString kImageTypeEntry = QStringLiteral("ImageType");
const QString kTargetEntry = QStringLiteral("Target");
// The stored mark for no target. It is kept apart from the text shown in the boxes, which comes
// from the text table and may differ.
const QString kNoTarget = QStringLiteral("NA");

// The drop-down buttons of the ordinary edition, in their order, with their menus
// and text keys; then the astronomy edition's one.
struct DropDown
{
    UINT command;
    UINT menu;
    const char16_t* key;
};
constexpr DropDown kOrdinaryDropDowns[] = {
    {ID_MEASURE_CIRCLE_MENU, 196, u"ids_circle"},
    {ID_MEASURE_ANNULUS_MENU, 1640, u"ids_annulus"},
    {ID_MEASURE_TWO_CIRCLES_MENU, 383, u"ids_twocircles"},
    {ID_MEASURE_VERTICAL_MENU, 197, u"ids_vertical"},
    {ID_MEASURE_ANGLE_MENU, 475, u"ids_angle"},
    {ID_MEASURE_CUSTOM_MENU, 201, u"ids_custommo"},
    {ID_MEASURE_ELLIPSE_MENU, 1688, u"ids_ellipse"},
    {ID_MEASURE_RECT_MENU, 1692, u"ids_rect"},
    {ID_MEASURE_PARALLEL_MENU, 1709, u"ids_parallel"},
    {ID_MEASURE_POLYGON_MENU, 1712, u"ids_polygon"},
    {ID_MEASURE_CURVE_MENU, 1534, u"ids_curve"},
};
constexpr DropDown kAstronomyDropDown = {ID_TOOLBAR_GOTO, 506, u"ids_toolbargoto"};

const char16_t* const kImageTypeKeys[] = {u"ids_lightf", u"ids_biasf", u"ids_darkf", u"ids_flatf", u"ids_tricolor"};

const char* const kZoomItems[] = {"10%", "20%", "25%", "33%", "50%", "67%", "75%", "100%",
                                  "150%", "200%", "300%", "400%"};
// Index of "100%" in kZoomItems, counted from 0: 10, 20, 25, 33, 50, 67 and 75 come before it. It
// has to move with any item added ahead of it.
constexpr int kHundredPercentItem = 7;

std::array<QString, 3> FitTexts()
{
    // The box's items and the parser of its text both take these from here, in the same order, so
    // a chosen fit item is recognised by its text.
    return {Text(u"ids_zoom0"), Text(u"ids_zoom1"), Text(u"ids_zoom2")};
}

QString MagnificationName(const MagEntry& entry)
{
    // The name must end in a null character, since its length is found by searching for one. An
    // entry that begins with null gives an empty string, which the callers take as an unused
    // entry.
    return QString::fromUtf16(entry.name, std::char_traits<char16_t>::length(entry.name));
}

QString MagnificationUnit(const MagEntry& entry)
{
    return QString::fromUtf16(entry.unit, std::char_traits<char16_t>::length(entry.unit));
}

QString UnitItemText(const LengthUnit& unit)
{
    // A unit whose name is its own abbreviation is written once; otherwise the abbreviation
    // follows in brackets.
    if (unit.name == unit.abbreviation)
        return unit.name;
    return QStringLiteral("%1 (%2)").arg(unit.name, unit.abbreviation);
}

// The toolbar's action for a command: its button, or the box or drop-down that
// took the button's place.
QAction* CommandButton(QToolBar* bar, UINT id)
{
    for (QAction* action : bar->actions())
        if (!action->isSeparator() && CommandRouter::CommandId(action) == id)
            return action;
    return nullptr;
}

// Puts `widget` in the place of the command's button; false (and the widget
// deleted) when the toolbar has no such button.
bool ReplaceButton(QToolBar* bar, UINT id, QWidget* widget)
{
    // The command's present action may be the plain button or a box from an earlier Reset, so
    // running Reset again replaces the old box.
    QAction* old = CommandButton(bar, id);
    if (!old) {
        // The widget is gone after a false return, so a caller must not touch its pointer any
        // more.
        delete widget;
        return false;
    }
    auto* action = new QWidgetAction(bar);
    // The action takes ownership of the widget, and the id set as its data lets CommandButton find
    // the box in the button's place.
    action->setDefaultWidget(widget);
    action->setData(id);
    action->setIcon(AppCommands().Action(id)->icon());
    // Inserted before the old action and only then is that one removed, because the old action
    // marks the position.
    bar->insertAction(old, action);
    bar->removeAction(old);
    // Only an action made for this toolbar is deleted. One with another parent may still serve
    // elsewhere, so it is merely taken off the bar.
    if (old->parent() == bar)
        delete old;
    return true;
}

} // namespace

MainToolbarBoxes::MainToolbarBoxes(CMainFrame& frame, QChar decimalSeparator)
    : m_frame(frame), m_decimalSeparator(decimalSeparator)
{
    // The active view shows its zoom in the zoom box, and so does the window that
    // becomes active.
    connect(&ViewEvents::Instance(), &ViewEvents::zoomShown, this, &MainToolbarBoxes::ShowZoom);
    connect(m_frame.TabGroups(), &CMdiTabGroups::subWindowActivated, this, [this] {
        // ShowZoom ignores a zero denominator, so it is raised to 1 here. A window that is no
        // scope frame, or has no view, leaves the box as it was.
        if (CScopeFrame* active = m_frame.ActiveScopeFrame())
            if (const CScopeView* view = active->View())
                ShowZoom(unsigned(view->Zooming().Ratio().num), unsigned(std::max(1, view->Zooming().Ratio().den)));
    });
}

MainToolbarBoxes::~MainToolbarBoxes() = default;

void MainToolbarBoxes::SetToolBar(QToolBar* bar, UINT resourceId)
{
    m_bar = bar;
    m_resource = resourceId;
    // Null while the toolbar still has its plain zoom button; Reset then sets it to the new box.
    m_zoomBox = Box(ID_TOOLBAR_ZOOM);
}

std::vector<UINT> MainToolbarBoxes::DropDownCommands()
{
    // Lists the commands of both editions, whichever one is running, unlike Reset, which builds
    // the buttons of one edition only.
    std::vector<UINT> commands;
    for (const DropDown& d : kOrdinaryDropDowns)
        commands.push_back(d.command);
    commands.push_back(kAstronomyDropDown.command);
    return commands;
}

QComboBox* MainToolbarBoxes::Box(UINT commandId) const
{
    if (!m_bar)
        return nullptr;
    // The casts give null when the command still has its plain button, or when what replaced it is
    // a drop-down and not a box, so callers must test the result.
    auto* action = qobject_cast<QWidgetAction*>(CommandButton(m_bar, commandId));
    return action ? qobject_cast<QComboBox*>(action->defaultWidget()) : nullptr;
}

QToolButton* MainToolbarBoxes::DropDownButton(UINT commandId) const
{
    if (!m_bar)
        return nullptr;
    auto* action = qobject_cast<QWidgetAction*>(CommandButton(m_bar, commandId));
    return action ? qobject_cast<QToolButton*>(action->defaultWidget()) : nullptr;
}

void MainToolbarBoxes::FocusActiveChild() const
{
    // Run after a pick in a box, so that the keyboard goes back to the document instead of staying
    // in the toolbar.
    if (QMdiSubWindow* child = m_frame.TabGroups()->ActiveSubWindow())
        child->setFocus();
}

void MainToolbarBoxes::Reset(UINT toolbarId)
{
    // Only the main toolbar of the edition in use is rebuilt: 129 with the telescope menus, 128
    // without. Any other id, or no toolbar yet, changes nothing.
    if (!m_bar || toolbarId != (m_frame.HasTelescopeMenus() ? 129u : 128u))
        return;
    const QFontMetrics metrics(QApplication::font());
    const auto width = [&metrics](const QString& text) { return metrics.horizontalAdvance(text); };
    const int menuImage = DpiScaleX(16);
    const auto focusActiveChild = [this] { FocusActiveChild(); };

    // The zoom box.
    auto* zoom = new CMFCToolBarComboBoxButtonTooltip(ID_TOOLBAR_ZOOM);
    zoom->setObjectName(QString::number(ID_TOOLBAR_ZOOM));
    zoom->setEditable(true);
    zoom->setInsertPolicy(QComboBox::NoInsert);
    // The scaled 80 is the least width, and a longer fit text widens it. The scroll bar's extent
    // is added afterwards as room for the arrow.
    int zoomWidth = DpiScaleX(80);
    for (const char* item : kZoomItems)
        zoom->addItem(QString::fromLatin1(item));
    for (const QString& fit : FitTexts()) {
        zoom->addItem(fit);
        zoomWidth = std::max(zoomWidth, width(fit) + DpiScaleX(8));
    }
    zoom->setFixedWidth(zoomWidth + zoom->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    zoom->setCurrentIndex(kHundredPercentItem);
    // The remembered text has to match what the box shows from the start, because ShowZoom skips a
    // text equal to it.
    m_zoomText = zoom->itemText(kHundredPercentItem);
    // Return applies the typed text, while a pick from the list applies the item and then gives
    // the focus back to the window.
    connect(zoom->lineEdit(), &QLineEdit::returnPressed, this, [this] { ApplyZoomBox(true); });
    connect(zoom, &QComboBox::activated, this, [this, focusActiveChild] {
        ApplyZoomBox(false);
        focusActiveChild();
    });
    // On failure the box has already been deleted, so the member must not keep pointing at it.
    if (ReplaceButton(m_bar, ID_TOOLBAR_ZOOM, zoom))
        m_zoomBox = zoom;
    else
        m_zoomBox = nullptr;

    if (m_frame.HasTelescopeMenus()) {
        // The target box.
        auto* target = new CMFCToolBarComboBoxButtonTooltip(ID_TOOLBAR_TARGET);
        target->setObjectName(QString::number(ID_TOOLBAR_TARGET));
        int targetWidth = std::max(DpiScaleX(80), width(Text(u"ids_na")) + DpiScaleX(24));
        if (const CScopeApp* app = CScopeApp::Instance())
            for (const QString& name : app->Targets)
                targetWidth = std::max(targetWidth, width(name) + DpiScaleX(24));
        target->setFixedWidth(targetWidth + target->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
        connect(target, &QComboBox::activated, this, [this, focusActiveChild] {
            m_frame.RunCommand(ID_TOOLBAR_TARGET);
            focusActiveChild();
        });
        // Filled only once it sits in the toolbar, because RefreshTargetCombo looks the box up
        // there. The unit and magnification boxes below follow the same order.
        if (ReplaceButton(m_bar, ID_TOOLBAR_TARGET, target))
            RefreshTargetCombo();

        // The image-type box.
        auto* imageType = new CMFCToolBarComboBoxButtonTooltip(ID_TOOLBAR_IMAGE_TYPE);
        imageType->setObjectName(QString::number(ID_TOOLBAR_IMAGE_TYPE));
        int typeWidth = std::max(DpiScaleX(80), width(Text(u"ids_na")) + DpiScaleX(24));
        for (const char16_t* key : kImageTypeKeys) {
            imageType->addItem(Text(key));
            typeWidth = std::max(typeWidth, width(Text(key)) + DpiScaleX(24));
        }
        imageType->setFixedWidth(typeWidth + imageType->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
        const QString chosen =
            AppProfile().GetString(kMainFrameToolbarSettings, kImageTypeEntry, QStringLiteral("Light Frame"));
        // The shown text itself is stored, not its key. A stored text that matches no item gives
        // -1, which is raised to 0, the first item.
        imageType->setCurrentIndex(std::max(0, imageType->findText(chosen, Qt::MatchExactly)));
        connect(imageType, &QComboBox::activated, this, [imageType] {
            const QString text = imageType->currentIndex() >= 0 ? imageType->currentText() : kNoTarget;
            AppProfile().WriteString(kMainFrameToolbarSettings, kImageTypeEntry, text);
        });
        ReplaceButton(m_bar, ID_TOOLBAR_IMAGE_TYPE, imageType);
    } else {
        // The unit box.
        auto* unit = new CMFCToolBarComboBoxButtonTooltip(ID_TOOLBAR_UNIT);
        unit->setObjectName(QString::number(ID_TOOLBAR_UNIT));
        int unitWidth = DpiScaleX(90);
        // Starts at 1, as unit 0 is listed by its bare name. Each other unit is measured with its
        // abbreviation, so the width is enough for either form that UnitItemText gives.
        for (int n = 1; n < DefinedUnitCount(); ++n) {
            const LengthUnit& u = LengthUnitTable[std::size_t(n)];
            unitWidth = std::max(unitWidth, width(QStringLiteral("%1 (%2)").arg(u.name, u.abbreviation)) +
                                                DpiScaleX(12) + 2 * menuImage);
        }
        unit->setFixedWidth(unitWidth);
        connect(unit, &QComboBox::activated, this, [this, unit, focusActiveChild] {
            if (unit->currentIndex() >= 0)
                SetCurrentUnit(unit->currentIndex());
            focusActiveChild();
        });
        if (ReplaceButton(m_bar, ID_TOOLBAR_UNIT, unit))
            FillUnitCombo(true);

        // The magnification box.
        auto* magnification = new CMFCToolBarComboBoxButtonTooltip(ID_TOOLBAR_MAGNIFICATION);
        magnification->setObjectName(QString::number(ID_TOOLBAR_MAGNIFICATION));
        int magWidth = std::max(DpiScaleX(80), width(Text(u"ids_na")) + DpiScaleX(12) + 2 * menuImage);
        for (const MagEntry& entry : Magnifications()) {
            const QString name = MagnificationName(entry);
            // Used entries stand at the front of the table, so the first empty name ends them.
            if (name.isEmpty())
                break;
            magWidth = std::max(magWidth, width(name) + DpiScaleX(12) + 2 * menuImage);
        }
        magnification->setFixedWidth(magWidth);
        connect(magnification, &QComboBox::activated, this, [this, magnification, focusActiveChild] {
            const int index = magnification->currentIndex();
            // The last item stands for no magnification and has no named entry behind it. With 4
            // used entries it is item 4, whose name is empty, so the index becomes -1; with a full
            // table the range check catches it.
            CurrentMagIndex = index >= 0 && index < kMagEntryCount &&
                                      !MagnificationName(Magnifications()[std::size_t(index)]).isEmpty()
                                  ? index
                                  : -1;
            // The unit is brought into line before the message is posted, so the live window finds
            // both values new when it handles it.
            SyncUnitToMagnification();
            if (CScopeFrame* live = m_frame.LiveFrame().Get())
                PostMessage(live, wm::MagnificationChanged, 0, 1);
            focusActiveChild();
        });
        if (ReplaceButton(m_bar, ID_TOOLBAR_MAGNIFICATION, magnification))
            FillMagnificationCombo(true);
    }

    // The drop-down buttons, in table order.
    std::vector<DropDown> dropDowns;
    if (m_frame.HasTelescopeMenus())
        dropDowns.push_back(kAstronomyDropDown);
    else
        dropDowns.assign(std::begin(kOrdinaryDropDowns), std::end(kOrdinaryDropDowns));
    for (const DropDown& d : dropDowns) {
        // The menu may be missing, and the button is made all the same. Once made, the button owns
        // the menu, which is why the custom menu is reached through button->Menu() further down.
        std::unique_ptr<QMenu> menu = BuildPopupMenu(d.menu);
        if (menu)
            parlo_menu(menu.get());
        auto* button = new CMFCToolBarMenuButtonNoCustomize(d.command, std::move(menu));
        button->setObjectName(QString::number(d.command));
        button->setIcon(AppCommands().Action(d.command)->icon());
        button->setText(Text(d.key));
        button->setToolTip(ToolbarTooltip(d.command));
        button->setAutoRaise(true);
        if (d.command == ID_MEASURE_CUSTOM_MENU)
            m_frame.WatchCustomMenu(button->Menu());
        // The override lets the frame answer a click on this button itself.
        if (d.command == ID_TOOLBAR_GOTO)
            button->SetClickOverride([this] { return m_frame.OnGotoButton(); });
        ReplaceButton(m_bar, d.command, button);
    }
    ::ShowHandledCommands(m_bar.data());
}

MainToolbarBoxes::ShownCalibration MainToolbarBoxes::ActiveCalibration() const
{
    CScopeFrame* frame = m_frame.ActiveScopeFrame();
    const CScopeView* view = frame ? frame->View() : nullptr;
    // A live picture is measured with the current magnification.
    if (!view || view->Live())
        return {CurrentLengthUnit, CurrentMagIndex};
    // A still picture is judged by its own pixel size, not by the current magnification. Without
    // one it shows unit 0 and no magnification.
    const double resolution = view->Document()->Resolution();
    if (resolution <= 0)
        return {0, -1};
    // The magnification whose pixel size the picture has, as its status pane names it.
    const MagnificationTable& table = Magnifications();
    for (int i = 0; i < kMagEntryCount; ++i) {
        const MagEntry& entry = table[std::size_t(i)];
        if (entry.name[0] == u'\0')
            break;
        // The tolerance is so small that the two values must be practically equal: 0.5 matches 0.5
        // but not 0.5001. If several entries share a resolution, the first one is named.
        if (std::fabs(entry.resolution - resolution) < DBL_EPSILON)
            return {CurrentLengthUnit, i};
    }
    return {CurrentLengthUnit, -1};
}

int MainToolbarBoxes::MagnificationItem(int index)
{
    const MagnificationTable& table = Magnifications();
    const bool valid =
        index >= 0 && index < kMagEntryCount && !MagnificationName(table[std::size_t(index)]).isEmpty();
    // An index without a named entry maps to the item after the used ones, which
    // FillMagnificationCombo adds last. With 4 used entries, 2 stays 2 and -1 becomes 4.
    return valid ? index : UsedMagnificationCount(table);
}

void MainToolbarBoxes::FillUnitCombo(bool refill)
{
    QComboBox* box = Box(ID_TOOLBAR_UNIT);
    if (!box)
        return;
    // The signals are held back so that refilling and selecting are not mistaken for a change by
    // the user.
    const QSignalBlocker quiet(box);
    if (refill) {
        box->clear();
        // Items must stand in the order of the unit table, because the item index is used directly
        // as the unit index, both here and when the user picks one.
        box->addItem(LengthUnitTable[0].name);
        for (int n = 1; n < DefinedUnitCount(); ++n)
            box->addItem(UnitItemText(LengthUnitTable[std::size_t(n)]));
    }
    box->setCurrentIndex(ActiveCalibration().unit);
    box->update();
}

void MainToolbarBoxes::FillMagnificationCombo(bool refill)
{
    QComboBox* box = Box(ID_TOOLBAR_MAGNIFICATION);
    if (!box)
        return;
    const QSignalBlocker quiet(box);
    const MagnificationTable& table = Magnifications();
    if (refill) {
        box->clear();
        const int used = UsedMagnificationCount(table);
        for (int i = 0; i < used; ++i)
            box->addItem(MagnificationName(table[std::size_t(i)]));
        // This has to stay the last item, at the index that MagnificationItem gives for no
        // magnification.
        box->addItem(Text(u"ids_na"));
    }
    box->setCurrentIndex(MagnificationItem(ActiveCalibration().magnification));
    box->update();
}

void MainToolbarBoxes::ShowActiveCalibration()
{
    const ShownCalibration shown = ActiveCalibration();
    const auto show = [](QComboBox* box, int item) {
        // A box whose list is open is left alone, so the selection does not move while the user is
        // choosing.
        if (!box || box->currentIndex() == item || box->view()->isVisible())
            return;
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(item);
    };
    show(Box(ID_TOOLBAR_UNIT), shown.unit);
    show(Box(ID_TOOLBAR_MAGNIFICATION), MagnificationItem(shown.magnification));
}

void MainToolbarBoxes::SyncUnitToMagnification()
{
    // With no magnification chosen (-1) the unit stays as it is, and so it does for an entry
    // without a name or unit.
    if (CurrentMagIndex < 0 || CurrentMagIndex >= kMagEntryCount)
        return;
    const MagEntry& entry = Magnifications()[std::size_t(CurrentMagIndex)];
    const QString unit = MagnificationUnit(entry);
    if (MagnificationName(entry).isEmpty() || unit.isEmpty())
        return;
    QComboBox* box = Box(ID_TOOLBAR_UNIT);
    for (int n = 1; n < DefinedUnitCount(); ++n) {
        // Matched by abbreviation, not by name. If unit 3 has the entry's abbreviation, item 3 is
        // selected and unit 3 becomes current; with no match nothing changes. The search starts at
        // 1, so unit 0 is never chosen this way.
        if (LengthUnitTable[std::size_t(n)].abbreviation != unit)
            continue;
        if (box) {
            const QSignalBlocker quiet(box);
            box->setCurrentIndex(n);
        }
        // Set outside the test for the box, so the current unit follows even on a toolbar that has
        // no unit box.
        SetCurrentUnit(n);
    }
}

void MainToolbarBoxes::RefreshTargetCombo()
{
    QComboBox* box = Box(ID_TOOLBAR_TARGET);
    const CScopeApp* app = CScopeApp::Instance();
    if (!box || !app)
        return;
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItems(app->Targets);
    box->addItem(Text(u"ids_na"));
    // The mark for no target is never looked up in the list. It and a name no longer listed both
    // select the last item: with 3 targets that is item 3, count() - 1.
    const int found = app->TargetName == kNoTarget ? -1 : int(app->Targets.indexOf(app->TargetName));
    box->setCurrentIndex(found >= 0 ? found : box->count() - 1);
    box->update();
}

void MainToolbarBoxes::ChooseTarget()
{
    QComboBox* box = Box(ID_TOOLBAR_TARGET);
    CScopeApp* app = CScopeApp::Instance();
    if (!box || !app)
        return;
    const int index = box->currentIndex();
    // The item index is used in the target list directly, so the box must have been refreshed
    // since the list last changed. The item after the targets, 3 of 3 targets, is out of range and
    // stores the mark for none.
    app->TargetName = index >= 0 && index < app->Targets.size() ? app->Targets[index] : kNoTarget;
    AppProfile().WriteString(kMainFrameToolbarSettings, kTargetEntry, app->TargetName);
}

void MainToolbarBoxes::ApplyZoomBox(bool useEditText)
{
    auto* box = qobject_cast<QComboBox*>(m_zoomBox);
    if (!box)
        return;
    const int index = box->currentIndex();
    // While the user types, the current index can still point at the item chosen before, so Return
    // must take the edit text and not the item.
    const bool itemChosen = !useEditText && index >= 0;
    const QString text = itemChosen ? box->itemText(index) : box->currentText();
    // Remembered even if it cannot be parsed. Otherwise ShowZoom, called with the unchanged zoom,
    // would find its text equal to the old one and leave the unusable text standing.
    m_zoomText = text;
    const ZoomBoxRequest request = ParseZoomBoxText(text, FitTexts(), m_decimalSeparator);
    if (request.kind == ZoomBoxRequest::Kind::None)
        return;
    // An active compare window takes the request before any scope frame, and nothing is passed on
    // after it.
    if (CCompareFrame* compare = ActiveCompareFrame()) {
        if (request.kind == ZoomBoxRequest::Kind::Fit)
            compare->View()->SetZoomPercent(request.fitMode);
        else if (request.percent > 0)
            compare->View()->SetZoomValue(request.percent);
        return;
    }
    CScopeFrame* frame = m_frame.ActiveScopeFrame();
    if (!frame || !frame->View())
        return;
    if (request.kind == ZoomBoxRequest::Kind::Fit)
        frame->View()->Zooming().SetPercent(request.fitMode);
    else if (request.percent > 0)
        SetViewZoomPercent(frame, request.percent);
}

void MainToolbarBoxes::SetViewZoomPercent(CScopeFrame* frame, double percent)
{
    CScopeView* view = frame ? frame->View() : nullptr;
    if (!view)
        return;
    // Tenths of a percent, as typed: 12.5 % stays 12.5 %. A number beyond the
    // largest zoom is the largest zoom before it is converted, so that no typed
    // number overflows the ratio.
    const double largest = 100.0 * kMaxZoom.num / kMaxZoom.den;
    // So 12.5 becomes 125 tenths, used below as 125 over 1000, a ratio of 0.125.
    const int tenths = int(std::lround(std::min(percent, largest) * 10.0));
    if (view->Kind() == ViewKindLive || view->Kind() == ViewKindPlayback) {
        // Nothing without a live picture.
        if (LiveViewPart* live = view->Live(); live && view->HasContent())
            live->SetZoom(1000, tenths, false);
        return;
    }
    if (!view->HasImage())
        return;
    view->Zooming().SetRatio(tenths, 1000);
}

void MainToolbarBoxes::ShowZoom(unsigned numerator, unsigned denominator)
{
    auto* box = qobject_cast<QComboBox*>(m_zoomBox);
    if (!box || denominator == 0)
        return;
    const QString text = ZoomBoxText(numerator, denominator, m_decimalSeparator);
    // Skipping an equal text keeps a repeated report of the same zoom from overwriting what the
    // user is typing.
    if (text == m_zoomText)
        return;
    m_zoomText = text;
    // Only the edit text changes here; the selected item stays, which is why Return reads the text
    // and not the index.
    box->setEditText(text);
}

void MainToolbarBoxes::TakePauseImages()
{
    const ToolbarResource* resource = FindToolbarResource(m_resource);
    if (!resource)
        return;
    int pause = -1, resume = -1, image = 0;
    // Images are counted without the zeros, which take none. In a list of another command, 0,
    // pause and resume, the pause image is 1 and the resume image 2.
    for (UINT id : resource->commands) {
        if (id == 0)
            continue;
        if (id == ID_VIDEO_PAUSE)
            pause = image;
        else if (id == ID_VIDEO_RESUME)
            resume = image;
        ++image;
    }
    if (pause < 0)
        return;
    m_pauseImage = pause;
    if (resume >= 0) {
        // The live window shows the resume image on the pause button while paused.
        m_resumeImage = resume;
        // Both icons are saved here because UpdatePauseImage later overwrites the one on the pause
        // action. This must therefore run while that action still has its own icon.
        m_pauseIcon = AppCommands().Action(ID_VIDEO_PAUSE)->icon();
        m_resumeIcon = AppCommands().Action(ID_VIDEO_RESUME)->icon();
        // The pause button serves for both states from now on, so the separate resume button
        // leaves the bar.
        if (m_bar)
            m_bar->removeAction(AppCommands().Action(ID_VIDEO_RESUME));
    }
}

void MainToolbarBoxes::UpdatePauseImage(bool paused)
{
    if (m_resumeImage < 0 || m_pauseImage == 0)
        return;
    // The icon is set on the command's action, so no button has to be looked up; the saved icons
    // make the change reversible.
    AppCommands().Action(ID_VIDEO_PAUSE)->setIcon(paused ? m_resumeIcon : m_pauseIcon);
}

QIcon MainToolbarBoxes::ToolBarImage(int index) const
{
    const ToolbarResource* resource = FindToolbarResource(m_resource);
    if (!resource || index < 0)
        return {};
    int image = 0;
    for (UINT id : resource->commands) {
        if (id == 0)
            continue;
        // Counts as TakePauseImages does: in a list of a command, 0 and a second command, index 1
        // gives the second command's icon. An index past the last image gives a null icon. The
        // icon is the action's present one, so the pause command's follows UpdatePauseImage.
        if (image++ == index)
            return AppCommands().Action(id)->icon();
    }
    return {};
}
