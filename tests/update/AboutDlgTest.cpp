// The about box from brand values: its name line, title, link, contact lines, the
// upgrade button and what Ctrl+C copies.

#include "core/BrandInfo.h"
#include "libs/parlo/parlo.h"
#include "tests/support/TestEnvironment.h"
#include "update/AboutDlg.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Each test fills a BrandInfo, hands its address to a dialog, opens it and reads the labels back
// by id. The brand is declared before the dialog, so it outlives the pointer the dialog was given.
class AboutDlgTest : public ::testing::Test
{
protected:
    // The English texts must be loaded before a dialog is built, since expectations such as "About
    // Viewer" are in that language.
    AboutDlgTest() { parlo_init(SourceDir() + "/res/parlo", "en"); }

    // The display name, the marks and the main-window flags keep their defaults here; a test sets
    // those it looks at.
    static BrandInfo Sample()
    {
        BrandInfo b;
        b.productName = "Viewer";
        b.makerName = "Foo";
        b.webAddress = "https://example.org/";
        b.webDisplayText = "example.org";
        b.telephone = "+1 555 0100";
        b.email = "help@example.org";
        b.versionLine = "2.3.145.7";
        return b;
    }
    static QString Text(CAboutDlg& dialog, int id) { return dialog.Item<QLabel>(id)->text(); }
    // Opens the box as the About command does, without waiting for the user.
    static void Open(CAboutDlg& dialog)
    {
        dialog.show();
        QCoreApplication::processEvents();
    }
};

// The maker goes before the product unless the product already contains it: "Viewer" by "Foo"
// gives "Foo Viewer", while "Foo Viewer" is not prefixed again. A display name replaces the whole
// line, and the marks given with it are dropped.
TEST_F(AboutDlgTest, NameLineFollowsTheMarks)
{
    const QString r = parlo_string("ids_rchar");
    const QString tm = parlo_string("ids_tmchar");
    const struct
    {
        const char* name;
        QString app, company, display, appMark, companyMark;
        QString expected;
    } rows[] = {
        {"display name wins", "Viewer", "Foo", "Scope Pro", "r", "tm", "Scope Pro"},
        {"product holds the maker", "Foo Viewer", "Foo", "", "r", "", "Foo Viewer" + r},
        {"maker, mark, product", "Viewer", "Foo", "", "", "tm", "Foo" + tm + " Viewer"},
        {"unknown marks show nothing", "Viewer", "Foo", "", "x", "y", "Foo Viewer"},
    };
    for (const auto& row : rows) {
        BrandInfo b = Sample();
        b.productName = row.app;
        b.makerName = row.company;
        b.productDisplayName = row.display;
        b.productMark = row.appMark;
        b.makerMark = row.companyMark;
        CAboutDlg dialog(nullptr, &b);
        Open(dialog);
        EXPECT_EQ(Text(dialog, CAboutDlg::kNameId), row.expected) << row.name;
    }
}

TEST_F(AboutDlgTest, TitleAndFixedLines)
{
    // One brand is carried through three boxes and its settings add up, so the last box shows that
    // the display name wins while the maker flag is still set.
    BrandInfo b = Sample();
    {
        CAboutDlg dialog(nullptr, &b);
        Open(dialog);
        EXPECT_EQ(dialog.windowTitle(), "About Viewer");
        EXPECT_EQ(Text(dialog, CAboutDlg::kVersionId),
                  "Version: 2.3.145.7, " + QSysInfo::buildCpuArchitecture());
        EXPECT_EQ(Text(dialog, CAboutDlg::kCompatibleId), "Compatible: Linux");
        EXPECT_TRUE(Text(dialog, CAboutDlg::kBuildId).startsWith("Built: "));
        EXPECT_EQ(Text(dialog, CAboutDlg::kTelephoneId), "Tel: +1 555 0100");
        EXPECT_TRUE(dialog.UpgradeButton()->isHidden()) << "no waiting installer";
    }
    b.showMakerOnMainWindow = true;
    {
        CAboutDlg dialog(nullptr, &b);
        Open(dialog);
        EXPECT_EQ(dialog.windowTitle(), "About Foo Viewer");
    }
    b.showDisplayNameOnMainWindow = true;
    b.productDisplayName = "Scope Pro";
    {
        CAboutDlg dialog(nullptr, &b);
        Open(dialog);
        EXPECT_EQ(dialog.windowTitle(), "About Scope Pro");
    }
    // The build line's date has the month abbreviation, day and year.
    EXPECT_TRUE(QRegularExpression("^[A-Z][a-z]{2} [ 1-3][0-9] \\d{4}$").match(CAboutDlg::BuildDate()).hasMatch());
}

TEST_F(AboutDlgTest, WithoutAnEmailTheContactLinesGoAndTheBoxIsShorter)
{
    BrandInfo full = Sample();
    CAboutDlg withContacts(nullptr, &full);
    Open(withContacts);
    BrandInfo b = Sample();
    // The telephone number stays set, which shows that the missing email alone hides both lines.
    b.email.clear();
    CAboutDlg dialog(nullptr, &b);
    Open(dialog);
    EXPECT_TRUE(dialog.Item<QLabel>(CAboutDlg::kTelephoneId)->isHidden());
    EXPECT_TRUE(dialog.Item<QLabel>(CAboutDlg::kEmailId)->isHidden());
    // y grows downwards, so a positive difference means the link moved up. The box must shrink by
    // the same amount, or the space below the link would change.
    const int moved = withContacts.Link()->y() - dialog.Link()->y();
    EXPECT_GT(moved, 0);
    EXPECT_EQ(withContacts.height() - dialog.height(), moved);
    EXPECT_EQ(withContacts.width(), dialog.width());
}

TEST_F(AboutDlgTest, LinkRulesAndWhatCtrlCCopies)
{
    BrandInfo b = Sample();
    {
        CAboutDlg dialog(nullptr, &b);
        Open(dialog);
        EXPECT_TRUE(dialog.Link()->text().contains("href=\"https://example.org/\""));
        QTest::keyClick(&dialog, Qt::Key_C, Qt::ControlModifier);
        const QStringList lines = QGuiApplication::clipboard()->text().split("\r\n");
        // A wrong count has to end the test here, because the indexes below would run past the
        // list.
        ASSERT_EQ(lines.size(), 6); // five lines, each ended by CR LF
        EXPECT_EQ(lines[0], "Foo Viewer");
        EXPECT_EQ(lines[1], Text(dialog, CAboutDlg::kCopyrightId));
        EXPECT_EQ(lines[4], "example.org");
        EXPECT_TRUE(lines[5].isEmpty());
    }
    // An address of "0" removes the link and its copied line, unlike the empty address further
    // down, which leaves the display text visible.
    b.webAddress = "0";
    {
        CAboutDlg dialog(nullptr, &b);
        Open(dialog);
        EXPECT_TRUE(dialog.Link()->isHidden());
        // The key goes to a label this time, so copying has to work when a child of the box
        // receives it. The clipboard still holds five line ends from the first box, so a count of
        // four proves a new copy.
        QTest::keyClick(dialog.Item<QLabel>(CAboutDlg::kNameId), Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text().count("\r\n"), 4);
    }
    b.webAddress = "";
    b.webDisplayText = "Our shop";
    {
        CAboutDlg dialog(nullptr, &b);
        Open(dialog);
        EXPECT_EQ(dialog.Link()->text(), "Our shop");
        EXPECT_FALSE(dialog.Link()->isHidden());
    }
}

} // namespace
