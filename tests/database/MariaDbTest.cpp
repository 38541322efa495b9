// The image database on a real MariaDB server started by the test (the MySQL
// family's kind): creation, what the server's client finds, loading the columns,
// values and the cursor, records through the database window, and Drop.

#include "tests/database/TestDbSession.h"
#include "database/Db.h"
#include "database/DbCreate.h"
#include "database/DbFrame.h"
#include "database/DbPassword.h"
#include "database/DbStorage.h"
#include "libs/parlo/parlo.h"
#include "platform/CommandRouter.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/database/DbChecks.h"
#include "tests/database/ServerDbFixture.h"
#include "tests/support/MariaDbServer.h"
#include "tests/support/OdbcTestSetup.h"
#include "tests/support/SkipOrFail.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestMainFrame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace {

// Plugs the MariaDB pieces into ServerDbFixture, which takes this struct as its template argument:
// SetUp checks Driver() and skips or fails with kMissingDriver, and the fixture's Sql() goes
// through Query(), so the tests can check what was written without using the program's own
// connection.
struct MariaDbSide
{
    using Server = MariaDbServer;
    static QString Driver() { return OdbcTestSetup::kMariaDb; }
    static constexpr const char* kMissingDriver = "the MariaDB ODBC driver (odbc-mariadb) is not installed";
    static QString Query(const Server& server, const QString& database, const QString& sql, bool* ok)
    {
        // The fixture's Sql() expects ok to be true, so a failed statement fails the test and
        // shows its output.
        return server.Sql(database, sql, ok);
    }
};

using MariaDbTest = ServerDbFixture<MariaDbSide>;

TEST_F(MariaDbTest, CreationLoadingRecordsAndRefusedConnections)
{
    MessageBoxRecorder boxes;
    ASSERT_TRUE(CreateImageDatabase(TestDbSession(), Source("img"), ServerSampleColumns())) << boxes.Texts().join('\n').toStdString();
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Texts().join('\n').toStdString();
    ASSERT_TRUE(TestDbSession().db);
    EXPECT_EQ(TestDbSession().db->kind, DbmsMySql);
    ASSERT_TRUE(TestDbSession().frame);

    EXPECT_EQ(Sql("img", "SELECT column_name FROM information_schema.columns WHERE table_schema = 'img' AND "
                         "table_name = 'TBMAINZY' ORDER BY ordinal_position"),
              "CID\nCTIME\nCIMAGE\nWeight\nOrder\nMass");
    // CORD matches the position in the loaded vector: Weight has 3 here and is columns[3] below.
    EXPECT_EQ(Sql("img", "SELECT CID, CTYPE, CORD FROM TBCFGPZ WHERE CORD > 2 ORDER BY CORD"),
              "Weight\t8\t3\nOrder\t-8\t4\nMass\t3\t5");
    const std::vector<DbColumn>& columns = TestDbSession().db->columns;
    // Three fixed columns plus three samples. It must hold before indexes 3 to 5 are read.
    ASSERT_EQ(columns.size(), 6u);
    EXPECT_EQ(columns[3].type, DbTypeDouble);
    EXPECT_EQ(columns[5].type, DbTypeDecimal);
    EXPECT_EQ(columns[5].scale, 2);
    EXPECT_TRUE(columns[3].indexed);
    EXPECT_TRUE(columns[4].indexed);
    EXPECT_FALSE(columns[5].indexed);
    CheckValuesAndCursor(*TestDbSession().db);

    // A record stored through the insert dialog shows in the window, also after a
    // new connection from the profile.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->accept();
    });
    // No images are passed, yet one record is expected: both counts below are 1.
    std::vector<DbImage> none;
    ASSERT_TRUE(DbInsertImages(TestDbSession(), none)) << boxes.Texts().join('\n').toStdString();
    ProcessEvents();
    // SetUp deleted the "Db" section, so the settings must be written before the reconnect reads
    // them.
    StoreSettings("img", m_server->Password());
    ReconnectDb(TestDbSession());
    ProcessEvents();
    ASSERT_TRUE(TestDbSession().frame) << boxes.Texts().join('\n').toStdString();
    TestDbSession().frame->OnQuery(false);
    EXPECT_EQ(TestDbSession().frame->List()->rowCount(), 1);
    EXPECT_EQ(Sql("img", "SELECT COUNT(*) FROM TBMAINZY"), "1");

    // A wrong stored password: the driver's text, the connection stays.
    CDb* const before = TestDbSession().db;
    StoreSettings("img", "wrong");
    // Emptied so that the count of one below covers this attempt alone.
    boxes.Clear();
    OnDbAutoConnect(TestDbSession());
    EXPECT_EQ(TestDbSession().db, before);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Boxes()[0].text.contains("denied")) << boxes.Boxes()[0].text.toStdString();
}

TEST_F(MariaDbTest, DropRemovesTheTablesAndEndsTheConnection)
{
    // Answers the question Drop asks with yes. That question is the single box expected below, so
    // an error message would make it two.
    MessageBoxRecorder boxes(IDYES);
    ASSERT_TRUE(CreateImageDatabase(TestDbSession(), Source("gone"), ServerSampleColumns())) << boxes.Texts().join('\n').toStdString();
    OnDbDrop(TestDbSession());
    // Deferred deletions must run before the session's pointers are checked.
    ProcessEvents();
    EXPECT_EQ(boxes.Boxes().size(), 1u) << boxes.Texts().join('\n').toStdString();
    EXPECT_EQ(TestDbSession().db, nullptr);
    EXPECT_EQ(TestDbSession().frame, nullptr);
    // The query connects to "gone" itself, so the database must outlive its tables.
    EXPECT_EQ(Sql("gone", "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = 'gone'"), "0");
}

} // namespace
