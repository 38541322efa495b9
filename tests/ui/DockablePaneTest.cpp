/*
 * Covers docking panes and their texts, toolbar tooltips and pictures drawn from SVG resources.
 * The language tests switch the global text library through parlo_init, so their fixture sets it
 * back to English at the end. The pane tests start from one window whose panes get their contents
 * from a recording callback, which lets them check when a content is made and when it is seen. The
 * SVG tests compare pixels, first with computed colours, then with Qt's own icon, and finally with
 * a picture kept on disk and damaged on purpose.
 */
#include "libs/parlo/parlo.h"
#include "tests/support/TestEnvironment.h"
#include "ui/DockablePaneEx.h"
#include "ui/SvgResource.h"
#include "ui/ToolBarEx.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A German text file beside the English one, with a few of the pane texts.
struct LanguageFixture : testing::Test
{
    // Serves as the language folder handed to parlo_init; it is deleted with the fixture.
    QTemporaryDir folder;
    LanguageFixture()
    {
        // The English file has to lie in the same folder, because texts missing from de.txt are
        // taken from it.
        QFile::copy(SourceDir() + "/res/parlo/en.txt", folder.path() + "/en.txt");
        QFile de(folder.path() + "/de.txt");
        de.open(QIODevice::WriteOnly);
        // The literal is split after \x9f because the following "e" is a hex digit and would
        // otherwise become part of the escape. The file is closed when `de` goes out of scope, so
        // its text is on disk before a test body calls parlo_init.
        de.write("[language]\ncode = de\nname = German\nnative = Deutsch\n\n[strings]\n"
                 "ids_panefloating = &Frei\nids_panedocking = &Angedockt\nids_panehide = &Ausblenden\n"
                 "ids_close = Schlie\xc3\x9f" "en\nids_tipa = Erster Text\nids_tipb = Zweiter Text\n");
    }
    // Runs before `folder` is destroyed, so the library is pointed back at the source tree while
    // the temporary files still exist. Without it later tests would inherit German texts.
    ~LanguageFixture() override { parlo_init(SourceDir() + "/res/parlo", "en"); }
};

// Keeps the menu order and the "&" mnemonics. A separator would appear as an extra entry, so
// comparing the whole list also shows that there is none.
QStringList Texts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* a : menu.actions())
        texts << a->text();
    return texts;
}

TEST_F(LanguageFixture, ThePaneMenuLosesItsThirdItemAndIsTranslatedUnlessEnglish)
{
    // One pane serves both languages: the texts are looked up when the menu is built, not when the
    // pane is constructed.
    CDockablePaneEx pane("Layers");
    parlo_init(folder.path(), "en");
    std::unique_ptr<QMenu> english(pane.BuildPaneMenu(nullptr));
    EXPECT_EQ(Texts(*english), (QStringList{"&Floating", "&Docking", "&Auto Hide", "&Hide"}));

    parlo_init(folder.path(), "de");
    // Stops here if German was not loaded, as the comparison below would then fail for a
    // misleading reason.
    ASSERT_EQ(parlo_current()->code, "de");
    std::unique_ptr<QMenu> german(pane.BuildPaneMenu(nullptr));
    // A key without its own German text falls back to the English text.
    EXPECT_EQ(Texts(*german), (QStringList{"&Frei", "&Angedockt", "&Auto Hide", "&Ausblenden"}));
}

TEST_F(LanguageFixture, CaptionButtonsAndToolbarTablesUseTranslatedTexts)
{
    parlo_init(folder.path(), "de");
    CDockablePaneEx pane("Layers");
    // Of the captions asked for here only ids_close has a German text in the fixture; the others
    // come back in English. The second argument changes the answer for button 2 alone, and only
    // once hiding all is allowed.
    EXPECT_EQ(pane.CaptionButtonTooltip(1, false), QString::fromUtf8("Schließen"));
    EXPECT_EQ(pane.CaptionButtonTooltip(2, true), "Auto Hide"); // hiding all is not allowed
    pane.SetAllowHideAll(true);
    EXPECT_EQ(pane.CaptionButtonTooltip(2, true), "Auto Hide All");
    EXPECT_EQ(pane.CaptionButtonTooltip(2, false), "Auto Hide");
    EXPECT_EQ(pane.CaptionButtonTooltip(3, false), "Window Position");

    RegisterToolbarResource(710, {{33001, 33002}});
    // Each table ends with a {0, nullptr} entry. Both tables name command 33001 with different
    // texts, and the check below expects the one loaded first to stay.
    const ToolTipEntry first[] = {{33001, u"ids_tipa"}, {33002, u"ids_nosuchkey"}, {0, nullptr}};
    const ToolTipEntry second[] = {{33001, u"ids_tipb"}, {0, nullptr}};
    CMFCToolBarEx a, b;
    ASSERT_TRUE(a.LoadWithTooltips(710, false, first));
    ASSERT_TRUE(b.LoadWithTooltips(710, false, second));
    EXPECT_EQ(ToolbarTooltip(33001), "Erster Text");
    EXPECT_FALSE(HasToolbarTooltip(33002)); // a key without text adds nothing
}

// A content that counts the show events it sees.
class CountedContent : public QWidget
{
public:
    using QWidget::QWidget;
    // Tells a content that was merely made from one that really came into sight, and reveals
    // needless hiding and showing.
    int shows = 0;

protected:
    void showEvent(QShowEvent*) override { ++shows; }
};

// A window with two tabbed panes (the first one in front) and an auto-hidden pane
// below, whose contents wait to be made; `made` lists the panes as they are made.
struct WaitingPanes
{
    // Declared before the panes, so it is destroyed after them. Each pane then leaves its parent
    // by itself; in the other order the window would delete its children, which are members and
    // not heap objects.
    QMainWindow window;
    CDockablePaneEx front{"Front", &window};
    CDockablePaneEx behind{"Behind", &window};
    CDockablePaneEx hidden{"Hidden", &window};
    QStringList made;

    WaitingPanes()
    {
        window.resize(640, 480);
        window.addDockWidget(Qt::LeftDockWidgetArea, &front);
        window.tabifyDockWidget(&front, &behind);
        window.addDockWidget(Qt::BottomDockWidgetArea, &hidden);
        // Set before the window is shown, so that showing the window gives this pane no reason to
        // make its content.
        hidden.SetAutoHide(true);
        for (CDockablePaneEx* pane : {&front, &behind, &hidden}) {
            // The callback captures this object and appends to `made`, so it is only valid as long
            // as the fixture object lives. The content gets the pane as its parent, which
            // therefore owns it.
            pane->SetContentOnDemand([this](CDockablePaneEx* p) -> QWidget* {
                made << p->windowTitle();
                return new CountedContent(p);
            });
        }
        // Tabifying puts the second pane on top, so the first has to be raised before the window
        // is shown.
        front.raise();
        window.show();
        // EXPECT and not ASSERT, since a fatal assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Asking for the content makes it if it is still pending, so checks of IsContentPending() must
    // come before this call. The cast holds because the callback makes nothing but CountedContent.
    static CountedContent* ContentOf(CDockablePaneEx& pane) { return static_cast<CountedContent*>(pane.Content()); }
};

TEST(DockablePane, AContentIsMadeWhenItsPaneFirstComesIntoSight)
{
    WaitingPanes panes;
    EXPECT_EQ(panes.made, QStringList{"Front"}) << "only the pane in front is made with the window";
    EXPECT_TRUE(panes.behind.IsContentPending());
    EXPECT_TRUE(panes.hidden.IsContentPending());
    EXPECT_TRUE(panes.front.widget()->isVisible());

    // Choosing the tab brings the pane behind into sight.
    QTabBar* tabs = panes.window.findChild<QTabBar*>();
    ASSERT_TRUE(tabs);
    // Picks whichever of the two tabs is not current, so the test does not depend on their order.
    tabs->setCurrentIndex(tabs->currentIndex() == 0 ? 1 : 0);
    EXPECT_EQ(panes.made, (QStringList{"Front", "Behind"}));
    ASSERT_FALSE(panes.behind.IsContentPending());
    EXPECT_EQ(panes.behind.widget(), panes.behind.Content());
    EXPECT_TRUE(panes.behind.widget()->isVisible());
    EXPECT_EQ(WaitingPanes::ContentOf(panes.behind)->shows, 1);

    // Ending auto hide shows the pane's content.
    panes.hidden.SetAutoHide(false);
    EXPECT_EQ(panes.made.size(), 3);
    EXPECT_TRUE(panes.hidden.widget()->isVisible());
    EXPECT_EQ(WaitingPanes::ContentOf(panes.hidden)->shows, 1);
    EXPECT_EQ(panes.made.size(), 3) << "each content is made once";
}

TEST(DockablePane, AContentAskedForWhileAutoHiddenStaysOutOfSightUntilPinned)
{
    WaitingPanes panes;
    CountedContent* content = WaitingPanes::ContentOf(panes.hidden);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->parentWidget(), &panes.hidden);
    EXPECT_FALSE(panes.hidden.IsContentPending());
    EXPECT_FALSE(content->isVisible());
    EXPECT_EQ(content->shows, 0) << "no show event while auto hide keeps it out of sight";
    // Hidden and shown again it is still auto-hidden.
    panes.hidden.hide();
    panes.hidden.show();
    EXPECT_FALSE(content->isVisible());

    panes.hidden.SetAutoHide(false);
    EXPECT_EQ(panes.hidden.widget(), content);
    EXPECT_TRUE(content->isVisible());
    EXPECT_EQ(content->shows, 1);
    panes.hidden.SetAutoHide(true);
    EXPECT_FALSE(content->isVisible());

    // A content asked for behind a tab is put in place at once, as one made with
    // the window would be.
    CountedContent* behind = WaitingPanes::ContentOf(panes.behind);
    EXPECT_EQ(panes.behind.widget(), behind);
}

TEST(DockablePane, APaneShownForTheFirstTimeMakesItsContent)
{
    WaitingPanes panes;
    // Hidden before its tab was ever chosen, so the content is still pending.
    panes.behind.hide();
    EXPECT_TRUE(panes.behind.IsContentPending());
    // Docked on the right it no longer sits behind another tab, so show() really brings it into
    // sight.
    panes.window.addDockWidget(Qt::RightDockWidgetArea, &panes.behind);
    panes.behind.show();
    EXPECT_FALSE(panes.behind.IsContentPending());
    EXPECT_TRUE(panes.behind.widget()->isVisible());
}

TEST(SvgResource, RendersCrisplyAtTheAskedSize)
{
    for (int size : {16, 24, 32}) {
        const QImage image = LoadSvgResourceBitmap(9001, size, size);
        ASSERT_FALSE(image.isNull()) << size;
        EXPECT_EQ(image.size(), QSize(size, size));
        // Edges lie on whole pixels at these sizes: no blended pixels.
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QColor c = image.pixelColor(x, y);
                // The sizes are even, so the halves are exact. At 16, columns 0 to 7 are red,
                // columns 8 to 15 are blue from row 8 down, and the upper right quarter is
                // transparent.
                const bool left = x < size / 2;
                const bool blue = !left && y >= size / 2;
                if (left)
                    ASSERT_EQ(c, QColor(255, 0, 0)) << size << " " << x << "," << y;
                else if (blue)
                    ASSERT_EQ(c, QColor(0, 0, 255)) << size << " " << x << "," << y;
                else
                    ASSERT_EQ(c.alpha(), 0) << size << " " << x << "," << y;
            }
        }
    }
    EXPECT_TRUE(LoadSvgResourceBitmap(9002, 16, 16).isNull());
    EXPECT_TRUE(LoadSvgResourceBitmap(9001, 0, 16).isNull());
}

TEST(SvgResource, AnIconDrawsAsQtsOwnSvgIcon)
{
    const QString path = QStringLiteral(":/svg/9001.svg");
    const QIcon ours = SvgResourceIcon(path);
    const QIcon qts(path);
    ASSERT_FALSE(ours.isNull());
    for (const QSize size : {QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(24, 16)}) {
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
            // QImage compares formats as well as pixels, so both sides are brought to the same
            // format first.
            const QImage a = ours.pixmap(size, mode).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            const QImage b = qts.pixmap(size, mode).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            EXPECT_EQ(a, b) << size.width() << "x" << size.height() << " mode " << int(mode);
        }
        EXPECT_EQ(ours.actualSize(size), qts.actualSize(size));
    }
    EXPECT_TRUE(SvgResourceIcon(QStringLiteral(":/svg/9002.svg")).isNull());
}

TEST(SvgResource, APictureIsKeptAndADamagedCopyIsDrawnAnew)
{
    const QDir cache(qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/norvane/icons"));
    const QImage drawn = LoadSvgResourceBitmap(9001, 20, 12);
    ASSERT_FALSE(drawn.isNull());
    // No other test in this group asks for 20 x 12, so the pattern finds just the file made by the
    // call above.
    const QStringList kept = cache.entryList({QStringLiteral("*-20x12-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    QFile file(cache.filePath(kept.front()));
    // 24 bytes precede the pixels, which take 4 bytes each: 24 + 960 = 984.
    EXPECT_EQ(file.size(), 24 + 20 * 12 * 4);
    EXPECT_EQ(LoadSvgResourceBitmap(9001, 20, 12), drawn);

    // A byte changed in the pixels, then a file cut short: each is drawn again and
    // put right.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(24 + 7);
    // peek() leaves the position alone, so the write lands on the byte just read. Inverting it
    // guarantees a different value.
    const char flipped = char(~file.peek(1).at(0));
    file.write(&flipped, 1);
    file.close();
    EXPECT_EQ(LoadSvgResourceBitmap(9001, 20, 12), drawn);
    ASSERT_TRUE(file.resize(100));
    EXPECT_EQ(LoadSvgResourceBitmap(9001, 20, 12), drawn);
    // Asks by name afresh, so it measures whatever file now stands there.
    EXPECT_EQ(QFileInfo(file.fileName()).size(), 24 + 20 * 12 * 4);
    EXPECT_EQ(cache.entryList(QDir::Files).filter(QStringLiteral("-20x12-")).size(), 1) << "no file left beside it";
}

} // namespace
