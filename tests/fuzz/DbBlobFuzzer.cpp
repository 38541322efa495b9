// Feeds arbitrary stored files to the reading back of the image database: another
// client may have written any name and any value into a row of TBIMGTX (bytes, a
// text, nothing, an empty value). The row is written into an embedded database
// through the SQLite ODBC driver, read back as the database window reads it and
// opened as it opens a stored image. What was stored as bytes must come back byte
// for byte; whatever was stored, the read ends without a fault or a failure box.
// Built with libFuzzer, or linked into the corpus replay test.
//
// The input: one byte that says how the value is stored (0: bytes, 1: a text, 2:
// NULL, 3: an empty value), two bytes with the name's length (little-endian), the
// name (UTF-8), then the value.

#include "core/DbImage.h"
#include "database/Db.h"
#include "database/DbCreate.h"
#include "database/DbSchema.h"
#include "database/DbStorage.h"
#include "database/odbc/DbValue.h"
#include "platform/MessageBox.h"
#include "tests/support/OdbcTestSetup.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

const QString kKey = QStringLiteral("00000000-0000-4000-8000-000000000000");

// The boxes shown since the last count, and the text of the last one.
int g_boxes = 0;
QString g_lastBox;

// The session the reads go through, never destroyed (as the database it holds).
DbSession& Session()
{
    static DbSession& session = *new DbSession;
    return session;
}

// One embedded database with the program's schema and one stored file, kept for
// the whole run: each input replaces that file.
CDb& Database()
{
    static CDb* db = [] {
        static OdbcTestSetup setup({OdbcTestSetup::kSqlite});
        Require(setup.HasDriver(OdbcTestSetup::kSqlite), "the SQLite ODBC driver (libsqliteodbc) is not installed");
        // Each input is a committed write, and a commit waits for the disk: the
        // database lives in memory-backed files where the system has them.
        static QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists()
                                        ? QStringLiteral("/dev/shm/dbblobfuzz-XXXXXX")
                                        : QDir::tempPath() + QStringLiteral("/dbblobfuzz-XXXXXX"));
        SetMessageBoxHandler([](const MessageBoxRequest& request) {
            ++g_boxes;
            g_lastBox = request.text;
            return IDOK;
        });
        auto* created = new CDb;
        created->kind = DbmsSqlite;
        created->databaseName = QStringLiteral("Fuzz");
        const QString text = DbConnectionString(DbmsSqlite, OdbcTestSetup::kSqlite, QString(), QString(), QString(),
                                                created->databaseName, true, true, folder.path());
        Require(!created->Connection().OpenEx(text, 5).Failed(), "the embedded database does not open");
        std::vector<DbColumn> columns;
        AddFixedColumns(columns);
        for (const DbStatement& statement : BuildSchemaStatements(columns, DbmsSqlite))
            Require(!created->ExecuteSQL(statement).Failed(), "the schema is not made");
        Require(!created->ExecuteSQL(DbStatement(QStringLiteral("INSERT INTO TBIMGTX (CID) VALUES (?)"),
                                                 {DbValue::Text(kKey)}))
                     .Failed(),
                "the row is not made");
        Session().db = created;
        return created;
    }();
    return *db;
}

enum class Stored { Bytes, Text, Null, Empty };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3 || size > (1u << 20))
        return 0;
    CDb& db = Database();
    const Stored how = Stored(data[0] % 4);
    const std::size_t nameLength = std::min<std::size_t>(data[1] | (data[2] << 8), size - 3);
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(data + 3), qsizetype(nameLength));
    const std::uint8_t* value = data + 3 + nameLength;
    const std::size_t valueSize = size - 3 - nameLength;

    DbError error;
    switch (how) {
    case Stored::Bytes: {
        DbImage bytes;
        if (valueSize > 0) {
            bytes.data.reset(new std::uint8_t[valueSize]);
            std::memcpy(bytes.data.get(), value, valueSize);
            bytes.size = valueSize;
        }
        error = db.ExecuteWithBlob(DbStatement(QStringLiteral("UPDATE TBIMGTX SET CFNAME = ?, CVAL = ? WHERE CID = ?"),
                                               {DbValue::Text(name), DbValue::Text(kKey)}),
                                   2, bytes);
        break;
    }
    case Stored::Text:
        error = db.ExecuteSQL(DbStatement(
            QStringLiteral("UPDATE TBIMGTX SET CFNAME = ?, CVAL = ? WHERE CID = ?"),
            {DbValue::Text(name),
             DbValue::Text(QString::fromUtf8(reinterpret_cast<const char*>(value), qsizetype(valueSize))),
             DbValue::Text(kKey)}));
        break;
    case Stored::Null:
        error = db.ExecuteSQL(DbStatement(QStringLiteral("UPDATE TBIMGTX SET CFNAME = ?, CVAL = NULL WHERE CID = ?"),
                                          {DbValue::Text(name), DbValue::Text(kKey)}));
        break;
    case Stored::Empty:
        error = db.ExecuteSQL(DbStatement(QStringLiteral("UPDATE TBIMGTX SET CFNAME = ?, CVAL = X'' WHERE CID = ?"),
                                          {DbValue::Text(name), DbValue::Text(kKey)}));
        break;
    }
    Require(!error.Failed(), "the stored file is not written");

    g_boxes = 0;
    DbImage image;
    image.key = kKey;
    DbReadImageBlob(Session(), image);
    if (g_boxes != 0)
        std::fprintf(stderr, "%s\n", qPrintable(g_lastBox));
    Require(g_boxes == 0, "reading a stored file back fails");
    // The driver ends a name at its first NUL; any other name comes back whole.
    if (!name.contains(QChar(0)))
        Require(image.fileName == name, "a stored name reads back different");
    if (how == Stored::Bytes) {
        Require(image.size == valueSize, "stored bytes read back another count");
        Require(valueSize == 0 || std::memcmp(image.data.get(), value, valueSize) == 0,
                "stored bytes read back different");
    } else if (how != Stored::Text) {
        Require(!image.HasData(), "an empty value reads back as bytes");
    }
    if (image.HasData())
        OpenDbImageInWindow(image);
    DbFileNameOfPath(image.fileName);
    return 0;
}
