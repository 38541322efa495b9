#pragma once
// The connection settings a user gives: an installed ODBC driver, the server, the
// user, the password and the database name. COdbcSourceImpl owns them for the
// connect dialog and the new-database wizard's first page, fills their controls
// from the profile section "Db", checks the input and writes it back. The
// password is kept in plain text only in memory; the profile holds its stored form.
//
// Controls, by id in both owners: 1143 driver list, 1039 server, 1050 user, 1057
// password, 1044 database name, 1059 "connect automatically".

#include <QString>

#include <vector>

class QFormLayout;
class QWidget;

class COdbcSourceImpl
{
public:
    static constexpr int kDriverId = 1143;
    static constexpr int kHostId = 1039;
    static constexpr int kUserId = 1050;
    static constexpr int kPasswordId = 1057;
    static constexpr int kDatabaseId = 1044;
    static constexpr int kAutoConnectId = 1059;

    virtual ~COdbcSourceImpl() = default;

    std::vector<QString> drivers;
    int selected = -1;
    QString host;
    QString user;
    QString password;
    QString database;
    QWidget* owner = nullptr;

    // The chosen driver's name; empty when none is chosen.
    QString Driver() const;

    // Makes the driver list and the server, user, password and database fields,
    // children of the owner, as labelled rows of `form`; each change checks the
    // input again (UpdateOkState).
    void AddFields(QFormLayout* form);

    // Fills `drivers` and the controls from the driver manager and the profile.
    void Load();
    // Whether the input is complete; enables the owner's OK (or Next) to match. An
    // embedded-database driver needs no server: its server, user and password
    // fields are disabled.
    bool UpdateOkState();
    // Reads and trims the fields and writes "AutoConnect"; false when no driver is
    // chosen.
    bool ReadControls();
    // Writes "Source", "Host", "User", "Password" (stored form) and "Db".
    void Save() const;

protected:
    // The dialog enables its OK button; the wizard page its Next button.
    virtual void EnableOk(bool enable) = 0;
};

// Appends the offered drivers of the environment: named, of a known kind, not the
// old "SQL Server" driver and not an ANSI variant. An error of the driver manager
// is shown and ends the enumeration; the names found before it stay.
void EnumOdbcDrivers(void* environment, std::vector<QString>& drivers);
// Shows the environment's diagnostic records, one box each ("ids_odbchandle" for
// an invalid handle).
void ShowOdbcEnvError(void* environment, short code);
// A name of ASCII letters and digits that does not begin with a digit.
bool IsValidDbName(const QString& text);
