// The connect dialog over the driver manager with drivers of our own registration:
// which drivers it offers and selects, what enables OK, and what OK stores.

#include "database/DbConnectDlg.h"
#include "database/DbPassword.h"
#include "database/DbPasswordStore.h"
#include "database/OdbcSource.h"
#include "database/odbc/OdbcCalls.h"
#include "libs/parlo/parlo.h"
#include "platform/ProfileStore.h"
#include "tests/support/OdbcTestSetup.h"
#include "tests/support/SkipOrFail.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/EventLoop.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include <sys/stat.h>

namespace {

// Runs the connect dialog and the password storage behind it against a driver manager that knows
// only the drivers registered here. Before each test the fixture removes the "Db" section and the
// password file and hides the session bus, so a test starts as a new user whose password goes to a
// file. The dialog tests write the profile, build a dialog that reads it, change its controls and
// compare the profile, the password file and the permission bits after OK. The last two tests
// leave the dialog out and call the storage and error functions directly.
class DbConnectDlgTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A local static is built on the first call and lives until the program ends, so the
        // registration outlasts the suite. Of these eight names the dialog offers four; the rest
        // are here to be left out.
        static OdbcTestSetup setup({"SQL Server", "MySQL ODBC 8.0 ANSI Driver", "MySQL ODBC 8.0 Unicode Driver",
                                    "ODBC Driver 17 for SQL Server", "Microsoft Access Driver (*.mdb)",
                                    "PostgreSQL ANSI", "PostgreSQL Unicode", "SQLite3"});
        parlo_init(SourceDir() + QStringLiteral("/res/parlo"), QStringLiteral("en"));
    }

    void SetUp() override
    {
        // No session bus: the password goes to the user's own file, whatever
        // desktop runs the tests.
        m_bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        m_runtime = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        // D-Bus libraries can also find the session bus through a socket in this directory, so
        // unsetting the address alone would not hide it.
        qunsetenv("XDG_RUNTIME_DIR");
        AppProfile().DeleteSection(QStringLiteral("Db"));
        QFile::remove(DbPasswordFilePath(AppProfile()));
        // Under 022 a file created with the usual mode ends up 0644. A 0600 seen by Mode therefore
        // comes from the code that writes the file and not from a strict umask of whoever runs the
        // tests.
        m_umask = ::umask(022);
    }
    void TearDown() override
    {
        ::umask(m_umask);
        // qgetenv gives a null array for a variable that was not set and an empty one for a
        // variable set to nothing, so isNull tells them apart and an empty value is put back as it
        // was.
        if (!m_bus.isNull())
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus);
        if (!m_runtime.isNull())
            qputenv("XDG_RUNTIME_DIR", m_runtime);
    }

    // The file's permission bits; -1 when it is missing.
    static int Mode(const QString& path)
    {
        // The mask drops the file type: a regular file with st_mode 0100600 gives 0600.
        struct stat info{};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    }

    QByteArray m_bus;
    QByteArray m_runtime;
    mode_t m_umask = 022;

    static QStringList Items(const QComboBox* list)
    {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        return items;
    }
};

template <class T>
T* Control(CDbConnectDlg& dialog, int id)
{
    return dialog.Item<T>(id);
}

TEST_F(DbConnectDlgTest, OffersTheUnicodeDriversOfKnownKindsAndSelectsByTheProfile)
{
    struct Row
    {
        const char* source;
        const char* selected;
    };
    const Row rows[] = {
        {"", "SQLite3"},                                // a new user: the embedded database
        {"Gone Driver 9", "MySQL ODBC 8.0 Unicode Driver"}, // no longer installed: the first
        {"postgresql unicode", "PostgreSQL Unicode"},   // compared without regard to case
    };
    for (const Row& r : rows) {
        // The selection follows the profile as the dialog finds it, so the entry has to be written
        // before the dialog is constructed.
        AppProfile().WriteString("Db", "Source", r.source);
        CDbConnectDlg dialog;
        dialog.show();
        const auto* list = Control<QComboBox>(dialog, COdbcSourceImpl::kDriverId);
        ASSERT_TRUE(list);
        // The comparison includes the order, which the "Gone Driver 9" row relies on: its fallback
        // is the first entry. The ANSI drivers, the plain "SQL Server" and the Access driver are
        // missing.
        EXPECT_EQ(Items(list), QStringList({"MySQL ODBC 8.0 Unicode Driver", "ODBC Driver 17 for SQL Server",
                                            "PostgreSQL Unicode", "SQLite3"}));
        EXPECT_EQ(list->currentText(), QString::fromUtf8(r.selected)) << r.source;
    }
}

TEST_F(DbConnectDlgTest, OkFollowsTheInputAndStoresTheSettings)
{
    AppProfile().WriteString("Db", "Source", "PostgreSQL Unicode");
    // SetUp removed the password file, so the "s3cret" found in the control below can only have
    // come from this profile entry.
    AppProfile().WriteString("Db", "Password", EncodeStoredPassword("s3cret"));
    CDbConnectDlg dialog;
    dialog.show();
    auto* list = Control<QComboBox>(dialog, COdbcSourceImpl::kDriverId);
    auto* host = Control<QLineEdit>(dialog, COdbcSourceImpl::kHostId);
    auto* user = Control<QLineEdit>(dialog, COdbcSourceImpl::kUserId);
    auto* password = Control<QLineEdit>(dialog, COdbcSourceImpl::kPasswordId);
    auto* name = Control<QLineEdit>(dialog, COdbcSourceImpl::kDatabaseId);
    auto* autoConnect = Control<QCheckBox>(dialog, COdbcSourceImpl::kAutoConnectId);
    ASSERT_TRUE(list && host && user && password && name && autoConnect);
    // The section holds neither a host nor a database name at this point; both texts are the
    // dialog's defaults, and they are enough to enable OK.
    EXPECT_EQ(host->text(), "localhost");
    EXPECT_EQ(name->text(), "DIMAGE");
    EXPECT_EQ(password->text(), "s3cret");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dialog.OkButton()->isEnabled());

    struct Row
    {
        const char *driver, *host, *name;
        bool ok;
    };
    // The order matters at the end: the last row leaves valid input in the controls, and the click
    // on OK below stores exactly that.
    const Row rows[] = {
        {"PostgreSQL Unicode", "   ", "DIMAGE", false}, // a server is needed
        {"SQLite3", "   ", "DIMAGE", true},             // the embedded database needs none
        {"SQLite3", "", "1img", false},
        {"PostgreSQL Unicode", "db01", "img 01", false},
        {"PostgreSQL Unicode", "db01", "", false},
        {"PostgreSQL Unicode", "  db01  ", "img01", true},
    };
    for (const Row& r : rows) {
        list->setCurrentText(r.driver);
        host->setText(r.host);
        name->setText(r.name);
        EXPECT_EQ(dialog.OkButton()->isEnabled(), r.ok) << r.driver << " '" << r.host << "' " << r.name;
        const bool embedded = QString::fromUtf8(r.driver) == "SQLite3";
        EXPECT_EQ(host->isEnabled(), !embedded);
        EXPECT_EQ(user->isEnabled(), !embedded);
        EXPECT_EQ(password->isEnabled(), !embedded);
    }

    // The blanks are there to be trimmed: " ann " is stored as "ann", and "  db01  " from the last
    // row as "db01".
    user->setText(" ann ");
    autoConnect->setChecked(true);
    dialog.OkButton()->click();
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(dialog.Driver(), "PostgreSQL Unicode");
    EXPECT_EQ(dialog.host, "db01");
    const ProfileStore& profile = AppProfile();
    EXPECT_EQ(profile.GetString("Db", "Source"), "PostgreSQL Unicode");
    EXPECT_EQ(profile.GetString("Db", "Host"), "db01");
    EXPECT_EQ(profile.GetString("Db", "User"), "ann");
    // The scrambled entry of an older profile was read once and moved: the profile
    // holds no password, the user's own file does, and neither is readable by others.
    EXPECT_EQ(profile.GetString("Db", "Password", "gone"), "gone");
    EXPECT_EQ(LoadDbPassword(AppProfile()), "s3cret");
    EXPECT_EQ(Mode(DbPasswordFilePath(profile)), 0600);
    // Mode looks at the file on disk, so the profile has to be written out before its permissions
    // can be checked.
    ASSERT_TRUE(FlushAppProfile());
    EXPECT_EQ(Mode(profile.Store().FilePath()), 0600);
    EXPECT_EQ(profile.GetString("Db", "Db"), "img01");
    EXPECT_EQ(profile.GetInt("Db", "AutoConnect", 0), 1);

    // An empty password is stored empty.
    CDbConnectDlg again;
    again.show();
    Control<QLineEdit>(again, COdbcSourceImpl::kPasswordId)->clear();
    again.OkButton()->click();
    // Saving an empty password leaves no file behind, and loading without a file gives an empty
    // text.
    EXPECT_EQ(LoadDbPassword(AppProfile()), "");
    EXPECT_FALSE(QFile::exists(DbPasswordFilePath(AppProfile())));
}

TEST_F(DbConnectDlgTest, ABusWithoutASecretServiceKeepsThePasswordInThePrivateFile)
{
    // A session bus of our own on which nobody owns the secret store's name.
    QProcess daemon;
    // With --nofork the daemon stays our child, so kill reaches it; --print-address=1 writes the
    // bus address to standard output, where it is read below.
    daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    if (!daemon.waitForStarted(5000 * kSlowBuildFactor))
        SkipOrFailWithoutTool("dbus-daemon is not installed");
    ASSERT_TRUE(daemon.waitForReadyRead(5000 * kSlowBuildFactor));
    qputenv("DBUS_SESSION_BUS_ADDRESS", daemon.readLine().trimmed());

    MessageBoxRecorder boxes;
    QElapsedTimer clock;
    // The clock spans the service check, the save and the load. A D-Bus call left waiting for its
    // reply would normally take far longer than the three seconds allowed.
    clock.start();
    EXPECT_FALSE(SecretServiceRunning());
    ASSERT_TRUE(SaveDbPassword(AppProfile(), "a;b}c"));
    EXPECT_EQ(LoadDbPassword(AppProfile()), "a;b}c");
    EXPECT_LT(clock.elapsed(), 3000) << "nothing was started or waited for";
    EXPECT_EQ(Mode(DbPasswordFilePath(AppProfile())), 0600);
    EXPECT_TRUE(boxes.Boxes().empty());
    daemon.kill();
    daemon.waitForFinished();
}

TEST_F(DbConnectDlgTest, EnvironmentErrorsAreShownOneBoxEach)
{
    MessageBoxRecorder boxes;
    // With an invalid handle there is no diagnostic record to read, so a fixed text from the
    // language file is shown instead.
    ShowOdbcEnvError(nullptr, SQL_INVALID_HANDLE);
    EXPECT_EQ(boxes.Texts(), QStringList{parlo_string("ids_odbchandle")});

    // A driver list read from an environment without a declared ODBC version fails
    // at once: the driver manager's record is shown.
    SQLHENV environment = nullptr;
    ASSERT_TRUE(OdbcSucceeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment)));
    // The recorder still holds the first box; without this the count of one below would be wrong.
    boxes.Clear();
    // The entry put in beforehand shows that a failed enumeration leaves the caller's list as it
    // was.
    std::vector<QString> drivers{"kept"};
    EnumOdbcDrivers(environment, drivers);
    // Freed before the assertions, since a failing ASSERT leaves the test at once and would leak
    // the handle.
    SQLFreeHandle(SQL_HANDLE_ENV, environment);
    EXPECT_EQ(drivers.front(), "kept");
    ASSERT_EQ(boxes.Boxes().size(), 1u) << boxes.Texts().join('\n').toStdString();
    // HY010 is ODBC's function sequence error, raised because the version attribute must be set
    // before an environment is used.
    EXPECT_TRUE(boxes.Boxes()[0].text.startsWith("odbc: [HY010]")) << boxes.Boxes()[0].text.toStdString();
}

} // namespace
