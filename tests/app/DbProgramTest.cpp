// The image database in the whole program as start-up assembles it, on the
// embedded database of a fresh profile: connecting the first time, storing an
// image from its window, finding it in the database window and finding it again
// after the program was started anew; a database another program holds; a data
// folder that cannot take the database file; the thumbnail strip's Insert.

#include "core/BrandInfo.h"
#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "browse/strip/ThumbnailFrame.h"
#include "browse/strip/ThumbnailView.h"
#include "database/Db.h"
#include "database/DbConnectDlg.h"
#include "database/DbFrame.h"
#include "database/DbInsertDlg.h"
#include "database/OdbcSource.h"
#include "libs/parlo/parlo.h"
#include "libs/tessaro/Tessaro.h"
#include "platform/CommandRouter.h"
#include "platform/KnownFolders.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "res/CommandIds.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/OdbcTestSetup.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/SkipOrFail.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "tests/support/EventLoop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

#include <sys/stat.h>

namespace {

// The variable that makes the restart test the second start of the first one's
// program: it names the home folder the first start used.
constexpr char kRestartHome[] = "NORVANE_DB_RESTART_HOME";

// Boxes shown as a user sees them: modal, with their own event loop, answered a
// moment later as Return would. Their texts are kept.
class ModalBoxes
{
public:
    ModalBoxes()
    {
        m_previous = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            m_texts << request.text;
            QMessageBox box(QMessageBox::Warning, request.caption, request.text, QMessageBox::Ok, request.owner);
            QTimer::singleShot(150, &box, [&box] { box.accept(); });
            box.exec();
            return IDOK;
        });
    }
    ~ModalBoxes() { SetMessageBoxHandler(m_previous); }
    const QStringList& Texts() const { return m_texts; }
    QString Joined() const { return m_texts.join(u"\n--\n"); }

private:
    QStringList m_texts;
    MessageBoxHandler m_previous;
};

// Runs `action` on the next modal dialog of type T once it is up.
template <typename T>
void WhenDialog(std::function<void(T*)> action)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(dialog);
        }
    });
    timer->start();
}

// View > Database > Connect... answered with the dialog's own choice, the
// embedded default.
void Connect()
{
    WhenDialog<CDbConnectDlg>([](CDbConnectDlg* dialog) {
        EXPECT_EQ(dialog->Item<QComboBox>(COdbcSourceImpl::kDriverId)->currentText(), OdbcTestSetup::kSqlite);
        EXPECT_EQ(dialog->Item<QLineEdit>(COdbcSourceImpl::kDatabaseId)->text(), "DIMAGE");
        dialog->OkButton()->click();
    });
    ASSERT_TRUE(Program::Trigger(ID_DATABASE_CONNECT));
    ProcessEvents(100);
}

// View > Database > Insert... from the active image window, the values as offered.
bool Insert()
{
    WhenDialog<CDbInserDlg>([](CDbInserDlg* dialog) { dialog->accept(); });
    const bool ran = Program::Trigger(ID_DATABASE_INSERT);
    ProcessEvents(300);
    return ran;
}

// The database window's search: the column, the text, then Return in the text box.
int Search(const QString& column, const QString& text)
{
    CDbFrame* frame = Program::App().Database().frame;
    if (!frame)
        return -1;
    auto* columns = frame->ColumnCombo();
    columns->setCurrentIndex(columns->findText(column));
    if (columns->currentIndex() < 0)
        return -1;
    frame->TextCombo()->setEditText(text);
    emit frame->TextCombo()->lineEdit()->returnPressed();
    ProcessEvents(100);
    return frame->List()->rowCount();
}

// The permission bits of a file or folder; -1 when it is missing.
int ModeOf(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 0777) : -1;
}

QString DatabaseFile()
{
    return EmbeddedDatabasePath(qEnvironmentVariable("XDG_DATA_HOME") + "/Drovetta/Norvane", "DIMAGE");
}

class DbProgramTest : public OrdinaryProgramTest
{
protected:
    static void SetUpTestSuite()
    {
        // Before the program starts, so its driver manager reads these drivers.
        static OdbcTestSetup setup;
        s_setup = &setup;
    }

    void SetUp() override
    {
        if (!s_setup->HasDriver(OdbcTestSetup::kSqlite))
            SkipOrFailWithoutTool("the SQLite ODBC driver (libsqliteodbc) is not installed");
        // A second start uses the first start's profile: its settings and its data.
        if (const QString home = qEnvironmentVariable(kRestartHome); !home.isEmpty() && !Program::Started()) {
            qputenv("HOME", home.toUtf8());
            qputenv("XDG_CONFIG_HOME", (home + "/config").toUtf8());
            qputenv("XDG_DATA_HOME", (home + "/data").toUtf8());
            qputenv("XDG_CACHE_HOME", (home + "/cache").toUtf8());
            qputenv("NORVANE_SYSTEM_STORE", (home + "/config/system.reg").toUtf8());
        }
        // Each test starts as on a fresh profile, with no embedded database: one that
        // runs after another in this program finds the file the other filled (the
        // program holds no connection between tests, TearDown disconnects).
        if (Program::Started()) {
            const QFileInfo file(DatabaseFile());
            for (const QString& name : file.dir().entryList({file.fileName() + u'*'}, QDir::Files | QDir::Hidden))
                QFile::remove(file.dir().filePath(name));
        }
        OrdinaryProgramTest::SetUp();
    }

    void TearDown() override
    {
        if (Program::Started() && Program::App().Database().db)
            Program::Trigger(ID_DATABASE_DISCONNECT);
        OrdinaryProgramTest::TearDown();
    }

    CScopeFrame* OpenPicture(const QString& name)
    {
        DibHandle image(DibCreate(48, 32, 24));
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 48 * 3; ++x)
                DibRow(image.get(), y)[x] = std::uint8_t(x + 3 * y);
        ImageFileInfo info;
        ClearImageFileInfo(info);
        const QString path = m_dir.filePath(name);
        EXPECT_EQ(Tessaro_Save(path, image.get(), &info), 1);
        return Program::OpenImage(path);
    }

    static OdbcTestSetup* s_setup;
    QTemporaryDir m_dir;
};

OdbcTestSetup* DbProgramTest::s_setup = nullptr;

// A fresh profile: Connect makes the embedded database, an image stored from its
// window is found in the database window, and a second start of the program on
// the same profile finds it there too.
TEST_F(DbProgramTest, OnAFreshProfileARecordStoredIsFoundAgainAfterARestart)
{
    if (qEnvironmentVariableIsSet(kRestartHome))
        GTEST_SKIP() << "the first start's part runs only as a test of its own";
    ModalBoxes boxes;
    const QString file = DatabaseFile();
    ASSERT_FALSE(QFileInfo::exists(file));
    Connect();
    ASSERT_TRUE(Program::App().Database().db) << boxes.Joined().toStdString();
    ASSERT_TRUE(Program::App().Database().frame);
    EXPECT_TRUE(QFileInfo::exists(file));

    ASSERT_TRUE(OpenPicture("stored.png"));
    ASSERT_TRUE(Insert());
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Joined().toStdString();
    // The user's pictures and records, on a machine others use too: the file (and so
    // its journal, which SQLite makes like it) and its folder are the user's alone.
    EXPECT_EQ(ModeOf(file), 0600);
    EXPECT_EQ(ModeOf(QFileInfo(file).path()), 0700);
    EXPECT_EQ(RunSqlite3(file, "SELECT COUNT(*) FROM TBMAINZY"), "1");
    EXPECT_EQ(RunSqlite3(file, "SELECT COUNT(*) FROM TBIMGTX"), "1");
    EXPECT_EQ(Search("ID", "1"), 1);
    // The main frame's page pane asks the active database window.
    Program::App().Database().frame->Activate();
    ProcessEvents(100);
    CommandUi page(566);
    EXPECT_TRUE(AppCommands().RunUpdate(page));
    EXPECT_TRUE(page.Text().endsWith(QStringLiteral(": 1/1"))) << page.Text().toStdString();
    EXPECT_EQ(Search("ID", "2"), 0);

    // Start-up's automatic connection (wm::DbConnect, posted to the main window when
    // the profile asks for it) connects the application's session with the stored
    // settings and opens no window.
    Program::Trigger(ID_DATABASE_DISCONNECT);
    ProcessEvents(100);
    ASSERT_FALSE(Program::App().Database().db);
    PostMessage(&Program::MainFrame(), wm::DbConnect);
    ProcessEvents(100);
    EXPECT_TRUE(Program::App().Database().db && Program::App().Database().db->IsOpen());
    EXPECT_FALSE(Program::App().Database().frame);

    // The user ends the program and starts it again on the same profile: the
    // second start runs in a process of its own.
    Program::Trigger(ID_DATABASE_DISCONNECT);
    Program::CloseAllWindows();
    QProcess second;
    second.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kRestartHome, qEnvironmentVariable("HOME"));
    second.setProcessEnvironment(environment);
    second.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=DbProgramTest.TheSecondStartFindsTheRecord")});
    ASSERT_TRUE(second.waitForFinished(120000 * kSlowBuildFactor));
    const QByteArray said = second.readAll();
    EXPECT_EQ(second.exitCode(), 0) << said.constData();
    EXPECT_TRUE(said.contains("[       OK ] DbProgramTest.TheSecondStartFindsTheRecord")) << said.constData();
    EXPECT_EQ(RunSqlite3(file, "PRAGMA integrity_check"), "ok");
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Joined().toStdString();
}

// The second start of the test above, on the first start's profile.
TEST_F(DbProgramTest, TheSecondStartFindsTheRecord)
{
    if (!qEnvironmentVariableIsSet(kRestartHome))
        GTEST_SKIP() << "runs as the second start of OnAFreshProfileARecordStoredIsFoundAgainAfterARestart";
    ModalBoxes boxes;
    ASSERT_TRUE(QFileInfo::exists(DatabaseFile())) << DatabaseFile().toStdString();
    Connect();
    ASSERT_TRUE(Program::App().Database().db) << boxes.Joined().toStdString();
    ASSERT_TRUE(Program::App().Database().frame);
    EXPECT_EQ(Program::App().Database().frame->List()->rowCount(), 1);
    EXPECT_EQ(Search("ID", "1"), 1);
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Joined().toStdString();
}

// Another program (here the sqlite3 tool, as a second copy would) holds the
// database's write lock while an image is stored: one box says the database is
// busy, nothing is stored, and the same Insert works once the other has finished.
TEST_F(DbProgramTest, ABusyDatabaseIsToldOnceAndTheInsertWorksAfterwards)
{
    ModalBoxes boxes;
    Connect();
    ASSERT_TRUE(Program::App().Database().db) << boxes.Joined().toStdString();
    const QString file = DatabaseFile();
    ASSERT_TRUE(OpenPicture("busy.png"));

    QProcess other;
    other.setProcessChannelMode(QProcess::MergedChannels);
    other.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), file});
    ASSERT_TRUE(other.waitForStarted()) << "sqlite3 is not installed";
    other.write("BEGIN EXCLUSIVE;\nSELECT 'held';\n");
    QByteArray said;
    while (!said.contains("held") && other.waitForReadyRead(10000 * kSlowBuildFactor))
        said += other.readAll();
    ASSERT_TRUE(said.contains("held")) << said.constData();

    ASSERT_TRUE(Insert());
    ASSERT_EQ(boxes.Texts().size(), 1) << boxes.Joined().toStdString();
    EXPECT_TRUE(boxes.Texts()[0].startsWith(parlo_string("ids_dbbusy"))) << boxes.Texts()[0].toStdString();

    other.write("COMMIT;\n.quit\n");
    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(10000 * kSlowBuildFactor));
    EXPECT_EQ(RunSqlite3(file, "SELECT COUNT(*) FROM TBMAINZY"), "0");
    EXPECT_EQ(RunSqlite3(file, "SELECT COUNT(*) FROM TBIMGTX"), "0") << "nothing half-stored";

    ASSERT_TRUE(Insert());
    EXPECT_EQ(boxes.Texts().size(), 1) << boxes.Joined().toStdString();
    EXPECT_EQ(RunSqlite3(file, "SELECT COUNT(*) FROM TBMAINZY"), "1");
    EXPECT_EQ(Search("ID", "1"), 1);
}

// A data folder that cannot take the database file on the first Connect: the
// box names the file and the reason, no file is left, nothing is connected, and
// the next Connect once the folder can take it works.
TEST_F(DbProgramTest, AFolderThatCannotTakeTheFileSaysWhyAndLeavesNothing)
{
    const QString file = DatabaseFile();
    const QString folder = QFileInfo(file).absolutePath();
    ASSERT_TRUE(QDir().mkpath(folder));
    enum class Obstacle { ReadOnlyFolder, FullDisk };
    const struct
    {
        const char* name;
        Obstacle obstacle;
        QString reason;
    } cases[] = {
        {"read-only folder", Obstacle::ReadOnlyFolder,
         QRegularExpression::escape(QString::fromLocal8Bit(std::strerror(EACCES)))},
        // The driver's words: "database or disk is full" for a full disk, "disk
        // I/O error" for a file past its size limit, which stands for one here.
        {"full disk", Obstacle::FullDisk, QStringLiteral("(is full|I/O error)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModalBoxes boxes;
        {
            std::optional<ReadOnlyFolder> locked;
            std::optional<FileSizeLimit> full;
            if (c.obstacle == Obstacle::ReadOnlyFolder)
                locked.emplace(folder);
            else
                full.emplace(4096); // room for the empty file and its first page, not for its tables
            if ((locked && !locked->Holds()) || (full && !full->Holds())) {
                RecordProperty(c.name, "cannot be set up here");
                continue;
            }
            Connect();
        }
        ASSERT_EQ(boxes.Texts().size(), 1) << boxes.Joined().toStdString();
        const QString text = boxes.Texts()[0];
        EXPECT_TRUE(text.contains(file)) << text.toStdString();
        EXPECT_TRUE(text.contains(QRegularExpression(c.reason, QRegularExpression::CaseInsensitiveOption)))
            << text.toStdString();
        // The data folder holds the shipped report templates too; none of the
        // database's files (its journal, WAL or shared memory) may be left.
        const QStringList left =
            QDir(folder).entryList({QFileInfo(file).fileName() + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.isEmpty()) << "nothing half-made: " << left.join(' ').toStdString();
        EXPECT_EQ(Program::App().Database().db, nullptr);
        EXPECT_EQ(Program::App().Database().frame, nullptr);
    }
    ModalBoxes boxes;
    Connect();
    EXPECT_TRUE(Program::App().Database().db) << boxes.Joined().toStdString();
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Joined().toStdString();
}

// The thumbnail strip's Insert stores the selected images in one record: an
// untitled one in the automatic-save format under no file name, after which its
// window takes its stored image's key as its title. A window whose image cannot be
// written first stops it with a box naming that window, and nothing is stored.
TEST_F(DbProgramTest, TheThumbnailStripInsertsItsImagesAndRetitlesTheUntitledOne)
{
    ModalBoxes boxes;
    DibHandle image(DibCreate(80, 60, 24));
    CScopeView* untitled =
        Program::App().OpenDibInNewWindow(image, QByteArray(), nullptr, false, 0.0, true, 0, 0, QString());
    ASSERT_TRUE(untitled);
    untitled->Document()->SetImageModifiedFlag(true);
    CScopeFrame* namedFrame = OpenPicture("cells.png");
    ASSERT_TRUE(namedFrame);
    CScopeView* named = namedFrame->View();
    const QString namedTitle = named->Document()->Title();
    ASSERT_TRUE(Program::RunCommand(ID_VIEW_THUMBNAIL));
    ProcessEvents();
    CThumbnailView* strip = OpenThumbnailView();
    ASSERT_TRUE(strip);
    const auto insertEnabled = [strip] {
        CommandUi ui(ID_DATABASE_INSERT);
        return strip->RunUpdate(ui) && ui.IsEnabled();
    };
    strip->RunCommand(ID_EDIT_SELECT_ALL);
    EXPECT_FALSE(insertEnabled()) << "no connection";
    Connect();
    ASSERT_TRUE(Program::App().Database().db) << boxes.Joined().toStdString();
    ASSERT_TRUE(insertEnabled());
    const QString file = DatabaseFile();

    // Every record dialog is answered with the values offered.
    int dialogs = 0;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&dialogs] {
        if (auto* dialog = qobject_cast<CDbInserDlg*>(QApplication::activeModalWidget())) {
            ++dialogs;
            dialog->accept();
        }
    });
    answer.start();

    // A file where the program's temporary folder should be.
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    QFile blocker(temp.filePath(Brand().productName));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QByteArray tmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    EXPECT_TRUE(strip->RunCommand(ID_DATABASE_INSERT));
    ProcessEvents(100);
    qputenv("TMPDIR", tmp);
    if (tmp.isEmpty())
        qunsetenv("TMPDIR");
    ASSERT_EQ(boxes.Texts().size(), 1) << boxes.Joined().toStdString();
    const QString untitledName = untitled->Document()->Path().mid(untitled->Document()->Path().lastIndexOf(u'/') + 1);
    EXPECT_FALSE(untitledName.isEmpty());
    EXPECT_EQ(boxes.Texts().front(),
              parlo_string(QStringLiteral("ids_savefilefail2")).replace(QStringLiteral("%s"), untitledName));
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(RunSqlite3(file, "SELECT COUNT(*) FROM TBMAINZY"), "0");
    EXPECT_EQ(RunSqlite3(file, "SELECT COUNT(*) FROM TBIMGTX"), "0");

    // Untitled images are stored in the automatic-save format.
    const QString extension = Program::App().AutoSaveExtension;
    Program::App().AutoSaveExtension = QStringLiteral("tif");
    EXPECT_TRUE(strip->RunCommand(ID_DATABASE_INSERT));
    ProcessEvents(100);
    Program::App().AutoSaveExtension = extension;
    EXPECT_EQ(boxes.Texts().size(), 1) << boxes.Joined().toStdString();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(RunSqlite3(file, "SELECT COUNT(*) FROM TBMAINZY"), "1");
    EXPECT_EQ(RunSqlite3(file, "SELECT quote(CFNAME) FROM TBIMGTX ORDER BY CFNAME"), "''\n'cells.png'");
    EXPECT_EQ(RunSqlite3(file, "SELECT hex(substr(CVAL, 1, 4)) FROM TBIMGTX WHERE CFNAME = ''"), "49492A00")
        << "a TIFF file";
    // The untitled image went through the program's temporary folder, which every
    // user can see into but this one alone may open.
    EXPECT_EQ(ModeOf(QDir(TempFolder()).filePath(Brand().productName)), 0700);
    EXPECT_EQ(untitled->Document()->Title(), RunSqlite3(file, "SELECT CID FROM TBIMGTX WHERE CFNAME = ''"));
    EXPECT_FALSE(untitled->Flags() & CScopeView::FlagImageModified);
    EXPECT_EQ(named->Document()->Title(), namedTitle);
}

// A driver list that begins with the driver manager's own "[ODBC]" section (tracing
// on) and names the PostgreSQL driver before the SQLite one: the dialog offers the
// drivers by their names, without the section, and the one the user picks is the
// one that connects, by its name, whatever its place in the list.
class DbDriverListTest : public OrdinaryProgramTest
{
protected:
    static void SetUpTestSuite()
    {
        static OdbcTestSetup setup({OdbcTestSetup::kPostgres, OdbcTestSetup::kSqlite, OdbcTestSetup::kMariaDb},
                                   OdbcTestSetup::Tracing::On);
        s_setup = &setup;
    }
    void SetUp() override
    {
        if (!s_setup->HasDriver(OdbcTestSetup::kSqlite) || !s_setup->HasDriver(OdbcTestSetup::kPostgres))
            SkipOrFailWithoutTool("the SQLite and PostgreSQL ODBC drivers (libsqliteodbc, odbc-postgresql)");
        OrdinaryProgramTest::SetUp();
    }
    void TearDown() override
    {
        if (Program::Started() && Program::App().Database().db)
            Program::Trigger(ID_DATABASE_DISCONNECT);
        OrdinaryProgramTest::TearDown();
    }

    // View > Database > Connect... with the driver of that name chosen in the list
    // the dialog shows (kept in `offered`) and the server given.
    static void ConnectWith(const QString& driver, const QString& server, QStringList& offered)
    {
        WhenDialog<CDbConnectDlg>([&](CDbConnectDlg* dialog) {
            auto* list = dialog->Item<QComboBox>(COdbcSourceImpl::kDriverId);
            offered.clear();
            for (int i = 0; i < list->count(); ++i)
                offered << list->itemText(i);
            list->setCurrentIndex(list->findText(driver));
            if (auto* host = dialog->Item<QLineEdit>(COdbcSourceImpl::kHostId); host && host->isEnabled())
                host->setText(server);
            dialog->OkButton()->click();
        });
        ASSERT_TRUE(Program::Trigger(ID_DATABASE_CONNECT));
        ProcessEvents(100);
    }

    static OdbcTestSetup* s_setup;
};

OdbcTestSetup* DbDriverListTest::s_setup = nullptr;

TEST_F(DbDriverListTest, TheDriverPickedByNameIsTheOneThatConnects)
{
    ModalBoxes boxes;
    QStringList offered;
    // The embedded database, second in the list: its file is made and holds the
    // tables, which only the SQLite driver makes there.
    ConnectWith(OdbcTestSetup::kSqlite, {}, offered);
    EXPECT_EQ(offered, QStringList({OdbcTestSetup::kPostgres, OdbcTestSetup::kSqlite, OdbcTestSetup::kMariaDb}));
    ASSERT_TRUE(Program::App().Database().db) << boxes.Joined().toStdString();
    EXPECT_EQ(Program::App().Database().db->kind, DbmsSqlite);
    EXPECT_EQ(RunSqlite3(DatabaseFile(), "SELECT COUNT(*) FROM sqlite_master WHERE name = 'TBMAINZY'"), "1");
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Joined().toStdString();
    Program::Trigger(ID_DATABASE_DISCONNECT);

    // The PostgreSQL driver, first in the list, with a server nobody runs: its own
    // refusal, and the embedded database stays as it was.
    ConnectWith(OdbcTestSetup::kPostgres, QStringLiteral("127.0.0.1:1"), offered);
    EXPECT_EQ(Program::App().Database().db, nullptr);
    ASSERT_EQ(boxes.Texts().size(), 1) << boxes.Joined().toStdString();
    EXPECT_TRUE(boxes.Texts()[0].contains(QStringLiteral("127.0.0.1"))) << boxes.Texts()[0].toStdString();
    EXPECT_FALSE(boxes.Texts()[0].contains(QStringLiteral("SQLite"), Qt::CaseInsensitive))
        << boxes.Texts()[0].toStdString();

    // Picked again by its name, the SQLite driver connects again.
    ConnectWith(OdbcTestSetup::kSqlite, {}, offered);
    ASSERT_TRUE(Program::App().Database().db) << boxes.Joined().toStdString();
    EXPECT_EQ(Program::App().Database().db->kind, DbmsSqlite);
}

} // namespace
