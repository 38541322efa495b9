// Shaping an image database from its window, once embedded and once on a
// PostgreSQL server the test starts: the column menu (hide, choose, change, add,
// delete), orders and widths from the header, and cells edited in place.

#include "tests/database/TestDbSession.h"
#include "database/Db.h"
#include "database/DbColumnDlg.h"
#include "database/DbCreate.h"
#include "database/DbFrame.h"
#include "database/DbSearch.h"
#include "database/DbSettings.h"
#include "database/DbSheet.h"
#include "database/DbShowDlg.h"
#include "database/odbc/OdbcRecordset.h"
#include "libs/parlo/parlo.h"
#include "platform/CommandRouter.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/support/EventLoop.h"
#include "tests/support/OdbcTestSetup.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/SkipOrFail.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestMainFrame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Looks a text up in the table that parlo_init loaded in English, so expected message boxes and
// cell texts are compared with the resource itself and not with a copy of its wording. parlo_init
// has to run first, which both fixtures see to in their set-up.
QString Key(const char* key)
{
    return parlo_string(QString::fromLatin1(key));
}

// The looked-up text is itself the printf format. Both arguments are passed as long long through
// varargs, so the resource must hold two matching 64-bit conversions; a changed format there has
// to keep them.
QString IntRangeText(long long minimum, long long maximum)
{
    return QString::asprintf(Key("ids_intminmax").toUtf8().constData(), minimum, maximum);
}

// Three fixed columns come first (CID, CTIME, CIMAGE at indexes 0 to 2), then ten of various
// types, thirteen in all. The tests rely on this order: Weight is index 3 and Count index 4.
std::vector<DbColumn> TestColumns()
{
    std::vector<DbColumn> columns;
    AddFixedColumns(columns);
    auto add = [&](const char* name, std::int16_t type, const char* values = "", bool isEnum = false) {
        DbColumn column;
        column.name = QString::fromUtf8(name);
        column.title = column.name;
        column.type = type;
        column.visible = true;
        // Decimal columns alone carry digits after the point, here 2, which is why a typed 7 is
        // later expected as 7.00 and an emptied Price as 0.00.
        column.scale = type == DbTypeDecimal ? 2 : 0;
        column.valueList = QString::fromUtf8(values);
        column.isEnum = isEnum;
        column.defaultValue = QStringLiteral("~");
        columns.push_back(column);
    };
    add("Weight", DbTypeDouble);
    add("Count", DbTypeSmallInt);
    add("Price", DbTypeDecimal);
    add("Taken", DbTypeTimestamp);
    add("Day", DbTypeDate);
    add("Ok", DbTypeBit);
    add("Note", DbTypeText);
    // Colour and Shape both offer two values split at the semicolon. They differ in isEnum, which
    // decides whether the cell's combo box also accepts free typing.
    add("Colour", DbTypeText, "Red;Green", true);
    add("Shape", DbTypeText, "Round;Square");
    add("Report", DbTypeFile);
    return columns;
}

// Answers the next modal dialog of type T with `fill`, once it shows.
template <class T>
void AnswerDialog(std::function<void(T&)> fill)
{
    // Call this before the code that opens the dialog: it returns at once, and the tries run later
    // from the dialog's own event loop. Waiting by timer is needed because the opening call does
    // not return until the dialog closes.
    auto attempt = std::make_shared<std::function<void()>>();
    *attempt = [fill, attempt] {
        // A modal widget of another type is passed over and the search goes on, so a handler for
        // an inner dialog can be set while an outer one of a different type is still open.
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // The tries hold themselves through `attempt`; the one that finds the
            // dialog (a copy the timer owns) ends that hold.
            *attempt = nullptr;
            fill(*dialog);
            return;
        }
        // Nothing fitting is open yet, so look again in 10 ms; the event loop stays free to show
        // the dialog in between.
        QTimer::singleShot(10, *attempt);
    };
    QTimer::singleShot(0, *attempt);
}

// The test parameter. It picks the ODBC driver, and one expectation depends on it too: the digits
// of a decimal column can be changed on PostgreSQL but not in the embedded database.
enum class Kind { Embedded, Postgres };

// Each test gets its own database and window with three records, reached through the one shared
// session. That session outlives a test, so SetUp resets what it reads and TearDown disconnects.
class DbColumnsTest : public testing::TestWithParam<Kind>
{
protected:
    // Runs once before the first test of the suite. The static object lives until the process
    // ends, so s_setup stays valid for every SetUp that asks it for a driver.
    static void SetUpTestSuite()
    {
        static OdbcTestSetup setup;
        s_setup = &setup;
        parlo_init(SourceDir() + QStringLiteral("/res/parlo"), QStringLiteral("en"));
    }

    void SetUp() override
    {
        // Settings saved by an earlier test would otherwise steer this one, since the connection
        // settings are kept in this section.
        AppProfile().DeleteSection(QStringLiteral("Db"));
        // Formats belong to the session and survive a disconnect, so they are set anew. Under date
        // format 0 the Day cell is later expected to read 2024-02-29.
        TestDbSession().formats.dateFormat = 0;
        SetDbNumberFormat(TestDbSession().formats, 2);
        std::unique_ptr<TestOdbcSource> source;
        if (GetParam() == Kind::Embedded) {
            if (!s_setup->HasDriver(OdbcTestSetup::kSqlite))
                SkipOrFailWithoutTool("the SQLite ODBC driver (libsqliteodbc) is not installed");
            source = std::make_unique<TestOdbcSource>(OdbcTestSetup::kSqlite, QString(), QString(), QString(),
                                                      QStringLiteral("Columns"));
        } else {
            if (!s_setup->HasDriver(OdbcTestSetup::kPostgres))
                SkipOrFailWithoutTool("the PostgreSQL ODBC driver (odbc-postgresql) is not installed");
            PostgresServer& server = PostgresServer::Shared();
            // The skip reason is asked first: a machine without a usable server goes through the
            // skip-or-fail rule, while a server that should be there but does not run is a plain
            // failure.
            if (!server.SkipReason().isEmpty())
                SkipOrFailWithoutTool(server.SkipReason().toStdString());
            ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
            // The server is shared by the tests, and they drop and add table columns, so the
            // running number gives each its own database: columns1, columns2 and so on. The
            // embedded case can keep one name because m_data is a fresh folder per test.
            source = std::make_unique<TestOdbcSource>(OdbcTestSetup::kPostgres, server.Host(), server.User(),
                                                      server.Password(),
                                                      QStringLiteral("columns%1").arg(++s_databases));
        }
        // Reconnecting reads the profile.
        source->Save();
        // Creating the database also opens its window. Every helper below goes through that frame,
        // so a null one has to stop the set-up here.
        ASSERT_TRUE(CreateImageDatabase(TestDbSession(), *source, TestColumns()));
        ASSERT_TRUE(TestDbSession().frame);
        ProcessEvents();
        Resize(1200 + 400);
        // The window lists records between these two times. Insert stamps its records today at
        // 08:01, 08:02 and 08:03, so a range from 00:00 to 23:59:59 today takes in all three.
        Frame()->TimeFrom()->setDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
        Frame()->TimeTo()->setDateTime(QDateTime(QDate::currentDate(), QTime(23, 59, 59)));
        ProcessEvents();
        // These records go straight into the table without the window knowing, which is why Query
        // has to follow before the rows can be counted.
        for (int id = 1; id <= 3; ++id)
            Insert(id);
        Query();
        // On failure the page size, the match count and the list size are printed; together they
        // tell a page too small for three rows from a query that found too few.
        ASSERT_EQ(List()->rowCount(), 3) << Frame()->RowsPerPage() << " " << Frame()->MatchCount() << " "
                                         << List()->width() << "x" << List()->height();
    }

    // Disconnecting here, and not in a destructor, closes the window and the connection while the
    // main frame and the data folder still exist. GoogleTest calls this after a skipped or failed
    // SetUp too, when there may be no database.
    void TearDown() override
    {
        OnDbDisconnect(TestDbSession());
        ProcessEvents();
    }

    // Read anew from the session on each call, because a reconnection puts another window in
    // place. Don't keep the result across a step that may reconnect, except to compare the
    // pointer.
    CDbFrame* Frame() const { return TestDbSession().frame; }
    CDbListCtrl* List() const { return TestDbSession().frame->List(); }

    // Sets the width of the list, not of the window around it. What the window has beyond the list
    // is kept: with a window of 820 and a list of 800, asking for 1600 makes the window 1620 wide.
    // The height becomes 400.
    void Resize(int listWidth)
    {
        auto* sub = qobject_cast<QMdiSubWindow*>(Frame()->parentWidget());
        ASSERT_TRUE(sub);
        sub->resize(sub->width() + listWidth - List()->width(), 400);
        ProcessEvents();
    }

    // Derives every value from the id, so tests can foretell the cells: id 1 gives 08:01, Count 1,
    // Note n1 and Weight 0.5. The id is also the minute, so it must stay below 60. Columns not
    // named here, such as Day and Ok, are left out of the INSERT.
    void Insert(int id)
    {
        const DbStatement time =
            MakeTimestampLiteralFromDate(QDateTime(QDate::currentDate(), QTime(8, id)), TestDbSession().db->kind);
        // The added columns have mixed-case names and are quoted, as PostgreSQL folds unquoted
        // names to lower case. The fixed names are written unquoted and fold alike wherever they
        // are used that way.
        DbStatement s(QStringLiteral("INSERT INTO TBMAINZY (CID, CTIME, CIMAGE, %1, %2, %3) VALUES (?, %4, '', ?, ?, ?)")
                          .arg(QuoteIdentifier("Count", TestDbSession().db->kind), QuoteIdentifier("Note", TestDbSession().db->kind),
                               QuoteIdentifier("Weight", TestDbSession().db->kind), time.text),
                      {DbValue::Integer(id)});
        // Parameters bind by position. The time expression stands second in VALUES and may bring
        // parameters of its own, so they must go in after the id and before Count, Note and
        // Weight.
        s.parameters.insert(s.parameters.end(), time.parameters.begin(), time.parameters.end());
        s.parameters.insert(s.parameters.end(), {DbValue::Integer(id), DbValue::Text(QStringLiteral("n%1").arg(id)),
                                                 DbValue::Double(id / 2.0)});
        const DbError error = TestDbSession().db->ExecuteSQL(s);
        // A fatal assertion leaves just this helper, not the caller; after a failed insert SetUp
        // goes on and stops at its own row count.
        ASSERT_FALSE(error.Failed()) << FormatDbException(error).toStdString();
    }

    // Posts the request as a message, so nothing has changed until ProcessEvents delivers it;
    // without that the caller would read the old rows.
    void Query()
    {
        PostMessage(Frame(), wm::DbRequery, 0);
        ProcessEvents();
    }

    // Place of a column in the shown table, counted from 0, or -1 when it is hidden or unknown.
    // Suits table cells and menuColumn; use IndexOf for the columns vector.
    int Position(const char* name) const
    {
        for (const DbColumn& c : TestDbSession().db->columns)
            if (c.name == QString::fromUtf8(name))
                return c.visible ? c.order : -1;
        return -1;
    }

    // Index in the columns vector, hidden columns included, or -1. It differs from Position once
    // the order changes: with CIMAGE dragged to the front its position is 0 while its index stays
    // 2.
    int IndexOf(const char* name) const
    {
        for (std::size_t i = 0; i < TestDbSession().db->columns.size(); ++i)
            if (TestDbSession().db->columns[i].name == QString::fromUtf8(name))
                return int(i);
        return -1;
    }

    // A hidden or unknown column gives position -1, for which the table has no item, so the result
    // is an empty string, the same as for an empty cell.
    QString Cell(int row, const char* name) const
    {
        const QTableWidgetItem* item = List()->item(row, Position(name));
        return item ? item->text() : QString();
    }

    // A stored configuration value of a column.
    int Config(const char* field, const char* name) const
    {
        // The field goes into the SQL as written, so an expression works as well: COUNT(*) tells
        // whether a column has a configuration row. The name is folded for the database kind to
        // match the stored key.
        return TestDbSession().db->QueryInt(DbStatement(QStringLiteral("SELECT %1 FROM TBCFGPZ WHERE CID = ?").arg(field),
                                               {DbValue::Text(FoldIdentifier(name, TestDbSession().db->kind))}));
    }

    // Asks the frame's update handler, the way a menu does before it shows. For commands on one
    // column the answer depends on menuColumn, so set that first.
    bool Enabled(UINT id) const
    {
        CommandUi ui(id);
        Frame()->RunUpdate(ui);
        return ui.IsEnabled();
    }

    // Sends a real mouse click to the middle of the cell, so selection and in-place editing go
    // through the list's own mouse handling. The column must be shown, as a hidden one has no
    // rectangle to hit.
    void ClickCell(int row, const char* name)
    {
        const QRect rect = List()->visualRect(List()->model()->index(row, Position(name)));
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, rect.center());
        ProcessEvents();
    }

    // The stored value of a record's column as text.
    QString Stored(int id, const char* name) const
    {
        OdbcRecordset recordset(TestDbSession().db->Connection());
        if (recordset.Open(DbStatement(QStringLiteral("SELECT %1 FROM TBMAINZY WHERE CID = %2")
                                           .arg(QuoteIdentifier(name, TestDbSession().db->kind))
                                           .arg(id)))
                .Failed() ||
            recordset.IsEOF())
            return QStringLiteral("<none>");
        return recordset.GetText(0).value_or(QStringLiteral("<null>"));
    }

    static OdbcTestSetup* s_setup;
    static int s_databases;
    // Declared before the main frame, so the fresh data folder is there when the frame is built
    // and goes only after the frame is destroyed.
    FreshDataFolder m_data;
    TestMainFrame m_main;
};

OdbcTestSetup* DbColumnsTest::s_setup = nullptr;
int DbColumnsTest::s_databases = 0;

TEST_P(DbColumnsTest, HideAndChooseTheShownColumns)
{
    MessageBoxRecorder boxes;
    Frame()->menuColumn = Position("Weight");
    EXPECT_TRUE(Enabled(ID_DBCOLUMN_HIDE));
    // A right click beside the items: Modify and Delete have no column.
    Frame()->menuColumn = -1;
    EXPECT_FALSE(Enabled(ID_DBCOLUMN_HIDE));
    EXPECT_FALSE(Enabled(ID_DBCOLUMN_MODIFY));
    EXPECT_FALSE(Enabled(ID_DBCOLUMN_DELETE));
    // Adding and choosing columns concern the table as a whole, so they stay enabled with no
    // column under the mouse.
    EXPECT_TRUE(Enabled(ID_DBCOLUMN_ADD));
    EXPECT_TRUE(Enabled(ID_DBCOLUMN_SELECT));
    Frame()->menuColumn = Position("CTIME");
    EXPECT_FALSE(Enabled(ID_DBCOLUMN_DELETE));
    std::unique_ptr<QMenu> menu = Frame()->BuildColumnMenu();
    ASSERT_TRUE(menu);
    QStringList items;
    for (QAction* action : menu->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(items, QStringList({"&Hide", "&Select...", "-", "&Modify...", "-", "&Add...", "&Delete"}));

    // Hiding the sorted column queries the page again without the sort.
    Frame()->OnColumnClick(Position("Weight"));
    ProcessEvents();
    // Makes sure a sort is really in force; otherwise the check after hiding that it has gone
    // would pass without proving anything.
    ASSERT_FALSE(Frame()->OrderBy().isEmpty());
    Frame()->menuColumn = Position("Weight");
    Frame()->OnHideColumn();
    ProcessEvents();
    EXPECT_TRUE(Frame()->OrderBy().isEmpty());
    EXPECT_FALSE(List()->horizontalHeader()->isSortIndicatorShown());
    EXPECT_EQ(Position("Weight"), -1);
    EXPECT_EQ(Config("CVISIBLE", "Weight"), 0);
    EXPECT_EQ(List()->rowCount(), 3);
    // With Weight gone the columns to its right move up by one, Note from 9 to 8. Finding n1 there
    // shows that the cells moved along with the positions.
    EXPECT_EQ(Cell(0, "Note"), "n1");

    // The chooser keeps two columns shown and stores what changed.
    AnswerDialog<CDbShowDlg>([](CDbShowDlg& dialog) {
        QListWidget* list = dialog.List();
        // Starting at 1 leaves at most the first item checked, one short of the two columns that
        // must stay shown, so OK has to be disabled.
        for (int i = 1; i < list->count(); ++i)
            list->item(i)->setCheckState(Qt::Unchecked);
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(i == 3 || i == 4 ? Qt::Unchecked : Qt::Checked);
        EXPECT_TRUE(dialog.OkButton()->isEnabled());
        dialog.accept();
    });
    Frame()->OnSelectColumns();
    ProcessEvents();
    EXPECT_EQ(Config("CVISIBLE", "Weight"), 0);
    EXPECT_EQ(Config("CVISIBLE", "Count"), 0);
    EXPECT_EQ(Config("CVISIBLE", "Price"), 1);
    // Thirteen columns less the two unchecked ones, Weight and Count, leaves eleven in the table.
    EXPECT_EQ(List()->columnCount(), int(TestDbSession().db->columns.size()) - 2);

    // Hides the leftmost column until two are left. The assertion inside ends the test if Hide is
    // refused too early, which would otherwise keep the loop running for ever.
    while (List()->columnCount() > 2) {
        Frame()->menuColumn = 0;
        ASSERT_TRUE(Enabled(ID_DBCOLUMN_HIDE));
        Frame()->OnHideColumn();
    }
    EXPECT_FALSE(Enabled(ID_DBCOLUMN_HIDE));
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join("|").toStdString();
}

TEST_P(DbColumnsTest, OrdersAndWidthsFromTheHeader)
{
    MessageBoxRecorder boxes;
    // The third header item dragged to the front.
    List()->horizontalHeader()->moveSection(2, 0);
    ProcessEvents();
    EXPECT_EQ(Position("CIMAGE"), 0);
    EXPECT_EQ(Position("CID"), 1);
    EXPECT_EQ(Position("CTIME"), 2);
    // The table's column 0 itself now carries CIMAGE's title, so the table was laid out anew and
    // not just shown with a moved header section. The vector keeps its order, hence index 2.
    EXPECT_EQ(List()->horizontalHeaderItem(0)->text(), TestDbSession().db->columns[2].title);
    EXPECT_EQ(Cell(0, "Note"), "n1");
    // Reconnecting loads the columns from the database again, so the checks after it prove that
    // the new order was stored and not just held in memory.
    ReconnectDb(TestDbSession());
    ProcessEvents();
    ASSERT_TRUE(TestDbSession().frame);
    EXPECT_EQ(Position("CIMAGE"), 0);
    EXPECT_EQ(Position("CID"), 1);
    EXPECT_EQ(Config("CORD", "CTIME"), 2);

    // A divider dragged to 150 px of 1200 usable ones.
    Resize(List()->width() + 1200 - List()->UsableWidth());
    // The list's usable width is smaller than its full width. It has to be exactly 1200 here for
    // the share worked out below to come out even.
    ASSERT_EQ(List()->UsableWidth(), 1200);
    List()->OnHeaderEndTrack(Position("Note"), 150);
    // Widths are stored as millionths of the usable width: 150 / 1200 = 0.125, which is 125000.
    EXPECT_EQ(Config("CWIDTH", "Note"), 125000);
    Resize(List()->width() + 600);
    // A usable width of 1200 + 600 = 1800 gives the column its eighth, 225 pixels. The stored
    // share must not move when the window is resized, or widths would drift.
    EXPECT_EQ(List()->columnWidth(Position("Note")), 1800 / 8);
    EXPECT_EQ(TestDbSession().db->columns[std::size_t(IndexOf("Note"))].width, 125000);
    EXPECT_EQ(DbWidthPerMillion(150, 1200), 125000);
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join("|").toStdString();
}

TEST_P(DbColumnsTest, ModifyAddAndDeleteColumns)
{
    // IDYES is the answer given to each box, which the delete question further down needs in order
    // to go ahead.
    MessageBoxRecorder boxes(IDYES);
    // CTIME's title: only CNAME changes, and the header at once.
    Frame()->menuColumn = Position("CTIME");
    AnswerDialog<CDbColumnDlg>([](CDbColumnDlg& dialog) {
        dialog.TitleEdit()->setText("Taken at");
        dialog.accept();
    });
    // Kept for comparison: a new title needs no change to the table, so the same window must still
    // be there afterwards.
    CDbFrame* frame = Frame();
    Frame()->OnModifyColumn();
    EXPECT_EQ(TestDbSession().frame, frame);
    EXPECT_EQ(List()->horizontalHeaderItem(Position("CTIME"))->text(), "Taken at");
    EXPECT_EQ(TestDbSession().db->QueryInt(DbStatement(QStringLiteral("SELECT COUNT(*) FROM TBCFGPZ WHERE CNAME = ? AND CID = ?"),
                                              {DbValue::Text("Taken at"),
                                               DbValue::Text(FoldIdentifier("CTIME", TestDbSession().db->kind))})),
              1);

    // The index of Weight switched on and off.
    for (const bool indexed : {true, false}) {
        Frame()->menuColumn = Position("Weight");
        AnswerDialog<CDbColumnDlg>([indexed](CDbColumnDlg& dialog) {
            EXPECT_FALSE(dialog.IdentifierEdit()->isEnabled());
            dialog.IndexBox()->setChecked(indexed);
            dialog.accept();
        });
        // The second pass takes the index off again, so each direction is tested from a known
        // state and Weight ends as it began.
        Frame()->OnModifyColumn();
        EXPECT_EQ(TestDbSession().db->columns[std::size_t(IndexOf("Weight"))].indexed, indexed);
    }
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join("|").toStdString();
    // Loads the columns from the database once more, so the last check rests on what is stored and
    // not on the value the dialog left in memory.
    TestDbSession().db->LoadColumns();
    EXPECT_FALSE(TestDbSession().db->columns[std::size_t(IndexOf("Weight"))].indexed);

    // The digits of a decimal column change where the server can change its type.
    const bool embedded = GetParam() == Kind::Embedded;
    Frame()->menuColumn = Position("Price");
    AnswerDialog<CDbColumnDlg>([embedded](CDbColumnDlg& dialog) {
        EXPECT_EQ(dialog.ScaleEdit()->isEnabled(), !embedded);
        // Setting the text from code works even on a disabled field, so the embedded case also
        // proves that the dialog's 3 is ignored there and the scale stays 2.
        dialog.ScaleEdit()->setText("3");
        dialog.accept();
    });
    Frame()->OnModifyColumn();
    ProcessEvents();
    ASSERT_TRUE(TestDbSession().frame);
    EXPECT_EQ(TestDbSession().db->columns[std::size_t(IndexOf("Price"))].scale, embedded ? 2 : 3);
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join("|").toStdString();

    // A failed Add leaves no configuration row behind.
    ASSERT_FALSE(TestDbSession().db->ExecuteSQL(DbStatement(QStringLiteral("ALTER TABLE TBMAINZY ADD %1 %2")
                                                       .arg(QuoteIdentifier("Extra", TestDbSession().db->kind),
                                                            SqlTypeName(TestDbSession().db->kind, DbTypeText))))
                     .Failed());
    // The table already has an Extra column, added without the configuration knowing. Adding it
    // again therefore fails on the duplicate name: one box, the same window and no row for Extra.
    AnswerDialog<CDbColumnDlg>([](CDbColumnDlg& dialog) {
        dialog.IdentifierEdit()->setText("Extra");
        dialog.accept();
    });
    frame = Frame();
    Frame()->OnAddColumn();
    ProcessEvents();
    EXPECT_EQ(boxes.Texts().size(), 1);
    EXPECT_EQ(TestDbSession().frame, frame);
    EXPECT_EQ(Config("COUNT(*)", "Extra"), 0);
    EXPECT_EQ(IndexOf("Extra"), -1);
    boxes.Clear();

    // A decimal column with 2 places: the table changes and the window comes again.
    AnswerDialog<CDbColumnDlg>([](CDbColumnDlg& dialog) {
        dialog.IdentifierEdit()->setText("Mass");
        dialog.SelectType(DbTypeDecimal);
        dialog.ScaleEdit()->setText("2");
        dialog.accept();
    });
    Frame()->OnAddColumn();
    ProcessEvents();
    // A successful change to the table brings up another window, so the frame has to be checked
    // and fetched again here.
    ASSERT_TRUE(TestDbSession().frame);
    ASSERT_GE(Position("Mass"), 0);
    EXPECT_EQ(TestDbSession().db->columns[std::size_t(IndexOf("Mass"))].scale, 2);
    EXPECT_EQ(List()->horizontalHeaderItem(Position("Mass"))->text(), "Mass");

    // Delete asks, then removes the configuration row and the column.
    for (const char* fixed : {"CID", "CTIME", "CIMAGE"}) {
        Frame()->menuColumn = Position(fixed);
        EXPECT_FALSE(Enabled(ID_DBCOLUMN_DELETE)) << fixed;
    }
    Frame()->menuColumn = Position("Mass");
    ASSERT_TRUE(Enabled(ID_DBCOLUMN_DELETE));
    boxes.Clear();
    Frame()->OnDeleteColumn();
    ProcessEvents();
    // Exactly one box, the question: a failed statement would have added a second with the
    // driver's text.
    EXPECT_EQ(boxes.Texts(), QStringList{Key("ids_dbdelc")});
    EXPECT_EQ(IndexOf("Mass"), -1);
    EXPECT_EQ(Config("COUNT(*)", "Mass"), 0);

    // A statement that fails: the driver's text, the column stays, no reconnection.
    ASSERT_FALSE(TestDbSession().db->ExecuteSQL(DbStatement(QStringLiteral("ALTER TABLE TBMAINZY DROP COLUMN %1")
                                                       .arg(QuoteIdentifier("Shape", TestDbSession().db->kind))))
                     .Failed());
    frame = Frame();
    Frame()->menuColumn = Position("Shape");
    boxes.Clear();
    Frame()->OnDeleteColumn();
    ProcessEvents();
    // The first box is the question, the second the driver's error, since the column was already
    // dropped from the table. The configuration row must outlive the failure, or the window and
    // its configuration would disagree.
    ASSERT_EQ(boxes.Texts().size(), 2);
    EXPECT_EQ(TestDbSession().frame, frame);
    EXPECT_GE(IndexOf("Shape"), 0);
    EXPECT_EQ(Config("COUNT(*)", "Shape"), 1);
}

TEST_P(DbColumnsTest, CellsEditedInPlace)
{
    MessageBoxRecorder boxes;
    List()->clearSelection();
    // Fixed and file cells select their row.
    for (const char* name : {"CID", "CTIME"}) {
        ClickCell(1, name);
        // The editor may exist from an earlier edit and merely be hidden, so both a null and an
        // invisible one count as not editing.
        EXPECT_FALSE(List()->TextEditor() && List()->TextEditor()->isVisible()) << name;
        EXPECT_TRUE(List()->item(1, 0)->isSelected()) << name;
        List()->clearSelection();
    }

    struct Row
    {
        const char* column;
        const char* typed;
        QString box;       // the refusal, or empty
        const char* shown; // cell text afterwards (null: unchanged)
        // Text expected in the table afterwards; null leaves the stored value unchecked.
        const char* stored;
    };
    const QString small = IntRangeText(-32768, 32767);
    // The entries run in order on the same record (id 1) and build on each other. Count starts at
    // 1, so both refusals leave 1 before the empty text stores 0; Weight is 1500 from its first
    // entry, and the refused abc must leave it so. O'Neil shows that a quote survives the UPDATE.
    const Row rows[] = {
        {"Count", "40000", small, nullptr, "1"},
        {"Count", "12x", Key("ids_integerinvalid"), nullptr, "1"},
        {"Count", "", {}, "0", "0"},
        {"Weight", "1.5e3", {}, "1.5e3", "1500"},
        {"Weight", "abc", Key("ids_inputv"), nullptr, "1500"},
        {"Price", "7", {}, "7.00", nullptr},
        {"Price", "", {}, "0.00", nullptr},
        {"Note", "O'Neil", {}, "O'Neil", "O'Neil"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.column) + " " + r.typed);
        boxes.Clear();
        const QString before = Cell(0, r.column);
        ClickCell(0, r.column);
        QLineEdit* edit = List()->TextEditor();
        ASSERT_TRUE(edit && edit->isVisible());
        EXPECT_EQ(edit->objectName(), "3");
        // A click that opens an editor must not select the row as well; the fixed cells tested
        // above do the opposite.
        EXPECT_FALSE(List()->item(0, 0)->isSelected());
        edit->setText(QString::fromUtf8(r.typed));
        QTest::keyClick(edit, Qt::Key_Return);
        ProcessEvents();
        EXPECT_FALSE(edit->isVisible());
        EXPECT_EQ(boxes.Texts(), r.box.isEmpty() ? QStringList() : QStringList{r.box});
        EXPECT_EQ(Cell(0, r.column), r.shown ? QString::fromUtf8(r.shown) : before);
        if (r.stored) {
            // A driver may write a whole double with a decimal, so 1500.0 is cut to 1500 before
            // comparing.
            QString stored = Stored(1, r.column);
            if (stored.endsWith(".0"))
                stored.chop(2);
            EXPECT_EQ(stored, QString::fromUtf8(r.stored));
        }
    }

    // A number with the user's decimal separator.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ClickCell(0, "Weight");
    List()->TextEditor()->setText("2,5");
    QTest::keyClick(List()->TextEditor(), Qt::Key_Return);
    // The default locale holds for the whole process, so it is set to C before anything else reads
    // or formats a number.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(Stored(1, "Weight"), "2.5");
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join("|").toStdString();

    // Esc leaves the cell; a refill ends an edit without storing it.
    for (const bool refill : {false, true}) {
        ClickCell(1, "Note");
        ASSERT_TRUE(List()->TextEditor());
        List()->TextEditor()->setText("changed");
        // Both ways out of the edit must drop the typed text: filling the page again and pressing
        // Esc. Row 1 is the record with id 2, so n2 has to remain in the cell and in the table.
        if (refill)
            Frame()->GoToPage(0);
        else
            QTest::keyClick(List()->TextEditor(), Qt::Key_Escape);
        ProcessEvents();
        EXPECT_EQ(Cell(1, "Note"), "n2");
        EXPECT_EQ(Stored(2, "Note"), "n2");
    }
    // A divider dragged with the mouse stores the edit first, then the width.
    ClickCell(1, "Note");
    List()->TextEditor()->setText("dragged");
    QHeaderView* header = List()->horizontalHeader();
    const int note = Position("Note");
    // The last pixel inside the section, where the header takes a press as a resize: a section at
    // 300 that is 100 wide gives 399.
    const int divider = header->sectionViewportPosition(note) + header->sectionSize(note) - 1;
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(divider, y));
    QTest::mouseMove(header->viewport(), QPoint(divider + 40, y));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(divider + 40, y));
    ProcessEvents();
    EXPECT_EQ(Stored(2, "Note"), "dragged");
    EXPECT_EQ(Config("CWIDTH", "Note"), DbWidthPerMillion(header->sectionSize(note), List()->UsableWidth()));
    // Guards the comparison above, which two zeros would also satisfy.
    EXPECT_NE(Config("CWIDTH", "Note"), 0);

    // Focus leaving the list stores the edit.
    m_main.Window()->show();
    // Focus events reach widgets only in an active window, so the main window must be shown and
    // active before the test can move focus out of the editor.
    m_main.Window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.Window()));
    ClickCell(1, "Note");
    ASSERT_TRUE(List()->TextEditor());
    List()->TextEditor()->setFocus();
    List()->TextEditor()->setText("left");
    Frame()->PageEdit()->setFocus();
    ProcessEvents();
    EXPECT_EQ(Stored(2, "Note"), "left");
    EXPECT_EQ(Cell(1, "Note"), "left");

    // A bit cell: the second item stores 0.
    ClickCell(1, "Ok");
    QComboBox* combo = List()->ValueEditor();
    ASSERT_TRUE(combo);
    EXPECT_FALSE(combo->isEditable());
    combo->setCurrentIndex(1);
    QTest::keyClick(combo, Qt::Key_Return);
    // The key press is delivered directly, not queued, so the cell can be read without processing
    // events first.
    EXPECT_EQ(Cell(1, "Ok"), Key("ids_false"));
    // The two drivers may spell a false bit differently, as 0 or as false; both are accepted.
    EXPECT_TRUE(Stored(2, "Ok") == "0" || Stored(2, "Ok") == "false") << Stored(2, "Ok").toStdString();

    // Value lists: the enumeration takes no typing, the other list does.
    ClickCell(1, "Colour");
    ASSERT_TRUE(List()->ValueEditor());
    EXPECT_FALSE(List()->ValueEditor()->isEditable());
    EXPECT_EQ(List()->ValueEditor()->count(), 2);
    ClickCell(1, "Shape");
    ASSERT_TRUE(List()->ValueEditor());
    EXPECT_TRUE(List()->ValueEditor()->isEditable());
    // Oval is not among Round and Square, so storing it proves that the list only suggests values
    // here.
    List()->ValueEditor()->setEditText("Oval");
    QTest::keyClick(List()->ValueEditor(), Qt::Key_Return);
    EXPECT_EQ(Stored(2, "Shape"), "Oval");

    // A date cell without a date opens at today.
    ClickCell(2, "Day");
    ASSERT_TRUE(List()->DateEditor());
    EXPECT_EQ(List()->DateEditor()->date(), QDate::currentDate());
    List()->DateEditor()->setDate(QDate(2024, 2, 29));
    QTest::keyClick(List()->DateEditor(), Qt::Key_Return);
    // Only the start is compared, since a driver may return a time after the date.
    EXPECT_TRUE(Stored(3, "Day").startsWith("2024-02-29")) << Stored(3, "Day").toStdString();
    EXPECT_EQ(Cell(2, "Day"), "2024-02-29");

    // An UPDATE that fails: the driver's text and the old cell text.
    ASSERT_FALSE(TestDbSession().db->ExecuteSQL(DbStatement(QStringLiteral("ALTER TABLE TBMAINZY DROP COLUMN %1")
                                                       .arg(QuoteIdentifier("Note", TestDbSession().db->kind))))
                     .Failed());
    // The window still shows Note although the table has lost it, so the editor opens as usual and
    // the UPDATE fails. The cell must return to n3, or it would show a value that was never
    // stored.
    boxes.Clear();
    ClickCell(2, "Note");
    List()->TextEditor()->setText("lost");
    QTest::keyClick(List()->TextEditor(), Qt::Key_Return);
    EXPECT_EQ(boxes.Texts().size(), 1);
    EXPECT_EQ(Cell(2, "Note"), "n3");
}

// A new user's road: View > Database > Setup > New..., the wizard with one
// column, Finish; the database exists, its window shows the column, and the next
// start connects to it. New again (after Drop) finds the database there.
class DbNewTest : public testing::TestWithParam<Kind>
{
protected:
    // Unlike the fixture above, this creates no database; the test itself has to make it through
    // the wizard, starting from a profile without connection settings.
    void SetUp() override
    {
        static OdbcTestSetup setup;
        parlo_init(SourceDir() + QStringLiteral("/res/parlo"), QStringLiteral("en"));
        AppProfile().DeleteSection(QStringLiteral("Db"));
        const QString driver = GetParam() == Kind::Embedded ? OdbcTestSetup::kSqlite : OdbcTestSetup::kPostgres;
        if (!setup.HasDriver(driver))
            SkipOrFailWithoutTool("the ODBC driver " << driver.toStdString() << " is not installed");
        if (GetParam() == Kind::Postgres) {
            PostgresServer& server = PostgresServer::Shared();
            if (!server.SkipReason().isEmpty())
                SkipOrFailWithoutTool(server.SkipReason().toStdString());
            ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
        }
    }

    void TearDown() override
    {
        OnDbDisconnect(TestDbSession());
        ProcessEvents();
    }

    // Runs New through its menu command, filling the wizard.
    void RunNew()
    {
        const bool postgres = GetParam() == Kind::Postgres;
        // The handler is set before OnDbNew because the wizard is modal: all the filling happens
        // while that call is still running.
        AnswerDialog<CDbSheet>([postgres](CDbSheet& sheet) {
            CDbStep1Page* step1 = sheet.Step1();
            // The page's fields carry their numeric control ids as object names, so they are found
            // by the id written as text.
            auto field = [step1](int id) { return step1->findChild<QLineEdit*>(QString::number(id)); };
            auto* drivers = step1->findChild<QComboBox*>(QString::number(COdbcSourceImpl::kDriverId));
            if (postgres) {
                PostgresServer& server = PostgresServer::Shared();
                drivers->setCurrentIndex(drivers->findText(OdbcTestSetup::kPostgres));
                field(COdbcSourceImpl::kHostId)->setText(server.Host());
                field(COdbcSourceImpl::kUserId)->setText(server.User());
                field(COdbcSourceImpl::kPasswordId)->setText(server.Password());
            } else {
                EXPECT_EQ(drivers->currentText(), OdbcTestSetup::kSqlite);
            }
            EXPECT_EQ(field(COdbcSourceImpl::kDatabaseId)->text(), "DIMAGE");
            // Stored with the connection settings; the automatic connection tested later depends
            // on it.
            step1->findChild<QCheckBox*>(QString::number(COdbcSourceImpl::kAutoConnectId))->setChecked(true);
            sheet.next();
            // Again set before the dialog opens: OnAdd runs it modally on top of the wizard, and
            // its handler looks for a different type than the one now running.
            AnswerDialog<CDbColumnDlg>([](CDbColumnDlg& dialog) {
                dialog.IdentifierEdit()->setText("Weight");
                dialog.SelectType(DbTypeDouble);
                dialog.accept();
            });
            sheet.Step2()->OnAdd();
            // The wizard starts with the three fixed columns, and Weight makes four.
            EXPECT_EQ(sheet.Step2()->columns.size(), 4u);
            sheet.accept();
        });
        OnDbNew(TestDbSession());
        ProcessEvents();
    }

    FreshDataFolder m_data;
    TestMainFrame m_main;
};

TEST_P(DbNewTest, ANewDatabaseFromTheWizard)
{
    MessageBoxRecorder boxes(IDYES);
    RunNew();
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join("|").toStdString();
    ASSERT_TRUE(TestDbSession().db && TestDbSession().db->IsOpen());
    ASSERT_TRUE(TestDbSession().frame);
    ASSERT_EQ(TestDbSession().db->columns.size(), 4u);
    // The fixed columns take indexes 0 to 2, so the added one is at 3.
    EXPECT_EQ(TestDbSession().db->columns[3].name, "Weight");
    EXPECT_EQ(TestDbSession().frame->List()->columnCount(), 4);
    if (GetParam() == Kind::Embedded) {
        EXPECT_TRUE(QFile::exists(EmbeddedDatabasePath(m_data.Path() + "/Drovetta/Norvane", "DIMAGE")));
    }

    // The next start connects by itself.
    OnDbDisconnect(TestDbSession());
    ProcessEvents();
    // Checks that the wizard's check box reached the profile, which separates a setting that was
    // not saved from a connection that failed.
    ASSERT_EQ(AppProfile().GetInt("Db", "AutoConnect", 0), 1);
    OnDbAutoConnect(TestDbSession());
    ASSERT_TRUE(TestDbSession().db && TestDbSession().db->IsOpen());
    EXPECT_EQ(TestDbSession().db->columns.size(), 4u);

    // New again on the same database: the existing database is no failure.
    OnDbDrop(TestDbSession());
    ProcessEvents();
    // Boxes shown while dropping don't matter here; clearing them leaves just those of the second
    // run to be checked.
    boxes.Clear();
    RunNew();
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join("|").toStdString();
    ASSERT_TRUE(TestDbSession().db && TestDbSession().db->IsOpen());
    // Still four: running the wizard on the existing database must not enter the columns a second
    // time.
    EXPECT_EQ(TestDbSession().db->columns.size(), 4u);
}

// Runs the test once per kind and names each run after it, as in
// Kinds/DbNewTest.ANewDatabaseFromTheWizard/Embedded, so one kind can be picked with a test
// filter.
INSTANTIATE_TEST_SUITE_P(Kinds, DbNewTest, testing::Values(Kind::Embedded, Kind::Postgres),
                         [](const testing::TestParamInfo<Kind>& info) {
                             return info.param == Kind::Embedded ? "Embedded" : "Postgres";
                         });

// The prefix Kinds can be used again because GoogleTest joins it with the fixture's name, which
// keeps the two suites apart.
INSTANTIATE_TEST_SUITE_P(Kinds, DbColumnsTest, testing::Values(Kind::Embedded, Kind::Postgres),
                         [](const testing::TestParamInfo<Kind>& info) {
                             return info.param == Kind::Embedded ? "Embedded" : "Postgres";
                         });

} // namespace
