#include "ui/UiStyle.h"

#include "platform/ProfileStore.h"
#include "ui/PaneCaptionBar.h"
#include "ui/VisualManager.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QMdiArea>
#include <QMenuBar>
#include <QPair>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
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

// The style sheet that toolbars, the menu bar and list headers take as they are
// polished; empty while the application's own sheet holds their rules.
QString g_barSheet;
// Marks the widgets that carry the bars' sheet.
constexpr char kBarSheetProperty[] = "norvaneBarSheet";

bool TakesBarSheet(const QWidget* widget)
{
    return qobject_cast<const QToolBar*>(widget) || qobject_cast<const QMenuBar*>(widget) ||
           qobject_cast<const QHeaderView*>(widget);
}

// Fusion, with the standard icons of the panes' and bars' buttons made once, and
// the bars' style sheet on the bars alone.
// Fusion makes a new icon on every request, reading its image files or drawing its
// pixmaps again: every docking pane asks for its title buttons' icons a few times
// as it is made and placed, and every toolbar for its extension arrow. These icons
// depend on nothing but the layout direction, which the key holds.
// A style sheet on the application would send every control of the program through
// Qt's style-sheet style, which polishes each one with rules of its own (a third of
// the main window's making); the bars' gradients and the headers' frames need it only
// for the bars and the headers and their buttons.
class ProgramStyle : public QProxyStyle
{
public:
    ProgramStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void polish(QWidget* widget) override
    {
        if (!g_barSheet.isEmpty() && widget->styleSheet().isEmpty() && TakesBarSheet(widget)) {
            widget->setProperty(kBarSheetProperty, true);
            // Polishes the widget again, through the sheet.
            widget->setStyleSheet(g_barSheet);
            return;
        }
        QProxyStyle::polish(widget);
    }
    using QProxyStyle::polish;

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
};

// The program's style while it is installed.
QPointer<ProgramStyle> g_programStyle;

// Styles whose bars are flattened right after installation.
bool HasFlatBars(int style)
{
    return style == 2 || style == 7 || style == 8;
}

// The bars' sheets, the panes' captions and the workspace in the installed style.
void RestyleWidgets()
{
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->property(kBarSheetProperty).toBool()) {
            if (g_barSheet.isEmpty())
                widget->setProperty(kBarSheetProperty, false);
            if (widget->styleSheet() != g_barSheet)
                widget->setStyleSheet(g_barSheet);
        } else if (auto* caption = dynamic_cast<PaneCaptionBar*>(widget)) {
            caption->Restyle();
        } else if (auto* area = qobject_cast<QMdiArea*>(widget)) {
            // The workspace behind the image windows takes the style's client colour.
            area->setBackground(g_manager->Colors().mainClientArea);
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

    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // The program's style once: replacing it on every switch would repolish
        // twice and make its icons again. It stays installed until another style
        // replaces it, which deletes it (under a sheet the application's style is the
        // sheet's, which draws through it).
        if (!g_programStyle) {
            g_programStyle = new ProgramStyle;
            QApplication::setStyle(g_programStyle);
        } else {
            // Kept over a switch, the style still starts the new one's icons afresh,
            // as the style a start in it installs.
            g_programStyle->ForgetIcons();
        }
        const QString appSheet = g_manager->ApplicationStyleSheet();
        g_barSheet = appSheet.isEmpty() ? g_manager->BarStyleSheet() : QString();
        QApplication::setPalette(g_manager->Palette());
        // After the application's palette, which drops the palettes of classes.
        QApplication::setPalette(g_manager->ToolButtonPalette(), "QToolButton");
        // Removing the application's sheet polishes every widget again: the bars take
        // their own then.
        app->setStyleSheet(appSheet);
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
