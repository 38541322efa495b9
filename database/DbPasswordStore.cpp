/*
 * Keeps the database password in the desktop's secret service when one is running, and otherwise
 * in a file beside the profile. Loading first looks for the older scrambled profile entry and
 * moves it to the new place through SaveDbPassword, then asks the service, then reads the file.
 * Saving tries the service and falls back to the file. The calls to the bus and the service are
 * synchronous, so the caller waits for them.
 */
#include "database/DbPasswordStore.h"

#include "database/DbPassword.h"
#include "platform/ProfileStore.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

// glib names struct members "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

Q_LOGGING_CATEGORY(lcDbPassword, "norvane.database.password", QtWarningMsg)

namespace {

const QString kDbPasswordStoreSection = QStringLiteral("Db");
const QString kOldEntry = QStringLiteral("Password");

// The attribute name "profile" has to match the one passed in the store, lookup and clear calls.
const SecretSchema* Schema()
{
    static const SecretSchema schema = {
        "org.norvane.DatabasePassword",
        SECRET_SCHEMA_NONE,
        {{"profile", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// Names the profile's settings among all profiles of all users' programs.
QByteArray ProfileAttribute(const ProfileStore& profile)
{
    // A password is found again only under the same file path and section key, so moving the
    // profile's file leaves the stored one behind.
    return (profile.Store().FilePath() + u'|' + profile.SectionKey(kDbPasswordStoreSection)).toUtf8();
}

// The session bus's address, without launching one.
QByteArray SessionBusAddress()
{
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty())
        return address;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo::exists(QString::fromLocal8Bit(runtime) + QStringLiteral("/bus")))
        return "unix:path=" + runtime + "/bus";
    return {};
}

bool StoreInService(const ProfileStore& profile, const QString& password)
{
    GError* error = nullptr;
    // The temporary byte arrays live until the end of the full expression, so their pointers stay
    // valid through the call. The last nullptr ends the attribute list.
    const bool stored = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, "Norvane database password",
                                                   password.toUtf8().constData(), nullptr, &error, "profile",
                                                   ProfileAttribute(profile).constData(), nullptr);
    if (error) {
        qCWarning(lcDbPassword) << "the secret store did not keep the password:" << error->message;
        g_error_free(error);
    }
    return stored;
}

bool LookUpInService(const ProfileStore& profile, QString& password)
{
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(Schema(), nullptr, &error, "profile",
                                               ProfileAttribute(profile).constData(), nullptr);
    if (error) {
        qCWarning(lcDbPassword) << "the secret store could not be read:" << error->message;
        g_error_free(error);
    }
    // Null without an error means that the service holds no password for this profile; the
    // caller's string is left as it was.
    if (!found)
        return false;
    password = QString::fromUtf8(found);
    // The string belongs to libsecret and has to be released with its own function, after the copy
    // is made.
    secret_password_free(found);
    return true;
}

void ClearInService(const ProfileStore& profile)
{
    GError* error = nullptr;
    secret_password_clear_sync(Schema(), nullptr, &error, "profile", ProfileAttribute(profile).constData(), nullptr);
    if (error)
        g_error_free(error);
}

bool WriteFile(const QString& path, const QString& password)
{
    // The folder may not exist yet when the first password is saved.
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    // The mode is set before a byte is written, and the file takes the place of
    // the old one whole.
    return SaveWholeFile(path, password.toUtf8(), SaveMode::OwnerOnly).Ok();
}

} // namespace

QString DbPasswordFilePath(const ProfileStore& profile)
{
    // A profile named Work gets Work.dbpassword in the folder of the settings file.
    return QFileInfo(profile.Store().FilePath()).path() + u'/' + profile.ProfileName() +
           QStringLiteral(".dbpassword");
}

// Asks the bus whether anyone owns the secret service's name. The question does not start the
// service, and no bus or no answer counts as not running.
bool SecretServiceRunning()
{
    const QByteArray address = SessionBusAddress();
    if (address.isEmpty())
        return false;
    GError* error = nullptr;
    // A connection of its own, not the process's shared one, so it can be closed below without
    // disturbing other users of the bus.
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address.constData(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    // Waits at most 2000 milliseconds; on a failure the reply is null and owned stays FALSE.
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", "org.freedesktop.secrets"),
                                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
                                                  &error);
    gboolean owned = FALSE;
    if (reply) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    }
    g_clear_error(&error);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return owned;
}

QString LoadDbPassword(ProfileStore& profile)
{
    const QString old = profile.GetString(kDbPasswordStoreSection, kOldEntry);
    if (!old.isEmpty()) {
        const QString password = DecodeStoredPassword(old);
        // The old entry is deleted only after the password is kept elsewhere. If saving fails, it
        // remains and the next load tries again.
        if (SaveDbPassword(profile, password))
            profile.DeleteEntry(kDbPasswordStoreSection, kOldEntry);
        return password;
    }
    QString password;
    // If the service has no password or cannot be read, the file is still tried.
    if (SecretServiceRunning() && LookUpInService(profile, password))
        return password;
    QFile file(DbPasswordFilePath(profile));
    if (file.open(QIODevice::ReadOnly))
        return QString::fromUtf8(file.readAll());
    return {};
}

bool SaveDbPassword(ProfileStore& profile, const QString& password)
{
    const QString path = DbPasswordFilePath(profile);
    const bool service = SecretServiceRunning();
    // An empty password means forgetting the stored one, in the service as well as in the file. A
    // file that does not exist counts as success.
    if (password.isEmpty()) {
        if (service)
            ClearInService(profile);
        return !QFileInfo::exists(path) || QFile::remove(path);
    }
    if (service && StoreInService(profile, password)) {
        // A file left from a time without the service would otherwise bring back an outdated
        // password whenever the service is not running.
        QFile::remove(path);
        return true;
    }
    return WriteFile(path, password);
}
