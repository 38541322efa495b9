#pragma once
// Files in the image database: every stored file is one row of TBIMGTX under a
// fresh key, and a record of TBMAINZY names its files by key (CIMAGE: the keys of
// its images joined by ";"; a file column: "<key>*<name>"). Bytes travel to the
// driver in one piece at execution time; every other value is bound.

#include "core/DbImage.h"
#include "database/DbmsKind.h"
#include "database/odbc/DbError.h"
#include "database/odbc/DbValue.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

class CDb;
class DbSession;
struct DbColumn;

// One value entered for a user column in the insert dialog.
struct DbFieldValue
{
    enum class Kind { Empty, Text, Date, Bool, Path };

    Kind kind = Kind::Empty;
    // Text: numbers (in point form) and texts; Path: the chosen file's path, then,
    // once stored, "<key>*<name>".
    QString text;
    QDateTime date;
    bool flag = false;
    // A file column's loaded bytes and name.
    DbImage file;

    static DbFieldValue Empty() { return {}; }
    static DbFieldValue Text(const QString& value);
    static DbFieldValue Date(const QDateTime& value);
    static DbFieldValue Bool(bool value);
    static DbFieldValue Path(const QString& path);
};

// A new key: a random UUID as 36 lower-case characters without braces.
QString NewDbKey();
// The last component of a path (after the last "/" or "\").
QString DbFileNameOfPath(const QString& path);

// The message of a failed read: the system's text when the file could not be
// opened, else "ids_erropenfile" with the file's name.
void ShowFileLoadFailure(FileLoad result, const QString& path);

// The record statement: the head of the connection's kind, the images' keys as
// CIMAGE and one value per user column (`values` in column order from the fourth
// column on).
DbStatement BuildDbRecordStatement(DbmsKind kind, const std::vector<DbColumn>& columns,
                                   const QStringList& imageKeys, const std::vector<DbFieldValue>& values);

// Shows the insert dialog and stores one record with the images in one
// transaction; on success each image carries its key and the database window
// queries again on its page. Cancel, or a reported failure, gives false and
// stores nothing.
bool DbInsertImages(const DbSession& session, std::vector<DbImage>& images);
// Replaces the bytes of the stored file `image.key` of the session's connection;
// false after a reported failure.
bool DbUpdateImageBlob(const DbSession& session, const DbImage& image);
// Fills the name and bytes of the stored file `image.key`. Without a row, with a
// NULL value or when the driver gives no total, the record stays as it was; a
// failure is reported.
void DbReadImageBlob(const DbSession& session, DbImage& image);

// Opens one stored image in a new image window titled "*" and its name; the
// window remembers the key, so that saving writes back to the stored row. An image
// the library cannot read shows "ids_erropenfile" with its reason and name.
bool OpenDbImageInWindow(DbImage& image);

// The deletions of records and of their stored files; the caller reports.
DbError DeleteRecordRows(CDb& db, const std::vector<int>& ids);
DbError DeleteFileBlobs(CDb& db, const QStringList& keys);

// Gives the image views their way into the session's database (ViewServices);
// the session outlives the views.
void InstallDbViewServices(const DbSession& session);
