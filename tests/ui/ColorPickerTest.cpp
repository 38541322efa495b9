// The colour button, its popup and bar, and the full colour dialog.

#include "libs/parlo/parlo.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestEnvironment.h"
#include "ui/ColorButton.h"
#include "ui/ColorCellGrid.h"
#include "ui/MFCColorDialogEx.h"
#include "ui/MFCColorPopupMenuEx.h"
#include "ui/MFCCustomColorsPropertyPageEx.h"
#include "ui/StaticTextTranslation.h"
#include "ui/Texts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// Every test gets its own folder with two language tables and starts in English. The German table
// is small and written here, so a test that switches to "de" knows exactly which texts exist.
struct ColorFixture : testing::Test
{
    QTemporaryDir folder;
    ColorFixture()
    {
        // parlo_init takes one folder, so the English table has to lie beside the German one for a
        // test to move between the two languages.
        QFile::copy(SourceDir() + "/res/parlo/en.txt", folder.path() + "/en.txt");
        QFile de(folder.path() + "/de.txt");
        de.open(QIODevice::WriteOnly);
        // The table has no ids_current, and the dialog test relies on that gap to see the fallback
        // to English.
        de.write("[language]\ncode = de\nname = German\nnative = Deutsch\n\n[strings]\n"
                 "ids_color = Farben\nids_new = Neu\nids_colorselect = Auswahl\nids_colorstandard = Standard\n"
                 "ids_custom = Benutzerdefiniert\nids_colorhue = &Farbton:\nids_colorcolorscolon = Farben:\n");
        // Closing flushes what QFile still buffers, so the whole table is on disk before parlo is
        // pointed at the folder.
        de.close();
        parlo_init(folder.path(), "en");
    }
    ~ColorFixture() override
    {
        // The destructor's body runs before the members are destroyed, so parlo is back on the
        // source tree's tables before QTemporaryDir removes the folder.
        parlo_init(SourceDir() + "/res/parlo", "en");
    }
};

// Remembers what a listener heard, in order.
struct RecordingListener : ColorBarListener
{
    QStringList heard;
    // A COLORREF holds red in its lowest byte, so the hex digits read blue, green, red: RGB(1, 2,
    // 3) is heard as "chosen 030201". Padding to six digits keeps the leading zero.
    void OnColorChosen(COLORREF c) override { heard << QString("chosen %1").arg(c, 6, 16, QChar('0')); }
    void OnPopupClosed() override { heard << "closed"; }
    void OnColorDialog(bool open) override { heard << (open ? "dialog open" : "dialog closed"); }
};

// Runs the deletions that closed popups left for the event loop.
void ClickCell(ColorCellGrid* grid, int index)
{
    // The point is in the grid's own coordinates, which mouseClick expects for the widget it is
    // given. A caller that wants to see the popup gone must run ProcessEvents afterwards.
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->CellRect(index).center());
}

TEST_F(ColorFixture, TheButtonsPopupOffersAutomaticTenColumnsAndOther)
{
    CColorButton button(RGB(255, 0, 0));
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    // The constructor's colour is the automatic one. Until something is picked, GetColor gives the
    // marker kAutomaticColor, and EffectiveColor turns it into the red given above.
    button.show();
    EXPECT_EQ(button.GetColor(), kAutomaticColor);
    EXPECT_EQ(button.EffectiveColor(), RGB(255, 0, 0));

    // A press without a release is enough to open the popup.
    QTest::mousePress(&button, Qt::LeftButton);
    // A QPointer turns null when its object is destroyed, so the check further down can tell a
    // deleted popup from a merely hidden one.
    QPointer<CMFCColorPopupMenuEx> popup = button.OpenedPopup();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(clicks, 0); // opening is no choice
    CMFCColorBarEx* bar = popup->Bar();
    EXPECT_EQ(bar->AutomaticButton()->text(), Text(u"ids_default"));
    EXPECT_EQ(bar->OtherButton()->text(), Text(u"ids_colorbuttonother"));
    EXPECT_EQ(bar->Palette()->Columns(), 10);
    EXPECT_FALSE(bar->Listener()); // a button's bar has none

    ClickCell(bar->Palette(), 12);
    ProcessEvents();
    EXPECT_EQ(button.GetColor(), DefaultColorPalette().at(12));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(popup); // closed and gone

    button.OpenPopup();
    button.OpenedPopup()->Bar()->AutomaticButton()->click();
    ProcessEvents();
    // Automatic is stored as the marker and not as the red it stands for, and picking it counts as
    // a click like any other choice.
    EXPECT_EQ(button.GetColor(), kAutomaticColor);
    EXPECT_EQ(clicks, 2);

    // An owner's palette replaces the default one.
    button.SetPalette({RGB(1, 1, 1), RGB(2, 2, 2)});
    button.OpenPopup();
    // The colour is read without running the event loop first, so the button must take it during
    // the click itself.
    ClickCell(button.OpenedPopup()->Bar()->Palette(), 1);
    EXPECT_EQ(button.GetColor(), RGB(2, 2, 2));
}

// Fixes the order of notices for three ways out of the popup: a colour accepted in the dialog, a
// cancelled dialog, and Escape. In each, "closed" comes last and exactly once, so a listener may
// let go of the popup there.
TEST_F(ColorFixture, AListenerHearsTheChoiceBeforeThePopupClosesAndAroundTheDialog)
{
    RecordingListener listener;
    std::vector<COLORREF> initialColors;
    ColorBarOptions options;
    options.currentColor = RGB(9, 9, 9);
    options.otherText = "More";
    options.columns = 5;
    QPointer<CMFCColorPopupMenuEx> popup = new CMFCColorPopupMenuEx(options);
    popup->Bar()->SetListener(&listener);
    popup->Popup(QPoint(10, 10));
    {
        // The answer is set up before the click because the click brings up the dialog. The
        // enclosing block ends it before the next answer is made.
        const ModalAnswer<CMFCColorDialogEx> answer([&](CMFCColorDialogEx& dialog) {
            initialColors.push_back(dialog.GetColor());
            dialog.SetNewColor(RGB(1, 2, 3));
            dialog.accept();
        });
        popup->Bar()->OtherButton()->click();
        ProcessEvents();
    }
    // A single entry shows that the dialog came up once, starting from the options' current
    // colour.
    EXPECT_EQ(initialColors, std::vector<COLORREF>{RGB(9, 9, 9)});
    EXPECT_EQ(listener.heard, (QStringList{"dialog open", "dialog closed", "chosen 030201", "closed"}));
    EXPECT_FALSE(popup);

    // A cancelled dialog chooses nothing, and the popup still goes away.
    listener.heard.clear();
    popup = new CMFCColorPopupMenuEx(options);
    popup->Bar()->SetListener(&listener);
    popup->Popup(QPoint(10, 10));
    {
        const ModalAnswer<CMFCColorDialogEx> cancel([](CMFCColorDialogEx& dialog) { dialog.reject(); });
        popup->Bar()->OtherButton()->click();
        ProcessEvents();
    }
    EXPECT_EQ(listener.heard, (QStringList{"dialog open", "dialog closed", "closed"}));
    EXPECT_FALSE(popup);

    // Escape closes the popup without a choice.
    listener.heard.clear();
    popup = new CMFCColorPopupMenuEx(options);
    popup->Bar()->SetListener(&listener);
    popup->Popup(QPoint(10, 10));
    QTest::keyClick(popup, Qt::Key_Escape);
    ProcessEvents();
    EXPECT_EQ(listener.heard, QStringList{"closed"});
    EXPECT_FALSE(popup);
}

// Texts of the labels that sit directly on `w`, found by the shared static control id as object
// name. Labels on the tab pages are deeper children and are left out, so the dialog and each page
// can be compared separately. The lists are compared in child order.
QStringList StaticTexts(QWidget* w)
{
    QStringList texts;
    for (QLabel* l : w->findChildren<QLabel*>(QString::number(kStaticControlId), Qt::FindDirectChildrenOnly))
        texts << l->text();
    return texts;
}

TEST_F(ColorFixture, TheColourDialogIsTranslatedOutsideEnglishItsCustomPageAlways)
{
    {
        // This dialog lives in its own block, so it is gone before the language changes and the
        // German one is built afresh after the switch.
        CMFCColorDialogEx english(RGB(10, 20, 30));
        english.show();
        EXPECT_EQ(english.windowTitle(), "Colors");
        EXPECT_EQ(english.PickButton()->text(), "Select");
        EXPECT_EQ(english.Pages()->tabText(0), "Standard");
        EXPECT_EQ(StaticTexts(&english), (QStringList{"New", "Current"}));
        EXPECT_EQ(StaticTexts(english.Pages()->widget(0)), QStringList{"Colors:"});
        // The custom page's labels take their texts also in English.
        EXPECT_TRUE(StaticTexts(english.CustomPage()).contains(Text(u"ids_colorluminence")));
        EXPECT_EQ(english.GetColor(), RGB(10, 20, 30));
    }
    parlo_init(folder.path(), "de");
    CMFCColorDialogEx german(RGB(10, 20, 30));
    german.show();
    EXPECT_EQ(german.windowTitle(), "Farben");
    EXPECT_EQ(german.PickButton()->text(), "Auswahl");
    EXPECT_EQ(german.Pages()->tabText(1), "Benutzerdefiniert");
    // "Current" has no German text: the English one stands in.
    EXPECT_EQ(StaticTexts(&german), (QStringList{"Neu", Text(u"ids_current")}));
    EXPECT_EQ(StaticTexts(german.Pages()->widget(0)), QStringList{"Farben:"});
    // The ampersand marking the shortcut letter stays in what QLabel::text returns, so the
    // expected text carries it too.
    EXPECT_TRUE(StaticTexts(german.CustomPage()).contains("&Farbton:"));
}

TEST_F(ColorFixture, TheColourDialogReturnsTheColourPickedOnEitherPage)
{
    CMFCColorDialogEx dialog(RGB(0, 0, 0));
    dialog.show();
    ClickCell(dialog.StandardColors(), 3);
    EXPECT_EQ(dialog.GetColor(), dialog.StandardColors()->Colors().at(3));
    // The second change is made on the custom page after a pick on the standard one: the dialog
    // has one colour, and the latest change on either page decides it.
    dialog.CustomPage()->RedBox()->setValue(200);
    EXPECT_EQ(GetRValue(dialog.GetColor()), 200);
    // The button's object name is its control id in decimal, and IDOK is 1.
    dialog.findChild<QPushButton*>("1")->click();
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(GetRValue(dialog.GetColor()), 200);
}

} // namespace
