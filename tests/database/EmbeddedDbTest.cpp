// The embedded database through the real ODBC driver, with the real main frame and
// application object: creation, the schema the sqlite3 tool finds, connecting,
// loading the columns, the lifecycle of the current connection, and Drop.

#include "tests/database/TestDbSession.h"
#include "database/Db.h"
#include "database/DbConnectDlg.h"
#include "database/DbCreate.h"
#include "database/DbFrame.h"
#include "database/DbStorage.h"
#include "libs/parlo/parlo.h"
#include "platform/Messages.h"
#include "platform/CommandRouter.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/database/DbChecks.h"
#include "tests/support/EventLoop.h"
#include "tests/support/OdbcTestSetup.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/TestMainFrame.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/SkipOrFail.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QProcess>
#include <QDir>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace {

// The fixed columns and three of the user's: "Weight" (double, indexed), "Order"
// (text, indexed, a reserved word) and "Mass" (decimal, two places).
std::vector<DbColumn> SampleColumns()
{
    std::vector<DbColumn> columns;
    AddFixedColumns(columns);
    auto add = [&](const char* name, std::int16_t type, bool indexed, int scale) {
        DbColumn column;
        column.name = QString::fromUtf8(name);
        column.title = column.name + QStringLiteral(" title");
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

class EmbeddedDbTest : public testing::Test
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
        if (!s_setup->HasDriver(OdbcTestSetup::kSqlite))
            SkipOrFailWithoutTool("the SQLite ODBC driver (libsqliteodbc) is not installed");
        AppProfile().DeleteSection(QStringLiteral("Db"));
    }

    void TearDown() override
    {
        OnDbDisconnect(TestDbSession());
        ProcessEvents();
    }

    QString File(const QString& name) const { return EmbeddedDatabasePath(m_data.Path() + "/Drovetta/Norvane", name); }

    bool Create(const QString& name)
    {
        TestOdbcSource source(OdbcTestSetup::kSqlite, QString(), QString(), QString(), name);
        return CreateImageDatabase(TestDbSession(), source, SampleColumns());
    }

    void StoreSettings(const QString& name)
    {
        AppProfile().WriteString("Db", "Source", OdbcTestSetup::kSqlite);
        AppProfile().WriteString("Db", "Db", name);
    }

    static OdbcTestSetup* s_setup;
    FreshDataFolder m_data;
    TestMainFrame m_main;
};

OdbcTestSetup* EmbeddedDbTest::s_setup = nullptr;

TEST_F(EmbeddedDbTest, CreationMakesTheFileTheSchemaAndTheWindow)
{
    MessageBoxRecorder boxes;
    ASSERT_TRUE(Create("DIMAGE")) << boxes.Texts().join('\n').toStdString();
    EXPECT_TRUE(boxes.Boxes().empty());
    const QString file = File("DIMAGE");
    ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    // The user's pictures and records: the file is the user's alone, made so by the
    // program rather than by the driver (which would follow the umask).
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    EXPECT_EQ(RunSqlite3(file, "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'TB%' ORDER BY name"),
              "TBCFGPZ\nTBIMGTX\nTBMAINZY");
    EXPECT_EQ(RunSqlite3(file, "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'INDEX%' ORDER BY name"),
              "INDEXCTIME\nINDEXOrder\nINDEXWeight");
    EXPECT_EQ(RunSqlite3(file, "SELECT CORD, CDEF, CVLIST FROM TBCFGPZ WHERE CID = '@VER'"),
              "-1||{c4f30363-df7b-4727-add9-238454d9bb41}");
    EXPECT_EQ(RunSqlite3(file, "SELECT CID, CNAME, CTYPE, CDEF, CORD FROM TBCFGPZ WHERE CID <> '@VER' ORDER BY CORD"),
              "CID|ID|-16|~|0\nCTIME|Time|11|~|1\nCIMAGE|Images|-8|~|2\n"
              "Weight|Weight title|8||3\nOrder|Order title|-8||4\nMass|Mass title|3||5");

    // The new connection is current, its columns loaded, its window open.
    ASSERT_TRUE(TestDbSession().db);
    EXPECT_EQ(TestDbSession().db->kind, DbmsSqlite);
    ASSERT_TRUE(TestDbSession().frame);
    EXPECT_EQ(m_main.MdiClient()->activeSubWindow()->widget(), TestDbSession().frame);
    EXPECT_EQ(TestDbSession().frame->windowTitle(), parlo_string("ids_db"));
    ProcessEvents();
    EXPECT_GE(m_main.CountOf(wm::StatusLayoutDatabase, 1), 1);

    const std::vector<DbColumn>& columns = TestDbSession().db->columns;
    ASSERT_EQ(columns.size(), 6u);
    const char* titles[] = {"ID", "Time", "Images", "Weight title", "Order title", "Mass title"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(columns[i].title, QString::fromUtf8(titles[i]));
        EXPECT_EQ(columns[i].width, 166666);
        EXPECT_EQ(columns[i].order, i);
    }
    EXPECT_EQ(columns[3].type, DbTypeDouble);
    EXPECT_EQ(columns[4].type, DbTypeText);
    EXPECT_EQ(columns[5].type, DbTypeDecimal);
    EXPECT_EQ(columns[5].scale, 2);
    EXPECT_TRUE(columns[3].indexed);
    EXPECT_TRUE(columns[4].indexed);
    EXPECT_FALSE(columns[5].indexed);

    // Connect while connected only brings the window forward.
    CDb* const db = TestDbSession().db;
    CDbFrame* const frame = TestDbSession().frame;
    OnDbConnect(TestDbSession());
    EXPECT_EQ(TestDbSession().db, db);
    EXPECT_EQ(TestDbSession().frame, frame);
    EXPECT_TRUE(boxes.Boxes().empty());

    // Disconnect closes the window and ends the connection.
    OnDbDisconnect(TestDbSession());
    EXPECT_EQ(TestDbSession().db, nullptr);
    EXPECT_EQ(TestDbSession().frame, nullptr); // at once, before the window is deleted
    ProcessEvents();
    EXPECT_TRUE(m_main.MdiClient()->subWindowList().isEmpty());
    EXPECT_EQ(m_main.CountOf(wm::ChildFrameDestroyed, 0), 1);
}

TEST_F(EmbeddedDbTest, ConnectAsksForTheSettingsThenOpensTheWindow)
{
    MessageBoxRecorder boxes;
    ASSERT_TRUE(Create("Pics"));
    OnDbDisconnect(TestDbSession());
    ProcessEvents();
    // The user picks the embedded driver and names the database; Cancel changes
    // nothing, OK connects.
    for (const bool accept : {false, true}) {
        QTimer::singleShot(0, [accept] {
            auto* dialog = qobject_cast<CDbConnectDlg*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            dialog->Item<QComboBox>(COdbcSourceImpl::kDriverId)->setCurrentText(OdbcTestSetup::kSqlite);
            dialog->Item<QLineEdit>(COdbcSourceImpl::kDatabaseId)->setText("Pics");
            if (accept)
                dialog->OkButton()->click();
            else
                dialog->reject();
        });
        OnDbConnect(TestDbSession());
        ProcessEvents();
        EXPECT_EQ(TestDbSession().db != nullptr, accept);
        EXPECT_EQ(TestDbSession().frame != nullptr, accept);
    }
    ASSERT_TRUE(TestDbSession().db);
    EXPECT_EQ(TestDbSession().db->databaseName, "Pics");
    EXPECT_EQ(AppProfile().GetString("Db", "Db"), "Pics");
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Texts().join('\n').toStdString();
}

// Connect on a fresh profile: the embedded default is offered, and OK makes the
// database the first time, so that a record stored now is there after a restart.
TEST_F(EmbeddedDbTest, TheFirstConnectMakesTheEmbeddedDatabaseAndItsRecordsStay)
{
    MessageBoxRecorder boxes;
    const QString file = File("DIMAGE");
    ASSERT_FALSE(QFileInfo::exists(file));
    auto connect = [] {
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<CDbConnectDlg*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->Item<QComboBox>(COdbcSourceImpl::kDriverId)->currentText(), OdbcTestSetup::kSqlite);
            EXPECT_EQ(dialog->Item<QLineEdit>(COdbcSourceImpl::kDatabaseId)->text(), "DIMAGE");
            dialog->OkButton()->click();
        });
        OnDbConnect(TestDbSession());
        ProcessEvents();
    };
    connect();
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Texts().join('\n').toStdString();
    ASSERT_TRUE(TestDbSession().db);
    ASSERT_TRUE(TestDbSession().frame);
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(TestDbSession().db->columns.size(), 3u);

    // Insert a record, then find it in the window.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->accept();
    });
    std::vector<DbImage> none;
    ASSERT_TRUE(DbInsertImages(TestDbSession(), none)) << boxes.Texts().join('\n').toStdString();
    ProcessEvents();
    TestDbSession().frame->OnQuery(false);
    EXPECT_EQ(TestDbSession().frame->List()->rowCount(), 1);

    // A restart: the connection and its window go, start-up connects from the
    // profile, Connect shows the window with the record.
    OnDbDisconnect(TestDbSession());
    ProcessEvents();
    ASSERT_EQ(TestDbSession().db, nullptr);
    OnDbAutoConnect(TestDbSession()); // as start-up's wm::DbConnect runs it
    ProcessEvents();
    ASSERT_TRUE(TestDbSession().db);
    OnDbConnect(TestDbSession());
    ProcessEvents();
    ASSERT_TRUE(TestDbSession().frame);
    TestDbSession().frame->OnQuery(false);
    EXPECT_EQ(TestDbSession().frame->List()->rowCount(), 1);
    EXPECT_EQ(RunSqlite3(file, "SELECT COUNT(*) FROM TBMAINZY"), "1");
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Texts().join('\n').toStdString();
}

// Another program (here the sqlite3 tool, as a second copy would) holding the
// embedded file's write lock: a record inserted meanwhile fails within the lock
// wait with a box saying the database is in use, leaves nothing half-written, and
// goes in once the other program has finished; the file stays sound.
TEST_F(EmbeddedDbTest, AnotherProgramHoldingTheFileMakesAWriteWaitThenSaySoWithoutDamage)
{
    MessageBoxRecorder boxes;
    ASSERT_TRUE(Create("DIMAGE")) << boxes.Texts().join('\n').toStdString();
    const QString file = File("DIMAGE");
    QProcess other;
    other.setProcessChannelMode(QProcess::MergedChannels);
    other.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), file});
    ASSERT_TRUE(other.waitForStarted()) << "sqlite3 is not installed";
    other.write("BEGIN EXCLUSIVE;\nINSERT INTO TBCFGPZ (CID, CNAME, CTYPE, CORD) VALUES ('@X', 'x', 0, 99);\n"
                "SELECT 'held';\n");
    QByteArray said;
    while (!said.contains("held") && other.waitForReadyRead(10000 * kSlowBuildFactor))
        said += other.readAll();
    ASSERT_TRUE(said.contains("held")) << said.constData();

    auto insert = [] {
        QTimer::singleShot(0, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->accept();
        });
        std::vector<DbImage> none;
        return DbInsertImages(TestDbSession(), none);
    };
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(insert());
    EXPECT_LT(clock.elapsed(), 20000) << "the program waits only a few seconds";
    ASSERT_FALSE(boxes.Boxes().empty());
    for (const auto& box : boxes.Boxes()) {
        EXPECT_TRUE(box.text.startsWith(parlo_string("ids_dbbusy"))) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains("locked")) << "and the driver's words";
    }

    other.write("COMMIT;\n.quit\n");
    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(10000 * kSlowBuildFactor));
    boxes.Clear();
    ASSERT_TRUE(insert()) << boxes.Texts().join('\n').toStdString();
    ProcessEvents();
    TestDbSession().frame->OnQuery(false);
    EXPECT_EQ(TestDbSession().frame->List()->rowCount(), 1);
    EXPECT_EQ(RunSqlite3(file, "SELECT COUNT(*) FROM TBMAINZY"), "1");
    EXPECT_EQ(RunSqlite3(file, "SELECT CNAME FROM TBCFGPZ WHERE CID = '@X'"), "x") << "the other program's work stays";
    EXPECT_EQ(RunSqlite3(file, "PRAGMA integrity_check"), "ok");
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Texts().join('\n').toStdString();
}

// Two copies connecting at once on a fresh profile: the one that comes second
// finds the file the first has just made, still without its tables. It says so in
// one box, connects to nothing and leaves the file to the first; once the tables
// are there it connects to them.
TEST_F(EmbeddedDbTest, AFileAnotherCopyIsStillMakingIsReportedAndLeftAlone)
{
    MessageBoxRecorder boxes;
    const QString file = File("DIMAGE");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    {
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly)); // as the other copy's first step
    }
    auto connect = [] {
        QTimer::singleShot(0, [] {
            if (auto* dialog = qobject_cast<CDbConnectDlg*>(QApplication::activeModalWidget()))
                dialog->OkButton()->click();
        });
        OnDbConnect(TestDbSession());
        ProcessEvents();
    };
    connect();
    EXPECT_EQ(TestDbSession().db, nullptr);
    ASSERT_EQ(boxes.Boxes().size(), 1u) << boxes.Texts().join('\n').toStdString();
    EXPECT_EQ(boxes.Boxes()[0].text, parlo_string("ids_dbmaking"));
    EXPECT_EQ(QFileInfo(file).size(), 0) << "the other copy's file is not touched";

    // The other copy finishes; the same Connect now reaches its database.
    OnDbDisconnect(TestDbSession());
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(Create("DIMAGE"));
    OnDbDisconnect(TestDbSession());
    ProcessEvents();
    boxes.Clear();
    connect();
    EXPECT_TRUE(TestDbSession().db) << boxes.Texts().join('\n').toStdString();
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Texts().join('\n').toStdString();
}

// A data folder that cannot take the file: the box names the file and the reason,
// and nothing is left behind nor connected.
TEST_F(EmbeddedDbTest, AReadOnlyDataFolderSaysWhyAndLeavesNothing)
{
    const QString file = File("DIMAGE");
    const QString folder = QFileInfo(file).absolutePath();
    ASSERT_TRUE(QDir().mkpath(folder));
    MessageBoxRecorder boxes;
    {
        ReadOnlyFolder locked(folder);
        if (!locked.Holds())
            SkipOrFailWithoutTool("the folder stays writable here");
        QTimer::singleShot(0, [] {
            if (auto* dialog = qobject_cast<CDbConnectDlg*>(QApplication::activeModalWidget()))
                dialog->OkButton()->click();
        });
        OnDbConnect(TestDbSession());
        ProcessEvents();
    }
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const QString text = boxes.Boxes()[0].text;
    EXPECT_TRUE(text.contains(file)) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromLocal8Bit(std::strerror(EACCES)), Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(TestDbSession().db, nullptr);
    EXPECT_EQ(TestDbSession().frame, nullptr);
}

TEST_F(EmbeddedDbTest, AMistypedNameFailsWithTheDriversTextAndMakesNoFile)
{
    MessageBoxRecorder boxes;
    CDb db;
    TestOdbcSource source(OdbcTestSetup::kSqlite, QString(), QString(), QString(), "Missing");
    db.OpenConnection(&source, true);
    EXPECT_FALSE(db.IsOpen());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Boxes()[0].text.contains("State:")) << boxes.Boxes()[0].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(File("Missing")));
}

TEST_F(EmbeddedDbTest, AFailedCreationRollsBackAndKeepsTheCurrentConnection)
{
    MessageBoxRecorder boxes;
    ASSERT_TRUE(Create("Other"));
    CDb* const previous = TestDbSession().db;
    ASSERT_TRUE(previous);

    const QString file = File("Clash");
    bool ok = false;
    RunSqlite3(file, "CREATE TABLE TBIMGTX (x INTEGER)", &ok);
    ASSERT_TRUE(ok);
    EXPECT_FALSE(Create("Clash"));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Boxes()[0].text.contains("TBIMGTX")) << boxes.Boxes()[0].text.toStdString();
    EXPECT_EQ(RunSqlite3(file, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"), "TBIMGTX");
    EXPECT_EQ(TestDbSession().db, previous);

    // A database made while another is open replaces it and its window.
    ASSERT_TRUE(Create("Third"));
    EXPECT_NE(TestDbSession().db, previous);
    EXPECT_EQ(TestDbSession().db->databaseName, "Third");
    ProcessEvents();
    ASSERT_EQ(m_main.MdiClient()->subWindowList().size(), 1);
    EXPECT_EQ(m_main.MdiClient()->subWindowList().front()->widget(), TestDbSession().frame);
}

TEST_F(EmbeddedDbTest, StartUpReconnectionAndMissingSettings)
{
    MessageBoxRecorder boxes;
    ASSERT_TRUE(Create("DIMAGE"));
    OnDbDisconnect(TestDbSession());
    ProcessEvents();

    // The automatic connection at start-up opens no window.
    StoreSettings("DIMAGE");
    OnDbAutoConnect(TestDbSession()); // as start-up's wm::DbConnect runs it
    ProcessEvents();
    ASSERT_TRUE(TestDbSession().db);
    EXPECT_TRUE(TestDbSession().db->IsOpen());
    EXPECT_EQ(TestDbSession().frame, nullptr);
    // Connect then only opens the window, asking nothing.
    CDb* const automatic = TestDbSession().db;
    OnDbConnect(TestDbSession());
    EXPECT_EQ(TestDbSession().db, automatic);
    EXPECT_TRUE(TestDbSession().frame);

    // Reconnection from the profile: the window follows the connection.
    ReconnectDb(TestDbSession());
    ProcessEvents();
    ASSERT_TRUE(TestDbSession().db);
    EXPECT_TRUE(TestDbSession().frame);

    // Failing settings leave no connection.
    StoreSettings("Nowhere");
    boxes.Clear();
    ReconnectDb(TestDbSession());
    ProcessEvents();
    EXPECT_EQ(TestDbSession().db, nullptr);
    EXPECT_EQ(TestDbSession().frame, nullptr);
    EXPECT_EQ(boxes.Boxes().size(), 1u);

    // Settings without a driver, a name, or (on a server) a host make no attempt and
    // show nothing.
    struct Row
    {
        const char *driver, *host, *name;
    };
    const Row rows[] = {{"", "h", "DIMAGE"}, {"SQLite3", "", ""}, {"PostgreSQL Unicode", "", "DIMAGE"},
                        {"SQLite3", "", "../DIMAGE"}};
    boxes.Clear();
    for (const Row& r : rows) {
        AppProfile().WriteString("Db", "Source", r.driver);
        AppProfile().WriteString("Db", "Host", r.host);
        AppProfile().WriteString("Db", "Db", r.name);
        CDb db;
        db.OpenConnection(nullptr, true);
        EXPECT_FALSE(db.IsOpen()) << r.driver << " " << r.name;
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(EmbeddedDbTest, AForeignFormatMarkRefusesTheConnection)
{
    MessageBoxRecorder boxes;
    ASSERT_TRUE(Create("DIMAGE"));
    OnDbDisconnect(TestDbSession());
    bool ok = false;
    RunSqlite3(File("DIMAGE"), "UPDATE TBCFGPZ SET CVLIST = upper(CVLIST) WHERE CID = '@VER'", &ok);
    ASSERT_TRUE(ok);
    StoreSettings("DIMAGE");
    boxes.Clear();
    ReconnectDb(TestDbSession());
    EXPECT_EQ(TestDbSession().db, nullptr);
    EXPECT_EQ(boxes.Texts(), QStringList{parlo_string("ids_dbver")});
}

TEST_F(EmbeddedDbTest, DropAsksThenRemovesTheTablesAndKeepsTheFile)
{
    MessageBoxRecorder boxes(IDNO);
    ASSERT_TRUE(Create("DIMAGE"));
    const QString file = File("DIMAGE");
    CDb* const db = TestDbSession().db;

    CommandUi ui(ID_DATABASE_DROP);
    OnUpdateDbDrop(TestDbSession(), ui);
    EXPECT_TRUE(ui.IsEnabled());
    OnDbDrop(TestDbSession());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, parlo_string("ids_dbdrop"));
    EXPECT_EQ(boxes.Boxes()[0].type & MB_DEFMASK, MB_DEFBUTTON2);
    EXPECT_EQ(TestDbSession().db, db);
    EXPECT_TRUE(TestDbSession().frame);

    // One table is gone already: its failure is shown, the rest still goes.
    bool ok = false;
    RunSqlite3(file, "DROP TABLE TBIMGTX", &ok);
    ASSERT_TRUE(ok);
    boxes.Clear();
    boxes.SetAnswer(IDYES);
    OnDbDrop(TestDbSession());
    ProcessEvents();
    EXPECT_EQ(boxes.Boxes().size(), 2u); // the question and the missing table
    EXPECT_EQ(TestDbSession().db, nullptr);
    EXPECT_EQ(TestDbSession().frame, nullptr);
    EXPECT_TRUE(m_main.MdiClient()->subWindowList().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(RunSqlite3(file, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name LIKE 'TB%'"), "0");
    OnUpdateDbDrop(TestDbSession(), ui);
    EXPECT_FALSE(ui.IsEnabled());
}

TEST_F(EmbeddedDbTest, ParametersRoundTripAndTheStaticCursorJumps)
{
    MessageBoxRecorder boxes;
    ASSERT_TRUE(Create("DIMAGE"));
    CheckValuesAndCursor(*TestDbSession().db);
    EXPECT_TRUE(boxes.Boxes().empty());
}

} // namespace
