/*
 * Checks what each numbered UI style does to the application: which visual manager it selects,
 * which colours it gives and how real widgets look under it. The installed style is state shared
 * by the whole process, so a test installs a style first, reads the manager or renders widgets
 * next, and leaves style 0 behind for the following test. The picture tests build a scene under
 * the program's own style, then put plain Fusion with an equivalent style sheet in its place,
 * build the same scene again and compare the two pixel by pixel. Scenes are made after the style
 * is set and are gone before it is replaced, except in the test that restyles an open one.
 */
#include "platform/ProfileStore.h"
#include "ui/PaneCaptionBar.h"
#include "ui/ThemedControls.h"
#include "ui/UiStyle.h"
#include "ui/VisualManager.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QMdiArea>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace {

// Walks styles 0 to 10. Styles 3 to 6 share one manager class, so the class name cannot tell them
// apart; of these only style 4 is dark, which the dark flag and the text colour check.
TEST(UiStyle, EveryStyleInstallsItsManagerAndColours)
{
    struct Row
    {
        int style;
        const char* manager;
        // True when both ends of the toolbar gradient have the same colour, which makes the bar
        // look flat.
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
        // Fetched again on each pass, since the install before it may have selected another
        // manager.
        const VisualManager& m = InstalledVisualManager();
        SCOPED_TRACE(r.style);
        EXPECT_EQ(CurrentUiStyle(), r.style);
        EXPECT_STREQ(m.ClassName(), r.manager);
        EXPECT_EQ(m.Colors().toolBarLight == m.Colors().toolBarDark, r.flatBars);
        EXPECT_EQ(IsDarkStyleActive(), r.dark);
        // COLORREF(-1) has all bits set, which RGB() cannot produce, so it serves as "no colour"
        // and cannot be mistaken for white.
        EXPECT_EQ(GetDarkStyleTextColor(), r.dark ? RGB(255, 255, 255) : COLORREF(-1));
        EXPECT_NE(GetThemeTextColor(), COLORREF(-1));
        if (m.IsOffice2007()) {
            // Every Office 2007 scheme: flat menu bar and task pane in the main client colour.
            EXPECT_EQ(ToColorRef(m.Colors().taskPaneBack), GetThemeBackColor());
            EXPECT_EQ(m.Colors().menuBarLight, m.Colors().menuBarDark);
        } else {
            // Managers outside the Office 2007 family share one plain pair, black text on white,
            // whatever their bars look like.
            EXPECT_EQ(GetThemeBackColor(), RGB(255, 255, 255));
            EXPECT_EQ(GetThemeTextColor(), RGB(0, 0, 0));
        }
        // The three managers without toolbar image shadows.
        EXPECT_EQ(m.ShadowHighlightedImage(), !(r.style == 0 || r.style == 1 || r.style == 9));
    }
    // The loop only compares the Office 2007 colours with one another; this pins the dark style to
    // exact values.
    InstallUiStyle(4);
    EXPECT_EQ(GetThemeBackColor(), RGB(70, 70, 70));
    EXPECT_EQ(GetThemeTextColor(), RGB(255, 255, 255));
    InstallUiStyle(0);
}

// Copies of a QIcon share its cacheKey, so equal keys show that the second request returned the
// stored icon and did not build another. Against Fusion the keys say nothing, as those icons are
// made separately, so sizes and pixels are compared there.
TEST(UiStyle, TheStyleMakesEachStandardIconOnceAndFusionDrawsIt)
{
    InstallUiStyle(0);
    QStyle* style = QApplication::style();
    // A style from the factory has no owner until it is installed; this one never is, so the test
    // deletes it at the end.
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
    // QApplication::setStyle deletes the style it replaces, so the old key is read before this
    // install and the new style is fetched from QApplication again. The local pointer must not be
    // used from here on.
    InstallUiStyle(1);
    EXPECT_NE(QApplication::style()->standardIcon(QStyle::SP_TitleBarCloseButton).cacheKey(), before);
    InstallUiStyle(0);
    delete fusion;
}

// Numbers outside 0 to 10 go to the nearer end: -3 becomes 0 and 42 becomes 10. The profile must
// hold the clamped number, not the requested one. The fallback of -1 is itself out of range, so an
// entry that was never written fails the check and cannot pass for style 0.
TEST(UiStyle, OutOfRangeStylesAreClamped)
{
    // Declared before the profile so that it is destroyed after it: the folder still exists for as
    // long as the profile does.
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

// Follows a themed dialog and an MDI area through a switch to the dark style and back, with a
// listener doing the recolouring as an open window would.
TEST(UiStyle, SwitchingToTheDarkStyleRecoloursOpenWindows)
{
    QTemporaryDir dir;
    ProfileStore profile(std::make_shared<RegistryFile>(dir.path() + "/p.reg"), "Norvane");
    QWidget mainWindow;
    auto* workspace = new QMdiArea(&mainWindow);
    // A stack object with a stack parent: declared after the main window, it is destroyed first
    // and leaves the parent's child list. In the other order the parent would delete it.
    CVisualManagerDialog dialog(&mainWindow);
    auto* check = new QCheckBox("x", &dialog);
    dialog.ThemeChildren(false);
    dialog.show();

    int calls = 0;
    // The listener holds references to locals of this test, so it has to be removed by its id
    // before they go out of scope.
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

    // Style 3 belongs to the same manager class as style 4, so the palettes must follow the scheme
    // and not just a change of class.
    ApplyUiStyle(3, profile, &mainWindow);
    // Back from the dark style: the blue scheme's own colours again.
    EXPECT_EQ(GetDarkStyleTextColor(), COLORREF(-1));
    EXPECT_NE(dialog.palette().color(QPalette::Window), QColor(70, 70, 70));
    EXPECT_NE(check->palette().color(QPalette::WindowText), QColor(255, 255, 255));
    // Removed before the last switch, which passes no main window: the listener's check on
    // held-back drawing is meant for calls that name one.
    RemoveStyleChangeListener(id);
    ApplyUiStyle(0, profile, nullptr);
}

// The application-wide sheet the styles once set, rebuilt from the manager's
// colours: the bars' rules, the tool buttons' texts, the panes' captions and, in
// the dark style, its controls.
QString SheetOnTheApplication(const VisualManager& m)
{
    // Writes a colour as #rrggbb without alpha: (70, 70, 70) becomes #464646.
    const auto css = [](const QColor& c) { return c.name(QColor::HexRgb); };
    const VisualColors& c = m.Colors();
    QString sheet = m.BarStyleSheet() + m.ControlStyleSheet();
    sheet += QString("QToolButton { color: %1; }\nQToolButton:disabled { color: %2; }\n")
                 .arg(css(m.ToolbarButtonTextColor(true)), css(m.ToolbarButtonTextColor(false)));
    // The rules with the active property are more specific than the plain ones, so they win for an
    // active caption, and an inactive one falls back to the first two.
    sheet += QString("QWidget#paneCaption { background: %1; }\n"
                     "QWidget#paneCaption QLabel { color: %2; }\n"
                     "QWidget#paneCaption[active=\"true\"] { background: %3; }\n"
                     "QWidget#paneCaption[active=\"true\"] QLabel { color: %4; }\n")
                 .arg(css(c.captionInactive), css(c.captionInactiveText), css(c.captionActive), css(c.captionText));
    return sheet;
}

// A caption bar as the sheet coloured it: a plain widget named for its rules.
QWidget* SheetCaption(bool active, QWidget* parent)
{
    auto* caption = new QWidget(parent);
    caption->setObjectName(QStringLiteral("paneCaption"));
    // Has the style paint the widget's background, which is how the sheet's background rule shows
    // on a plain QWidget.
    caption->setAttribute(Qt::WA_StyledBackground, true);
    // Set before the widget is shown: a sheet's property selectors are evaluated when the widget
    // is polished, and a later change would not be picked up by itself. The boolean matches the
    // text "true" in the selector.
    caption->setProperty("active", active);
    return caption;
}

// The widgets the style's rules concern, side by side: a menu bar, a toolbar with
// a text, a checked and a disabled button, a list header, an active and an inactive
// pane caption, combo boxes, a tab bar and a status bar's progress bar.
std::unique_ptr<QWidget> MakeScene(bool sheetCaptions)
{
    // The caller owns the top widget, and through Qt's parent links everything inside it. Only the
    // two captions depend on the argument; the rest is built alike, so a difference between two
    // pictures comes from the styling.
    auto owner = std::make_unique<QWidget>();
    QWidget& scene = *owner;
    scene.resize(420, 300);
    // Scenes compared side by side show alike: none takes the focus.
    scene.setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(&scene);
    auto* menus = new QMenuBar(&scene);
    menus->addMenu(QStringLiteral("&File"));
    menus->addMenu(QStringLiteral("&View"));
    layout->addWidget(menus);
    auto* bar = new QToolBar(&scene);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addAction(QStringLiteral("Open"));
    bar->addAction(QStringLiteral("Live"))->setCheckable(true);
    bar->actions().last()->setChecked(true);
    bar->addSeparator();
    bar->addAction(QStringLiteral("Snap"))->setEnabled(false);
    layout->addWidget(bar);
    auto* table = new QTableWidget(1, 3, &scene);
    table->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Time"), QStringLiteral("Images")});
    table->setFixedHeight(60);
    // Keeps the table from taking the focus and drawing a focus mark in one picture but not in the
    // other.
    table->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(table);
    for (const bool active : {true, false}) {
        QWidget* caption = nullptr;
        // Made without a parent because the caption does not exist yet; both branches then hand it
        // to their caption below, which owns it from there.
        auto* title = new QLabel(active ? QStringLiteral("Camera") : QStringLiteral("Folders"));
        if (sheetCaptions) {
            caption = SheetCaption(active, &scene);
        } else {
            auto* captionBar = new PaneCaptionBar(&scene);
            captionBar->SetTitle(title);
            captionBar->SetActive(active);
            caption = captionBar;
        }
        // The same margins and close button go into either kind of caption, so the two differ only
        // in who colours them.
        auto* row = new QHBoxLayout(caption);
        row->setContentsMargins(4, 1, 1, 1);
        title->setParent(caption);
        row->addWidget(title, 1);
        auto* close = new QToolButton(caption);
        close->setAutoRaise(true);
        close->setText(QStringLiteral("x"));
        row->addWidget(close);
        layout->addWidget(caption);
    }
    auto* combos = new QHBoxLayout;
    auto* combo = new QComboBox(&scene);
    combo->addItem(QStringLiteral("2048 x 1536"));
    auto* disabled = new QComboBox(&scene);
    disabled->addItem(QStringLiteral("RGB24"));
    disabled->setEnabled(false);
    combos->addWidget(combo);
    combos->addWidget(disabled);
    layout->addLayout(combos);
    auto* tabs = new QTabBar(&scene);
    tabs->addTab(QStringLiteral("Measurement Sheet"));
    tabs->addTab(QStringLiteral("Histogram"));
    layout->addWidget(tabs);
    auto* status = new QStatusBar(&scene);
    auto* progress = new QProgressBar(status);
    progress->setValue(40);
    status->addWidget(progress);
    layout->addWidget(status);
    scene.show();
    return owner;
}

// Pending events are handled first, so that layout, polishing and palette changes still in the
// queue have taken effect before the widget is rendered.
QImage Grab(QWidget& scene)
{
    QApplication::processEvents();
    return scene.grab().toImage();
}

// Renders under whatever style is installed at the call. The temporary scene lives until the end
// of the full expression, so it is deleted only after the picture has been taken.
QImage Scene(bool sheetCaptions)
{
    return Grab(*MakeScene(sheetCaptions));
}

// For each style the first picture comes from the program's style alone and the second from Fusion
// with the sheet. The manager stays installed throughout, so the sheet and the palette of the
// second half come from the same colours as the first.
TEST(UiStyle, BarsCaptionsAndDarkControlsLookAsTheApplicationSheetDrewThem)
{
    for (const int style : {0, 3, 4, 1}) {
        SCOPED_TRACE(style);
        InstallUiStyle(style);
        const QImage now = Scene(false);
        // The program's style has to do the drawing without help from an application sheet,
        // otherwise the comparison would prove nothing.
        EXPECT_TRUE(qApp->styleSheet().isEmpty());
        const QString sheet = SheetOnTheApplication(InstalledVisualManager());

        // As before: plain Fusion, the style's palette, the sheet on the application.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(InstalledVisualManager().Palette());
        qApp->setStyleSheet(sheet);
        const QImage before = Scene(true);
        // Cleared before the next pass, whose first picture must be drawn without a sheet.
        qApp->setStyleSheet(QString());

        ASSERT_EQ(now.size(), before.size());
        EXPECT_TRUE(now == before);
        // Keeps both pictures for comparing by eye; style 4 writes /tmp/uistyle-now-4.png and
        // /tmp/uistyle-before-4.png.
        if (now != before) {
            now.save(QStringLiteral("/tmp/uistyle-now-%1.png").arg(style));
            before.save(QStringLiteral("/tmp/uistyle-before-%1.png").arg(style));
        }
    }
    InstallUiStyle(0);
}

// Bars as the program shows them: a main window's menu bar, a toolbar along the top
// (texts, a checked, a disabled and a menu button, a separator) and one down the side,
// a list whose header sorts, with an icon in one section, and a floating toolbar.
// With a sheet, every bar carries it, as the bars once did.
struct BarScene
{
    // Owns the menu bar, the two docked toolbars and both headers through Qt's parent links, so
    // the plain pointers below are valid only while this window lives.
    std::unique_ptr<QMainWindow> window;
    // Has no parent, which makes it a window of its own, and therefore needs its own owner.
    std::unique_ptr<QToolBar> floating;
    QMenuBar* menus = nullptr;
    QToolBar* top = nullptr;
    QToolBar* side = nullptr;
    QHeaderView* header = nullptr;
    QHeaderView* rows = nullptr;

    // The widgets that each receive the sheet. The row header is among them although it is not
    // measured separately; it shows only in the picture of the whole window.
    std::vector<QWidget*> Bars() const { return {menus, top, side, floating.get(), header, rows}; }
};

void FillToolBar(QToolBar& bar)
{
    bar.setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar.addAction(QStringLiteral("Open"));
    bar.addAction(QStringLiteral("Live"))->setCheckable(true);
    bar.actions().last()->setChecked(true);
    bar.addSeparator();
    bar.addAction(QStringLiteral("Snap"))->setEnabled(false);
    // Parented to the bar because QAction::setMenu does not take ownership of the menu.
    auto* menu = new QMenu(&bar);
    menu->addAction(QStringLiteral("Every frame"));
    QAction* withMenu = bar.addAction(QStringLiteral("Save"));
    withMenu->setMenu(menu);
}

BarScene MakeBarScene(const QString& sheet)
{
    BarScene scene;
    scene.window = std::make_unique<QMainWindow>();
    QMainWindow& window = *scene.window;
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.resize(520, 240);
    scene.menus = window.menuBar();
    scene.menus->addMenu(QStringLiteral("&File"));
    scene.menus->addMenu(QStringLiteral("&View"))->setEnabled(false);
    scene.menus->addMenu(QStringLiteral("&Help"));
    scene.top = window.addToolBar(QStringLiteral("Top"));
    FillToolBar(*scene.top);
    scene.side = new QToolBar(QStringLiteral("Side"), &window);
    window.addToolBar(Qt::LeftToolBarArea, scene.side);
    FillToolBar(*scene.side);
    auto* table = new QTableWidget(2, 3, &window);
    table->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Time"), QStringLiteral("Images")});
    table->horizontalHeaderItem(1)->setIcon(QIcon(QStringLiteral(":/svg/9001.svg")));
    table->setSortingEnabled(true);
    // Leaves the sort arrow on the third section, "Images", while the icon sits on the second, so
    // the header shows both kinds of decoration.
    table->sortByColumn(2, Qt::DescendingOrder);
    table->setFocusPolicy(Qt::NoFocus);
    window.setCentralWidget(table);
    scene.header = table->horizontalHeader();
    scene.rows = table->verticalHeader();
    scene.floating = std::make_unique<QToolBar>();
    scene.floating->setAttribute(Qt::WA_ShowWithoutActivating);
    FillToolBar(*scene.floating);
    // An empty sheet means the bars are left to the application's style. Otherwise each bar gets
    // the sheet itself, not the window, so the table's cells stay outside its rules.
    if (!sheet.isEmpty()) {
        for (QWidget* bar : scene.Bars())
            bar->setStyleSheet(sheet);
    }
    window.show();
    scene.floating->show();
    // Moving the scene out keeps the plain pointers valid, since the widgets are on the heap and
    // do not move with it.
    return scene;
}

// What the bars show and measure: grabs, sections and menu items drawn in every
// state the mouse and the list give them, the bars' metrics and sizes.
struct BarLook
{
    // Compared by position, so both runs must fill the lists in the same order. The window and the
    // floating bar come first, at 0 and 1, then 2 x 5 x 2 x 2 = 40 header sections at 2 to 41 and
    // four menu items at 42 to 45.
    std::vector<QImage> pictures;
    std::vector<int> numbers;
};

using States = std::initializer_list<QStyle::State>;

// Paints one element on a small image filled with magenta, so that pixels the style leaves
// untouched stand out and count in the comparison.
template <class Paint>
QImage Drawn(Paint paint)
{
    QImage image(110, 28, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    paint(painter, image.rect());
    return image;
}

// Asks the header's own style, which is the application's style or, once a sheet is set on the
// header, the one that applies the sheet. The same calls thus measure both variants, in states
// that would otherwise need a real mouse.
void LookAtHeader(const QHeaderView& header, BarLook& look)
{
    QStyle* style = header.style();
    const QIcon icon(QStringLiteral(":/svg/9001.svg"));
    for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        for (const QStyle::State state :
             States{QStyle::State_Enabled, QStyle::State_Enabled | QStyle::State_MouseOver, QStyle::State_MouseOver,
                    QStyle::State_Enabled | QStyle::State_Sunken, QStyle::State_Enabled | QStyle::State_On}) {
            for (const auto sort : {QStyleOptionHeader::None, QStyleOptionHeader::SortUp}) {
                for (const bool withIcon : {false, true}) {
                    QStyleOptionHeaderV2 option;
                    option.initFrom(&header);
                    // Replaces the state initFrom took from the live header, so the picture
                    // depends on the loop and not on where the mouse happens to be.
                    option.state = state | (orientation == Qt::Horizontal ? QStyle::State_Horizontal : QStyle::State_None);
                    option.orientation = orientation;
                    option.text = QStringLiteral("Images");
                    option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
                    option.sortIndicator = sort;
                    option.position = QStyleOptionHeader::Middle;
                    if (withIcon)
                        option.icon = icon;
                    look.pictures.push_back(Drawn([&](QPainter& painter, const QRect& rect) {
                        option.rect = rect;
                        style->drawControl(QStyle::CE_Header, &option, &painter, &header);
                    }));
                    // A default QSize is invalid (-1, -1) and stands for no given contents, so the
                    // style's own measuring is tested beside its treatment of a given size.
                    for (const QSize contents : {QSize(), QSize(30, 10)}) {
                        const QSize size = style->sizeFromContents(QStyle::CT_HeaderSection, &option, contents, &header);
                        look.numbers.insert(look.numbers.end(), {size.width(), size.height()});
                    }
                }
            }
        }
    }
    // The attributes are stored as 0 or 1. They decide whether the header reacts to the mouse
    // passing over it, which no still picture can show.
    look.numbers.insert(look.numbers.end(),
                        {header.sizeHint().width(), header.sizeHint().height(), header.sectionSizeHint(0),
                         header.sectionSizeHint(1), header.sectionSizeHint(2), header.testAttribute(Qt::WA_Hover),
                         header.viewport()->testAttribute(Qt::WA_Hover), header.viewport()->hasMouseTracking()});
}

void LookAtMenuBar(const QMenuBar& menus, BarLook& look)
{
    QStyle* style = menus.style();
    for (const QStyle::State state : States{QStyle::State_Enabled, QStyle::State_Enabled | QStyle::State_Selected,
                                            QStyle::State_Enabled | QStyle::State_Selected | QStyle::State_Sunken,
                                            QStyle::State_None}) {
        QStyleOptionMenuItem item;
        item.initFrom(&menus);
        item.state = state;
        // initFrom takes the colour group from the menu bar, which is enabled, so the disabled
        // item needs its group set by hand to get the greyed text.
        if (!(state & QStyle::State_Enabled))
            item.palette.setCurrentColorGroup(QPalette::Disabled);
        item.menuItemType = QStyleOptionMenuItem::Normal;
        item.checkType = QStyleOptionMenuItem::NotCheckable;
        item.text = QStringLiteral("&View");
        item.menuRect = menus.rect();
        look.pictures.push_back(Drawn([&](QPainter& painter, const QRect& rect) {
            item.rect = rect;
            style->drawControl(QStyle::CE_MenuBarItem, &item, &painter, &menus);
        }));
        const QSize size = style->sizeFromContents(QStyle::CT_MenuBarItem, &item, QSize(30, 14), &menus);
        look.numbers.insert(look.numbers.end(), {size.width(), size.height()});
    }
    for (const QStyle::PixelMetric metric : {QStyle::PM_MenuBarPanelWidth, QStyle::PM_MenuBarHMargin,
                                             QStyle::PM_MenuBarVMargin, QStyle::PM_MenuBarItemSpacing})
        look.numbers.push_back(style->pixelMetric(metric, nullptr, &menus));
    look.numbers.insert(look.numbers.end(), {menus.sizeHint().width(), menus.sizeHint().height(),
                                             menus.testAttribute(Qt::WA_StyledBackground)});
}

// Records numbers only; the painting of the toolbars is covered by the two pictures taken first in
// LookAt.
void LookAtToolBar(const QToolBar& bar, BarLook& look)
{
    QStyle* style = bar.style();
    for (const QStyle::PixelMetric metric :
         {QStyle::PM_ToolBarFrameWidth, QStyle::PM_ToolBarItemMargin, QStyle::PM_ToolBarItemSpacing,
          QStyle::PM_ToolBarHandleExtent, QStyle::PM_ToolBarSeparatorExtent, QStyle::PM_ToolBarExtensionExtent,
          QStyle::PM_ToolBarIconSize})
        look.numbers.push_back(style->pixelMetric(metric, nullptr, &bar));
    look.numbers.insert(look.numbers.end(), {bar.sizeHint().width(), bar.sizeHint().height()});
}

// The scene must already be shown. The result holds images and numbers but no widget pointers, so
// it outlives the temporary scene it was taken from.
BarLook LookAt(const BarScene& scene)
{
    QApplication::processEvents();
    BarLook look;
    look.pictures = {scene.window->grab().toImage(), scene.floating->grab().toImage()};
    LookAtHeader(*scene.header, look);
    LookAtMenuBar(*scene.menus, look);
    for (const QToolBar* bar : {scene.top, scene.side, scene.floating.get()})
        LookAtToolBar(*bar, look);
    return look;
}

// Each bar is compared with the sheet set on the bar itself, where the scene test above set one on
// the application. Metrics and size hints are checked too, since a bar may look right in one
// picture and still lay out differently.
TEST(UiStyle, TheProgramStyleDrawsTheBarsAsTheirSheetDid)
{
    // The default style, the gradient menu bar, two with flat bars, two with
    // gradients, and the dark style.
    for (const int style : {0, 1, 2, 3, 9, 10, 4}) {
        SCOPED_TRACE(style);
        InstallUiStyle(style);
        const BarLook now = LookAt(MakeBarScene(QString()));
        const VisualManager& m = InstalledVisualManager();

        // As before: plain Fusion, the style's palettes, the sheet on each bar.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(m.Palette());
        // Comes after the general palette, because setting a palette without a class name
        // overrides those set for single classes.
        QApplication::setPalette(m.ToolButtonPalette(), "QToolButton");
        const BarLook before = LookAt(MakeBarScene(m.BarStyleSheet()));

        EXPECT_EQ(now.numbers, before.numbers);
        // The loop below indexes both lists with one counter, so unequal lengths have to end the
        // test here.
        ASSERT_EQ(now.pictures.size(), before.pictures.size());
        for (size_t i = 0; i < now.pictures.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(now.pictures[i] == before.pictures[i]);
            if (now.pictures[i] != before.pictures[i]) {
                // The second number is the position in the list: bars-now-4-42.png is the first
                // menu item in style 4.
                now.pictures[i].save(QStringLiteral("/tmp/bars-now-%1-%2.png").arg(style).arg(i));
                before.pictures[i].save(QStringLiteral("/tmp/bars-before-%1-%2.png").arg(style).arg(i));
            }
        }
        // The next installation puts the program's style back.
    }
    InstallUiStyle(0);
}

// One scene stays open through all the switches and must match a new one each time, so nothing of
// an earlier style may linger. The order enters the dark style from 0 and from 1 and leaves it for
// 0 and for 2; it ends on 0, which is why no install follows the loop.
TEST(UiStyle, OpenBarsAndCaptionsTakeAnotherStyleAsAFreshStartWouldShowThem)
{
    InstallUiStyle(0);
    const std::unique_ptr<QWidget> open = MakeScene(false);
    for (const int style : {4, 0, 3, 1, 4, 2, 0}) {
        SCOPED_TRACE(style);
        InstallUiStyle(style);
        const QImage fresh = Scene(false);
        const QImage switched = Grab(*open);
        ASSERT_EQ(switched.size(), fresh.size());
        EXPECT_TRUE(switched == fresh);
    }
}

// The dark style turns enabled texts white; a disabled button must not turn white with them, or
// the two could not be told apart.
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
