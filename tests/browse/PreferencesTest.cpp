// The preferences sheet in both editions: its pages, start pages and size; the
// file-format page's rows, checks and options; the options page's tree, exchange,
// checks of ranges and what it writes when.

#include "core/BrandInfo.h"
#include "core/FileFormatTable.h"
#include "core/SideFile.h"
#include "core/ProgramSettings.h"
#include "browse/BrowseList.h"
#include "browse/prefs/BatchRecordDlg.h"
#include "browse/prefs/FilefmtPage.h"
#include "browse/prefs/MiscPage.h"
#include "browse/prefs/PreferencesServices.h"
#include "browse/prefs/PreferencesSheet.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/parlo/parlo.h"
#include "libs/tessaro/Tessaro.h"
#include "platform/Dpi.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestEnvironment.h"
#include "ui/Texts.h"
#include "ui/TreeOptionsCtrl.h"
#include "ui/SpinButtonCtrl.h"
#include "ui/UiStyle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QFile>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kSettings = QStringLiteral("Settings");

// A main frame whose image windows count their repaint messages.
class CountingFrame : public MessageReceiver<QWidget>
{
public:
    using MessageReceiver<QWidget>::MessageReceiver;
    int repaints = 0;

protected:
    // Answers every message with 0 and doesn't pass it to the base class; only the repaint message
    // is counted.
    LRESULT OnMessage(Message& m) override
    {
        if (m.id == wm::RepaintRulersAndView)
            ++repaints;
        return 0;
    }
};

// What the page did to the program around it.
struct Calls
{
    int rebuilds = 0;
    int exposureRefreshes = 0;
    // The program's current count, read and changed through the hooks. The page shows this 4 when
    // it opens, while recentCounts keeps each value set, so an empty list proves that the setter
    // wasn't called.
    int recentCount = 4;
    std::vector<int> recentCounts;
    // Option id and value of each call, in call order; limits below holds exposure time and gain
    // in the same way. Tests compare whole lists, so a superfluous call fails them as well.
    std::vector<std::pair<unsigned, int>> options;
    std::vector<std::pair<unsigned, unsigned>> limits;
    int focusStackNotices = 0;
    bool live = false;
};

// Runs the options page either alone, on m_services whose hooks record into m_calls, or the whole
// sheet on m_sheetServices, where only the edition flags are set. The hooks capture this fixture,
// so no page may outlive it. Stored values go to the shared AppProfile, in-memory ones to
// m_settings. A test writes its profile values first, then opens the page or sheet, changes items,
// and calls OnKillActive for leaving or OnApply for applying.
class PreferencesTest : public testing::Test
{
public:
    void SetUp() override
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        // The profile is shared by all tests, and TearDown leaves it as it is. With these sections
        // gone, a read with an unlikely default such as -1 or -99 tells an entry that was never
        // written from a stored one.
        for (const char* section : {"Settings", "CameraSidebar", "BatchRecord", "imgMouse", "EDF", "Stitch",
                                    "titleext", "Timestamp", "filefmt"})
            AppProfile().DeleteSection(section);
        // The options page works on services of the test's own, which record what
        // it asks of the program around it; the sheet gets empty services, as no
        // main frame opens it here.
        PreferencesServices& hooks = m_services;
        hooks.mainFrame = [this]() -> QWidget* { return &m_frame; };
        // A group with no entry counts as shown. The key is the group's number as text, the same
        // one the camera group test reads back.
        hooks.isCameraGroupShown = [](int id) {
            return AppProfile().GetInt(QStringLiteral("CameraSidebar"), QString::number(id), 1) != 0;
        };
        hooks.rebuildCameraGroups = [this] { ++m_calls.rebuilds; };
        hooks.refreshExposureControls = [this] { ++m_calls.exposureRefreshes; };
        hooks.recentFileCount = [this] { return m_calls.recentCount; };
        hooks.setRecentFileCount = [this](int n) {
            m_calls.recentCounts.push_back(n);
            m_calls.recentCount = n;
        };
        hooks.liveSdkCamera = [this] { return m_calls.live; };
        hooks.setLiveCameraOption = [this](unsigned o, int v) { m_calls.options.emplace_back(o, v); };
        hooks.setLiveAutoExposureLimits = [this](unsigned t, unsigned short g) { m_calls.limits.emplace_back(t, g); };
        hooks.notifyFocusStackView = [this] { ++m_calls.focusStackNotices; };
        hooks.setUiStyle = [](int) {};
        // No OpenCL unless a test says otherwise; the OpenCL test replaces this and adds the
        // device hooks before it opens the page again.
        m_opencl.hasOpencl = [] { return false; };
        new QWidget(&m_frame); // an image window without messages
        // Both windows are children of m_frame, which deletes them; m_image is only a view of the
        // second. The plain one before it checks that the page copes with a child that takes no
        // messages.
        m_image = new CountingFrame(&m_frame);
    }
    void TearDown() override
    {
        // Closes the windows while m_boxes still exists: as the last member it is destroyed first,
        // and a message box raised on closing should still reach the recorder.
        m_sheet.reset();
        m_page.reset();
    }

    void OpenSheet(bool astronomy, int start)
    {
        m_sheetServices.telescopePages = m_sheetServices.telescopeFiles = astronomy;
        // The format table is global and depends on the edition, so it is built again before the
        // sheet whose file page shows it. The start argument is a position in that edition's page
        // order, not one of the page constants.
        FileFormats().Build(AppProfile(), astronomy);
        // The new sheet is built before the assignment destroys the old one. Tests that need the
        // old one gone first, for instance before they change the font, reset m_sheet themselves.
        m_sheet = std::make_unique<CPreferencesSheet>(nullptr, nullptr, start, m_sheetServices, m_settings);
        m_sheet->show();
    }
    // The options page alone, shown (the loading exchange has run).
    CMiscPage& OpenPage(bool astronomy)
    {
        m_services.telescopePages = m_services.telescopeFiles = astronomy;
        // Replaces the page of an earlier call, so a reference returned before is dead from here
        // on. Tests that open the page several times go through m_page instead.
        m_page = std::make_unique<CMiscPage>(m_services, m_settings, m_opencl);
        m_page->show();
        // No sheet is there to activate the page, so the test does it, just as it calls
        // OnKillActive and OnApply itself later.
        m_page->OnSetActive();
        return *m_page;
    }
    CTreeOptionsCtrl& Tree() { return *m_page->Tree(); }
    // Gives null for a key the edition's tree doesn't have, which the tree test relies on. Camera
    // groups carry the prefix "camera:" in their keys. A page must be open.
    QTreeWidgetItem* Item(const QString& key) { return m_page->ItemByKey(key); }
    // A failed ASSERT here leaves only this helper; the calling test is marked as failed but runs
    // on.
    void Select(const QString& key) { ASSERT_TRUE(Tree().SelectRadioItem(Item(key))) << key.toStdString(); }
    // Puts the text in unchecked, so that values out of range can be entered; the page judges them
    // when it is left.
    void SetValue(const QString& key, const QString& value) { Tree().SetItemValueText(Item(key), value); }

    CountingFrame m_frame;
    CountingFrame* m_image = nullptr;
    Calls m_calls;
    PreferencesServices m_services;
    PreferencesServices m_sheetServices;
    OpenClSource m_opencl;
    // The settings the pages show and change: each test's own defaults.
    ProgramSettings m_settings;
    std::unique_ptr<CPreferencesSheet> m_sheet;
    std::unique_ptr<CMiscPage> m_page;
    MessageBoxRecorder m_boxes{IDOK};
};

// ---- the sheet ------------------------------------------------------------------

TEST_F(PreferencesTest, EachEditionShowsItsPagesInOrderAndOpensOnTheAskedPage)
{
    const struct
    {
        bool astronomy;
        QStringList titles;
    } editions[] = {
        {false, {"ids_quicksave", "ids_quickrecord", "ids_file", "ids_report", "ids_grids", "ids_capture", "ids_meta",
                 "ids_misc"}},
        {true, {"ids_record", "ids_batchrecord", "ids_autocapture", "ids_file", "ids_target", "ids_grids", "ids_video",
                "ids_misc"}},
    };
    for (const auto& edition : editions) {
        SCOPED_TRACE(edition.astronomy);
        for (int start : {CPreferencesSheet::GridsPageIndex(edition.astronomy),
                          CPreferencesSheet::MiscPageIndex(edition.astronomy)}) {
            OpenSheet(edition.astronomy, start);
            QStringList titles;
            for (int i = 0; i < m_sheet->GetPageCount(); ++i)
                titles << m_sheet->GetPage(i)->Caption();
            // The astronomy list above has eight keys and grows to nine: the title inserted at 7
            // moves the options page from position 7 to 8.
            QStringList expected;
            for (const QString& key : edition.titles)
                expected << Text(key);
            // The astronomy edition's metadata page stands before the options page.
            if (edition.astronomy)
                expected.insert(7, Text(u"ids_meta"));
            EXPECT_EQ(titles, expected);
            EXPECT_EQ(m_sheet->NavigationList()->count(), titles.size());
            const bool grids = start == CPreferencesSheet::GridsPageIndex(edition.astronomy);
            // GetPage and the start index count positions, which differ between editions, while
            // Page takes a constant that names the same page in both. Comparing the two catches an
            // index function that no longer fits the page order.
            EXPECT_EQ(m_sheet->GetActivePage(), grids ? m_sheet->Page(CPreferencesSheet::kGrids)
                                                      : m_sheet->Page(CPreferencesSheet::kMisc));
            EXPECT_EQ(m_sheet->NavigationList()->currentRow(), start);
        }
    }
}

TEST_F(PreferencesTest, BatchRecordValuesAreClampedForThePage)
{
    // Number is held to 2 to 10000 and interval to at most 36000. A negative interval doesn't
    // become 0: the stored -1 comes out as the upper end, 36000.
    const struct
    {
        int number, interval, shownNumber, shownInterval;
    } cases[] = {{1, 10, 2, 10}, {20000, 36000, 10000, 36000}, {10000, 50000, 10000, 36000}, {2, -1, 2, 36000}};
    for (const auto& c : cases) {
        AppProfile().WriteInt("BatchRecord", "Number", c.number);
        AppProfile().WriteInt("BatchRecord", "Inteval", c.interval);
        OpenSheet(true, 0);
        EXPECT_EQ(m_sheet->BatchRecord().number, c.shownNumber) << c.number;
        EXPECT_EQ(m_sheet->BatchRecord().interval, c.shownInterval) << c.interval;
    }
}

TEST_F(PreferencesTest, BatchRecordPageChecksAndWritesItsTwoValues)
{
    const QString invalid = Text(u"ids_integerinvalid"), outOfRange = Text(u"ids_outofrange");
    // Both ranges include their ends. Text that isn't a plain unsigned number gets the "invalid"
    // message, so "-3" and an empty edit count as no integer, not as out of range. Zero is refused
    // for the number but allowed for the interval.
    const struct
    {
        const char* number;
        const char* interval;
        const QString* refusal; // null: written
        int focused;            // the edit that takes the focus on a refusal
    } cases[] = {
        {"1", "10", &outOfRange, CBatchRecordDlg::kNumberEditId},
        {"10001", "10", &outOfRange, CBatchRecordDlg::kNumberEditId},
        {"x", "10", &invalid, CBatchRecordDlg::kNumberEditId},
        {"-3", "10", &invalid, CBatchRecordDlg::kNumberEditId},
        {"2", "36001", &outOfRange, CBatchRecordDlg::kIntervalEditId},
        {"2", "", &invalid, CBatchRecordDlg::kIntervalEditId},
        {"2", "0", nullptr, 0},
        {"10000", "36000", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.number) + " / " + c.interval);
        // A stored 50000 is out of range on purpose. The page shows it as 10000, and after a
        // refusal the profile must still hold 50000, which proves that neither the shown value nor
        // the typed one was written.
        AppProfile().WriteInt("BatchRecord", "Number", 50000);
        AppProfile().WriteInt("BatchRecord", "Inteval", 7);
        m_boxes.Clear();
        // Position 1 is the batch record page of the astronomy edition. Opening the sheet on it
        // gets the page initialised, so its edits exist for the lookups below.
        OpenSheet(true, 1);
        auto* page = static_cast<CBatchRecordDlg*>(m_sheet->Page(CPreferencesSheet::kBatchRecord));
        ASSERT_TRUE(page->IsInitialised());
        auto* number = page->findChild<QLineEdit*>(QString::number(CBatchRecordDlg::kNumberEditId));
        auto* interval = page->findChild<QLineEdit*>(QString::number(CBatchRecordDlg::kIntervalEditId));
        ASSERT_TRUE(number && interval);
        // A stored number above the range shows its upper end.
        EXPECT_EQ(number->text(), "10000");
        EXPECT_EQ(interval->text(), "7");
        // Filling the edits from the profile must not count as a change by the user; only the
        // setText calls that follow may set the flag.
        EXPECT_FALSE(page->IsModified());
        number->setText(c.number);
        interval->setText(c.interval);
        EXPECT_TRUE(page->IsModified());
        EXPECT_EQ(page->OnApply(), c.refusal == nullptr);
        if (c.refusal) {
            ASSERT_EQ(m_boxes.Boxes().size(), 1u);
            EXPECT_EQ(m_boxes.Texts().first(), *c.refusal);
            // The type also carries the button flags, so the icon is masked out before the
            // comparison. This page refuses with the information icon, the options page with the
            // exclamation.
            EXPECT_EQ(m_boxes.Boxes().front().type & MB_ICONINFORMATION, UINT(MB_ICONINFORMATION));
            EXPECT_EQ(page->focusWidget() ? page->focusWidget()->objectName() : QString(), QString::number(c.focused));
            EXPECT_EQ(AppProfile().GetInt("BatchRecord", "Number", 0), 50000);
            EXPECT_EQ(AppProfile().GetInt("BatchRecord", "Inteval", 0), 7);
        } else {
            EXPECT_TRUE(m_boxes.Boxes().empty());
            EXPECT_EQ(AppProfile().GetInt("BatchRecord", "Number", 0), QString(c.number).toInt());
            // The default is -1 because 0 is a valid interval: with a default of 0, the case that
            // stores "0" would pass even if nothing had been written.
            EXPECT_EQ(AppProfile().GetInt("BatchRecord", "Inteval", -1), QString(c.interval).toInt());
        }
        // Closes the sheet before the next round rewrites the profile, so that no page of this
        // round is alive when the values change.
        m_sheet.reset();
    }
}

TEST_F(PreferencesTest, BatchRecordPageSpinsKeepTheirRanges)
{
    AppProfile().WriteInt("BatchRecord", "Number", 9999);
    AppProfile().WriteInt("BatchRecord", "Inteval", 1);
    OpenSheet(true, 1);
    auto* page = m_sheet->Page(CPreferencesSheet::kBatchRecord);
    auto* numberSpin = page->findChild<CSpinButtonCtrl*>(QString::number(CBatchRecordDlg::kNumberSpinId));
    auto* intervalSpin = page->findChild<CSpinButtonCtrl*>(QString::number(CBatchRecordDlg::kIntervalSpinId));
    ASSERT_TRUE(numberSpin && intervalSpin);
    EXPECT_EQ(std::pair(numberSpin->Lower(), numberSpin->Upper()), std::pair(2, 10000));
    EXPECT_EQ(std::pair(intervalSpin->Lower(), intervalSpin->Upper()), std::pair(0, 36000));
    // Both steps overshoot: 9999 + 5 stops at 10000 and 1 - 5 stops at 0. The edits below must
    // show the ends, not wrap round to the other side.
    numberSpin->Step(5);
    intervalSpin->Step(-5);
    EXPECT_EQ(page->findChild<QLineEdit*>(QString::number(CBatchRecordDlg::kNumberEditId))->text(), "10000");
    EXPECT_EQ(page->findChild<QLineEdit*>(QString::number(CBatchRecordDlg::kIntervalEditId))->text(), "0");
    // The page's labels come translated.
    EXPECT_EQ(page->findChild<QLabel*>("numberLabel")->text(), "Number of videos:");
}

TEST_F(PreferencesTest, ALargeFontGrowsTheListSheetAndPageArea)
{
    OpenSheet(true, 0);
    const int designedHeight = m_sheet->height();
    const int designedList = m_sheet->NavigationList()->height();
    // With the normal font every title fits: the sheet keeps its designed height.
    EXPECT_EQ(designedList, DpiScaleY(CMFCPropertySheet::kPageHeight));
    // Qt passes an application font change on to existing widgets, so the first sheet goes away
    // before the large font is set.
    m_sheet.reset();

    const QFont normal = QApplication::font();
    QFont large = normal;
    large.setPointSizeF(normal.pointSizeF() * 2);
    QApplication::setFont(large);
    OpenSheet(true, 0);
    // Restored right after the sheet is built and before any ASSERT can leave the test, so that
    // later tests never run with the large font.
    QApplication::setFont(normal);

    // Each title takes the font's height plus 12, and the astronomy edition has nine pages: a font
    // 30 high needs 42 * 9 = 378. The list's inner height is compared with this, without its
    // frame.
    const int needed = (QFontMetrics(large).height() + 12) * m_sheet->GetPageCount();
    QListWidget* list = m_sheet->NavigationList();
    // If the doubled font still fitted the designed list, nothing would have to grow and the
    // checks below would prove nothing.
    ASSERT_GT(needed, designedList) << "the large font must not fit the designed list";
    EXPECT_GE(list->contentsRect().height(), needed);
    EXPECT_GT(m_sheet->height(), designedHeight);
    const QRect area = m_sheet->PageArea()->geometry();
    EXPECT_EQ(area.height(), list->height());
    EXPECT_EQ(area.top(), list->y());
    // The buttons must move down with the grown page area: each starts below its last row and
    // still ends inside the sheet.
    for (int id : {int(IDOK), int(IDCANCEL), CMFCPropertySheet::kApplyId, CMFCPropertySheet::kHelpId}) {
        const QRect button = m_sheet->Button(id)->geometry();
        EXPECT_GT(button.top(), area.bottom()) << id;
        EXPECT_LE(button.bottom(), m_sheet->height()) << id;
    }
}

// ---- the file-format page -----------------------------------------------------

class FilefmtTest : public PreferencesTest
{
protected:
    CFilefmtPage& Page()
    {
        CFilefmtPage* page = m_sheet->FilefmtPage();
        // The file page stands at position 3 in the astronomy edition and at 2 in the ordinary
        // one, so OpenSheet must have run before this, both for the sheet and for the edition
        // flag.
        m_sheet->SetActivePage(3 - (m_sheetServices.telescopePages ? 0 : 1));
        // Takes the place of the real option dialogs, which would wait for a user. Each request is
        // noted as kind and format, such as "ser:0", and m_opened is compared with the expected
        // list.
        page->SetOptionsRunner([this](const QString& kind, int format) { m_opened << QStringLiteral("%1:%2").arg(kind).arg(format); });
        return *page;
    }
    int RowOf(const QString& extension) const
    {
        // The page's list has its rows in the order of the global table, so an index here is also
        // a list row. OpenSheet builds that table again, so look rows up after opening. The
        // extension must match exactly; an unknown one gives -1.
        const auto& rows = FileFormats().Rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].extension == extension)
                return int(i);
        return -1;
    }
    void SelectRows(CFilefmtPage& page, std::initializer_list<int> rows)
    {
        // The select calls below only add rows, so the old selection has to go first. An empty
        // list of rows leaves nothing selected.
        page.List()->clearSelection();
        for (int row : rows)
            page.List()->selectionModel()->select(page.List()->model()->index(row, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    void Mouse(CFilefmtPage& page, QEvent::Type type, QPoint at)
    {
        // Item views get their mouse events on the viewport, not on the widget itself, so the
        // position is in viewport coordinates and the event is sent there.
        QMouseEvent event(type, at, page.List()->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(page.List()->viewport(), &event);
    }
    QStringList m_opened;
};

TEST_F(FilefmtTest, AstronomyRowsComeFirstAndOptionsFollowTheSelection)
{
    OpenSheet(true, 0);
    CFilefmtPage& page = Page();
    ASSERT_GE(page.List()->rowCount(), 4);
    EXPECT_EQ(page.List()->item(0, 0)->text(), "ser");
    EXPECT_EQ(page.List()->item(1, 0)->text(), "fits");
    EXPECT_EQ(page.List()->item(2, 0)->text(), "fit");
    EXPECT_EQ(page.List()->item(0, 1)->text(), "SER");
    EXPECT_FALSE(page.OptionsButton()->isEnabled());
    for (int row : {0, 1, 2}) {
        SelectRows(page, {row});
        EXPECT_TRUE(page.OptionsButton()->isEnabled()) << row;
    }
    // Both rows have options of their own, yet the button goes off: it needs exactly one selected
    // row.
    SelectRows(page, {0, 1});
    EXPECT_FALSE(page.OptionsButton()->isEnabled());
    SelectRows(page, {});
    EXPECT_FALSE(page.OptionsButton()->isEnabled());

    // Double clicks in the text columns open the format's own dialog.
    page.OnListDblClk(0, 0);
    // Rows 1 and 2, "fits" and "fit", share one dialog, so both clicks are noted as "fits:0".
    page.OnListDblClk(1, 2);
    page.OnListDblClk(2, 1);
    const int jpg = RowOf("jpg");
    ASSERT_GE(jpg, 0);
    page.OnListDblClk(jpg, 0);
    // A row past the end of the table must be ignored; the list below has no entry for it.
    page.OnListDblClk(1000, 0);
    EXPECT_EQ(m_opened, QStringList({"ser:0", "fits:0", "fits:0", QStringLiteral("tesopt:%1").arg(TESSARO_FMT_JPEG)}));
}

TEST_F(FilefmtTest, OptionsNeedAFormatWithADialog)
{
    OpenSheet(false, 0);
    CFilefmtPage& page = Page();
    // The rows are searched for rather than named, so the test holds whichever formats offer a
    // dialog. Each variable ends on the last row of its kind, and -1 is left when there is none,
    // which the ASSERTs catch.
    int with = -1, without = -1;
    for (int row = 0; row < page.List()->rowCount(); ++row) {
        const bool has = tesopt_bDlg(Tessaro_GetExtFmt(FileFormats().Rows()[std::size_t(row)].extension)) != 0;
        (has ? with : without) = row;
    }
    ASSERT_GE(with, 0);
    ASSERT_GE(without, 0);
    SelectRows(page, {with});
    EXPECT_TRUE(page.OptionsButton()->isEnabled());
    page.OptionsButton()->click();
    EXPECT_EQ(m_opened.size(), 1);
    SelectRows(page, {without});
    EXPECT_FALSE(page.OptionsButton()->isEnabled());
}

TEST_F(FilefmtTest, OnlyTheGlyphSquareToggles)
{
    OpenSheet(false, 0);
    CFilefmtPage& page = Page();
    const int row = RowOf("jpg");
    ASSERT_GE(row, 0);
    // Both rectangles below are in viewport coordinates and move with scrolling, so the row is
    // brought into view before they are read.
    page.List()->scrollToItem(page.List()->item(row, 0));
    const QRect square = page.GlyphSquare(row);
    const QRect cell = page.List()->visualRect(page.List()->model()->index(row, CFilefmtPage::kCheckColumn));
    ASSERT_TRUE(cell.contains(square));

    // Beside the square: selected, not toggled.
    Mouse(page, QEvent::MouseButtonPress, QPoint(cell.left() + 1, cell.center().y()));
    Mouse(page, QEvent::MouseButtonRelease, QPoint(cell.left() + 1, cell.center().y()));
    // EnabledCopy is the page's own copy of the switches, one per row with 1 for on. Clicks change
    // only this copy, which is why Cancel can drop them.
    EXPECT_EQ(page.EnabledCopy()[std::size_t(row)], 1);
    EXPECT_TRUE(page.List()->selectionModel()->isRowSelected(row, {}));
    EXPECT_FALSE(page.IsModified());

    Mouse(page, QEvent::MouseButtonPress, square.center());
    // The switch turns on the press alone; no release has been sent for this click.
    EXPECT_EQ(page.EnabledCopy()[std::size_t(row)], 0);
    EXPECT_TRUE(page.IsModified());
    // The second press of a double click in the column is one more click and opens
    // nothing.
    Mouse(page, QEvent::MouseButtonDblClick, square.center());
    EXPECT_EQ(page.EnabledCopy()[std::size_t(row)], 1);
    EXPECT_TRUE(m_opened.isEmpty());
}

TEST_F(FilefmtTest, ApplyHidesTheFormatFromTheBrowserAndCancelKeepsIt)
{
    // The Cancel round runs first because it expects jpg to be still on; the Apply round switches
    // the format off for good and so comes last.
    for (bool apply : {false, true}) {
        OpenSheet(false, 0);
        CFilefmtPage& page = Page();
        const int row = RowOf("jpg");
        page.List()->scrollToItem(page.List()->item(row, 0));
        Mouse(page, QEvent::MouseButtonPress, page.GlyphSquare(row).center());
        if (apply)
            m_sheet->Button(IDOK)->click();
        else
            m_sheet->Button(IDCANCEL)->click();
        // What the browse window's scan keeps.
        EXPECT_EQ(ClassifyBrowseFile("/pictures/a.jpg"), apply ? 0 : 1);
        // The extension is compared without regard to case, so the one jpg row governs b.JPG too.
        // The test creates none of these files: the name alone decides. The png row was not
        // touched and must still be kept.
        EXPECT_EQ(ClassifyBrowseFile("/pictures/b.JPG"), apply ? 0 : 1);
        EXPECT_EQ(ClassifyBrowseFile("/pictures/c.png"), 1);
    }
}

// ---- the options page -----------------------------------------------------------

TEST_F(PreferencesTest, EachEditionBuildsItsOwnTree)
{
    const QStringList ordinaryOnly = {"ids_misctft", "ids_edf", "ids_exportmea", "ids_external", "ids_cursor",
                                      "ids_temptint", "camera:ids_blackbalance", "ids_miscsidebarmeasurement"};
    const QStringList astronomyOnly = {"ids_fnew", "camera:ids_cvtgain", "camera:ids_livestack"};
    for (bool astronomy : {false, true}) {
        SCOPED_TRACE(astronomy);
        // The round before may have stored the splash option, when the file was there.
        AppProfile().DeleteEntry(kSettings, "SplashWnd");
        CMiscPage& page = OpenPage(astronomy);
        // (Another test may have made the splash file for a moment.)
        EXPECT_EQ(Item("ids_miscsplash") != nullptr, page.HasSplash());
        for (const QString& key : ordinaryOnly)
            EXPECT_EQ(Item(key) != nullptr, !astronomy) << key.toStdString();
        for (const QString& key : astronomyOnly)
            EXPECT_EQ(Item(key) != nullptr, astronomy) << key.toStdString();
        // The splash option, when present, and the astronomy edition's additional item each move
        // the place by one: the ordinary edition without a splash file looks at item 0, the
        // astronomy edition with one at item 2.
        const int top = (page.HasSplash() ? 1 : 0) + (astronomy ? 1 : 0);
        EXPECT_EQ(Tree().topLevelItem(top)->text(0), astronomy ? Text(u"ids_fnew") : Text(u"ids_miscscreensaver"));
        // This agrees with the key lists above: 28 groups are common, the ordinary edition adds
        // one of its own and the astronomy edition two.
        EXPECT_EQ(page.CameraGroupItems().size(), astronomy ? 30u : 29u);
        EXPECT_EQ(page.UiStyleGroup()->childCount(), kUiStyleCount);
        EXPECT_EQ(page.UiStyleGroup()->child(10)->text(0), "Visual Studio 97");
        // The bounds in the labels: G = 500 gives 100 to 5000.
        EXPECT_TRUE(Item("ids_aegainmax")->text(0).contains("[100, 5000]"));
        ASSERT_TRUE(page.OnApply());
        // Without the file there is no item to read, so applying must leave the entry unwritten;
        // -7 is a value the option never stores.
        if (!page.HasSplash())
            EXPECT_EQ(AppProfile().GetInt(kSettings, "SplashWnd", -7), -7);
    }
}

TEST_F(PreferencesTest, TheSplashOptionNeedsTheSplashFile)
{
    QString path;
    // The path is given even though the file isn't there yet. An empty file is enough, since the
    // page looks only for its presence.
    ASSERT_TRUE(FindSideFile(path, ".dis"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    CMiscPage& page = OpenPage(false);
    EXPECT_TRUE(page.HasSplash());
    EXPECT_EQ(Tree().topLevelItem(0), Item("ids_miscsplash"));
    Tree().CheckItem(Item("ids_miscsplash"), false);
    ASSERT_TRUE(page.OnApply());
    EXPECT_EQ(AppProfile().GetInt(kSettings, "SplashWnd", -7), 0);
    // The file lies outside any temporary folder, so it would stay behind and later tests would
    // find a splash option in their trees.
    QFile::remove(path);
}

TEST_F(PreferencesTest, RadiosStoreTheirValues)
{
    // The stored numbers are not the positions of the radios: "25%" stores 3 and "40%" stores 0.
    // They are what the profile holds, so changing one would alter the meaning of existing
    // settings.
    const struct
    {
        const char* radio;
        const char* section;
        const char* entry;
        int stored;
    } cases[] = {
        {"ids_none", "imgMouse", "hv", -1},       {"ids_cross9", "imgMouse", "hv", 5},
        {"ids_crosssingle", "imgMouse", "hv", 0}, {"25%", "EDF", "Size", 3},
        {"40%", "EDF", "Size", 0},                {"ids_edfs", "EDF", "Method", 2},
        {"ids_pasi", "Stitch", "ScrollMode", 0},  {"ids_black", "Stitch", "Background", 2},
        {"ids_ae3", "Settings", "AutoExpoPolicy", 3}, {"ids_zoomnoctrl", "Settings", "CtrlZoom", 0},
        {"ids_rgbgain", "Settings", "RGBGain", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radio);
        OpenPage(false);
        // The window lives through all rounds, so its count is cleared each time. Leaving the page
        // must then send exactly one repaint message.
        m_image->repaints = 0;
        Select(c.radio);
        ASSERT_TRUE(m_page->OnKillActive());
        // The default is -99 because -1 is itself a stored value, that of "ids_none".
        EXPECT_EQ(AppProfile().GetInt(c.section, c.entry, -99), c.stored);
        EXPECT_EQ(m_image->repaints, 1);
    }
    // The white-balance mode is read at the next start only.
    EXPECT_FALSE(m_settings.startup.rgbGain);
}

TEST_F(PreferencesTest, ACameraGroupChangeRebuildsThePaneOnce)
{
    // Leaves and then applies, as the sheet does, so that the count covers both steps: the pane
    // must be rebuilt once, not once for each.
    const auto uncheck = [&](bool recheck) {
        m_calls.rebuilds = 0;
        CMiscPage& page = OpenPage(true);
        QTreeWidgetItem* focus = Item("camera:ids_focus");
        Tree().CheckItem(focus, false);
        if (recheck)
            Tree().CheckItem(focus, true);
        EXPECT_TRUE(page.OnKillActive());
        EXPECT_TRUE(page.OnApply());
    };
    uncheck(false);
    EXPECT_EQ(AppProfile().GetInt("CameraSidebar", "27", -1), 0);
    // A group nobody touched is written as well, with its current state.
    EXPECT_EQ(AppProfile().GetInt("CameraSidebar", "2", -1), 1);
    EXPECT_EQ(m_calls.rebuilds, 1);
    // Otherwise the group would load as hidden from the first round, and checking it again would
    // be a real change. Starting from shown, off and on again cancel out: the value is stored but
    // nothing is rebuilt.
    AppProfile().DeleteSection("CameraSidebar");
    uncheck(true);
    EXPECT_EQ(AppProfile().GetInt("CameraSidebar", "27", -1), 1);
    EXPECT_EQ(m_calls.rebuilds, 0);
}

TEST_F(PreferencesTest, NumbersOutsideTheirRangeKeepThePage)
{
    // Both ends of each range pass, and the first value beyond fails. Text that isn't a number
    // gets the same range message, unlike on the batch record page, which has one of its own for
    // that.
    const struct
    {
        const char* item;
        const char* text;
        bool passes;
        QString shown; // the bounds of the message
    } cases[] = {
        {"ids_aegainmax", "5001", false, "100 and 5000"}, {"ids_aegainmax", "100", true, ""},
        {"ids_aegainmax", "5000", true, ""},              {"ids_aegainmax", "abc", false, "100 and 5000"},
        {"ids_aeexpmax", "9", false, "10 and 5000"},       {"ids_aeexpmax", "5000", true, ""},
        {"ids_threshold", "16", false, "2 and 15"},        {"ids_threshold", "2", true, ""},
        {"ids_miscrecent", "9", false, "0 and 8"},         {"ids_miscrecent", "0", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.text);
        AppProfile().DeleteSection("Settings");
        // A value that passed changes the settings in memory, such as the gain of 100 in the
        // second case, so these go back to their defaults along with the profile before the next
        // page loads them.
        m_settings.startup = StartupSettings{};
        m_boxes.Clear();
        OpenPage(false);
        SetValue(c.item, c.text);
        // A value after the checked ones: saved only when nothing failed before it.
        Select("ids_zoomnoctrl");
        EXPECT_EQ(m_page->OnKillActive(), c.passes);
        if (c.passes) {
            EXPECT_TRUE(m_boxes.Boxes().empty());
            EXPECT_EQ(AppProfile().GetInt(kSettings, "CtrlZoom", -1), 0);
        } else {
            ASSERT_EQ(m_boxes.Boxes().size(), 1u);
            EXPECT_TRUE(m_boxes.Texts().first().contains(c.shown)) << m_boxes.Texts().first().toStdString();
            EXPECT_EQ(m_boxes.Boxes().front().type & MB_ICONEXCLAMATION, UINT(MB_ICONEXCLAMATION));
            EXPECT_EQ(AppProfile().GetInt(kSettings, "CtrlZoom", -1), -1);
        }
    }
    EXPECT_EQ(m_settings.startup.aeMaxGain, 500);

    // A default gain whose tenfold does not fit the stored 16 bits is bounded by them.
    m_settings.startup = StartupSettings{};
    // Set before the page opens, as the label's bounds are worked out from it: ten times 10000 is
    // 100000, above the 65535 that 16 bits can hold.
    m_settings.startup.aeDefaultGain = 10000;
    m_boxes.Clear();
    OpenPage(false);
    EXPECT_TRUE(Item("ids_aegainmax")->text(0).contains("[100, 65535]"));
    // Cut to 16 bits, 70000 would become 4464, which lies inside the range. The check therefore
    // has to see the full number.
    SetValue("ids_aegainmax", "70000");
    EXPECT_FALSE(m_page->OnKillActive());
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_TRUE(m_boxes.Texts().first().contains("100 and 65535"));
}

TEST_F(PreferencesTest, LanguageChoiceIsStoredByCode)
{
    QTemporaryDir folder;
    QFile::copy(SourceDir() + "/res/parlo/en.txt", folder.filePath("en.txt"));
    QFile de(folder.filePath("de.txt"));
    ASSERT_TRUE(de.open(QIODevice::WriteOnly));
    de.write("[language]\ncode = de\nname = German\nnative = Deutsch\n[strings]\n");
    // The text must be on disk before parlo_init reads the folder. A header with an empty string
    // section is enough for a language to be listed.
    de.close();
    parlo_init(folder.path(), "en");

    // A code that no language file has selects the first radio, the automatic choice, and applying
    // replaces it with "auto". The group has three radios: that one and the two files of the
    // folder.
    AppProfile().WriteString(kSettings, "LanguageName", "xx");
    CMiscPage& page = OpenPage(false);
    ASSERT_EQ(page.LanguageGroup()->childCount(), 3);
    EXPECT_EQ(page.LanguageGroup()->child(1)->text(0), "German (Deutsch)");
    int index = -1;
    QTreeWidgetItem* chosen = nullptr;
    Tree().GetRadioSelection(page.LanguageGroup(), index, chosen);
    EXPECT_EQ(index, 0);
    ASSERT_TRUE(page.OnApply());
    EXPECT_EQ(AppProfile().GetString(kSettings, "LanguageName"), "auto");

    // The second language of the list (the order of the radios).
    Tree().SelectRadioItem(page.LanguageGroup()->child(2));
    ASSERT_TRUE(page.OnApply());
    EXPECT_EQ(AppProfile().GetString(kSettings, "LanguageName"), "en");
    // The library's language is global and the folder disappears with this test, so the normal
    // texts are loaded again.
    parlo_init(SourceDir() + "/res/parlo", "en");
}

TEST_F(PreferencesTest, ApplyResizesTheRecentFilesAndForgetsTheFolder)
{
    CMiscPage& page = OpenPage(false);
    EXPECT_EQ(Tree().GetItemValueText(Item("ids_miscrecent")), "4");
    SetValue("ids_miscrecent", "0");
    Tree().CheckItem(Item("ids_miscrestore"), false);
    ASSERT_TRUE(page.OnKillActive());
    // Leaving the page writes none of these.
    EXPECT_TRUE(m_calls.recentCounts.empty());
    EXPECT_EQ(AppProfile().GetInt(kSettings, "SaveCurrentDirectory", -1), -1);
    EXPECT_FALSE(AppProfile().GetBinary("titleext", "bdir").has_value());

    ASSERT_TRUE(page.OnApply());
    EXPECT_EQ(m_calls.recentCounts, std::vector<int>{0});
    EXPECT_EQ(AppProfile().GetInt(kSettings, "MaxRecentFiles", -1), 0);
    EXPECT_EQ(AppProfile().GetInt(kSettings, "SaveCurrentDirectory", -1), 0);
    // Forgetting the folder stores an empty value instead of removing the entry: before Apply
    // there was no entry at all, now there is one with no bytes.
    const std::optional<QByteArray> folder = AppProfile().GetBinary("titleext", "bdir");
    ASSERT_TRUE(folder.has_value());
    EXPECT_TRUE(folder->isEmpty());
    // One notice for leaving and applying together.
    EXPECT_EQ(m_calls.focusStackNotices, 1);
    // An unchanged temperature unit is not written.
    EXPECT_EQ(AppProfile().GetInt(kSettings, "Centigrade", -1), -1);
}

TEST_F(PreferencesTest, LeavingWritesSomeValuesAndApplyTheRest)
{
    CMiscPage& page = OpenPage(false);
    Tree().CheckItem(Item("ids_timestamptxt"), true);
    Tree().CheckItem(Item("ids_miscscreensaver"), false);
    Tree().CheckItem(Item("ids_miscsidebarfolders"), false);
    Select("ids_fahrenheit");
    ASSERT_TRUE(page.OnKillActive());
    // Written while leaving: they stay after Cancel.
    EXPECT_EQ(AppProfile().GetInt("Timestamp", "Txt", -1), 1);
    EXPECT_EQ(AppProfile().GetInt(kSettings, "Centigrade", -1), 0);
    EXPECT_FALSE(m_settings.startup.centigrade);
    // The setting in memory changes as soon as the page is left, but its profile entry waits for
    // Apply, as the -1 below shows. Keep the two steps apart when adding an option.
    EXPECT_EQ(m_settings.startup.autoFoldersPane, 0);
    // Written by Apply only.
    EXPECT_EQ(AppProfile().GetInt(kSettings, "ScreenSaver", -1), -1);
    EXPECT_EQ(AppProfile().GetInt(kSettings, "AutoFoldersPane", -1), -1);
    ASSERT_TRUE(page.OnApply());
    EXPECT_EQ(AppProfile().GetInt(kSettings, "ScreenSaver", -1), 0);
    EXPECT_EQ(AppProfile().GetInt(kSettings, "AutoFoldersPane", -1), 0);

    // A changed option of the tree marks the page modified.
    page.SetModified(false);
    Tree().NotifyOptionChange(0, Item("ids_timestamptxt"));
    EXPECT_TRUE(page.IsModified());
}

TEST_F(PreferencesTest, TheLiveCameraGetsOnlyWhatChanged)
{
    m_calls.live = true;
    using Options = std::vector<std::pair<unsigned, int>>;
    using Limits = std::vector<std::pair<unsigned, unsigned>>;
    const struct
    {
        // The changes reach the fixture through a PreferencesTest reference, which needs its
        // helpers to be public: a test class derived from it could not use protected ones through
        // a base reference.
        std::function<void(PreferencesTest&)> change;
        Options options;
        Limits limits;
        int refreshes;
    } cases[] = {
        {[](PreferencesTest& t) { t.SetValue("ids_threshold", "9"); },
         Options{{camsdk::kOptionAutoExposureThreshold, 9}}, Limits{}, 0},
        {[](PreferencesTest& t) { t.Select("ids_ae2"); }, Options{{camsdk::kOptionAutoExposurePolicy, 2}}, Limits{}, 1},
        {[](PreferencesTest& t) {
             // The exposure limit reaches the camera a thousand times larger, 200 as 200000, while
             // the gain goes unchanged. Both changes must arrive in one call that carries the
             // pair.
             t.SetValue("ids_aeexpmax", "200");
             t.SetValue("ids_aegainmax", "800");
         },
         Options{}, Limits{{200000u, 800u}}, 0},
        {[](PreferencesTest& t) { t.Select("ids_zoomnoctrl"); }, Options{}, Limits{}, 0},
    };
    for (const auto& c : cases) {
        // Every round starts from the default settings, so the only difference the page can find
        // is the one made by the case. The lists are cleared before the page opens, so a call made
        // while loading would show up too.
        m_settings.startup = StartupSettings{};
        m_calls.options.clear();
        m_calls.limits.clear();
        m_calls.exposureRefreshes = 0;
        OpenPage(false);
        c.change(*this);
        ASSERT_TRUE(m_page->OnKillActive());
        EXPECT_EQ(m_calls.options, c.options);
        EXPECT_EQ(m_calls.limits, c.limits);
        EXPECT_EQ(m_calls.exposureRefreshes, c.refreshes);
    }
    // Without a live camera the values are only stored.
    m_calls.live = false;
    m_calls.options.clear();
    m_settings.startup = StartupSettings{};
    OpenPage(false);
    SetValue("ids_threshold", "7");
    ASSERT_TRUE(m_page->OnKillActive());
    EXPECT_TRUE(m_calls.options.empty());
    EXPECT_EQ(AppProfile().GetInt(kSettings, "AeThreshold", -1), 7);
}

TEST_F(PreferencesTest, OpenClChoiceNeedsADeviceList)
{
    CMiscPage& page = OpenPage(true);
    ASSERT_EQ(page.OpenClGroup()->childCount(), 2);
    for (int i = 0; i < 2; ++i) {
        // Starts as true, so the check also fails if the call leaves it untouched.
        bool enabled = true;
        Tree().IsRadioEnabled(page.OpenClGroup()->child(i), enabled);
        EXPECT_FALSE(enabled);
    }
    ASSERT_TRUE(page.OnApply());
    // With the radios disabled, applying writes neither entry, so both reads give their defaults
    // back.
    EXPECT_EQ(AppProfile().GetInt(kSettings, "Opencl", -1), -1);
    EXPECT_TRUE(AppProfile().GetString(kSettings, "OpenclDev", "none") == "none");

    m_opencl.hasOpencl = [] { return true; };
    m_opencl.useOpencl = [] { return true; };
    // The first of each pair is the name shown in the radio's label, the second the identifier
    // stored in the profile: "GPU one" is shown and "gpu:1" is saved.
    m_opencl.devices = [] {
        return std::vector<std::pair<QByteArray, QByteArray>>{{"GPU one", "gpu:1"}, {"GPU two", "gpu:2"}};
    };
    AppProfile().WriteString(kSettings, "OpenclDev", "gpu:2");
    // The group is built with the page, so the device list needs a new one. This destroys the page
    // behind the reference above, hence m_page from here on.
    OpenPage(true);
    ASSERT_EQ(m_page->OpenClGroup()->childCount(), 3);
    EXPECT_EQ(m_page->OpenClGroup()->child(1)->text(0), Text(u"ids_yes") + " (GPU one)");
    int index = -1;
    QTreeWidgetItem* chosen = nullptr;
    Tree().GetRadioSelection(m_page->OpenClGroup(), index, chosen);
    // Radio 0 comes before the devices, so a device's radio is its place in the list plus one: the
    // stored "gpu:2" is the second device and selects radio 2.
    EXPECT_EQ(index, 2);
    Tree().SelectRadioItem(m_page->OpenClGroup()->child(1));
    ASSERT_TRUE(m_page->OnKillActive());
    EXPECT_EQ(AppProfile().GetInt(kSettings, "Opencl", -1), 1);
    EXPECT_EQ(AppProfile().GetString(kSettings, "OpenclDev"), "gpu:1");
}

TEST_F(PreferencesTest, EditorsKeepTheirRanges)
{
    // Starts outside both ranges, so a call that sets nothing is noticed. The ranges are those the
    // page enforces on leaving, 2 to 15 and 0 to 8; change them together, or the spin button
    // offers values the page refuses.
    int lower = -1, upper = -1;
    CTreeOptionsSpinCtrlAeThreshold().GetDefaultRange(lower, upper);
    EXPECT_EQ(std::make_pair(lower, upper), std::make_pair(2, 15));
    CTreeOptionsSpinCtrlRecentFiles().GetDefaultRange(lower, upper);
    EXPECT_EQ(std::make_pair(lower, upper), std::make_pair(0, 8));
    EXPECT_EQ(QtFileFilterFromMfc(CTreeOptionsEditExternal().GetFileExtensionFilter()), "All Files (*)");
}

} // namespace
