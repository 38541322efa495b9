/*
 * Lets a user choose an ODBC driver and enter the connection data, and keeps both in the profile.
 * Load fills the controls from the driver manager and the profile; a change of a field then runs
 * UpdateOkState, which switches the owner's button. ReadControls has to succeed before Save,
 * because Save writes the members and not the controls. The controls are found by their id as
 * object name, so the same code serves different owners.
 */
#include "database/OdbcSource.h"

#include "database/DbPasswordStore.h"
#include "database/DbmsKind.h"
#include "database/odbc/OdbcCalls.h"
#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace {

const QString kSection = QStringLiteral("Db");

// Gives null when the owner is missing or has no child of this type under the id; callers treat
// such a control as absent.
template <class T>
T* Control(QWidget* owner, int id)
{
    return owner ? owner->findChild<T*>(QString::number(id)) : nullptr;
}

QString ControlText(QWidget* owner, int id)
{
    const QLineEdit* edit = Control<QLineEdit>(owner, id);
    return edit ? edit->text().trimmed() : QString();
}

// The comparison with "SQL Server" is exact, so "ODBC Driver for SQL Server" stays. The blank in "
// ANSI" ties the match to the start of a word: "PostgreSQL ANSI" goes, "PostgreSQL Unicode" stays.
bool IsOfferedDriver(const QString& name)
{
    return !name.isEmpty() && DbmsKindOf(name) != DbmsOther && name != QStringLiteral("SQL Server")
           && !name.contains(QStringLiteral(" ANSI"), Qt::CaseInsensitive);
}

} // namespace

void COdbcSourceImpl::AddFields(QFormLayout* form)
{
    auto addRow = [&](int id, const char* labelName, const char* labelText, QWidget* field) {
        field->setObjectName(QString::number(id));
        auto* label = new QLabel(QString::fromUtf8(labelText), owner);
        label->setObjectName(QString::fromLatin1(labelName));
        label->setBuddy(field);
        form->addRow(label, field);
    };
    auto* driverList = new QComboBox(owner);
    driverList->setMinimumWidth(DpiScaleX(300));
    addRow(kDriverId, "driverLabel", "ODBC Driver:", driverList);
    auto* hostEdit = new QLineEdit(owner);
    addRow(kHostId, "hostLabel", "Server:", hostEdit);
    auto* userEdit = new QLineEdit(owner);
    addRow(kUserId, "userLabel", "User:", userEdit);
    auto* passwordEdit = new QLineEdit(owner);
    passwordEdit->setEchoMode(QLineEdit::Password);
    addRow(kPasswordId, "passwordLabel", "Password:", passwordEdit);
    auto* databaseEdit = new QLineEdit(owner);
    addRow(kDatabaseId, "databaseLabel", "Database:", databaseEdit);

    // The owner as context ends the connections with it; the lambdas hold `this`, which has to
    // live as long as the fields can change.
    QObject::connect(driverList, &QComboBox::currentIndexChanged, owner, [this] { UpdateOkState(); });
    for (QLineEdit* edit : {hostEdit, userEdit, passwordEdit, databaseEdit})
        QObject::connect(edit, &QLineEdit::textChanged, owner, [this] { UpdateOkState(); });
}

// "DIMAGE" passes; "1db", "my_db" and an empty text do not.
bool IsValidDbName(const QString& text)
{
    if (text.isEmpty() || (text.at(0) >= u'0' && text.at(0) <= u'9'))
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool letter = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
        if (!letter && !(u >= u'0' && u <= u'9'))
            return false;
    }
    return true;
}

void ShowOdbcEnvError(void* environment, short code)
{
    if (code == SQL_INVALID_HANDLE) {
        AfxMessageBox(parlo_string(QStringLiteral("ids_odbchandle")), MB_ICONEXCLAMATION);
        return;
    }
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR message[1024] = {};
        SQLSMALLINT length = 0;
        if (SQLGetDiagRecW(SQL_HANDLE_ENV, environment, record, state, &native, message,
                           SQLSMALLINT(std::size(message)), &length)
            != SQL_SUCCESS)
            break;
        const QString stateText = FromWide(state, 5);
        // State 01004 only tells that a text was cut to fit its buffer.
        if (stateText == QStringLiteral("01004"))
            continue;
        AfxMessageBox(QStringLiteral("odbc: [%1] %2 (%3)").arg(stateText, FromWide(message)).arg(native),
                      MB_ICONEXCLAMATION);
    }
}

void EnumOdbcDrivers(void* environment, std::vector<QString>& drivers)
{
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLWCHAR name[260] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT attributesLength = 0;
        const SQLRETURN rc = SQLDriversW(environment, direction, name, SQLSMALLINT(std::size(name)), &nameLength,
                                         nullptr, 0, &attributesLength);
        // SQL_NO_DATA on the first call means that no driver is installed at all, and goes to the
        // error display too.
        if (rc != SQL_SUCCESS) {
            // The end of the list is no error once a driver was read.
            if (direction == SQL_FETCH_FIRST || rc != SQL_NO_DATA)
                ShowOdbcEnvError(environment, rc);
            return;
        }
        direction = SQL_FETCH_NEXT;
        const QString driver = FromWide(name);
        if (IsOfferedDriver(driver))
            drivers.push_back(driver);
    }
}

QString COdbcSourceImpl::Driver() const
{
    // `selected` is an index into `drivers` and stays -1 until ReadControls sets it, which gives
    // an empty name.
    return selected >= 0 && selected < int(drivers.size()) ? drivers[std::size_t(selected)] : QString();
}

void COdbcSourceImpl::Load()
{
    drivers.clear();
    SQLHENV environment = nullptr;
    if (OdbcSucceeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment))) {
        // The driver manager refuses SQLDriversW on an environment whose ODBC version is not set
        // yet.
        SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        EnumOdbcDrivers(environment, drivers);
        SQLFreeHandle(SQL_HANDLE_ENV, environment);
    }

    const ProfileStore& profile = AppProfile();
    if (auto* list = Control<QComboBox>(owner, kDriverId)) {
        // Items are added in the order of `drivers`, so that the list's index also serves as
        // `selected`.
        list->clear();
        for (const QString& driver : drivers)
            list->addItem(driver);
        const QString source = profile.GetString(kSection, QStringLiteral("Source"));
        int index = -1;
        if (!source.isEmpty()) {
            // MatchFixedString compares the whole name without regard to case. A stored driver
            // that is no longer offered gives -1 and falls back to the first entry below.
            index = list->findText(source, Qt::MatchFixedString);
        } else {
            // A new user gets the embedded database: it needs no server.
            for (int i = 0; i < int(drivers.size()) && index < 0; ++i) {
                if (DbmsKindOf(drivers[std::size_t(i)]) == DbmsSqlite)
                    index = i;
            }
        }
        if (index < 0 && !drivers.empty())
            index = 0;
        list->setCurrentIndex(index);
    }
    if (auto* edit = Control<QLineEdit>(owner, kHostId))
        edit->setText(profile.GetString(kSection, QStringLiteral("Host"), QStringLiteral("localhost")));
    if (auto* edit = Control<QLineEdit>(owner, kUserId))
        edit->setText(profile.GetString(kSection, QStringLiteral("User")));
    if (auto* edit = Control<QLineEdit>(owner, kPasswordId))
        edit->setText(LoadDbPassword(AppProfile()));
    if (auto* edit = Control<QLineEdit>(owner, kDatabaseId))
        edit->setText(profile.GetString(kSection, QStringLiteral("Db"), QStringLiteral("DIMAGE")));
    if (auto* box = Control<QCheckBox>(owner, kAutoConnectId))
        box->setChecked(profile.GetInt(kSection, QStringLiteral("AutoConnect"), 0) != 0);
    // Setting a value that is already there fires no signal, so the state is computed once more at
    // the end.
    UpdateOkState();
}

bool COdbcSourceImpl::UpdateOkState()
{
    const QComboBox* list = Control<QComboBox>(owner, kDriverId);
    const int index = list ? list->currentIndex() : -1;
    if (index < 0) {
        EnableOk(false);
        return false;
    }
    const bool embedded = DbmsKindOf(list->itemText(index)) == DbmsSqlite;
    for (const int id : {kHostId, kUserId, kPasswordId}) {
        if (QWidget* control = Control<QWidget>(owner, id))
            control->setEnabled(!embedded);
    }
    const QString name = ControlText(owner, kDatabaseId);
    // The database name is needed for every driver, the server only without the embedded one; user
    // and password may stay empty. "DIMAGE" with an empty server is complete for SQLite and
    // incomplete for PostgreSQL.
    const bool complete = (embedded || !ControlText(owner, kHostId).isEmpty()) && IsValidDbName(name);
    EnableOk(complete);
    return complete;
}

bool COdbcSourceImpl::ReadControls()
{
    const QComboBox* list = Control<QComboBox>(owner, kDriverId);
    selected = list ? list->currentIndex() : -1;
    // Without a driver no field is read and nothing is written; the other members keep their
    // values.
    if (selected < 0)
        return false;
    host = ControlText(owner, kHostId);
    user = ControlText(owner, kUserId);
    password = ControlText(owner, kPasswordId);
    database = ControlText(owner, kDatabaseId);
    const QCheckBox* box = Control<QCheckBox>(owner, kAutoConnectId);
    // This setting goes to the profile at once, before Save; a missing check box counts as off.
    AppProfile().WriteInt(kSection, QStringLiteral("AutoConnect"), box && box->isChecked() ? 1 : 0);
    return true;
}

void COdbcSourceImpl::Save() const
{
    ProfileStore& profile = AppProfile();
    // The driver is stored by name, not by index, since the list can differ at the next start.
    profile.WriteString(kSection, QStringLiteral("Source"), Driver());
    profile.WriteString(kSection, QStringLiteral("Host"), host);
    profile.WriteString(kSection, QStringLiteral("User"), user);
    SaveDbPassword(profile, password);
    profile.WriteString(kSection, QStringLiteral("Db"), database);
}
