// The image database on a real PostgreSQL server started by the test: creation,
// what psql finds, loading the columns, the connections the program refuses, and
// Drop.

#include "tests/database/TestDbSession.h"
#include "database/Db.h"
#include "database/DbCreate.h"
#include "database/DbFrame.h"
#include "database/DbPassword.h"
#include "libs/parlo/parlo.h"
#include "platform/CommandRouter.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/database/DbChecks.h"
#include "tests/database/ServerDbFixture.h"
#include "tests/support/OdbcTestSetup.h"
#include "tests/support/TestMainFrame.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/SkipOrFail.h"

#include <gtest/gtest.h>


namespace {

struct PostgresSide
{
    using Server = PostgresServer;
    static QString Driver() { return OdbcTestSetup::kPostgres; }
    static constexpr const char* kMissingDriver = "the PostgreSQL ODBC driver (odbc-postgresql) is not installed";
    static QString Query(const Server& server, const QString& database, const QString& sql, bool* ok)
    {
        return server.Psql(database, sql, ok);
    }
};

using PostgresDbTest = ServerDbFixture<PostgresSide>;

TEST_F(PostgresDbTest, CreationLoadingAndRefusedConnections)
{
    MessageBoxRecorder boxes;
    ASSERT_TRUE(CreateImageDatabase(TestDbSession(), Source("img"), ServerSampleColumns())) << boxes.Texts().join('\n').toStdString();
    EXPECT_TRUE(boxes.Boxes().empty());
    ASSERT_TRUE(TestDbSession().db);
    EXPECT_TRUE(TestDbSession().frame);
    EXPECT_EQ(TestDbSession().db->Connection().LoginTimeout(), kDbLoginTimeoutSeconds);

    EXPECT_EQ(Sql("img", "SELECT relname FROM pg_class WHERE relkind = 'S'"), "smainxl");
    EXPECT_EQ(Sql("img", "SELECT column_name FROM information_schema.columns WHERE table_name = 'tbmainzy' "
                          "ORDER BY ordinal_position"),
              "cid\nctime\ncimage\nWeight\nOrder\nMass");
    EXPECT_EQ(Sql("img", "SELECT indexname FROM pg_indexes WHERE tablename = 'tbmainzy' AND indexname LIKE 'index%' "
                          "ORDER BY indexname"),
              "indexctime\nindexorder\nindexweight");
    EXPECT_EQ(Sql("img", "SELECT cid, ctype, cord FROM tbcfgpz WHERE cord > 2 ORDER BY cord"),
              "weight|8|3\norder|-8|4\nmass|3|5");

    const std::vector<DbColumn>& columns = TestDbSession().db->columns;
    ASSERT_EQ(columns.size(), 6u);
    EXPECT_EQ(columns[3].type, DbTypeDouble);
    EXPECT_EQ(columns[5].type, DbTypeDecimal);
    EXPECT_EQ(columns[5].scale, 2);
    EXPECT_TRUE(columns[3].indexed);
    EXPECT_TRUE(columns[4].indexed);
    EXPECT_FALSE(columns[5].indexed);

    // A BOOLEAN column added outside loads as a bit column.
    Sql("img", "ALTER TABLE tbmainzy ADD COLUMN \"Flag\" BOOLEAN; "
                "INSERT INTO tbcfgpz VALUES ('flag', 'Flag', -7, '', 6, 1, 0, '', 0)");
    StoreSettings("img", m_server->Password());
    ReconnectDb(TestDbSession());
    ASSERT_TRUE(TestDbSession().db) << boxes.Texts().join('\n').toStdString();
    ASSERT_EQ(TestDbSession().db->columns.size(), 7u);
    EXPECT_EQ(TestDbSession().db->columns[6].type, DbTypeBit);
    CheckValuesAndCursor(*TestDbSession().db);
    CDb* const current = TestDbSession().db;

    // A database of that name exists already: its tables are made in it.
    Sql("postgres", "CREATE DATABASE again");
    ASSERT_TRUE(CreateImageDatabase(TestDbSession(), Source("again"), ServerSampleColumns())) << boxes.Texts().join('\n').toStdString();
    EXPECT_EQ(Sql("again", "SELECT COUNT(*) FROM tbcfgpz"), "7");
    ReconnectDb(TestDbSession()); // back to "img"
    ASSERT_TRUE(TestDbSession().db);

    // A table in the way: nothing of the schema stays, the connection stays.
    Sql("postgres", "CREATE DATABASE clash");
    Sql("clash", "CREATE TABLE TBIMGTX (x INTEGER)");
    CDb* const before = TestDbSession().db;
    boxes.Clear();
    EXPECT_FALSE(CreateImageDatabase(TestDbSession(), Source("clash"), ServerSampleColumns()));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Boxes()[0].text.contains("tbimgtx")) << boxes.Boxes()[0].text.toStdString();
    EXPECT_TRUE(boxes.Boxes()[0].text.contains("State:42P07")) << boxes.Boxes()[0].text.toStdString();
    EXPECT_EQ(Sql("clash", "SELECT relname FROM pg_class WHERE relname IN ('smainxl', 'tbmainzy', 'tbcfgpz')"), "");
    EXPECT_EQ(TestDbSession().db, before);

    // A wrong stored password: the driver's text, the previous connection stays.
    StoreSettings("img", "wrong");
    boxes.Clear();
    OnDbAutoConnect(TestDbSession());
    EXPECT_EQ(TestDbSession().db, before);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Boxes()[0].text.contains("password")) << boxes.Boxes()[0].text.toStdString();
    (void)current;

    // A format id in upper case is another format.
    Sql("again", "UPDATE tbcfgpz SET cvlist = upper(cvlist) WHERE cid = '@VER'");
    StoreSettings("again", m_server->Password());
    boxes.Clear();
    ReconnectDb(TestDbSession());
    EXPECT_EQ(TestDbSession().db, nullptr);
    EXPECT_EQ(boxes.Texts(), QStringList{parlo_string("ids_dbver")});
}

TEST_F(PostgresDbTest, DropRemovesTablesAndSequenceAndEndsTheConnection)
{
    MessageBoxRecorder boxes(IDYES);
    ASSERT_TRUE(CreateImageDatabase(TestDbSession(), Source("gone"), ServerSampleColumns())) << boxes.Texts().join('\n').toStdString();
    // The sequence is gone already: its failure is shown, the tables still go.
    Sql("gone", "DROP SEQUENCE smainxl");
    OnDbDrop(TestDbSession());
    ProcessEvents();
    EXPECT_EQ(boxes.Boxes().size(), 2u) << boxes.Texts().join('\n').toStdString();
    EXPECT_EQ(TestDbSession().db, nullptr);
    EXPECT_EQ(TestDbSession().frame, nullptr);
    EXPECT_EQ(Sql("gone", "SELECT COUNT(*) FROM pg_class WHERE relname IN ('tbimgtx', 'tbmainzy', 'tbcfgpz')"), "0");
}

TEST_F(PostgresDbTest, PasswordsWithSeparatorsAndNamesWithQuotesStayData)
{
    MessageBoxRecorder boxes;
    // A password that ends the attribute early unless it is braced, and one that
    // closes the braces unless "}" is doubled.
    const QString password = QStringLiteral("a;b}c=d{e");
    Sql("postgres", "CREATE ROLE semi LOGIN SUPERUSER PASSWORD 'a;b}c=d{e'");
    // The server connection that makes the database opens the user's own one.
    Sql("postgres", "CREATE DATABASE semi OWNER semi");
    ASSERT_TRUE(CreateImageDatabase(TestDbSession(), 
        TestOdbcSource(OdbcTestSetup::kPostgres, m_server->Host(), QStringLiteral("semi"), password, "quotes"),
        ServerSampleColumns()))
        << boxes.Texts().join('\n').toStdString();
    ASSERT_TRUE(TestDbSession().db);

    // A shared database whose writer slipped a quote into a column name: the
    // column is left out, and the other columns' statements stay as they were.
    Sql("quotes", "ALTER TABLE tbmainzy ADD COLUMN \"x\"\" = 1; --\" TEXT; "
                   "INSERT INTO tbcfgpz VALUES ('x\" = 1; --', 'x', -8, '', 6, 1, 0, '', 0); "
                   "INSERT INTO tbmainzy (cid, ctime, cimage, \"Weight\") VALUES (1, now(), 'a', 2.5)");
    AppProfile().WriteString("Db", "Source", OdbcTestSetup::kPostgres);
    AppProfile().WriteString("Db", "Host", m_server->Host());
    AppProfile().WriteString("Db", "User", "semi");
    AppProfile().WriteString("Db", "Password", EncodeStoredPassword(password));
    AppProfile().WriteString("Db", "Db", "quotes");
    boxes.Clear();
    ReconnectDb(TestDbSession());
    ASSERT_TRUE(TestDbSession().db) << boxes.Texts().join('\n').toStdString();
    ASSERT_EQ(TestDbSession().db->columns.size(), 6u);
    for (const DbColumn& column : TestDbSession().db->columns)
        EXPECT_FALSE(column.name.contains(u'"')) << column.name.toStdString();
    EXPECT_EQ(Sql("quotes", "SELECT COUNT(*) FROM tbmainzy WHERE \"x\"\" = 1; --\" IS NULL"), "1");
}

} // namespace
