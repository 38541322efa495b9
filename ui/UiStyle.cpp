#include "ui/UiStyle.h"

#include "platform/ProfileStore.h"
#include "ui/VisualManager.h"

#include <QApplication>
#include <QMdiArea>
#include <QStyle>
#include <QStyleFactory>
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

// Styles whose bars are flattened right after installation.
bool HasFlatBars(int style)
{
    return style == 2 || style == 7 || style == 8;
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
        // Fusion once: replacing the style on every switch would repolish twice.
        if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
            if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
                QApplication::setStyle(fusion);
        QApplication::setPalette(g_manager->Palette());
        app->setStyleSheet(g_manager->StyleSheet());
        // The workspace behind the image windows takes the style's client colour.
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QMdiArea* area : top->findChildren<QMdiArea*>())
                area->setBackground(g_manager->Colors().mainClientArea);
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
