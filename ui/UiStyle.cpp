#include "ui/UiStyle.h"

#include "platform/ProfileStore.h"
#include "ui/PaneCaptionBar.h"
#include "ui/VisualManager.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QMdiArea>
#include <QMenuBar>
#include <QPainter>
#include <QPair>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStatusBar>
#include <QStyleOption>
#include <QTabBar>
#include <QToolBar>
#include <QWidget>

#include <algorithm>
#include <map>

namespace {

int g_currentStyle = 0;
std::unique_ptr<VisualManager> g_manager;
std::map<int, std::function<void()>> g_listeners;
int g_nextListener = 1;

std::unique_ptr<VisualManager> MakeManager(int style)
{
    using Office = CMFCVisualManagerOffice2007Ex;
    switch (style) {
    case 1: return std::make_unique<CMFCVisualManagerWindows7Ex>();
    case 2: return std::make_unique<CMFCVisualManagerVS2008Ex>();
    case 3: return std::make_unique<Office>(Office::Blue);
    case 4: return std::make_unique<Office>(Office::Black);
    case 5: return std::make_unique<Office>(Office::Aqua);
    case 6: return std::make_unique<Office>(Office::Silver);
    case 7: return std::make_unique<CMFCVisualManagerVS2005Ex>();
    case 8: return std::make_unique<CMFCVisualManagerOffice2003Ex>();
    case 9: return std::make_unique<CMFCVisualManagerOfficeXPEx>();
    case 10: return std::make_unique<CMFCVisualManagerEx>();
    default: return std::make_unique<CMFCVisualManagerWindowsEx>();
    }
}

// The widget as a bar the program's style draws, else null.
template <class Bar>
const Bar* DrawnBar(const QWidget* widget)
{
    return qobject_cast<const Bar*>(widget);
}

// Set on the controls that carry the installed style's control sheet as their own.
const char kControlSheetProperty[] = "norvaneControlSheet";

// The controls the dark style's control sheet has rules for; a status bar for the
// progress bars in it.
bool IsSheetControl(const QWidget* widget)
{
    return qobject_cast<const QComboBox*>(widget) || qobject_cast<const QTabBar*>(widget) ||
           qobject_cast<const QStatusBar*>(widget);
}

// The header sections' frame: 4 by 2 pixels of padding inside a line on the right
// and one at the bottom.
constexpr int kSectionPadX = 4;
constexpr int kSectionPadY = 2;
constexpr int kSectionLine = 1;

// A bar's fill and text in a palette, where a drawing takes its colours from: the
// fill as button and window, the text in every text role, shades of the fill where
// it is one colour.
void PaintWith(QPalette& palette, const QBrush& fill, const QColor& text)
{
    palette.setBrush(QPalette::Button, fill);
    palette.setBrush(QPalette::Window, fill);
    if (fill.style() == Qt::SolidPattern) {
        const QColor c = fill.color();
        palette.setColor(QPalette::Light, c.lighter(115));
        palette.setColor(QPalette::Midlight, c.lighter(107));
        palette.setColor(QPalette::Dark, c.darker(150));
        palette.setColor(QPalette::Shadow, c.darker(300));
    }
    for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
        palette.setColor(role, text);
}

// Fusion, with the standard icons of the panes' and bars' buttons made once, the
// bars drawn in the style's colours, and the dark style's controls given their
// rules.
// Fusion makes a new icon on every request, reading its image files or drawing its
// pixmaps again: every docking pane asks for its title buttons' icons a few times
// as it is made and placed, and every toolbar for its extension arrow. These icons
// depend on nothing but the layout direction, which the key holds.
// The bars are drawn here rather than by style sheets (VisualManager::BarStyleSheet
// gives the same look in rules): a sheet on a widget sends it and all its children
// through Qt's style-sheet style, which polishes each with rules of its own and
// looks them up for every metric and drawing: a quarter of the main window's making,
// for a few bars. The toolbars fill themselves with their gradient, frameless, their
// items a pixel apart; the menu bar lies on its gradient with its items' texts in
// its own colour; the header sections take their colour (lighter under the mouse),
// a line on the right and at the bottom and padding.
// The dark style's combo boxes, tabs and progress bars keep their rules in a sheet
// (VisualManager::ControlStyleSheet), which each such control carries as its own:
// on the application, the sheet sent every widget through the style-sheet style,
// whose rules and caches for each of them held some megabytes at start-up.
class ProgramStyle : public QProxyStyle
{
public:
    ProgramStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    // The installed style's control sheet, which controls polished from now on
    // take; empty in the light styles.
    void SetControlSheet(const QString& sheet) { m_controlSheet = sheet; }
    const QString& ControlSheet() const { return m_controlSheet; }

    // Whether the widget is a control that takes the control sheet and has no
    // sheet of its own yet.
    bool TakesControlSheet(const QWidget* widget) const
    {
        return !m_controlSheet.isEmpty() && IsSheetControl(widget) && widget->styleSheet().isEmpty();
    }

    void polish(QWidget* widget) override
    {
        if (TakesControlSheet(widget)) {
            // The sheet's style polishes the control again, through this one.
            widget->setProperty(kControlSheetProperty, true);
            widget->setStyleSheet(m_controlSheet);
            return;
        }
        QProxyStyle::polish(widget);
        if (qobject_cast<QMenuBar*>(widget)) {
            // The gradient lies under the items, which leave it showing: it is drawn
            // as the bar's background.
            widget->setAttribute(Qt::WA_StyledBackground, true);
        } else if (auto* header = qobject_cast<QHeaderView*>(widget)) {
            // The section under the mouse shows it: the header follows the mouse.
            header->setAttribute(Qt::WA_Hover, true);
            header->viewport()->setAttribute(Qt::WA_Hover, true);
            header->viewport()->setMouseTracking(true);
        }
    }
    using QProxyStyle::polish;

    void unpolish(QWidget* widget) override
    {
        if (qobject_cast<QMenuBar*>(widget))
            widget->setAttribute(Qt::WA_StyledBackground, false);
        QProxyStyle::unpolish(widget);
    }
    using QProxyStyle::unpolish;

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (DrawnBar<QToolBar>(widget)) {
            switch (metric) {
            case PM_ToolBarFrameWidth:
            case PM_ToolBarItemMargin:
                return 0;
            case PM_ToolBarItemSpacing:
                return 1;
            default:
                break;
            }
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        switch (element) {
        case PE_Widget:
            if (DrawnBar<QMenuBar>(widget)) {
                painter->fillRect(option->rect, InstalledVisualManager().MenuBarBrush());
                return;
            }
            break;
        case PE_PanelMenuBar:
            // The menu bar's frame is its background.
            if (DrawnBar<QMenuBar>(widget))
                return;
            break;
        case PE_FrameMenu:
            // An expanded or floating toolbar has no frame around its fill.
            if (DrawnBar<QToolBar>(widget))
                return;
            break;
        default:
            break;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        switch (element) {
        case CE_ToolBar:
            if (DrawnBar<QToolBar>(widget)) {
                painter->fillRect(option->rect, InstalledVisualManager().ToolBarBrush());
                return;
            }
            break;
        case CE_MenuBarEmptyArea:
            if (DrawnBar<QMenuBar>(widget))
                return;
            break;
        case CE_MenuBarItem:
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
                item && DrawnBar<QMenuBar>(widget)) {
                DrawMenuBarItem(*item, painter, widget);
                return;
            }
            break;
        case CE_Header:
            // The common drawing, which asks this style for the section, the label's
            // place and the label.
            if (DrawnBar<QHeaderView>(widget)) {
                QCommonStyle::drawControl(element, option, painter, widget);
                return;
            }
            break;
        case CE_HeaderSection:
            if (DrawnBar<QHeaderView>(widget)) {
                DrawHeaderSection(*option, painter);
                return;
            }
            break;
        case CE_HeaderLabel:
            if (const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
                header && DrawnBar<QHeaderView>(widget)) {
                QStyleOptionHeaderV2 label;
                if (const auto* v2 = qstyleoption_cast<const QStyleOptionHeaderV2*>(option))
                    label = *v2;
                else
                    static_cast<QStyleOptionHeader&>(label) = *header;
                PaintWith(label.palette, SectionFill(*option), InstalledVisualManager().HeaderTextColor());
                QProxyStyle::drawControl(element, &label, painter, widget);
                return;
            }
            break;
        default:
            break;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override
    {
        // The label fills the section inside its padding and lines; the sort arrow is
        // drawn over its end.
        if (element == SE_HeaderLabel && DrawnBar<QHeaderView>(widget)) {
            return option->rect.adjusted(kSectionPadX, kSectionPadY, -kSectionPadX - kSectionLine,
                                         -kSectionPadY - kSectionLine);
        }
        return QProxyStyle::subElementRect(element, option, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override
    {
        const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
        if (type != CT_HeaderSection || !header || !DrawnBar<QHeaderView>(widget))
            return QProxyStyle::sizeFromContents(type, option, contents, widget);
        // What the label needs, with Fusion's margins, then the frame around it.
        QSize size = contents;
        if (!size.isValid()) {
            const QSize fusion = QProxyStyle::sizeFromContents(type, option, size, widget);
            if (size.width() < 0)
                size.setWidth(fusion.width());
            if (size.height() < 0)
                size.setHeight(fusion.height());
        }
        const bool noIcon = header->icon.isNull();
        const int margin = proxy()->pixelMetric(PM_HeaderMargin, header, widget);
        const int icon = noIcon ? 0 : proxy()->pixelMetric(PM_SmallIconSize, header, widget);
        const QSize text = header->fontMetrics.size(0, header->text);
        const QSize label((noIcon ? 0 : margin) + icon + (header->text.isNull() ? 0 : margin) + text.width() + margin,
                          margin + std::max(icon, text.height()) + margin);
        return size.expandedTo(label) +
               QSize(2 * kSectionPadX + kSectionLine, 2 * kSectionPadY + kSectionLine);
    }

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        if (!IsKept(which))
            return QProxyStyle::standardIcon(which, option, widget);
        const bool rightToLeft = option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
        const QPair<int, bool> key(int(which), rightToLeft);
        auto it = m_icons.constFind(key);
        if (it == m_icons.constEnd())
            it = m_icons.insert(key, QProxyStyle::standardIcon(which, option, widget));
        return *it;
    }

    // The next requests make the icons again.
    void ForgetIcons() { m_icons.clear(); }

private:
    // The section's fill: lighter under the mouse.
    static QBrush SectionFill(const QStyleOption& option)
    {
        const VisualColors& colors = InstalledVisualManager().Colors();
        const bool hovered = (option.state & State_Enabled) && (option.state & State_MouseOver);
        return QColor((hovered ? colors.headerHighlighted : colors.headerNormal).rgb());
    }

    static void DrawHeaderSection(const QStyleOption& option, QPainter* painter)
    {
        const QRect r = option.rect;
        const QColor line = InstalledVisualManager().HeaderLineColor();
        painter->fillRect(r, SectionFill(option));
        painter->fillRect(QRect(r.left(), r.bottom() - kSectionLine + 1, r.width(), kSectionLine), line);
        painter->fillRect(QRect(r.right() - kSectionLine + 1, r.top(), kSectionLine, r.height()), line);
    }

    // Fusion's item in the bar's colours: the text in the bar's colour, and the
    // bar's gradient left showing where the item is not highlighted.
    void DrawMenuBarItem(const QStyleOptionMenuItem& option, QPainter* painter, const QWidget* bar) const
    {
        const VisualManager& manager = InstalledVisualManager();
        const QBrush fill = manager.MenuBarBrush();
        const QColor text = manager.Colors().menuBarText;
        QStyleOptionMenuItem item(option);
        QPalette& palette = item.palette;
        palette.setBrush(QPalette::Base, fill);
        palette.setBrush(bar->backgroundRole(), fill);
        palette.setColor(bar->foregroundRole(), text);
        QColor placeholder = text;
        placeholder.setAlpha((placeholder.alpha() + 1) / 2);
        palette.setColor(QPalette::PlaceholderText, placeholder);
        PaintWith(palette, fill, text);
        if (!(option.state & State_Selected)) {
            palette.setColor(QPalette::Window, Qt::transparent);
            palette.setColor(QPalette::Button, Qt::transparent);
        }
        QProxyStyle::drawControl(CE_MenuBarItem, &item, painter, bar);
    }

    static bool IsKept(StandardPixmap which)
    {
        switch (which) {
        case SP_TitleBarCloseButton:
        case SP_TitleBarNormalButton:
        case SP_TitleBarShadeButton:
        case SP_TitleBarUnshadeButton:
        case SP_DockWidgetCloseButton:
        case SP_ToolBarHorizontalExtensionButton:
        case SP_ToolBarVerticalExtensionButton:
        case SP_ArrowUp:
        case SP_ArrowDown:
        case SP_ArrowLeft:
        case SP_ArrowRight:
            return true;
        default:
            return false;
        }
    }

    mutable QHash<QPair<int, bool>, QIcon> m_icons;
    QString m_controlSheet;
};

// The program's style while it is installed.
QPointer<ProgramStyle> g_programStyle;

// Styles whose bars are flattened right after installation.
bool HasFlatBars(int style)
{
    return style == 2 || style == 7 || style == 8;
}

// The panes' captions and the workspace in the installed style, the bars drawn
// again in its colours, and the controls with its control sheet.
void RestyleWidgets()
{
    for (QWidget* widget : QApplication::allWidgets()) {
        // A palette the widget did not set itself is resolved again from its parent
        // and the application: with no application sheet to repolish every widget,
        // open windows outside a running event loop kept the old style's colours.
        if (!widget->testAttribute(Qt::WA_SetPalette))
            widget->setPalette(QPalette());
        if (widget->property(kControlSheetProperty).toBool()) {
            const QString& sheet = g_programStyle->ControlSheet();
            if (sheet.isEmpty())
                widget->setProperty(kControlSheetProperty, QVariant());
            widget->setStyleSheet(sheet);
        } else if (g_programStyle->TakesControlSheet(widget)) {
            widget->setProperty(kControlSheetProperty, true);
            widget->setStyleSheet(g_programStyle->ControlSheet());
        }
        if (auto* caption = dynamic_cast<PaneCaptionBar*>(widget)) {
            caption->Restyle();
        } else if (auto* area = qobject_cast<QMdiArea*>(widget)) {
            // The workspace behind the image windows takes the style's client colour.
            area->setBackground(g_manager->Colors().mainClientArea);
        } else if (DrawnBar<QToolBar>(widget) || DrawnBar<QMenuBar>(widget) || DrawnBar<QHeaderView>(widget)) {
            widget->update();
        }
    }
}

} // namespace

int ClampUiStyle(int style)
{
    return std::clamp(style, 0, kUiStyleCount - 1);
}

void InstallUiStyle(int style)
{
    style = ClampUiStyle(style);
    auto manager = MakeManager(style);
    manager->OnUpdateSystemColors();
    if (HasFlatBars(style))
        manager->MakeBarsFlat();
    if (auto* office = dynamic_cast<CMFCVisualManagerOffice2007Ex*>(manager.get()))
        office->ApplyStyleColors();
    g_manager = std::move(manager);
    g_currentStyle = style;

    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // The program's style once: replacing it on every switch would repolish
        // twice and make its icons again. It stays installed until another style
        // replaces it, which deletes it.
        if (!g_programStyle) {
            g_programStyle = new ProgramStyle;
            QApplication::setStyle(g_programStyle);
        } else {
            // Kept over a switch, the style still starts the new one's icons afresh,
            // as the style a start in it installs.
            g_programStyle->ForgetIcons();
        }
        g_programStyle->SetControlSheet(g_manager->ControlStyleSheet());
        QApplication::setPalette(g_manager->Palette());
        // After the application's palette, which drops the palettes of classes.
        QApplication::setPalette(g_manager->ToolButtonPalette(), "QToolButton");
        RestyleWidgets();
    }
}

int CurrentUiStyle()
{
    return g_currentStyle;
}

const VisualManager& InstalledVisualManager()
{
    if (!g_manager) {
        g_manager = MakeManager(0);
        g_manager->OnUpdateSystemColors();
    }
    return *g_manager;
}

COLORREF GetThemeTextColor()
{
    return InstalledVisualManager().ThemeTextColor();
}

COLORREF GetThemeBackColor()
{
    return InstalledVisualManager().ThemeBackColor();
}

COLORREF GetDarkStyleTextColor()
{
    return IsDarkStyleActive() ? GetThemeTextColor() : COLORREF(-1);
}

bool IsDarkStyleActive()
{
    return InstalledVisualManager().IsDarkStyle();
}

int AddStyleChangeListener(std::function<void()> listener)
{
    const int id = g_nextListener++;
    g_listeners[id] = std::move(listener);
    return id;
}

void RemoveStyleChangeListener(int id)
{
    g_listeners.erase(id);
}

void ApplyUiStyle(int style, ProfileStore& profile, QWidget* mainWindow)
{
    style = ClampUiStyle(style);
    profile.WriteInt(QStringLiteral("Settings"), QStringLiteral("UIStyle"), style);
    // Hold the main window's drawing until panes and dialogs have their new colours.
    const bool hold = mainWindow && mainWindow->updatesEnabled();
    if (hold)
        mainWindow->setUpdatesEnabled(false);
    InstallUiStyle(style);
    // A copy: a listener may remove itself.
    const auto listeners = g_listeners;
    for (const auto& [id, listener] : listeners)
        listener();
    if (hold) {
        mainWindow->setUpdatesEnabled(true);
        mainWindow->update();
    }
}
