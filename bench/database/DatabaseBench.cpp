// Storing images in the embedded database: our insert road (LoadFileBytes, the
// file row with its bytes sent at execution, the record statement) against the
// sqlite3 tool running the same inserts with readfile(), on fresh copies of one
// empty database, in alternating rounds (default 5; who goes first changes from
// round to round), medians and best rounds. Then, for information, one
// transaction per record as the Insert command runs it, and the record browser's
// page moves.
//
//   cmake --build build --target bench_database && taskset -c 0-3 build/bin/bench_database [rounds]

#include "bench/BenchFigures.h"
#include "core/ProgramSettings.h"
#include "core/DbImage.h"
#include "database/Db.h"
#include "database/DbCreate.h"
#include "database/DbFrame.h"
#include "database/DbStorage.h"
#include "database/odbc/DbTransaction.h"
#include "platform/MessageBox.h"
#include "tests/support/OdbcTestSetup.h"
#include "view/WindowHost.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// The file count is also the highest record id after an insert run into a fresh database, which
// the read-back further down relies on.
constexpr int kFiles = 1000;

// Rebuilds by hand the folder below the redirected data home where the program keeps its
// databases. It must match the program's own choice, or the copies made in main would not be the
// file that Connect opens.
QString DataFolder(const QString& home)
{
    return home + QStringLiteral("/Drovetta/Norvane");
}

// The user's column comes after the fixed ones. The sqlite3 script inserts by position, so its
// last value, 'bench', lands in Note only while Note stays last; adding a column here means adding
// a value there.
std::vector<DbColumn> BenchColumns()
{
    std::vector<DbColumn> columns;
    AddFixedColumns(columns);
    DbColumn note;
    note.name = QStringLiteral("Note");
    note.title = note.name;
    note.type = DbTypeText;
    note.visible = true;
    columns.push_back(note);
    return columns;
}

// Opens the named embedded database the way the program does and returns null when either the
// opening or Initialize fails. The caller owns the connection.
std::unique_ptr<CDb> Connect(const QString& name)
{
    TestOdbcSource source(OdbcTestSetup::kSqlite, QString(), QString(), QString(), name);
    auto db = std::make_unique<CDb>();
    db->OpenConnection(&source, true);
    if (!db->IsOpen() || !db->Initialize())
        return nullptr;
    return db;
}

// Stores one file as two rows: first the file row with its bytes, then the record that carries the
// same image.key and so points to it. It commits nothing itself; the caller's transaction decides
// whether one file or all thousand are committed together.
bool StoreFile(CDb& db, const QString& path)
{
    DbImage image;
    if (!LoadFileBytes(image, path))
        return false;
    image.fileName = DbFileNameOfPath(path);
    if (db.InsertImageBlob(image).Failed())
        return false;
    std::vector<DbFieldValue> values;
    values.push_back(DbFieldValue::Text(QStringLiteral("bench")));
    return !db.ExecuteSQL(BuildDbRecordStatement(db.kind, db.columns, {image.key}, values)).Failed();
}

// Smallest of three runs. A failed run returns 1e300, which loses to a real time, so the result is
// 1e300 only when all three fail.
double Best(const std::function<double()>& run)
{
    double best = 1e300;
    for (int i = 0; i < 3; ++i)
        best = std::min(best, run());
    return best;
}

// Needs at least one time, since the minimum of an empty range cannot be dereferenced; main keeps
// the rounds at 1 or more.
double Fastest(const std::vector<double>& times)
{
    return *std::min_element(times.begin(), times.end());
}

// The record browser's window, made on its own and shown at a fixed size.
class BenchWindowHost : public WindowHost
{
public:
    QWidget* MainWindow() override { return nullptr; }
    QChar DecimalSeparator() const override { return u'.'; }
    // Hands back a plain pointer and keeps none, so the frame does not end with this host; main
    // deletes it after each set of moves.
    QWidget* CreateChildFrame(const ChildFactory& create, unsigned, bool) override
    {
        QWidget* w = create();
        w->resize(900, 600);
        w->show();
        return w;
    }
    CScopeView* OpenImage(DibHandle&, const QByteArray&, const ImageMetadata*, const QString&) override
    {
        return nullptr;
    }
    ProgramSettings& Settings() override { return m_settings; }

private:
    ProgramSettings m_settings;
};

} // namespace

int main(int argc, char** argv)
{
    // Without buffering, each result shows as soon as it is printed and keeps its order with the
    // messages on stderr.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    DbSession session;
    // Qt picks its platform plugin while QApplication is constructed, so this has to be set before
    // that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    // Moves the user data folder into the temporary one, so the bench's database stays apart from
    // the user's own and goes when home is destroyed.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    // Prints a message box's text and answers OK at once; offscreen, nobody could click it away.
    SetMessageBoxHandler([](const MessageBoxRequest& box) {
        std::fprintf(stderr, "box: %s\n", qPrintable(box.text));
        return IDOK;
    });
    OdbcTestSetup setup;
    if (!setup.HasDriver(OdbcTestSetup::kSqlite)) {
        std::fprintf(stderr, "the SQLite ODBC driver is not installed\n");
        return 1;
    }
    const QString name = QStringLiteral("Bench");
    const QString dbPath = EmbeddedDatabasePath(DataFolder(home.path()), name);
    {
        TestOdbcSource source(OdbcTestSetup::kSqlite, QString(), QString(), QString(), name);
        if (!CreateImageDatabase(session, source, BenchColumns())) {
            std::fprintf(stderr, "cannot create the database\n");
            return 1;
        }
        // The database is disconnected before its file is copied as the empty template below.
        OnDbDisconnect(session);
    }
    const QString empty = home.filePath(QStringLiteral("empty.db"));
    QFile::copy(dbPath, empty);

    // 1,000 PNG files of 320 x 240 noise.
    QStringList files;
    // The fixed seed gives the same pictures on every run. The same generator later picks the
    // records to read back.
    QRandomGenerator generator(42);
    QImage image(320, 240, QImage::Format_RGB888);
    qint64 bytes = 0;
    for (int i = 0; i < kFiles; ++i) {
        for (int y = 0; y < 240; ++y) {
            // A line holds 320 x 3 = 960 bytes, a multiple of four, so the scan line has no
            // padding to skip.
            auto* line = image.scanLine(y);
            for (int x = 0; x < 320 * 3; ++x)
                line[x] = uchar(generator.generate());
        }
        const QString path = home.filePath(QStringLiteral("img%1.png").arg(i, 4, 10, QChar(u'0')));
        // Noise hardly compresses, so each file stays near its 320 x 240 x 3 = 230,400 pixel
        // bytes, about 230 MB for the thousand.
        image.save(path, "PNG", 0);
        bytes += QFileInfo(path).size();
        files << path;
    }
    std::printf("data: %d PNG files, %.1f MB\n", kFiles, double(bytes) / 1e6);

    auto fresh = [&] {
        // QFile::copy does not overwrite, so the old database has to go first. Call this only
        // while no connection to it is open.
        QFile::remove(dbPath);
        QFile::copy(empty, dbPath);
    };

    // Text that is not a number reads as 0 and becomes one round.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const auto ourInsert = [&] {
        fresh();
        std::unique_ptr<CDb> db = Connect(name);
        if (!db)
            return 1e300;
        // The clock starts once the connection is open, so it covers reading the files, the
        // inserts and the commit.
        QElapsedTimer timer;
        timer.start();
        // Declared after db, so it is destroyed before the connection it points to, on the early
        // returns too.
        DbTransaction transaction(&db->Connection());
        for (const QString& path : files)
            if (!StoreFile(*db, path))
                return 1e300;
        if (transaction.Commit().Failed())
            return 1e300;
        return timer.nsecsElapsed() / 1e6;
    };

    // Built once, outside the clock. Every round can reuse the same keys because each starts from
    // an empty database.
    QString script = QStringLiteral("BEGIN;\n");
    for (const QString& path : files) {
        const QString key = NewDbKey();
        script += QStringLiteral("INSERT INTO TBIMGTX VALUES ('%1', '%2', readfile('%3'));\n")
                      .arg(key, DbFileNameOfPath(path), path);
        script += QStringLiteral("INSERT INTO TBMAINZY VALUES (NULL, datetime('now', 'localtime'), '%1', 'bench');\n")
                      .arg(key);
    }
    script += QStringLiteral("COMMIT;\n");
    const auto theirInsert = [&] {
        fresh();
        QProcess sqlite;
        QElapsedTimer timer;
        timer.start();
        sqlite.start(QStringLiteral("sqlite3"), {dbPath});
        sqlite.write(script.toUtf8());
        // Closing the input marks the end of the script, at which the tool exits; without it the
        // wait below would not end.
        sqlite.closeWriteChannel();
        sqlite.waitForFinished(-1);
        if (sqlite.exitStatus() != QProcess::NormalExit || sqlite.exitCode() != 0)
            return 1e300;
        return timer.nsecsElapsed() / 1e6;
    };
    std::vector<double> ours, theirs;
    for (int round = 0; round < rounds; ++round) {
        // Even rounds start with ours and odd ones with sqlite3, so neither side always runs on
        // the state the other left.
        if (round % 2) {
            theirs.push_back(theirInsert());
            ours.push_back(ourInsert());
        } else {
            ours.push_back(ourInsert());
            theirs.push_back(theirInsert());
        }
        if (ours.back() >= 1e300)
            BenchFail("our insert failed");
        if (theirs.back() >= 1e300)
            BenchFail("sqlite3's insert failed");
    }

    // Ten random records read back and compared by MD5 (on our last run's data).
    fresh();
    {
        // The last timed round may have ended with sqlite3's rows, so the files are stored once
        // more by our road before the check.
        std::unique_ptr<CDb> db = Connect(name);
        DbTransaction transaction(&db->Connection());
        for (const QString& path : files)
            StoreFile(*db, path);
        (void)transaction.Commit();
        // DbReadImageBlob works through the session, so the connection passes to it here.
        session.db = db.release();
        int matches = 0;
        for (int i = 0; i < 10; ++i) {
            // Ids count from 1 in the order of the files: a draw of 41 gives record 42, which must
            // hold files[41], img0041.png.
            const int id = 1 + int(generator.bounded(kFiles));
            QProcess sqlite;
            sqlite.start(QStringLiteral("sqlite3"), {dbPath, QStringLiteral("SELECT CIMAGE FROM TBMAINZY WHERE CID = %1").arg(id)});
            sqlite.waitForFinished(-1);
            DbImage read;
            // The tool ends its output with a newline, which would otherwise become part of the
            // key.
            read.key = QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
            DbReadImageBlob(session, read);
            QFile source(files[id - 1]);
            source.open(QIODevice::ReadOnly);
            const QByteArray stored(reinterpret_cast<const char*>(read.data.get()), qsizetype(read.size));
            matches += QCryptographicHash::hash(stored, QCryptographicHash::Md5) ==
                       QCryptographicHash::hash(source.readAll(), QCryptographicHash::Md5);
        }
        std::printf("read back: %d of 10 random records match by MD5\n", matches);
        if (matches != 10)
            BenchFail("only %d of 10 records read back as they were stored", matches);
        std::printf("insert %d images, one transaction, medians of %d alternating rounds (best rounds in brackets), "
                    "load average %.1f:\n  ours %.1f (%.1f) ms, sqlite3 %.1f (%.1f) ms, ours / sqlite3 %.2f (%.2f) "
                    "(goal <= 1.0)\n",
                    kFiles, rounds, LoadAverage(), Median(ours), Fastest(ours), Median(theirs), Fastest(theirs),
                    Median(ours) / Median(theirs), Fastest(ours) / Fastest(theirs));

        delete session.db;
        session.db = nullptr;
    }

    // Each record gets its own commit, a thousand in all. The last run leaves its 1,000 records in
    // place, and the browser below starts from them.
    const double perRecord = Best([&] {
        fresh();
        std::unique_ptr<CDb> db = Connect(name);
        if (!db)
            return 1e300;
        QElapsedTimer timer;
        timer.start();
        for (const QString& path : files) {
            DbTransaction transaction(&db->Connection());
            if (!StoreFile(*db, path) || transaction.Commit().Failed())
                return 1e300;
        }
        return timer.nsecsElapsed() / 1e6;
    });
    std::printf("for information: one transaction per record (as the Insert command): %.1f ms\n", perRecord);

    // The record browser over 1,000 and 100,000 records.
    BenchWindowHost host;
    // The host is a local of main, so it is registered before the first frame opens and withdrawn
    // before main returns.
    SetMainWindowHost(&host);
    for (int records : {1000, 100000}) {
        if (records > kFiles) {
            // The first pass uses the records already there; the second adds 100,000 - 1,000 =
            // 99,000 rows to the record table alone, with no file rows.
            QProcess sqlite;
            sqlite.start(QStringLiteral("sqlite3"),
                         {dbPath, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                                 "INSERT INTO TBMAINZY SELECT NULL, datetime('now', 'localtime'), '', 'bench' FROM n")
                                      .arg(records - kFiles)});
            sqlite.waitForFinished(-1);
        }
        std::unique_ptr<CDb> db = Connect(name);
        session.db = db.release();
        CDbFrame* frame = OpenDbFrame(session);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        // Every record of the day, whatever a run before left in the filter.
        if (frame->TimeFrom() && frame->TimeTo()) {
            frame->TimeFrom()->setDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
            frame->TimeTo()->setDateTime(QDateTime(QDate::currentDate(), QTime(23, 59, 59)));
        }
        // Handles what the new filter dates set off before the clock starts.
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        frame->OnQuery(false);
        const double first = timer.nsecsElapsed() / 1e6;
        auto time = [&](const std::function<void()>& move) {
            QElapsedTimer t;
            t.start();
            move();
            return t.nsecsElapsed() / 1e6;
        };
        const double last = time([&] { frame->OnLastPage(); });
        // Previous comes between Last and Next because Next has nowhere to go from the last page.
        // With 40 pages the moves show pages 40, 39 and 40 again.
        const double previous = time([&] { frame->OnPrevPage(); });
        const double next = time([&] { frame->OnNextPage(); });
        std::printf("browser, %d records (%d rows a page, on page %d of %d): first query %.1f ms, Last %.1f ms, "
                    "Previous %.1f ms, Next %.1f ms%s\n",
                    records, frame->RowsPerPage(), frame->Page() + 1, frame->PageCount(), first, last, previous, next,
                    records == 1000 ? " (goal per move < 100 ms)" : "");
        // The frame goes before the session's connection is closed, since it was opened on that
        // session.
        delete frame;
        OnDbDisconnect(session);
        QCoreApplication::sendPostedEvents();
    }
    SetMainWindowHost(nullptr);
    return 0;
}
