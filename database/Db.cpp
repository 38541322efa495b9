#include "database/Db.h"

#include "core/AppDataPath.h"
#include "database/DbConnectDlg.h"
#include "database/DbCreate.h"
#include "database/DbFrame.h"
#include "database/DbOptionDlg.h"
#include "database/DbPasswordStore.h"
#include "database/OdbcSource.h"
#include "database/odbc/OdbcRecordset.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "view/WindowHost.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QRegularExpression>

#include <memory>

namespace {

const QString kDbSection = QStringLiteral("Db");

} // namespace

DbWaitCursor::DbWaitCursor() : m_shown(qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
{
    if (m_shown)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

DbWaitCursor::~DbWaitCursor()
{
    if (m_shown)
        QApplication::restoreOverrideCursor();
}

// How long a statement on the embedded database waits for a lock another program holds.
constexpr int kEmbeddedLockWaitMs = 2000;

QString EmbeddedDatabasePath(const QString& dataFolder, const QString& name)
{
    return QDir(dataFolder).filePath(name + QStringLiteral(".db"));
}

QString OdbcAttributeValue(const QString& value)
{
    // A value with a separator, a brace or outer blanks is braced as ODBC defines,
    // with each closing brace doubled, so that a password such as "a;b}c" stays
    // one value instead of ending the attribute early.
    static const QRegularExpression special(QStringLiteral(R"([;{}]|^\s|\s$)"));
    if (!value.contains(special))
        return value;
    QString escaped = value;
    escaped.replace(u'}', QStringLiteral("}}"));
    return u'{' + escaped + u'}';
}

QString DbConnectionString(DbmsKind kind, const QString& driver, const QString& host, const QString& user,
                           const QString& password, const QString& database, bool withDatabase, bool creating,
                           const QString& dataFolder)
{
    if (kind == DbmsSqlite) {
        // Another copy of the program may hold the file's lock while it writes: a
        // statement waits this long for it, then fails with the driver's "database
        // is locked" (the driver's own wait is 100 s, a frozen program).
        QString text = QStringLiteral("DRIVER={%1};DATABASE=%2;Timeout=%3")
                           .arg(driver, OdbcAttributeValue(EmbeddedDatabasePath(dataFolder, database)))
                           .arg(kEmbeddedLockWaitMs);
        // Only the creation of a database may make its file: a mistyped name
        // fails instead of leaving an empty file behind.
        if (!creating)
            text += QStringLiteral(";NoCreat=1");
        return text;
    }
    const QString u = user.isEmpty() ? DefaultAdminUser(kind) : user;
    auto credentials = [&] {
        QString part;
        if (!u.isEmpty())
            part += QStringLiteral(";UID=") + OdbcAttributeValue(u);
        if (!password.isEmpty())
            part += QStringLiteral(";PWD=") + OdbcAttributeValue(password);
        return part;
    };
    if (kind == DbmsOracle)
        return QStringLiteral("DRIVER={%1};Dbq=%2").arg(driver, OdbcAttributeValue(host + u'/' + database)) + credentials() + QStringLiteral(";FWC=T");

    QString text;
    const QStringList parts = host.split(u':');
    if (parts.size() == 2 && !parts[0].isEmpty() && !parts[1].isEmpty())
        text = QStringLiteral("DRIVER={%1};SERVER=%2;PORT=%3").arg(driver, OdbcAttributeValue(parts[0]), OdbcAttributeValue(parts[1]));
    else
        text = QStringLiteral("DRIVER={%1};SERVER=%2").arg(driver, OdbcAttributeValue(host));
    text += credentials();
    if (kind == DbmsMySql)
        text += QStringLiteral(";DYNAMIC_CURSOR=1");
    // Debian's psqlODBC would load BOOLEAN columns as text.
    if (kind == DbmsPostgreSql)
        text += QStringLiteral(";BoolsAsChar=0");
    if (withDatabase)
        text += QStringLiteral(";DATABASE=") + OdbcAttributeValue(database);
    return text;
}

CDb::~CDb()
{
    columns.clear();
    databaseName.clear();
    m_connection.Close();
}

void CDb::Connect(const QString& driver, const QString& host, const QString& user, const QString& password,
                  const QString& database, bool withDatabase, bool creating)
{
    kind = DbmsKindOf(driver);
    databaseName = database;
    const QString text = DbConnectionString(kind, driver, host, user, password, database, withDatabase, creating,
                                            kind == DbmsSqlite ? UserDataFolder() : QString());
    DbWaitCursor wait;
    if (DbError error = m_connection.OpenEx(text, kDbLoginTimeoutSeconds); error.Failed())
        ReportDbException(error);
}

void CDb::OpenConnection(const COdbcSourceImpl* source, bool withDatabase, bool creating)
{
    QString driver, host, user, password, database;
    if (source) {
        driver = source->Driver();
        host = source->host;
        user = source->user;
        password = source->password;
        database = source->database;
    } else {
        const ProfileStore& profile = AppProfile();
        driver = profile.GetString(kDbSection, QStringLiteral("Source"));
        host = profile.GetString(kDbSection, QStringLiteral("Host"), QStringLiteral("localhost"));
        user = profile.GetString(kDbSection, QStringLiteral("User"));
        password = LoadDbPassword(AppProfile());
        database = profile.GetString(kDbSection, QStringLiteral("Db"));
    }
    const bool embedded = DbmsKindOf(driver) == DbmsSqlite;
    if (driver.isEmpty() || database.isEmpty() || (!embedded && host.isEmpty()))
        return;
    // The embedded database's name becomes a file name: it must not leave the
    // data folder.
    if (embedded && !IsValidDbName(database))
        return;
    Connect(driver, host, user, password, database, withDatabase, creating);
}

bool CDb::Initialize()
{
    if (!LoadColumns())
        return false;
    if (kind == DbmsMySql)
        (void)ExecuteSQL(QStringLiteral("SET GLOBAL max_allowed_packet=%1").arg(1073741824u));
    return true;
}

int CDb::QueryInt(const DbStatement& statement)
{
    OdbcRecordset rs(m_connection);
    if (rs.Open(statement).Failed() || rs.IsEOF())
        return 0;
    return int(rs.GetInt64(0).value_or(0));
}

namespace {

bool IsEmbeddedDatabaseBusy(const DbError& error)
{
    // SQLITE_BUSY (5) and SQLITE_LOCKED (6): another program holds the file.
    static const QRegularExpression busy(QStringLiteral(R"(Native:(5|6),Origin:\[SQLite\])"));
    return error.stateNativeOrigin.contains(busy);
}

} // namespace

QString FormatDbException(const DbError& error)
{
    if (!error.error.isEmpty()) {
        const bool ended = error.error.endsWith(u'\n') || error.error.endsWith(u'.');
        const QString text =
            (ended ? QStringLiteral("%1\r\n%2") : QStringLiteral("%1.\r\n%2")).arg(error.error, error.stateNativeOrigin);
        // The driver's words alone do not tell the user what to do.
        return IsEmbeddedDatabaseBusy(error) ? parlo_string(QStringLiteral("ids_dbbusy")) + QStringLiteral("\r\n") + text
                                             : text;
    }
    if (!error.stateNativeOrigin.isEmpty())
        return error.stateNativeOrigin;
    return QStringLiteral("ODBC: %1").arg(error.retCode);
}

void ReportDbException(const DbError& error)
{
    AfxMessageBox(FormatDbException(error), MB_ICONEXCLAMATION);
}

CDbFrame* OpenDbFrame(DbSession& session)
{
    WindowHost* host = MainWindowHost();
    // The window writes numbers as the user does.
    const auto create = [host, &session] { return new CDbFrame(session, host->DecimalSeparator()); };
    QWidget* frame = host ? host->CreateChildFrame(create, kDbFrameIcon, true) : nullptr;
    session.frame = qobject_cast<CDbFrame*>(frame);
    return session.frame;
}

namespace {

void CloseDbFrame(const DbSession& session)
{
    if (session.frame)
        SendMessage(session.frame, WM_CLOSE);
}

// A connection opened from the profile and initialised; null when it failed.
std::unique_ptr<CDb> OpenFromProfile()
{
    auto db = std::make_unique<CDb>();
    db->OpenConnection(nullptr, true);
    if (!db->IsOpen() || !db->Initialize())
        return nullptr;
    return db;
}

} // namespace

void ReplaceCurrentDb(DbSession& session, CDb* db, bool openFrame)
{
    if (session.db != db) {
        // The window shows the connection that goes: it goes first, so that there
        // is never a second database window nor one on a deleted connection.
        CloseDbFrame(session);
        delete session.db;
    }
    session.db = db;
    if (openFrame && db)
        OpenDbFrame(session);
}

void ReconnectDb(DbSession& session)
{
    OnDbDisconnect(session);
    if (std::unique_ptr<CDb> db = OpenFromProfile())
        ReplaceCurrentDb(session, db.release(), true);
}

void OnDbConnect(DbSession& session)
{
    if (session.db && session.db->IsOpen()) {
        if (session.frame)
            session.frame->Activate();
        else
            OpenDbFrame(session);
        return;
    }
    CDbConnectDlg dialog(QApplication::activeWindow());
    if (dialog.DoModal() != IDOK)
        return;
    // The embedded database is made on its first use, with the fixed columns.
    if (IsMissingEmbeddedDatabase(dialog)) {
        std::vector<DbColumn> columns;
        AddFixedColumns(columns);
        if (CreateEmbeddedDatabase(session, dialog, columns) || IsMissingEmbeddedDatabase(dialog))
            return;
        // Another copy of the program made the file meanwhile: it is connected as any.
    }
    auto db = std::make_unique<CDb>();
    db->OpenConnection(&dialog, true);
    if (db->IsOpen() && db->Initialize())
        ReplaceCurrentDb(session, db.release(), true);
}

void OnDbDisconnect(DbSession& session)
{
    CloseDbFrame(session);
    delete session.db;
    session.db = nullptr;
}

void OnDbOptions(DbSession& session)
{
    CDbOptionDlg dialog(session, QApplication::activeWindow());
    dialog.DoModal();
}

void OnDbAutoConnect(DbSession& session)
{
    if (std::unique_ptr<CDb> db = OpenFromProfile())
        ReplaceCurrentDb(session, db.release(), false);
}
