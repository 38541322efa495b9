// The database window over a real database, once embedded and once on a
// PostgreSQL server the test starts: pages, go-to, search with its history, the
// time filter, sorting by a header, the cells' texts and the status panes.

#include "tests/database/TestDbSession.h"
#include "database/Db.h"
#include "database/DbCreate.h"
#include "database/DbFrame.h"
#include "database/DbOptionDlg.h"
#include "database/DbSearch.h"
#include "database/DbSettings.h"
#include "libs/parlo/parlo.h"
#include "platform/CommandRouter.h"
#include "platform/Dpi.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/support/EventLoop.h"
#include "tests/support/OdbcTestSetup.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestMainFrame.h"
#include "tests/support/SkipOrFail.h"
#include "view/WindowHost.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>

namespace {

// Drives the database window over a real connection: a test inserts rows by SQL, posts a requery
// and then looks at the list, the panes and the stored settings. Connection, window and formats
// live in the shared test session, so SetUp creates a database and resets the formats, and
// TearDown disconnects. Posted messages do part of the work, so ProcessEvents has to run before a
// result is checked. The tables consist of the fixed columns and the user columns of various types
// added here. The option tests reuse the fixture on the embedded database.
std::vector<DbColumn> BrowserColumns()
{
    std::vector<DbColumn> columns;
    AddFixedColumns(columns);
    auto add = [&](const char* name, std::int16_t type, int scale) {
        DbColumn column;
        column.name = QString::fromUtf8(name);
        // The title equals the name, because the search helper looks the column up in the combo
        // box by the text shown there.
        column.title = column.name;
        column.type = type;
        column.visible = true;
        column.scale = scale;
        columns.push_back(column);
    };
    add("Weight", DbTypeDouble, 0);
    add("Count", DbTypeSmallInt, 0);
    add("Big", DbTypeBigInt, 0);
    add("Taken", DbTypeTimestamp, 0);
    add("Day", DbTypeDate, 0);
    add("Ok", DbTypeBit, 0);
    add("Note", DbTypeText, 0);
    // ORDER is an SQL keyword, so this column fails wherever a statement uses a name without
    // quoting it.
    add("Order", DbTypeText, 0);
    // The scale of 2 belongs to the column: its values keep two decimals even when the number
    // format asks for three.
    add("Mass", DbTypeDecimal, 2);
    add("Report", DbTypeFile, 0);
    return columns;
}

// One row's user values; unset ones stay NULL.
struct Row
{
    int id = 0;
    // An invalid time, the default, is stored as eight o'clock today, which lies within the
    // window's time filter.
    QDateTime time;
    // Image names separated by semicolons; the list shows how many there are.
    QString images;
    std::optional<double> weight;
    std::optional<int> count;
    std::optional<QString> taken; // "yyyy-MM-dd HH:mm:ss"
    std::optional<QString> day;
    std::optional<bool> ok;
    std::optional<QString> note;
    std::optional<QString> order;
    std::optional<QString> mass;
    // Stored as key, star, file name: "k7*report.pdf" shows report.pdf and keeps k7 as the cell's
    // key.
    std::optional<QString> report;
};

// The main window as a user of the decimal comma has it: everything else is the
// real host's.
class CommaHost : public WindowHost
{
public:
    // Holds a reference to the real host, which must outlive this object.
    explicit CommaHost(WindowHost& host) : m_host(host) {}
    QWidget* MainWindow() override { return m_host.MainWindow(); }
    QWidget* CreateChildFrame(const ChildFactory& create, unsigned iconId, bool layout) override
    {
        return m_host.CreateChildFrame(create, iconId, layout);
    }
    CScopeView* OpenImage(DibHandle& image, const QByteArray& measurements, const ImageMetadata* metadata,
                          const QString& title) override
    {
        return m_host.OpenImage(image, measurements, metadata, title);
    }
    // The one answer that differs from the real host's; the other overrides pass the call on.
    QChar DecimalSeparator() const override { return u','; }
    ProgramSettings& Settings() override { return m_host.Settings(); }

private:
    WindowHost& m_host;
};

enum class Kind { Embedded, Postgres };

class DbBrowserTest : public testing::TestWithParam<Kind>
{
protected:
    // Runs once for each test suite that uses the fixture, but the static local is built on the
    // first run only. It lives until the program ends, so the pointer stays valid for the later
    // suite.
    static void SetUpTestSuite()
    {
        static OdbcTestSetup setup;
        s_setup = &setup;
        // English is fixed here, since the message about the range of whole numbers is compared as
        // a literal.
        parlo_init(SourceDir() + QStringLiteral("/res/parlo"), QStringLiteral("en"));
    }

    void SetUp() override
    {
        // The window stores its search history and column in this section when it closes, so what
        // an earlier test left has to go before a window is opened.
        AppProfile().DeleteSection(QStringLiteral("Db"));
        TestDbSession().formats.dateFormat = 0;
        SetDbNumberFormat(TestDbSession().formats, 2);
        if (GetParam() == Kind::Embedded) {
            if (!s_setup->HasDriver(OdbcTestSetup::kSqlite))
                SkipOrFailWithoutTool("the SQLite ODBC driver (libsqliteodbc) is not installed");
            // The options test stores the same name, Browse, in the profile so that a reconnect
            // finds this database again.
            TestOdbcSource source(OdbcTestSetup::kSqlite, QString(), QString(), QString(), QStringLiteral("Browse"));
            ASSERT_TRUE(CreateImageDatabase(TestDbSession(), source, BrowserColumns()));
        } else {
            if (!s_setup->HasDriver(OdbcTestSetup::kPostgres))
                SkipOrFailWithoutTool("the PostgreSQL ODBC driver (odbc-postgresql) is not installed");
            PostgresServer& server = PostgresServer::Shared();
            if (!server.SkipReason().isEmpty())
                SkipOrFailWithoutTool(server.SkipReason().toStdString());
            ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
            // The server is shared by the tests, so a running number gives each one a database of
            // its own: browse1, browse2 and so on.
            const QString name = QStringLiteral("browse%1").arg(++s_databases);
            TestOdbcSource source(OdbcTestSetup::kPostgres, server.Host(), server.User(), server.Password(), name);
            ASSERT_TRUE(CreateImageDatabase(TestDbSession(), source, BrowserColumns()));
        }
        // Creating the database also connects to it and opens its window; the helpers below use
        // both without checking.
        ASSERT_TRUE(TestDbSession().db);
        ASSERT_TRUE(TestDbSession().frame);
        ProcessEvents();
        // A fixed page size of ten rows makes the page numbers independent of the screen and the
        // style.
        SetListRows(10);
        // An earlier test's window leaves its time filter to this run's next one.
        Frame()->TimeFrom()->setDateTime(Today(0, 0));
        // Covers the whole of today, because rows outside the filter would be missing from the
        // list. Changing a bound posts a query, hence the events afterwards.
        Frame()->TimeTo()->setDateTime(Today(23, 59, 59));
        ProcessEvents();
    }

    void TearDown() override
    {
        OnDbDisconnect(TestDbSession());
        // The closed window is deleted by the event loop, which therefore has to run before the
        // test's main frame goes away.
        ProcessEvents();
    }

    // Asked anew each time, because closing, reopening or a new date format replaces the window.
    CDbFrame* Frame() const { return TestDbSession().frame; }

    // Gives the list room for `rows` whole rows (and half a row more).
    void SetListRows(int rows)
    {
        auto* sub = qobject_cast<QMdiSubWindow*>(Frame()->parentWidget());
        ASSERT_TRUE(sub);
        CDbListCtrl* list = Frame()->List();
        const int rowHeight = list->verticalHeader()->defaultSectionSize();
        // The half row is slack against rounding: with rows 20 pixels high, ten rows ask for 210
        // pixels, which still holds ten whole rows.
        const int wanted = rows * rowHeight + rowHeight / 2;
        // Grows or shrinks the subwindow by what the viewport lacks, so the height of headers and
        // bars around the list need not be known.
        sub->resize(std::max(sub->width(), 900), sub->height() + wanted - list->viewport()->height());
        ProcessEvents();
        // Layout can refuse a size, for example below a minimum. Stopping here is clearer than
        // wrong page numbers later.
        ASSERT_EQ(Frame()->RowsPerPage(), rows);
    }

    // Builds the column list, the value list and the parameters side by side. The three must grow
    // in the same order, because the question marks are bound by position.
    void Insert(const Row& r)
    {
        const DbmsKind kind = TestDbSession().db->kind;
        DbStatement s(QStringLiteral("INSERT INTO TBMAINZY (CID, CTIME, CIMAGE"));
        QString values = QStringLiteral("?, ");
        // Belongs to the question mark that the value list starts with; the time literal comes
        // next and may bring parameters of its own.
        std::vector<DbValue> params{DbValue::Integer(r.id)};
        // Date and time literals differ between the databases, so their text is pasted into the
        // value list and their parameters are appended right there, which keeps the positions in
        // step.
        auto addLiteral = [&](const DbStatement& literal) {
            values += literal.text;
            params.insert(params.end(), literal.parameters.begin(), literal.parameters.end());
        };
        addLiteral(MakeTimestampLiteralFromDate(r.time.isValid() ? r.time : Today(8, 0), kind));
        values += QStringLiteral(", ?");
        params.push_back(DbValue::Text(r.images));
        // An unset value leaves the column out of the statement altogether, so the database stores
        // NULL.
        auto add = [&](const char* name, const std::optional<DbValue>& value) {
            if (!value)
                return;
            s.text += QStringLiteral(", ") + QuoteIdentifier(QString::fromUtf8(name), kind);
            values += QStringLiteral(", ?");
            params.push_back(*value);
        };
        // The same for dates, which go in as a literal in the database's own form instead of a
        // bound text.
        auto addDate = [&](const char* name, const std::optional<QString>& text, bool date) {
            if (!text)
                return;
            s.text += QStringLiteral(", ") + QuoteIdentifier(QString::fromUtf8(name), kind);
            values += QStringLiteral(", ");
            addLiteral(date ? MakeDateLiteral(*text, kind) : MakeTimestampLiteral(*text, kind));
        };
        if (r.weight)
            add("Weight", DbValue::Double(*r.weight));
        if (r.count)
            add("Count", DbValue::Integer(*r.count));
        addDate("Taken", r.taken, false);
        addDate("Day", r.day, true);
        if (r.ok)
            add("Ok", DbValue::Bit(*r.ok));
        if (r.note)
            add("Note", DbValue::Text(*r.note));
        if (r.order)
            add("Order", DbValue::Text(*r.order));
        if (r.mass)
            add("Mass", DbValue::Decimal(*r.mass));
        if (r.report)
            add("Report", DbValue::Text(*r.report));
        s.text += QStringLiteral(") VALUES (") + values + QStringLiteral(")");
        s.parameters = params;
        const DbError error = TestDbSession().db->ExecuteSQL(s);
        // Prints the statement with the error, as its text depends on which values are set and on
        // the database.
        ASSERT_FALSE(error.Failed()) << FormatDbException(error).toStdString() << "\n" << s.text.toStdString();
    }

    // Rows 1..n with Count = id and Weight = id / 2.
    void InsertNumbered(int n, int from = 1)
    {
        for (int i = from; i < from + n; ++i) {
            Row r;
            r.id = i;
            // The remainder keeps the minute valid for ids of 60 and more.
            r.time = Today(8, i % 60);
            r.count = i;
            r.weight = i / 2.0;
            Insert(r);
        }
    }

    static QDateTime Today(int h, int m, int s = 0) { return QDateTime(QDate::currentDate(), QTime(h, m, s)); }

    // Rows inserted behind the window's back appear after a requery. The message is posted, not
    // sent, so the events have to be processed before the list is read.
    void Query()
    {
        PostMessage(Frame(), wm::DbRequery, 0);
        ProcessEvents();
    }

    // Asks the window for the pane's text as the main frame would. The EXPECT fails if the window
    // does not handle the id.
    QString Pane(UINT id) const
    {
        CommandUi ui(id);
        EXPECT_TRUE(Frame()->RunUpdate(ui));
        return ui.Text();
    }

    bool Enabled(UINT id) const
    {
        CommandUi ui(id);
        Frame()->RunUpdate(ui);
        return ui.IsEnabled();
    }

    // The CIDs the list shows, from the record numbers of its rows.
    std::vector<int> Ids() const
    {
        std::vector<int> ids;
        CDbListCtrl* list = Frame()->List();
        // The id is taken from the item's user data and not from its text, so it does not depend
        // on the format or on which column stands first.
        for (int row = 0; row < list->rowCount(); ++row)
            ids.push_back(list->item(row, 0)->data(Qt::UserRole).toInt());
        return ids;
    }

    static std::vector<int> Range(int first, int last)
    {
        std::vector<int> ids;
        for (int i = first; i <= last; ++i)
            ids.push_back(i);
        return ids;
    }

    // Goes from the name to the column's place in the list, which need not be its index in the
    // column vector. A missing item reads as an empty text.
    QString Cell(int row, const char* column) const
    {
        for (const DbColumn& c : TestDbSession().db->columns)
            if (c.name == QString::fromUtf8(column)) {
                QTableWidgetItem* item = Frame()->List()->item(row, c.order);
                return item ? item->text() : QString();
            }
        ADD_FAILURE() << "no column " << column;
        return {};
    }

    // Closing the window leaves the database connected, so OpenFrame can show the same rows again.
    // The session's pointer must be null after the events have run.
    void CloseFrame()
    {
        auto* sub = qobject_cast<QMdiSubWindow*>(Frame()->parentWidget());
        ASSERT_TRUE(sub);
        sub->close();
        ProcessEvents();
        ASSERT_EQ(TestDbSession().frame, nullptr);
    }

    // A new window gets its own size, so the page of ten rows has to be set again.
    void OpenFrame()
    {
        ASSERT_TRUE(OpenDbFrame(TestDbSession()));
        ProcessEvents();
        SetListRows(10);
    }

    // Chooses the column and the text and runs the search.
    void Search(const char* column, const QString& text)
    {
        auto* combo = Frame()->ColumnCombo();
        // findText gives -1 for a column that cannot be searched, and the check below then ends
        // the search before it runs with an old column.
        combo->setCurrentIndex(combo->findText(QString::fromUtf8(column)));
        ASSERT_GE(combo->currentIndex(), 0) << column;
        // Sets the text as if typed, without choosing an entry of the history.
        Frame()->TextCombo()->setEditText(text);
        Frame()->OnFind();
        ProcessEvents();
    }

    static OdbcTestSetup* s_setup;
    static int s_databases;
    // Declared before the main frame, so it is destroyed after it: the data folder still exists
    // while the frame goes down.
    FreshDataFolder m_data;
    TestMainFrame m_main;
};

OdbcTestSetup* DbBrowserTest::s_setup = nullptr;
int DbBrowserTest::s_databases = 0;

// Follows one window from an empty table to the disconnect. Pages count from 0 inside and from 1
// in the pane and the edit field, so page 2 below is shown as 3.
TEST_P(DbBrowserTest, PagesGoToAndTheStatusPanes)
{
    MessageBoxRecorder boxes;
    const QString page = parlo_string("ids_page");
    const QString total = parlo_string("ids_total");

    // No matching row: no page of none, nothing to move to.
    EXPECT_EQ(Pane(566), page + ": 0/0");
    EXPECT_EQ(Pane(563), total + ": 0");
    for (UINT id : {ID_DATABASE_FIRST_PAGE, ID_DATABASE_PREV_PAGE, ID_DATABASE_NEXT_PAGE, ID_DATABASE_LAST_PAGE})
        EXPECT_FALSE(Enabled(id)) << id;
    // With no pages there is no last one; the call must not compute a page of -1.
    Frame()->OnLastPage();
    EXPECT_TRUE(Ids().empty());

    // 25 rows at ten a page give three pages, the last with five rows.
    InsertNumbered(25);
    Query();
    EXPECT_EQ(Ids(), Range(1, 10));
    EXPECT_EQ(Pane(566), page + ": 1/3");
    EXPECT_EQ(Pane(563), total + ": 25");
    // The window answers the main frame's panes while it is active (the program
    // tests follow the route through the main frame).
    EXPECT_TRUE(Frame()->IsActiveFrame());
    CommandUi pane(566);
    EXPECT_TRUE(Frame()->RunUpdate(pane));
    // The pane is read directly as well, without the helper.
    EXPECT_EQ(pane.Text(), page + ": 1/3");
    EXPECT_EQ(Frame()->PageEdit()->text(), "1");
    EXPECT_FALSE(Enabled(ID_DATABASE_FIRST_PAGE));
    EXPECT_FALSE(Enabled(ID_DATABASE_PREV_PAGE));
    EXPECT_TRUE(Enabled(ID_DATABASE_NEXT_PAGE));

    Frame()->RunCommand(ID_DATABASE_LAST_PAGE);
    EXPECT_EQ(Ids(), Range(21, 25));
    EXPECT_EQ(Pane(566), page + ": 3/3");
    EXPECT_FALSE(Enabled(ID_DATABASE_NEXT_PAGE));
    EXPECT_FALSE(Enabled(ID_DATABASE_LAST_PAGE));
    Frame()->RunCommand(ID_DATABASE_PREV_PAGE);
    EXPECT_EQ(Ids(), Range(11, 20));
    Frame()->RunCommand(ID_DATABASE_FIRST_PAGE);
    EXPECT_EQ(Ids(), Range(1, 10));
    Frame()->RunCommand(ID_DATABASE_NEXT_PAGE);
    EXPECT_EQ(Ids(), Range(11, 20));

    // Go-to: blanks around a number are fine; anything else is ignored.
    const struct { const char* text; int page; } jumps[] = {
        {" 3 ", 2}, {"3a", 2}, {"0", 2}, {"4", 2}, {"1", 0}, {"-1", 0}, {"2", 1}, {"2", 1},
    };
    // " 3 " goes to page 2. "3a", "0" and "4" are refused and stay there, "1" goes to 0, "-1"
    // stays at 0, and "2" goes to 1, where asking a second time changes nothing.
    for (const auto& jump : jumps) {
        Frame()->PageEdit()->setText(QString::fromUtf8(jump.text));
        Frame()->RunCommand(ID_DATABASE_GOTO);
        EXPECT_EQ(Frame()->Page(), jump.page) << jump.text;
    }
    EXPECT_EQ(Ids(), Range(11, 20));

    // Refresh after new rows keeps the page; a full last page.
    InsertNumbered(5, 26);
    Frame()->RunCommand(ID_BROWSE_REFRESH);
    ProcessEvents();
    EXPECT_EQ(Frame()->Page(), 1);
    EXPECT_EQ(Ids(), Range(11, 20));
    EXPECT_EQ(Pane(563), total + ": 30");
    // 30 rows fill three pages exactly, so the last page is 21 to 30 and not an empty fourth one.
    Frame()->OnLastPage();
    EXPECT_EQ(Ids(), Range(21, 30));

    // Enlarging the window so that fewer pages exist keeps the rows until the
    // next query; a window too small for one row has no pages.
    SetListRows(16);
    // With 16 rows a page the 30 rows need just two pages, yet the index stays at 2 until
    // something queries again.
    EXPECT_EQ(Frame()->Page(), 2);
    EXPECT_EQ(Ids(), Range(21, 30));
    SetListRows(0);
    EXPECT_EQ(Pane(566), QString());
    // No page can be computed from zero rows a page, so the moves must leave the index alone
    // instead of dividing by it.
    Frame()->OnNextPage();
    Frame()->OnLastPage();
    Frame()->GoToPage(1);
    EXPECT_EQ(Frame()->Page(), 2);
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Texts().join('\n').toStdString();

    // Disconnecting ends the connection before the closed window is deleted: the
    // window has let go of its statement by then.
    const QPointer<CDbFrame> frame = Frame();
    // The connection goes at once, while the window object lives on until the event loop deletes
    // it.
    OnDbDisconnect(TestDbSession());
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->RecordsetOpen());
    // A query still waiting in the queue when the connection ends must do nothing; the pointer
    // turns null once the deletion has run.
    PostMessage(frame, wm::DbRequery, 0);
    ProcessEvents();
    EXPECT_FALSE(frame);
}

// Runs the same search texts against both databases, whose date literals and quoting differ.
TEST_P(DbBrowserTest, SearchesNumbersDatesAndTexts)
{
    MessageBoxRecorder boxes;
    InsertNumbered(25);
    const struct { int id; const char* taken; const char* note; } extra[] = {
        {101, "2023-04-09 14:30:15", "50%_off sale"},
        {102, "2023-04-09 14:30:40", "50x_off sale"},
        {103, "2023-04-09 14:45:00", "O'Brien"},
        {104, "2023-04-09 09:00:00", "Oscar"},
        {105, "2024-02-29 23:59:59", "x"},
        {106, "2023-02-28 12:00:00", "y"},
        {107, "2023-03-01 00:00:00", "z"},
    };
    for (const auto& e : extra) {
        Row r;
        r.id = e.id;
        r.time = Today(9, 0);
        // Gives counts from 1101 to 1107, clear of the numbered rows, so ">24" finds id 25 and
        // these seven.
        r.count = 1000 + e.id;
        r.taken = QString::fromUtf8(e.taken);
        r.note = QString::fromUtf8(e.note);
        Insert(r);
    }
    Query();
    const QString total = parlo_string("ids_total");

    // "7;3" is a range in either order. A shortened date stands for its whole period: "2024-02"
    // includes the last second of 29 February, and "2023-02" leaves out midnight of 1 March. In
    // mode 0 the star is the wildcard and % and _ are plain characters, so "50%_off*" misses
    // "50x_off sale"; in mode 1 the % is the wildcard. Format 4 puts the month first, so "4/9/23"
    // is 9 April.
    const struct { const char* column; const char* text; std::vector<int> ids; int search; int format; } rows[] = {
        {"Count", "7;3", {3, 4, 5, 6, 7}, 0, 0},
        {"Count", "7,7", {7}, 0, 0},
        {"Count", ">24", {25, 101, 102, 103, 104, 105, 106, 107}, 0, 0},
        {"Weight", "1;2", {2, 3, 4}, 0, 0},
        {"Taken", "2023", {101, 102, 103, 104, 106, 107}, 0, 0},
        {"Taken", "2024-02", {105}, 0, 0},
        {"Taken", "2023-02", {106}, 0, 0},
        {"Taken", "2023-04-09 14", {101, 102, 103}, 0, 0},
        {"Taken", "2023-04-09 14:30", {101, 102}, 0, 0},
        {"Taken", "2023-04-09 14:30:15", {101}, 0, 0},
        {"Taken", "4/9/23", {101, 102, 103, 104}, 0, 4},
        {"Note", "50%_off*", {101}, 0, 0},
        {"Note", "O'Brien", {103}, 0, 0},
        {"Note", "O'Brien", {103}, 1, 0},
        {"Note", "O%", {103, 104}, 1, 0},
        {"Note", "'; DROP TABLE TBMAINZY; --", {}, 0, 0},
    };
    for (const auto& row : rows) {
        // The mode is written to the profile and not to the window, since the search reads it from
        // there.
        AppProfile().WriteInt("Db", "Search", row.search);
        TestDbSession().formats.dateFormat = row.format;
        Search(row.column, QString::fromUtf8(row.text));
        EXPECT_EQ(Ids(), row.ids) << row.column << " " << row.text;
    }
    TestDbSession().formats.dateFormat = 0;
    AppProfile().WriteInt("Db", "Search", 0);
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Texts().join('\n').toStdString();

    Search("Count", "7;3");
    ASSERT_EQ(Ids(), Range(3, 7));
    // Matches and all rows: 5 of the 25 numbered and 7 additional ones.
    EXPECT_EQ(Pane(563), total + ": 5/32");
    // Refused texts leave the list and the counts as they were.
    const struct { const char* text; QString message; } refused[] = {
        {"40000", QStringLiteral("Please enter a whole number between -32768 and 32767.")},
        {"> 5 OR 1=1", parlo_string("ids_inputv")},
        {">5x", parlo_string("ids_inputv")},
    };
    // 40000 does not fit the 16-bit column and gets a message with the range; the other two are no
    // numbers. A refused text must stop before the query, so the earlier result stays on screen.
    for (const auto& r : refused) {
        boxes.Clear();
        Search("Count", QString::fromUtf8(r.text));
        EXPECT_EQ(boxes.Texts(), QStringList{r.message}) << r.text;
        EXPECT_EQ(Ids(), Range(3, 7)) << r.text;
        EXPECT_EQ(Pane(563), total + ": 5/32");
    }
    boxes.Clear();
    // A time after a month without a day names no period and is refused.
    Search("Taken", "2023-04 14:00");
    EXPECT_EQ(boxes.Texts(), QStringList{parlo_string("ids_inputv")});

    // The table survived the quoted text.
    EXPECT_EQ(TestDbSession().db->QueryInt(DbStatement("SELECT COUNT(*) FROM TBMAINZY")), 32);
}

TEST_P(DbBrowserTest, HistoryAndColumnAreKeptForTheNextWindow)
{
    // Only value, date and timestamp columns can be searched.
    QStringList searchable;
    // The image, bit and file columns are missing from the expected list.
    for (int i = 0; i < Frame()->ColumnCombo()->count(); ++i)
        searchable.append(Frame()->ColumnCombo()->itemText(i));
    EXPECT_EQ(searchable, QStringList({"ID", "Time", "Weight", "Count", "Big", "Taken", "Day", "Note", "Order", "Mass"}));

    // Eleven texts for a history of ten: text0 falls out, leaving text10 down to text1.
    for (int i = 0; i < 11; ++i)
        Search("Note", QStringLiteral("text%1").arg(i));
    Search("Note", QStringLiteral("TEXT3")); // already listed
    // Pushes text1 out as well. TEXT3 was neither added nor moved, as the history ignores case, so
    // the stored order is 5, text10 and on to text2; at i = 1 the expression gives 11 - 1 = 10.
    Search("Count", QStringLiteral("5"));
    EXPECT_EQ(Frame()->TextCombo()->count(), 10);
    // The history and the column are written when the window closes.
    CloseFrame();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(AppProfile().GetString("Db", QStringLiteral("Findstr%1").arg(i)),
                  i == 0 ? QStringLiteral("5") : QStringLiteral("text%1").arg(11 - i))
            << i;
    EXPECT_EQ(AppProfile().GetString("Db", "Findid"), "Count");

    OpenFrame();
    auto* text = Frame()->TextCombo();
    ASSERT_EQ(text->count(), 10);
    EXPECT_EQ(text->itemText(0), "5");
    EXPECT_EQ(text->itemText(9), "text2");
    // The field of a new window starts with the oldest entry of the list and not with the latest
    // search.
    EXPECT_EQ(text->currentText(), "text2");
    EXPECT_EQ(Frame()->ColumnCombo()->currentText(), "Count");
}

// Both ends of the filter count as inside. The two rows lie in the last minutes of the day, so one
// step of the end separates them.
TEST_P(DbBrowserTest, TimeFilterEndsAndCarriesOver)
{
    Row r;
    r.id = 1;
    r.time = Today(23, 59, 59);
    Insert(r);
    r.id = 2;
    r.time = Today(23, 58, 30);
    Insert(r);
    Query();
    std::vector<int> ids = Ids();
    // Sorted first, because the test is about which rows pass and not about their order.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{1, 2}));

    // Moving the end re-queries at once: 23:58 ends at 23:58:59.
    Frame()->TimeTo()->setDateTime(Today(23, 58, 59));
    ProcessEvents();
    EXPECT_EQ(Ids(), std::vector<int>{2});
    // Starts after the 23:58:30 row and ends before the other, so nothing remains.
    Frame()->TimeFrom()->setDateTime(Today(23, 58, 40));
    ProcessEvents();
    EXPECT_TRUE(Ids().empty());

    CloseFrame();
    OpenFrame();
    // The window leaves its filter to the next one in the same run, which is why SetUp sets both
    // ends explicitly.
    EXPECT_EQ(Frame()->TimeFrom()->dateTime(), Today(23, 58, 40));
    EXPECT_EQ(Frame()->TimeTo()->dateTime(), Today(23, 58, 59));
}

// The first click on a column sorts ascending and a second one on the same column descending;
// moving to another column starts ascending again. Weights 3, 1, 2 give ids 2, 3, 1.
TEST_P(DbBrowserTest, HeaderClicksSortByTheDatabase)
{
    const double weights[] = {3.0, 1.0, 2.0};
    const char* orders[] = {"b", "c", "a"};
    for (int i = 0; i < 3; ++i) {
        Row r;
        r.id = i + 1;
        r.weight = weights[i];
        r.order = QString::fromUtf8(orders[i]);
        Insert(r);
    }
    Query();
    // A header click reports a place in the list, so names are translated through the column's
    // order.
    auto position = [](const char* name) {
        for (const DbColumn& c : TestDbSession().db->columns)
            if (c.name == QString::fromUtf8(name))
                return c.order;
        return -1;
    };
    QHeaderView* header = Frame()->List()->horizontalHeader();
    const struct { const char* column; std::vector<int> ids; Qt::SortOrder order; } clicks[] = {
        {"Weight", {2, 3, 1}, Qt::AscendingOrder},
        {"Weight", {1, 3, 2}, Qt::DescendingOrder},
        {"Order", {3, 1, 2}, Qt::AscendingOrder},
        {"Order", {2, 1, 3}, Qt::DescendingOrder},
    };
    for (const auto& click : clicks) {
        Frame()->OnColumnClick(position(click.column));
        ProcessEvents();
        EXPECT_EQ(Ids(), click.ids) << click.column;
        EXPECT_EQ(header->sortIndicatorSection(), position(click.column));
        EXPECT_EQ(header->sortIndicatorOrder(), click.order);
    }
    // Image and file columns cannot be sorted: clicking them must leave the earlier order in
    // force.
    const QString before = Frame()->OrderBy();
    Frame()->OnColumnClick(position("CIMAGE"));
    Frame()->OnColumnClick(position("Report"));
    EXPECT_EQ(Frame()->OrderBy(), before);

    // Hiding the sorted column clears the order.
    for (DbColumn& c : TestDbSession().db->columns)
        if (c.name == u"Order")
            c.visible = false;
    // A hidden column has no header to show the arrow on, so the order and the indicator go
    // together.
    Frame()->RebuildColumns();
    EXPECT_TRUE(Frame()->OrderBy().isEmpty());
    EXPECT_FALSE(header->isSortIndicatorShown());
}

// Three rows cover a full record, one with odd values and one with NULL in its user columns.
TEST_P(DbBrowserTest, CellsFollowTheFormats)
{
    MessageBoxRecorder boxes;
    Row r;
    r.id = 1;
    r.images = QStringLiteral("a;b;c");
    r.weight = 2.5;
    r.count = -3;
    r.taken = QStringLiteral("2023-04-09 14:05:00");
    r.day = QStringLiteral("2023-04-09");
    r.ok = true;
    r.note = QStringLiteral("O'Brien");
    r.mass = QStringLiteral("2.50");
    r.report = QStringLiteral("k7*report.pdf");
    Insert(r);
    Row e;
    e.id = 2;
    e.ok = false;
    // Without a star there is no key to split off: the cell stays empty and no key is kept.
    e.report = QStringLiteral("nostar");
    Insert(e);
    Row n;
    n.id = 3;
    Insert(n);
    Query();

    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Texts().join('\n').toStdString();
    ASSERT_EQ(Ids(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Cell(0, "CID"), "1");
    EXPECT_EQ(Cell(0, "CIMAGE"), "3");
    EXPECT_EQ(Cell(1, "CIMAGE"), "0");
    // Keys are filed under the column's name followed by the record's id, so CIMAGE1 belongs to
    // record 1. An empty value gets no entry.
    EXPECT_EQ(Frame()->CellKeys().value("CIMAGE1"), "a;b;c");
    EXPECT_FALSE(Frame()->CellKeys().contains("CIMAGE2"));
    EXPECT_EQ(Cell(0, "Weight"), "2.50");
    EXPECT_EQ(Cell(0, "Count"), "-3");
    EXPECT_EQ(Cell(0, "Taken"), "2023-04-09 14:05:00");
    EXPECT_EQ(Cell(0, "Day"), "2023-04-09");
    EXPECT_EQ(Cell(0, "Ok"), parlo_string("ids_true"));
    EXPECT_EQ(Cell(1, "Ok"), parlo_string("ids_false"));
    // NULL shows as blank, which keeps it apart from a stored false.
    EXPECT_EQ(Cell(2, "Ok"), QString());
    EXPECT_EQ(Cell(0, "Note"), "O'Brien");
    EXPECT_EQ(Cell(0, "Mass"), "2.50");
    EXPECT_EQ(Cell(0, "Report"), "report.pdf");
    EXPECT_EQ(Frame()->CellKeys().value("Report1"), "k7");
    EXPECT_EQ(Cell(1, "Report"), QString());
    EXPECT_FALSE(Frame()->CellKeys().contains("Report2"));

    // Widths are millionths of the usable width.
    TestDbSession().db->columns[3].width = 250000;
    Frame()->ApplyColumnWidths();
    CDbListCtrl* list = Frame()->List();
    // The usable width leaves out a margin and the scroll bar, whether or not the bar is showing.
    // A width of 250000 is a quarter of it. The 64-bit type keeps the product below from
    // overflowing.
    const std::int64_t usable =
        list->width() - DpiScaleX(8) - list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    EXPECT_EQ(list->columnWidth(TestDbSession().db->columns[3].order), int(250000 * usable / 1000000));

    const struct { int format; const char* taken; const char* day; } formats[] = {
        {4, "04/09/2023 14:05:00", "04/09/2023"},
        {7, "23.04.09 14:05:00", "23.04.09"},
        {8, "23.04.09 14:05:00", "23.04.09"},
        {1, "2023/04/09 14:05:00", "2023/04/09"},
    };
    for (const auto& f : formats) {
        TestDbSession().formats.dateFormat = f.format;
        // Loading the page again rewrites the cells; a changed format alone does not touch those
        // already shown.
        Frame()->GoToPage(0);
        EXPECT_EQ(Cell(0, "Taken"), QString::fromUtf8(f.taken));
        EXPECT_EQ(Cell(0, "Day"), QString::fromUtf8(f.day));
    }
    TestDbSession().formats.dateFormat = 0;

    // Three decimals, with the user's separator: a window opened for a user of the
    // decimal comma writes it.
    SetDbNumberFormat(TestDbSession().formats, 3);
    // The separator is taken when a window is created, so the old window has to go first.
    CloseFrame();
    {
        WindowHost* const host = MainWindowHost();
        ASSERT_TRUE(host);
        // Lives just for this block, so the real host must be put back before it ends. The new
        // window keeps the comma after that, as the cells below show.
        CommaHost comma(*host);
        SetMainWindowHost(&comma);
        OpenFrame();
        SetMainWindowHost(host);
    }
    Frame()->GoToPage(0);
    EXPECT_EQ(Cell(0, "Weight"), "2,500");
    // Three decimals apply to the floating-point column; the decimal column keeps its own scale of
    // 2 and takes over the separator alone.
    EXPECT_EQ(Cell(0, "Mass"), "2,50");
    SetDbNumberFormat(TestDbSession().formats, 2);
}

// Runs the options dialog as its command does; `change` sets its controls, then
// OK is pressed.
void RunOptions(const std::function<void(CDbOptionDlg&)>& change)
{
    bool ran = false;
    // OnDbOptions does not return while the dialog is open, so the work is queued beforehand and
    // runs inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CDbOptionDlg*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        ran = true;
        change(*dialog);
        dialog->OkButton()->click();
    });
    OnDbOptions(TestDbSession());
    ProcessEvents();
    // Catches a dialog that did not open, in which case the checks in `change` would have been
    // left out silently.
    EXPECT_TRUE(ran);
}

// The browse window's options, which do not depend on the database: tried on the
// embedded one only.
class DbBrowserOptionsTest : public DbBrowserTest
{
};

// The changes take effect in different ways: decimals reload the page, a search mode repeats the
// search, and a date format reconnects with a new window.
TEST_P(DbBrowserOptionsTest, OptionsApplyToTheOpenWindowAndTheNextOne)
{
    MessageBoxRecorder boxes;
    // The reconnect after a new date format takes the source and the database name from the
    // profile.
    AppProfile().WriteString("Db", "Source", OdbcTestSetup::kSqlite);
    AppProfile().WriteString("Db", "Db", "Browse");

    // The stored values are clamped when read.
    const struct { int stored; int loaded; } formats[] = {{12, 8}, {-3, 0}, {4, 4}};
    // The range is 0 to 8, so 12 is read as 8 and -3 as 0.
    for (const auto& f : formats) {
        AppProfile().WriteInt("Db", "DateFormat", f.stored);
        LoadDbDateFormat(TestDbSession().formats);
        EXPECT_EQ(TestDbSession().formats.dateFormat, f.loaded);
    }
    TestDbSession().formats.dateFormat = 0;
    AppProfile().WriteInt("Db", "DateFormat", 0);
    // Too large on purpose: the dialog must show 6, the highest number of decimals.
    AppProfile().WriteInt("Db", "Decimal", 9);
    RunOptions([](CDbOptionDlg& d) {
        EXPECT_EQ(d.findChild<QComboBox*>(QString::number(CDbOptionDlg::kDecimalsId))->currentText(), "6");
        EXPECT_TRUE(d.findChild<QRadioButton*>(QString::number(CDbOptionDlg::kNormalModeId))->isChecked());
        EXPECT_EQ(d.findChild<QLabel*>(QString::number(CDbOptionDlg::kSqlLikeTextId))->text(), parlo_string("ids_sqllike"));
        EXPECT_EQ(d.findChild<QComboBox*>(QString::number(CDbOptionDlg::kFormatId))->count(), 8);
        d.findChild<QComboBox*>(QString::number(CDbOptionDlg::kDecimalsId))->setCurrentIndex(2);
    });

    Row r;
    r.id = 1;
    r.weight = 2.5;
    r.note = QStringLiteral("O'Brien");
    r.taken = QStringLiteral("2023-04-09 14:05:00");
    Insert(r);
    r.id = 2;
    r.note = QStringLiteral("Oscar");
    Insert(r);
    Query();
    EXPECT_EQ(Cell(0, "Weight"), "2.50");

    // Decimals alone reload the page.
    RunOptions([](CDbOptionDlg& d) { d.findChild<QComboBox*>(QString::number(CDbOptionDlg::kDecimalsId))->setCurrentIndex(3); });
    // The entry's index equals the number of decimals. The cell below changes without a query from
    // the test.
    EXPECT_EQ(AppProfile().GetInt("Db", "Decimal", -1), 3);
    EXPECT_EQ(Cell(0, "Weight"), "2.500");

    // A new search mode runs the search again: "O%" is a pattern only in SQL mode.
    Search("Note", "O%");
    // In normal mode the % is a plain character, and no note reads "O%".
    EXPECT_TRUE(Ids().empty());
    RunOptions([](CDbOptionDlg& d) { d.findChild<QRadioButton*>(QString::number(CDbOptionDlg::kSqlModeId))->setChecked(true); });
    EXPECT_EQ(AppProfile().GetInt("Db", "Search", -1), 1);
    EXPECT_EQ(Ids(), (std::vector<int>{1, 2}));

    // A new date format reconnects and builds a new window.
    CDbFrame* const before = Frame();
    RunOptions([](CDbOptionDlg& d) { d.findChild<QComboBox*>(QString::number(CDbOptionDlg::kFormatId))->setCurrentIndex(4); });
    ASSERT_TRUE(Frame());
    // Compares addresses only; the earlier window must not be used any more.
    EXPECT_NE(Frame(), before);
    EXPECT_EQ(TestDbSession().formats.dateFormat, 4);
    EXPECT_EQ(Frame()->TimeTo()->displayFormat(), "MM/dd/yyyy HH:mm");
    SetListRows(10);
    // The window came from a reconnect, so size and filter are set again before its rows are
    // checked.
    Frame()->TimeFrom()->setDateTime(Today(0, 0));
    Frame()->TimeTo()->setDateTime(Today(23, 59, 59));
    ProcessEvents();
    Search("Note", "Oscar");
    EXPECT_EQ(Cell(0, "Taken"), "04/09/2023 14:05:00");

    // Without a window the new formats wait for the next one.
    CloseFrame();
    // With no window open there is nothing to reload, but the choice must still reach the
    // session's formats.
    RunOptions([](CDbOptionDlg& d) { d.findChild<QComboBox*>(QString::number(CDbOptionDlg::kDecimalsId))->setCurrentIndex(1); });
    OpenFrame();
    Frame()->TimeFrom()->setDateTime(Today(0, 0));
    Frame()->TimeTo()->setDateTime(Today(23, 59, 59));
    ProcessEvents();
    EXPECT_EQ(Cell(0, "Weight"), "2.5");
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Texts().join('\n').toStdString();
    TestDbSession().formats.dateFormat = 0;
}

// Gives the test names a readable ending in place of an index; it must consist of letters, digits
// or underscores.
std::string KindName(const testing::TestParamInfo<Kind>& info)
{
    return info.param == Kind::Embedded ? "Embedded" : "Postgres";
}

INSTANTIATE_TEST_SUITE_P(Kinds, DbBrowserTest, testing::Values(Kind::Embedded, Kind::Postgres), KindName);
// Instantiated separately, so that the inherited fixture does not run the option tests against the
// server too.
INSTANTIATE_TEST_SUITE_P(Kinds, DbBrowserOptionsTest, testing::Values(Kind::Embedded), KindName);

} // namespace
