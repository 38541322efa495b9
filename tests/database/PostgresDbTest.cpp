// The image database on a real PostgreSQL server started by the test: creation,
// what psql finds, loading the columns, the connections the program refuses, and
// Drop.

#include "database/Db.h"
#include "database/DbCreate.h"
#include "database/DbFrame.h"
#include "database/DbPassword.h"
#include "libs/parlo/parlo.h"
#include "platform/CommandRouter.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/database/DbChecks.h"
#include "tests/support/OdbcTestSetup.h"
#include "tests/support/TestMainFrame.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/SkipOrFail.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

std::vector<DbColumn> SampleColumns()
{
    std::vector<DbColumn> columns;
    AddFixedColumns(columns);
    auto add = [&](const char* name, std::int16_t type, bool indexed, int scale) {
        DbColumn column;
        column.name = QString::fromUtf8(name);
        column.title = column.name;
        column.type = type;
        column.indexed = indexed;
        column.visible = true;
        column.scale = scale;
        columns.push_back(column);
    };
    add("Weight", DbTypeDouble, true, 0);
    add("Order", DbTypeText, true, 0);
    add("Mass", DbTypeDecimal, false, 2);
    return columns;
}

void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class PostgresDbTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static OdbcTestSetup setup;
        s_setup = &setup;
        parlo_init(SourceDir() + QStringLiteral("/res/parlo"), QStringLiteral("en"));
    }

    void SetUp() override
    {
        if (!s_setup->HasDriver(OdbcTestSetup::kPostgres))
            SkipOrFailWithoutTool("the PostgreSQL ODBC driver (odbc-postgresql) is not installed");
        m_server = &PostgresServer::Shared();
        if (!m_server->SkipReason().isEmpty())
            SkipOrFailWithoutTool(m_server->SkipReason().toStdString());
        ASSERT_TRUE(m_server->IsRunning()) << m_server->Error().toStdString();
        AppProfile().DeleteSection(QStringLiteral("Db"));
    }

    void TearDown() override
    {
        OnDbDisconnect();
        Settle();
    }

    TestOdbcSource Source(const QString& database) const
    {
        return TestOdbcSource(OdbcTestSetup::kPostgres, m_server->Host(), m_server->User(), m_server->Password(),
                              database);
    }

    void StoreSettings(const QString& database, const QString& password)
    {
        AppProfile().WriteString("Db", "Source", OdbcTestSetup::kPostgres);
        AppProfile().WriteString("Db", "Host", m_server->Host());
        AppProfile().WriteString("Db", "User", m_server->User());
        AppProfile().WriteString("Db", "Password", EncodeStoredPassword(password));
        AppProfile().WriteString("Db", "Db", database);
    }

    QString Psql(const QString& database, const QString& sql) const
    {
        bool ok = false;
        const QString out = m_server->Psql(database, sql, &ok);
        EXPECT_TRUE(ok) << sql.toStdString() << ": " << out.toStdString();
        return out;
    }

    static OdbcTestSetup* s_setup;
    PostgresServer* m_server = nullptr;
    FreshDataFolder m_data;
    TestMainFrame m_main;
};

OdbcTestSetup* PostgresDbTest::s_setup = nullptr;

TEST_F(PostgresDbTest, CreationLoadingAndRefusedConnections)
{
    MessageBoxRecorder boxes;
    ASSERT_TRUE(CreateImageDatabase(Source("img"), SampleColumns())) << boxes.Texts().join('\n').toStdString();
    EXPECT_TRUE(boxes.Boxes().empty());
    ASSERT_TRUE(CurrentDb);
    EXPECT_TRUE(CurrentDbFrame);
    EXPECT_EQ(CurrentDb->Connection().LoginTimeout(), kDbLoginTimeoutSeconds);

    EXPECT_EQ(Psql("img", "SELECT relname FROM pg_class WHERE relkind = 'S'"), "smainxl");
    EXPECT_EQ(Psql("img", "SELECT column_name FROM information_schema.columns WHERE table_name = 'tbmainzy' "
                          "ORDER BY ordinal_position"),
              "cid\nctime\ncimage\nWeight\nOrder\nMass");
    EXPECT_EQ(Psql("img", "SELECT indexname FROM pg_indexes WHERE tablename = 'tbmainzy' AND indexname LIKE 'index%' "
                          "ORDER BY indexname"),
              "indexctime\nindexorder\nindexweight");
    EXPECT_EQ(Psql("img", "SELECT cid, ctype, cord FROM tbcfgpz WHERE cord > 2 ORDER BY cord"),
              "weight|8|3\norder|-8|4\nmass|3|5");

    const std::vector<DbColumn>& columns = CurrentDb->columns;
    ASSERT_EQ(columns.size(), 6u);
    EXPECT_EQ(columns[3].type, DbTypeDouble);
    EXPECT_EQ(columns[5].type, DbTypeDecimal);
    EXPECT_EQ(columns[5].scale, 2);
    EXPECT_TRUE(columns[3].indexed);
    EXPECT_TRUE(columns[4].indexed);
    EXPECT_FALSE(columns[5].indexed);

    // A BOOLEAN column added outside loads as a bit column.
    Psql("img", "ALTER TABLE tbmainzy ADD COLUMN \"Flag\" BOOLEAN; "
                "INSERT INTO tbcfgpz VALUES ('flag', 'Flag', -7, '', 6, 1, 0, '', 0)");
    StoreSettings("img", m_server->Password());
    ReconnectDb();
    ASSERT_TRUE(CurrentDb) << boxes.Texts().join('\n').toStdString();
    ASSERT_EQ(CurrentDb->columns.size(), 7u);
    EXPECT_EQ(CurrentDb->columns[6].type, DbTypeBit);
    CheckValuesAndCursor(*CurrentDb);
    CDb* const current = CurrentDb;

    // A database of that name exists already: its tables are made in it.
    Psql("postgres", "CREATE DATABASE again");
    ASSERT_TRUE(CreateImageDatabase(Source("again"), SampleColumns())) << boxes.Texts().join('\n').toStdString();
    EXPECT_EQ(Psql("again", "SELECT COUNT(*) FROM tbcfgpz"), "7");
    ReconnectDb(); // back to "img"
    ASSERT_TRUE(CurrentDb);

    // A table in the way: nothing of the schema stays, the connection stays.
    Psql("postgres", "CREATE DATABASE clash");
    Psql("clash", "CREATE TABLE TBIMGTX (x INTEGER)");
    CDb* const before = CurrentDb;
    boxes.Clear();
    EXPECT_FALSE(CreateImageDatabase(Source("clash"), SampleColumns()));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Boxes()[0].text.contains("tbimgtx")) << boxes.Boxes()[0].text.toStdString();
    EXPECT_TRUE(boxes.Boxes()[0].text.contains("State:42P07")) << boxes.Boxes()[0].text.toStdString();
    EXPECT_EQ(Psql("clash", "SELECT relname FROM pg_class WHERE relname IN ('smainxl', 'tbmainzy', 'tbcfgpz')"), "");
    EXPECT_EQ(CurrentDb, before);

    // A wrong stored password: the driver's text, the previous connection stays.
    StoreSettings("img", "wrong");
    boxes.Clear();
    OnDbAutoConnect();
    EXPECT_EQ(CurrentDb, before);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Boxes()[0].text.contains("password")) << boxes.Boxes()[0].text.toStdString();
    (void)current;

    // A format id in upper case is another format.
    Psql("again", "UPDATE tbcfgpz SET cvlist = upper(cvlist) WHERE cid = '@VER'");
    StoreSettings("again", m_server->Password());
    boxes.Clear();
    ReconnectDb();
    EXPECT_EQ(CurrentDb, nullptr);
    EXPECT_EQ(boxes.Texts(), QStringList{parlo_string("ids_dbver")});
}

TEST_F(PostgresDbTest, DropRemovesTablesAndSequenceAndEndsTheConnection)
{
    MessageBoxRecorder boxes(IDYES);
    ASSERT_TRUE(CreateImageDatabase(Source("gone"), SampleColumns())) << boxes.Texts().join('\n').toStdString();
    // The sequence is gone already: its failure is shown, the tables still go.
    Psql("gone", "DROP SEQUENCE smainxl");
    AppCommands().Execute(ID_DATABASE_DROP);
    Settle();
    EXPECT_EQ(boxes.Boxes().size(), 2u) << boxes.Texts().join('\n').toStdString();
    EXPECT_EQ(CurrentDb, nullptr);
    EXPECT_EQ(CurrentDbFrame, nullptr);
    EXPECT_EQ(Psql("gone", "SELECT COUNT(*) FROM pg_class WHERE relname IN ('tbimgtx', 'tbmainzy', 'tbcfgpz')"), "0");
}

TEST_F(PostgresDbTest, PasswordsWithSeparatorsAndNamesWithQuotesStayData)
{
    MessageBoxRecorder boxes;
    // A password that ends the attribute early unless it is braced, and one that
    // closes the braces unless "}" is doubled.
    const QString password = QStringLiteral("a;b}c=d{e");
    Psql("postgres", "CREATE ROLE semi LOGIN SUPERUSER PASSWORD 'a;b}c=d{e'");
    // The server connection that makes the database opens the user's own one.
    Psql("postgres", "CREATE DATABASE semi OWNER semi");
    ASSERT_TRUE(CreateImageDatabase(
        TestOdbcSource(OdbcTestSetup::kPostgres, m_server->Host(), QStringLiteral("semi"), password, "quotes"),
        SampleColumns()))
        << boxes.Texts().join('\n').toStdString();
    ASSERT_TRUE(CurrentDb);

    // A shared database whose writer slipped a quote into a column name: the
    // column is left out, and the other columns' statements stay as they were.
    Psql("quotes", "ALTER TABLE tbmainzy ADD COLUMN \"x\"\" = 1; --\" TEXT; "
                   "INSERT INTO tbcfgpz VALUES ('x\" = 1; --', 'x', -8, '', 6, 1, 0, '', 0); "
                   "INSERT INTO tbmainzy (cid, ctime, cimage, \"Weight\") VALUES (1, now(), 'a', 2.5)");
    AppProfile().WriteString("Db", "Source", OdbcTestSetup::kPostgres);
    AppProfile().WriteString("Db", "Host", m_server->Host());
    AppProfile().WriteString("Db", "User", "semi");
    AppProfile().WriteString("Db", "Password", EncodeStoredPassword(password));
    AppProfile().WriteString("Db", "Db", "quotes");
    boxes.Clear();
    ReconnectDb();
    ASSERT_TRUE(CurrentDb) << boxes.Texts().join('\n').toStdString();
    ASSERT_EQ(CurrentDb->columns.size(), 6u);
    for (const DbColumn& column : CurrentDb->columns)
        EXPECT_FALSE(column.name.contains(u'"')) << column.name.toStdString();
    EXPECT_EQ(Psql("quotes", "SELECT COUNT(*) FROM tbmainzy WHERE \"x\"\" = 1; --\" IS NULL"), "1");
}

} // namespace
