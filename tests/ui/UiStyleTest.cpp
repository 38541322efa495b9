#include "platform/ProfileStore.h"
#include "ui/ThemedControls.h"
#include "ui/UiStyle.h"
#include "ui/VisualManager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QIcon>
#include <QMdiArea>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>

namespace {

TEST(UiStyle, EveryStyleInstallsItsManagerAndColours)
{
    struct Row
    {
        int style;
        const char* manager;
        bool flatBars;
        bool dark;
    };
    const Row rows[] = {
        {0, "CMFCVisualManagerWindowsEx", false, false},
        {1, "CMFCVisualManagerWindows7Ex", false, false},
        {2, "CMFCVisualManagerVS2008Ex", true, false},
        {3, "CMFCVisualManagerOffice2007Ex", true, false},
        {4, "CMFCVisualManagerOffice2007Ex", true, true},
        {5, "CMFCVisualManagerOffice2007Ex", true, false},
        {6, "CMFCVisualManagerOffice2007Ex", true, false},
        {7, "CMFCVisualManagerVS2005Ex", true, false},
        {8, "CMFCVisualManagerOffice2003Ex", true, false},
        {9, "CMFCVisualManagerOfficeXPEx", false, false},
        {10, "CMFCVisualManagerEx", false, false},
    };
    for (const Row& r : rows) {
        InstallUiStyle(r.style);
        const VisualManager& m = InstalledVisualManager();
        SCOPED_TRACE(r.style);
        EXPECT_EQ(CurrentUiStyle(), r.style);
        EXPECT_STREQ(m.ClassName(), r.manager);
        EXPECT_EQ(m.Colors().toolBarLight == m.Colors().toolBarDark, r.flatBars);
        EXPECT_EQ(IsDarkStyleActive(), r.dark);
        EXPECT_EQ(GetDarkStyleTextColor(), r.dark ? RGB(255, 255, 255) : COLORREF(-1));
        EXPECT_NE(GetThemeTextColor(), COLORREF(-1));
        if (m.IsOffice2007()) {
            // Every Office 2007 scheme: flat menu bar and task pane in the main client colour.
            EXPECT_EQ(ToColorRef(m.Colors().taskPaneBack), GetThemeBackColor());
            EXPECT_EQ(m.Colors().menuBarLight, m.Colors().menuBarDark);
        } else {
            EXPECT_EQ(GetThemeBackColor(), RGB(255, 255, 255));
            EXPECT_EQ(GetThemeTextColor(), RGB(0, 0, 0));
        }
        // The three managers without toolbar image shadows.
        EXPECT_EQ(m.ShadowHighlightedImage(), !(r.style == 0 || r.style == 1 || r.style == 9));
    }
    InstallUiStyle(4);
    EXPECT_EQ(GetThemeBackColor(), RGB(70, 70, 70));
    EXPECT_EQ(GetThemeTextColor(), RGB(255, 255, 255));
    InstallUiStyle(0);
}

TEST(UiStyle, TheStyleMakesEachStandardIconOnceAndFusionDrawsIt)
{
    InstallUiStyle(0);
    QStyle* style = QApplication::style();
    QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    ASSERT_NE(fusion, nullptr);
    for (const QStyle::StandardPixmap which : {QStyle::SP_TitleBarCloseButton, QStyle::SP_TitleBarNormalButton,
                                               QStyle::SP_TitleBarUnshadeButton, QStyle::SP_ArrowDown,
                                               QStyle::SP_ToolBarHorizontalExtensionButton}) {
        SCOPED_TRACE(int(which));
        const QIcon first = style->standardIcon(which);
        EXPECT_EQ(style->standardIcon(which).cacheKey(), first.cacheKey()) << "asked for again";
        const QIcon own = fusion->standardIcon(which);
        EXPECT_EQ(first.availableSizes(), own.availableSizes());
        EXPECT_EQ(first.pixmap(16).toImage(), own.pixmap(16).toImage());
    }
    // A new style makes its own.
    const qint64 before = style->standardIcon(QStyle::SP_TitleBarCloseButton).cacheKey();
    InstallUiStyle(1);
    EXPECT_NE(QApplication::style()->standardIcon(QStyle::SP_TitleBarCloseButton).cacheKey(), before);
    InstallUiStyle(0);
    delete fusion;
}

TEST(UiStyle, OutOfRangeStylesAreClamped)
{
    QTemporaryDir dir;
    ProfileStore profile(std::make_shared<RegistryFile>(dir.path() + "/p.reg"), "Norvane");
    ApplyUiStyle(-3, profile, nullptr);
    EXPECT_EQ(CurrentUiStyle(), 0);
    EXPECT_EQ(profile.GetInt("Settings", "UIStyle", -1), 0);
    ApplyUiStyle(42, profile, nullptr);
    EXPECT_EQ(CurrentUiStyle(), 10);
    EXPECT_EQ(profile.GetInt("Settings", "UIStyle", -1), 10);
    ApplyUiStyle(0, profile, nullptr);
}

TEST(UiStyle, SwitchingToTheDarkStyleRecoloursOpenWindows)
{
    QTemporaryDir dir;
    ProfileStore profile(std::make_shared<RegistryFile>(dir.path() + "/p.reg"), "Norvane");
    QWidget mainWindow;
    auto* workspace = new QMdiArea(&mainWindow);
    CVisualManagerDialog dialog(&mainWindow);
    auto* check = new QCheckBox("x", &dialog);
    dialog.ThemeChildren(false);
    dialog.show();

    int calls = 0;
    const int id = AddStyleChangeListener([&] {
        ++calls;
        dialog.RefreshTheme();
        // Drawing is held back while the listeners recolour.
        EXPECT_FALSE(mainWindow.updatesEnabled());
    });
    ApplyUiStyle(4, profile, &mainWindow);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(mainWindow.updatesEnabled());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(70, 70, 70));
    EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(70, 70, 70));
    EXPECT_EQ(check->palette().color(QPalette::WindowText), QColor(255, 255, 255));
    EXPECT_EQ(dialog.ThemedChildCount(), 1); // refreshed, not themed twice
    EXPECT_EQ(workspace->background().color(), QColor(70, 70, 70));

    ApplyUiStyle(3, profile, &mainWindow);
    // Back from the dark style: the blue scheme's own colours again.
    EXPECT_EQ(GetDarkStyleTextColor(), COLORREF(-1));
    EXPECT_NE(dialog.palette().color(QPalette::Window), QColor(70, 70, 70));
    EXPECT_NE(check->palette().color(QPalette::WindowText), QColor(255, 255, 255));
    RemoveStyleChangeListener(id);
    ApplyUiStyle(0, profile, nullptr);
}

TEST(UiStyle, DarkToolbarTextsKeepTheDisabledColour)
{
    InstallUiStyle(4);
    const VisualManager& m = InstalledVisualManager();
    EXPECT_EQ(m.ToolbarButtonTextColor(true), QColor(255, 255, 255));
    EXPECT_EQ(m.ToolbarButtonTextColor(false), m.Colors().disabledText);
    EXPECT_NE(m.ToolbarButtonTextColor(false), QColor(255, 255, 255));
    InstallUiStyle(0);
}

} // namespace
