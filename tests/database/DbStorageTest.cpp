// Images and files in the image database, once embedded and once on a PostgreSQL
// server the test starts: the insert dialog, stored bytes read back unchanged (and
// checked by the database's own tools), Ctrl+I and Save of image windows, the
// records of the database window and its file cells.

#include "core/DbImage.h"
#include "tests/database/TestDbSession.h"
#include "database/Db.h"
#include "database/DbCreate.h"
#include "database/DbFrame.h"
#include "database/DbInsertDlg.h"
#include "database/DbSettings.h"
#include "database/DbStorage.h"
#include "database/odbc/DbTransaction.h"
#include "imaging/DibGeometry.h"
#include "imaging/PackedDib.h"
#include "libs/parlo/parlo.h"
#include "platform/CommandRouter.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "platform/ShellOpen.h"
#include "res/CommandIds.h"
#include "tests/support/EventLoop.h"
#include "tests/support/OdbcTestSetup.h"
#include "tests/support/MariaDbServer.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/SkipOrFail.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestMainFrame.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ViewCommandSet.h"
#include "view/ViewGrid.h"
#include "view/ViewSaveCommands.h"
#include "view/WindowHost.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Answers the next file dialog the program opens as a user does: notes the name
// it proposed (when asked), types `path` and accepts.
void AnswerFileDialog(const QString& path, QString* proposed = nullptr)
{
    // Only the pending timer holds the tries; each holds itself weakly, so the
    // chain is freed once the try that finds the dialog schedules no other.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [self = std::weak_ptr(poll), path, proposed] {
        // A modal dialog blocks its caller in a nested event loop, so this function has to be
        // called before the command that opens the dialog; the timer then fires inside that loop.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            // The lock cannot fail here, because the timer callback that is running this try still
            // holds the function. The new callback takes over that hold for the next try, 10 ms
            // later.
            QTimer::singleShot(10, [poll = self.lock()] { (*poll)(); });
            return;
        }
        // The proposed name must be read before selectFile replaces it. The caller's string has to
        // live until the dialog has been answered.
        if (proposed)
            *proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        dialog->selectFile(path);
        // QFileDialog::accept is protected, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    };
    // The first try waits for the event loop too, as the dialog does not exist yet when this
    // function returns.
    QTimer::singleShot(0, [poll] { (*poll)(); });
}

// Runs `action` on the next modal dialog once it shows.
void OnNextModal(std::function<void(QWidget*)> action)
{
    // The timer has no parent and frees itself once it has found a dialog. Arm it only when a
    // dialog will follow, or it goes on waiting and acts on a later one.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopping comes before the action, since the action may open another modal dialog,
            // whose event loop would otherwise fire this timer again.
            timer->stop();
            // The timer is still emitting its signal here, so it may only be deleted later, from
            // the event loop.
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start();
}

void ClickOk(QWidget* dialog)
{
    // The button is found by its object name. The assertion leaves just this helper, so a missing
    // button records a failure but does not end the calling test.
    auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("1"));
    ASSERT_TRUE(ok);
    ok->click();
}

// Without such a button this does nothing and reports nothing. Its signature lets it be passed
// straight to OnNextModal.
void ClickCancel(QWidget* dialog)
{
    if (auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("2")))
        cancel->click();
}

// The insert dialog answered by `fill`, which sets the grid's values; then OK.
// When OK leaves it open (a refused value) `refused` sees it before it is cancelled.
void AnswerInsertDialog(std::function<void(CDbInserDlg*)> fill = {},
                        std::function<void(CDbInserDlg*)> refused = {})
{
    // Both callbacks are copied, because this function returns long before the dialog opens. What
    // they capture by reference in a test stays valid, as the test is still inside the blocking
    // insert call when they run.
    OnNextModal([fill, refused](QWidget* modal) {
        auto* dialog = qobject_cast<CDbInserDlg*>(modal);
        ASSERT_TRUE(dialog);
        if (fill)
            fill(dialog);
        ClickOk(dialog);
        // An accepted OK hides the dialog at once, so one that is still visible has refused a
        // value.
        if (dialog->isVisible()) {
            if (refused)
                refused(dialog);
            // Without this the dialog would stay open and the insert call that waits for it would
            // never return.
            ClickCancel(dialog);
        }
    });
}

// The column set most tests use: the fixed columns first, then one user column for each type and
// for the special cases of defaults and lists. The order matters, because the property indexes
// below count from the first user column.
std::vector<DbColumn> StorageColumns()
{
    std::vector<DbColumn> columns;
    AddFixedColumns(columns);
    // Titles differ from names on purpose, so a test can tell which of the two the program shows
    // or stores.
    auto add = [&](const char* name, std::int16_t type, const char* def = "", const char* list = "",
                   bool isEnum = false) {
        DbColumn column;
        column.name = QString::fromUtf8(name);
        column.title = column.name + QStringLiteral(" title");
        column.type = type;
        column.visible = true;
        column.defaultValue = QString::fromUtf8(def);
        column.valueList = QString::fromUtf8(list);
        column.isEnum = isEnum;
        // Two decimals are enough to keep the 1.25 of the later test exact.
        column.scale = type == DbTypeDecimal ? 2 : 0;
        columns.push_back(column);
    };
    // A default of "~" stands for the last value entered, which the dialog test below follows
    // through two inserts.
    add("Note", DbTypeText, "~");
    add("Count", DbTypeSmallInt);
    add("Big", DbTypeBigInt);
    add("Weight", DbTypeDouble);
    add("Mass", DbTypeDecimal);
    add("Ok", DbTypeBit, "~");
    add("Taken", DbTypeTimestamp);
    add("Day", DbTypeDate);
    // The default "Blue" is not in the list "Red;Green", so the dialog has to start with the first
    // entry, "Red".
    add("Colour", DbTypeText, "Blue", "Red;Green", true);
    add("Report", DbTypeFile);
    return columns;
}

// Property indexes in the dialog (column index less 3).
enum Prop { PNote, PCount, PBig, PWeight, PMass, POk, PTaken, PDay, PColour, PReport };

// The database a test runs on. It decides how the fixture connects, which tool checks the result
// and how names are quoted.
enum class Kind { Embedded, Postgres, MariaDb };

// A fixed seed gives the same bytes on each run, so a failure can be repeated. The bytes range
// over all values, zero included, which shows up code that treats the data as text.
QByteArray RandomBytes(qsizetype size, quint32 seed)
{
    // Leaving the array uninitialized is fine, as the loop writes each byte.
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(generator.generate() & 0xff);
    return bytes;
}

// Lower-case hex is also what the md5() functions of PostgreSQL and MariaDB return, so the texts
// can be compared directly.
QString Md5(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// Gives each test a new database of the kind under test, a main window and an empty profile. Tests
// act through the program's own functions and then check the outcome with the database's command
// line tool, so a mistake made alike in writing and reading does not go unnoticed.
class DbStorageTest : public testing::TestWithParam<Kind>
{
protected:
    // This runs once for each suite, and the derived suite at the end runs it again. The
    // function-local static keeps the ODBC setup to a single one for the whole process. The fixed
    // language makes the message texts predictable.
    static void SetUpTestSuite()
    {
        static OdbcTestSetup setup;
        s_setup = &setup;
        parlo_init(SourceDir() + QStringLiteral("/res/parlo"), QStringLiteral("en"));
    }

    // Everything a former test may have left in shared state is reset before the database is
    // created. Tests for a kind whose driver or server is not available stop here with the reason.
    void SetUp() override
    {
        // The dialog's last inputs are kept under "DbDef"; values left there by another test would
        // turn up as defaults.
        AppProfile().DeleteSection(QStringLiteral("Db"));
        AppProfile().DeleteSection(QStringLiteral("DbDef"));
        // The session outlives the single test, and one test switches it to another date format.
        TestDbSession().formats.dateFormat = 0;
        InstallDbViewServices(TestDbSession());
        m_main.MakeMainFrame();
        // The automatic extension start-up reads; untitled images are stored in it.
        TestMainFrame::SetAutoSaveExtension(QStringLiteral("tif"));
        m_shellOpened.clear();
        // Notes the path instead of starting a program, and reports success. The handler refers to
        // this fixture, so TearDown has to take it out again.
        SetShellOpenHandler([this](const QString& path) {
            m_shellOpened << path;
            return true;
        });
        // A derived fixture can fill m_columns before it calls this method; otherwise the standard
        // set is used.
        const std::vector<DbColumn> columns = m_columns.empty() ? StorageColumns() : m_columns;
        if (GetParam() == Kind::Embedded) {
            if (!s_setup->HasDriver(OdbcTestSetup::kSqlite))
                SkipOrFailWithoutTool("the SQLite ODBC driver (libsqliteodbc) is not installed");
            // The counter gives each test its own database name. That matters most on the servers,
            // which are shared by the tests of a run and keep the earlier databases.
            m_name = QStringLiteral("Store%1").arg(++s_databases);
            TestOdbcSource source(OdbcTestSetup::kSqlite, QString(), QString(), QString(), m_name);
            ASSERT_TRUE(CreateImageDatabase(TestDbSession(), source, columns));
        } else if (GetParam() == Kind::MariaDb) {
            if (!s_setup->HasDriver(OdbcTestSetup::kMariaDb))
                SkipOrFailWithoutTool("the MariaDB ODBC driver (odbc-mariadb) is not installed");
            MariaDbServer& server = MariaDbServer::Shared();
            if (!server.SkipReason().isEmpty())
                SkipOrFailWithoutTool(server.SkipReason().toStdString());
            ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
            m_name = QStringLiteral("store%1").arg(++s_databases);
            TestOdbcSource source(OdbcTestSetup::kMariaDb, server.Host(), server.User(), server.Password(), m_name);
            ASSERT_TRUE(CreateImageDatabase(TestDbSession(), source, columns));
        } else {
            if (!s_setup->HasDriver(OdbcTestSetup::kPostgres))
                SkipOrFailWithoutTool("the PostgreSQL ODBC driver (odbc-postgresql) is not installed");
            PostgresServer& server = PostgresServer::Shared();
            if (!server.SkipReason().isEmpty())
                SkipOrFailWithoutTool(server.SkipReason().toStdString());
            ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
            m_name = QStringLiteral("store%1").arg(++s_databases);
            TestOdbcSource source(OdbcTestSetup::kPostgres, server.Host(), server.User(), server.Password(), m_name);
            ASSERT_TRUE(CreateImageDatabase(TestDbSession(), source, columns));
        }
        // Creating a database must also leave the session connected to it; all the tests rely on
        // that.
        ASSERT_TRUE(TestDbSession().db);
        ProcessEvents();
    }

    void TearDown() override
    {
        // Image windows go first, while the session is still connected. The database window is
        // passed over because the session holds a pointer to it. The list is a copy, so deleting
        // children during the loop does not disturb it.
        for (QMdiSubWindow* child : m_main.MdiClient()->subWindowList())
            if (!qobject_cast<CDbFrame*>(child->widget()))
                delete child;
        OnDbDisconnect(TestDbSession());
        ProcessEvents();
        // The handler captured this fixture, which is about to be destroyed.
        SetShellOpenHandler({});
        // One test switches to the German locale, which would change how numbers are read in the
        // tests after it.
        QLocale::setDefault(QLocale::c());
    }

    bool Postgres() const { return GetParam() == Kind::Postgres; }
    bool MariaDb() const { return GetParam() == Kind::MariaDb; }
    // A user column's name as the database's own tool must write it.
    QString Column(const char* name) const
    {
        // PostgreSQL folds names without quotes to lower case, so a column such as Note is found
        // only as "Note" in quotes. MariaDB quotes with backticks, and SQLite takes the plain
        // name.
        const QString plain = QString::fromLatin1(name);
        return Postgres() ? u'"' + plain + u'"' : MariaDb() ? u'`' + plain + u'`' : plain;
    }

    // The rows of a query by the database's own tool, fields separated by '|'.
    QString Sql(const QString& sql) const
    {
        bool ok = false;
        // psql and sqlite3 part the fields with '|', while the MariaDB tool uses tabs, which are
        // turned into '|' here. The PostgreSQL database is addressed by its lower-case name.
        QString out = Postgres() ? PostgresServer::Shared().Psql(m_name.toLower(), sql, &ok)
                      : MariaDb() ? MariaDbServer::Shared().Sql(m_name, sql, &ok).replace(u'\t', u'|')
                                  : RunSqlite3(EmbeddedDatabasePath(m_data.Path() + "/Drovetta/Norvane", m_name), sql,
                                               &ok);
        EXPECT_TRUE(ok) << sql.toStdString() << ": " << out.toStdString();
        // Trimming removes the final line break, and with it any blanks at the ends of the result,
        // so a value's outer blanks cannot be checked this way.
        return out.trimmed();
    }

    // The MD5 of a stored file, computed by the database's tool from its own copy.
    QString StoredMd5(const QString& key) const
    {
        // Both servers can hash the stored bytes themselves, so the data does not pass through the
        // ODBC code under test.
        if (Postgres())
            return Sql(QStringLiteral("SELECT md5(cval) FROM tbimgtx WHERE cid = '%1'").arg(key));
        if (MariaDb())
            return Sql(QStringLiteral("SELECT md5(CVAL) FROM TBIMGTX WHERE CID = '%1'").arg(key));
        // SQLite has no built-in MD5 function, so its shell writes the stored bytes to a file with
        // writefile() and they are hashed here. The number that query prints is of no interest.
        const QString out = m_temp.filePath(QStringLiteral("out-%1").arg(key));
        Sql(QStringLiteral("SELECT writefile('%1', CVAL) FROM TBIMGTX WHERE CID = '%2'").arg(out, key));
        QFile file(out);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return Md5(file.readAll());
    }

    // A failed query also gives 0, but Sql has then already recorded a failure, so a check for 0
    // rows cannot pass unnoticed.
    int Count(const char* table) const { return Sql(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(); }

    // The name may contain folders, as in "docs/report.pdf"; they are created first. The file is
    // closed when the function returns, so its bytes are on disk before the path is used.
    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_temp.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // The image owns a copy of the bytes. Its key stays empty, because the insert is what assigns
    // it.
    static DbImage Image(const QByteArray& bytes, const QString& name)
    {
        DbImage image;
        image.size = std::uint64_t(bytes.size());
        image.data.reset(new std::uint8_t[bytes.size()]);
        std::memcpy(image.data.get(), bytes.constData(), std::size_t(bytes.size()));
        image.fileName = name;
        return image;
    }

    // Makes a deep copy, so the result stays valid after the image is gone.
    static QByteArray Bytes(const DbImage& image)
    {
        return QByteArray(reinterpret_cast<const char*>(image.data.get()), qsizetype(image.size));
    }

    // A picture of seeded noise as a PNG file in memory. Different seeds give different files, so
    // mixed-up images would be noticed.
    static QByteArray Png(int width, int height, quint32 seed)
    {
        QImage image(width, height, QImage::Format_RGB888);
        QRandomGenerator generator(seed);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, generator.generate() & 0xffffff);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // The database window is also a child of the MDI area; the cast leaves it out.
    QList<CScopeView*> ImageViews() const
    {
        QList<CScopeView*> views;
        for (QMdiSubWindow* child : m_main.MdiClient()->subWindowList())
            if (auto* frame = qobject_cast<CScopeFrame*>(child->widget()))
                views << frame->View();
        return views;
    }

    // The caption is what the user sees, including the '*' of a changed image; the document's
    // title lacks that mark.
    static QString Caption(const CScopeView* view) { return view->Frame()->windowTitle(); }

    // An untitled image window with a 32 x 24 picture of noise.
    CScopeView* OpenUntitled(quint32 seed)
    {
        // At 24 bits a row takes 32 * 3 = 96 bytes, already a multiple of four, so there is no
        // padding and the loop below fills 96 * 24 = 2304 bytes.
        DibHandle image(DibCreate(32, 24, 24));
        QRandomGenerator generator(seed);
        std::uint8_t* bits = DibBits(image.get());
        for (std::size_t i = 0; i < DibStride(image.get()) * 24; ++i)
            bits[i] = std::uint8_t(generator.generate());
        // The empty name is what makes the window an untitled one.
        CScopeView* view = MainWindowHost()->OpenImage(image, {}, nullptr, QString());
        ProcessEvents();
        return view;
    }

    // The pixels of a view's image, rows without padding.
    static QByteArray Pixels(const CScopeView* view)
    {
        // Padding bytes are left out because they are no part of the picture and may differ after
        // a round trip. The stride steps from row to row, while just the used bytes are copied.
        const PackedDib* image = view->Document()->Image();
        QByteArray rows;
        const std::size_t stride = DibStride(image);
        const std::size_t used = std::size_t(image->biWidth) * image->biBitCount / 8;
        // The height of a DIB is negative when its rows run from top to bottom, hence the absolute
        // value.
        for (int y = 0; y < std::abs(image->biHeight); ++y)
            rows.append(reinterpret_cast<const char*>(DibBits(image)) + y * stride, qsizetype(used));
        return rows;
    }

    // Inserts a record with these images through the dialog; their keys.
    QStringList InsertRecord(const std::vector<std::pair<QString, QByteArray>>& files,
                             const QString& reportPath = QString())
    {
        // The keys come back in the order of the files. The insert writes them into the images, so
        // they can be read only after it has returned.
        std::vector<DbImage> images;
        for (const auto& [name, bytes] : files)
            images.push_back(Image(bytes, name));
        // The path is captured by value, and an empty one leaves the file column untouched.
        AnswerInsertDialog([reportPath](CDbInserDlg* d) {
            if (!reportPath.isEmpty())
                d->Grid()->GetProperty(PReport)->SetValue(reportPath);
        });
        EXPECT_TRUE(DbInsertImages(TestDbSession(), images));
        QStringList keys;
        for (const DbImage& image : images)
            keys << image.key;
        return keys;
    }

    CDbFrame* OpenFrame()
    {
        // A window that is already open is used again. The query is run in either case, so the
        // list shows what is stored now.
        CDbFrame* frame = TestDbSession().frame ? TestDbSession().frame : OpenDbFrame(TestDbSession());
        ProcessEvents();
        frame->OnQuery(true);
        ProcessEvents();
        return frame;
    }

    // Gives the place of a column in the window's list, which is its `order` and need not be its
    // index in the vector. An unknown name gives -1.
    static int PositionOf(const char* name)
    {
        for (const DbColumn& column : TestDbSession().db->columns)
            if (column.name == QString::fromUtf8(name))
                return column.order;
        return -1;
    }

    // Asks the window through the same update call that menus use, so the answer is the state a
    // user would see.
    static bool Enabled(CDbFrame* frame, UINT id)
    {
        CommandUi ui(id);
        frame->RunUpdate(ui);
        return ui.IsEnabled();
    }

    // The old selection is cleared first, so exactly the given rows are selected. The Rows flag
    // extends each one from its first cell to the whole row, as a click would.
    static void SelectRows(CDbFrame* frame, const std::vector<int>& rows)
    {
        QItemSelectionModel* selection = frame->List()->selectionModel();
        selection->clearSelection();
        for (int row : rows)
            selection->select(frame->List()->model()->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Points to the static inside SetUpTestSuite, which lives until the process ends, so nothing
    // has to free it.
    static OdbcTestSetup* s_setup;
    static int s_databases;
    // Empty means the standard columns; see SetUp.
    std::vector<DbColumn> m_columns;
    // Members are destroyed in reverse order, so the main window goes before the data folder it
    // works with.
    FreshDataFolder m_data;
    TestMainFrame m_main;
    QTemporaryDir m_temp;
    QString m_name;
    // The paths handed to the opener, in order. SetUp empties it, and tests may clear it between
    // steps.
    QStringList m_shellOpened;
};

OdbcTestSetup* DbStorageTest::s_setup = nullptr;
int DbStorageTest::s_databases = 0;

// The form of a stored key: lower-case hex in groups of 8, 4, 4, 4 and 12. The anchors matter,
// since a caption that still carries a '*' must not match.
const QRegularExpression kKey(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));

// --- Storing -------------------------------------------------------------------

TEST_P(DbStorageTest, FilesComeBackByteForByteAndTheDatabaseAgrees)
{
    // Records the text of each message box instead of showing it, so that an unexpected message
    // fails the test rather than blocks it.
    MessageBoxRecorder boxes;
    // One byte is read with the first fetch alone; 65,537 crosses a 64 KiB buffer;
    // 50 MiB is sent in one piece.
    std::vector<QByteArray> contents{QByteArray(1, '\x7f'), RandomBytes(65537, 1), RandomBytes(50 << 20, 2)};
    std::vector<DbImage> images;
    for (std::size_t i = 0; i < contents.size(); ++i)
        images.push_back(Image(contents[i], QStringLiteral("f%1.bin").arg(i)));
    // The answer has to be armed before the insert, which does not return until its dialog has
    // been closed.
    AnswerInsertDialog();
    ASSERT_TRUE(DbInsertImages(TestDbSession(), images)) << boxes.Texts().join(u'\n').toStdString();
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(u'\n').toStdString();

    QStringList keys;
    for (std::size_t i = 0; i < images.size(); ++i) {
        EXPECT_TRUE(kKey.match(images[i].key).hasMatch()) << images[i].key.toStdString();
        keys << images[i].key;
        DbImage read;
        // Only the key is given; the read has to fill in the name, the size and the bytes.
        read.key = images[i].key;
        DbReadImageBlob(TestDbSession(), read);
        EXPECT_EQ(read.fileName, QStringLiteral("f%1.bin").arg(i));
        ASSERT_EQ(read.size, std::uint64_t(contents[i].size()));
        // Compared as a bool on purpose: EXPECT_EQ would print both arrays on a failure, here up
        // to 50 MiB each.
        EXPECT_TRUE(Bytes(read) == contents[i]) << i;
        EXPECT_EQ(StoredMd5(images[i].key), Md5(contents[i])) << i;
    }
    // The record holds the keys of its images joined by ';', in the order in which they were
    // passed.
    EXPECT_EQ(Sql("SELECT CIMAGE FROM TBMAINZY"), keys.join(u';'));

    // A record without images keeps an empty CIMAGE; a key that no longer exists
    // leaves the record empty.
    std::vector<DbImage> none;
    AnswerInsertDialog();
    ASSERT_TRUE(DbInsertImages(TestDbSession(), none));
    // The comparison with '' also proves that the field is not NULL, as NULL would not match it.
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM TBMAINZY WHERE CIMAGE = ''"), "1");
    DbImage missing;
    missing.key = NewDbKey();
    DbReadImageBlob(TestDbSession(), missing);
    EXPECT_FALSE(missing.data);
    EXPECT_EQ(missing.size, 0u);

    // Replacing the bytes writes only that row.
    const QByteArray replacement = RandomBytes(1000, 3);
    // The name stays empty because an update finds its row by the key and is meant to replace the
    // bytes.
    DbImage update = Image(replacement, QString());
    update.key = images[1].key;
    ASSERT_TRUE(DbUpdateImageBlob(TestDbSession(), update));
    EXPECT_EQ(StoredMd5(images[1].key), Md5(replacement));
    EXPECT_EQ(StoredMd5(images[0].key), Md5(contents[0]));
}

TEST_P(DbStorageTest, EnteredValuesAreStoredAsTyped)
{
    MessageBoxRecorder boxes;
    // In this locale the decimal sign is a comma, so "2,5" must be stored as 2.5. The decimal
    // column is given "1.25" with a point to show that this form is taken as well.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QByteArray pdf = RandomBytes(3000, 4);
    const QString pdfPath = WriteFile(QStringLiteral("docs/report.pdf"), pdf);
    std::vector<DbImage> images;
    AnswerInsertDialog([&](CDbInserDlg* dialog) {
        CDbPropertyGridCtrl* grid = dialog->Grid();
        // Thirteen columns less the three fixed ones, which the dialog does not offer.
        ASSERT_EQ(grid->GetPropertyCount(), 10);
        // The dialog labels its rows with the titles, not with the column names.
        EXPECT_EQ(grid->GetProperty(PNote)->GetName(), QStringLiteral("Note title"));
        EXPECT_EQ(grid->GetProperty(PReport)->GetName(), QStringLiteral("Report title"));
        grid->GetProperty(PNote)->SetValue(QStringLiteral("O'Neil Zoë 日本"));
        // Count and Big stay empty: 0.
        grid->GetProperty(PWeight)->SetValue(QStringLiteral("2,5"));
        grid->GetProperty(PMass)->SetValue(QStringLiteral("1.25"));
        grid->GetProperty(PReport)->SetValue(pdfPath);
    });
    ASSERT_TRUE(DbInsertImages(TestDbSession(), images)) << boxes.Texts().join(u'\n').toStdString();
    QStringList names;
    // Taken and Day are left out, as they start with the current time and have no fixed value to
    // compare.
    for (const char* name : {"Note", "Count", "Big", "Weight", "Mass", "Ok", "Colour", "Report"})
        names << Column(name);
    const QString row = Sql(QStringLiteral("SELECT %1 FROM TBMAINZY").arg(names.join(QStringLiteral(", "))));
    const QStringList fields = row.split(u'|');
    ASSERT_EQ(fields.size(), 8) << row.toStdString();
    EXPECT_EQ(fields[0], QStringLiteral("O'Neil Zoë 日本"));
    EXPECT_EQ(fields[1], "0");
    EXPECT_EQ(fields[2], "0");
    // 2.5 and 1.25 are exact in binary, so plain equality is enough.
    EXPECT_EQ(fields[3].toDouble(), 2.5);
    EXPECT_EQ(fields[4].toDouble(), 1.25);
    // The tools print a set bit differently, as "1" or as "t". The value itself was not entered:
    // with nothing remembered, the column starts at yes.
    EXPECT_TRUE(fields[5] == "1" || fields[5] == "t") << fields[5].toStdString();
    EXPECT_EQ(fields[6], "Red");
    // A file cell holds the key of the stored bytes and the bare file name, joined by '*'. The
    // "docs" folder of the path must not appear.
    const QStringList file = fields[7].split(u'*');
    ASSERT_EQ(file.size(), 2) << fields[7].toStdString();
    EXPECT_TRUE(kKey.match(file[0]).hasMatch());
    EXPECT_EQ(file[1], "report.pdf");
    EXPECT_EQ(StoredMd5(file[0]), Md5(pdf));

    // An empty file column stores an empty text.
    AnswerInsertDialog();
    ASSERT_TRUE(DbInsertImages(TestDbSession(), images));
    // The first record has a report, so exactly the second one is counted.
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM TBMAINZY WHERE %1 = ''").arg(Column("Report"))),
              "1");
}

// The first file is accepted and the second refused, so the insert fails halfway. The first file
// must then be gone too, which shows that files and record are written in one transaction.
TEST_P(DbStorageTest, AFailingInsertLosesNothing)
{
    MessageBoxRecorder boxes;
    // The database refuses a second file row.
    if (Postgres())
        Sql("ALTER TABLE tbimgtx ADD CONSTRAINT tbimgtx_small CHECK (length(cval) < 100)");
    else if (MariaDb())
        Sql("ALTER TABLE TBIMGTX ADD CONSTRAINT tbimgtx_small CHECK (length(CVAL) < 100)");
    else
        Sql("CREATE TRIGGER refuse BEFORE INSERT ON TBIMGTX WHEN (SELECT COUNT(*) FROM TBIMGTX) >= 1 "
            "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    // The 10 bytes pass the limit of 100 and the 200 bytes do not. With SQLite the trigger lets in
    // one row and refuses the next, whatever its size.
    std::vector<DbImage> images;
    images.push_back(Image(QByteArray(10, 'a'), QStringLiteral("a.png")));
    images.push_back(Image(QByteArray(200, 'b'), QStringLiteral("b.png")));
    AnswerInsertDialog();
    EXPECT_FALSE(DbInsertImages(TestDbSession(), images));
    // There is one message for the whole insert, and it contains the database's own reason.
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_TRUE(boxes.Texts()[0].contains(Postgres() || MariaDb() ? "tbimgtx_small" : "refused by the test"))
        << boxes.Texts()[0].toStdString();
    EXPECT_EQ(Count("TBIMGTX"), 0);
    EXPECT_EQ(Count("TBMAINZY"), 0);
    // A key left in the image would point to a row that was rolled back.
    EXPECT_TRUE(images[0].key.isEmpty());

    // Cancel stores nothing and says nothing.
    boxes.Clear();
    OnNextModal(ClickCancel);
    EXPECT_FALSE(DbInsertImages(TestDbSession(), images));
    EXPECT_TRUE(boxes.Texts().isEmpty());
}

// A missing file is reported with the system's text. An empty file fails too, but silently, so the
// caller has to tell the user about that one.
TEST_P(DbStorageTest, LoadFileBytesNamesTheFailure)
{
    MessageBoxRecorder boxes;
    DbImage image;
    EXPECT_FALSE(LoadFileBytes(image, m_temp.filePath("missing.bin")));
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_EQ(boxes.Texts()[0], QString::fromLocal8Bit(strerror(ENOENT)));
    boxes.Clear();
    EXPECT_FALSE(LoadFileBytes(image, WriteFile("empty.bin", QByteArray())));
    EXPECT_TRUE(boxes.Texts().isEmpty());
    EXPECT_TRUE(LoadFileBytes(image, WriteFile("one.bin", QByteArray("x"))));
    EXPECT_EQ(image.size, 1u);
}

// --- The insert dialog -----------------------------------------------------------

TEST_P(DbStorageTest, TheDialogRefusesValuesItCannotStore)
{
    MessageBoxRecorder boxes;
    std::vector<DbImage> images;
    // A value that must be refused, the property it is typed into and the one message expected for
    // it.
    struct Case
    {
        Prop property;
        QString text;
        QString message;
    };
    // 70000 is a valid number but above the 32767 of a small integer, so that message names both
    // limits. The other two are no numbers at all and differ in their message by the column's
    // type.
    const std::vector<Case> cases{
        {PCount, "70000", QString::asprintf(parlo_string("ids_intminmax").toUtf8().constData(), -32768LL, 32767LL)},
        {PBig, "12x", parlo_string("ids_integerinvalid")},
        {PWeight, "abc", parlo_string("ids_inputv")},
    };
    for (const Case& c : cases) {
        boxes.Clear();
        bool seen = false;
        // OK is pressed with the bad value in place. The second callback runs only if the dialog
        // stays open, and the selection must then be on the property to correct.
        AnswerInsertDialog([&](CDbInserDlg* d) { d->Grid()->GetProperty(c.property)->SetValue(c.text); },
                           [&](CDbInserDlg* d) {
                               seen = true;
                               EXPECT_EQ(d->Grid()->currentItem(), d->Grid()->GetProperty(c.property)->TreeItem());
                           });
        // The insert returns false because the helper cancels the dialog after the refusal.
        EXPECT_FALSE(DbInsertImages(TestDbSession(), images));
        EXPECT_TRUE(seen) << c.text.toStdString();
        EXPECT_EQ(boxes.Texts(), QStringList{c.message}) << c.text.toStdString();
    }
    // An unreadable file: the system's text; an empty one: "ids_erropenfile" with its name.
    const QString empty = WriteFile("empty.pdf", QByteArray());
    // Both paths fail when the file is loaded, and the dialog must stay open for each so that
    // another one can be chosen.
    for (const QString& path : {m_temp.filePath("gone.pdf"), empty}) {
        boxes.Clear();
        bool seen = false;
        AnswerInsertDialog([&](CDbInserDlg* d) { d->Grid()->GetProperty(PReport)->SetValue(path); },
                           [&](CDbInserDlg*) { seen = true; });
        EXPECT_FALSE(DbInsertImages(TestDbSession(), images));
        EXPECT_TRUE(seen);
        ASSERT_EQ(boxes.Texts().size(), 1);
        EXPECT_EQ(boxes.Texts()[0], path == empty ? parlo_string("ids_erropenfile") + "\r\nempty.pdf"
                                                  : QString::fromLocal8Bit(strerror(ENOENT)));
    }
    // None of the refused attempts may have left a record behind.
    EXPECT_EQ(Count("TBMAINZY"), 0);
}

TEST_P(DbStorageTest, TheDialogOpensWithTheDefaultsAndTheLastInputs)
{
    MessageBoxRecorder boxes;
    std::vector<DbImage> images;
    // Selects the order month, day, year, which the pickers below have to follow.
    TestDbSession().formats.dateFormat = 4;
    // The second of slack allows for a default time without milliseconds: a dialog opened at
    // 12:00:00.400 may start at 12:00:00.000.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    AnswerInsertDialog([&](CDbInserDlg* d) {
        CDbPropertyGridCtrl* grid = d->Grid();
        // The "~" of this column asks for the last input, and as there is none yet, the field is
        // empty.
        EXPECT_EQ(grid->GetProperty(PNote)->GetValue().toString(), QString());
        // Nothing stored: a bit column with "~" starts at yes.
        EXPECT_EQ(grid->GetProperty(POk)->GetValue(), QVariant(true));
        CMFCPropertyGridProperty* colour = grid->GetProperty(PColour);
        EXPECT_EQ(colour->GetValue().toString(), "Red");
        // An enumerated column accepts just the values of its list, so its text cannot be edited.
        EXPECT_FALSE(colour->IsAllowEdit());
        EXPECT_EQ(colour->GetOptionCount(), 2);
        auto* taken = dynamic_cast<CPropertyGridDateTimeProperty*>(grid->GetProperty(PTaken));
        auto* day = dynamic_cast<CPropertyGridDateTimeProperty*>(grid->GetProperty(PDay));
        ASSERT_TRUE(taken && day);
        EXPECT_GE(taken->DateTime(), before);
        EXPECT_LE(taken->DateTime(), QDateTime::currentDateTime());
        // A picker is created when its property is first edited, not together with the dialog.
        EXPECT_FALSE(taken->Picker());
        ASSERT_TRUE(grid->EditItem(taken));
        ASSERT_TRUE(taken->Picker());
        EXPECT_EQ(taken->Picker()->displayFormat(), "MM/dd/yyyy HH:mm:ss");
        // The 9 is the column's index: PTaken is 6, and the three fixed columns come before it.
        EXPECT_EQ(taken->Picker()->objectName(), QString::number(997 + 9));
        ASSERT_TRUE(grid->EditItem(day));
        EXPECT_EQ(day->Picker()->displayFormat(), "MM/dd/yyyy");
        // A new time in the picker is taken when the selection moves on.
        day->Picker()->setDate(QDate(2024, 2, 29));
        // Moving on to another property is the step that takes the date over from the picker into
        // the property.
        grid->EditItem(grid->GetProperty(PNote));
        EXPECT_EQ(day->DateTime().date(), QDate(2024, 2, 29));
        EXPECT_FALSE(day->Picker()->isVisible());
        grid->GetProperty(PNote)->SetValue(QStringLiteral("Slide 4"));
        grid->GetProperty(POk)->SetValue(false);
        // 30 % of the grid's width goes to the names.
        EXPECT_NEAR(grid->GetLeftColumnWidth(), grid->viewport()->width() * 30 / 100, 1);
    });
    ASSERT_TRUE(DbInsertImages(TestDbSession(), images));
    // Columns with the default "~" are remembered under their names, not their titles, and a bit
    // is kept as "0" or "1".
    EXPECT_EQ(AppProfile().GetString("DbDef", "Note"), "Slide 4");
    EXPECT_EQ(AppProfile().GetString("DbDef", "Ok"), "0");
    EXPECT_EQ(Sql(QStringLiteral("SELECT %1 FROM TBMAINZY").arg(Column("Day"))), "2024-02-29");
    // The second dialog must start with the remembered values; "no" for the bit shows that they
    // take precedence over its initial yes.
    AnswerInsertDialog([&](CDbInserDlg* d) {
        EXPECT_EQ(d->Grid()->GetProperty(PNote)->GetValue().toString(), "Slide 4");
        EXPECT_EQ(d->Grid()->GetProperty(POk)->GetValue(), QVariant(false));
    });
    ASSERT_TRUE(DbInsertImages(TestDbSession(), images));
}


// --- Image windows -------------------------------------------------------------

TEST_P(DbStorageTest, CtrlIStoresAnImageWindowAndItReopensIdentical)
{
    MessageBoxRecorder boxes;
    // The database window is opened before the insert, so that the test can see it refresh by
    // itself.
    CDbFrame* frame = OpenFrame();
    CScopeView* view = OpenUntitled(7);
    ASSERT_TRUE(view);
    view->Document()->SetImageModifiedFlag(true);
    ASSERT_TRUE(Caption(view).endsWith(u'*'));
    const QByteArray pixels = Pixels(view);
    // The command is asked and run through the image view, the way a key press in that window
    // would reach it.
    CommandUi ui(ID_DATABASE_INSERT);
    ASSERT_TRUE(view->RunUpdate(ui));
    EXPECT_TRUE(ui.IsEnabled());
    AnswerInsertDialog();
    view->RunCommand(ID_DATABASE_INSERT);
    ProcessEvents();
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(u'\n').toStdString();
    // The untitled window takes the key as its title. The pattern allows nothing after the key, so
    // this also shows that the '*' is gone.
    EXPECT_TRUE(kKey.match(Caption(view)).hasMatch()) << Caption(view).toStdString();
    EXPECT_EQ(view->Document()->Title(), Caption(view));
    const QString key = view->Document()->Title();
    // The open database window queried again on its page.
    ASSERT_EQ(frame->List()->rowCount(), 1);
    // The cell shows the number of images, while the database holds their keys.
    EXPECT_EQ(frame->List()->item(0, PositionOf("CIMAGE"))->text(), "1");
    EXPECT_EQ(Sql("SELECT CIMAGE FROM TBMAINZY"), key);
    // Nothing is left in the temporary folder.
    QString probe;
    // The path is used just to learn the temporary folder, where the insert may have written the
    // image on its way to the database.
    ASSERT_TRUE(GetUniqueTempPath(probe));
    EXPECT_TRUE(QDir(QFileInfo(probe).path()).entryList(QDir::Files).isEmpty());

    // The record's image opens in a new window with the same pixels.
    frame->OnListDblClick(0, PositionOf("CID"));
    ProcessEvents();
    QList<CScopeView*> views = ImageViews();
    ASSERT_EQ(views.size(), 2);
    // The order of the windows is not relied on; the reopened one is the one that is not the
    // original.
    CScopeView* reopened = views[0] == view ? views[1] : views[0];
    // The image was stored as TIFF, the extension set in SetUp, and has to come back without any
    // loss.
    EXPECT_EQ(Pixels(reopened), pixels);
    EXPECT_EQ(reopened->Document()->Title(), key);

    // Changed and saved, it goes back into its row, and into no file.
    const QString before = StoredMd5(key);
    // Inverting a single byte is enough to change the checksum of the stored file.
    DibBits(reopened->Document()->Image())[0] ^= 0xff;
    reopened->Document()->SetImageModifiedFlag(true);
    ASSERT_TRUE(reopened->Commands().Save().Save());
    EXPECT_FALSE(Caption(reopened).endsWith(u'*'));
    EXPECT_NE(StoredMd5(key), before);
    // Still one row: saving overwrites the stored image instead of adding another.
    EXPECT_EQ(Count("TBIMGTX"), 1);
    EXPECT_FALSE(QFileInfo::exists(reopened->Document()->Path()));

    // A window with a file keeps its title.
    DibHandle copy(DibDuplicate(view->Document()->Image()));
    CScopeView* named = MainWindowHost()->OpenImage(copy, {}, nullptr, "named.png");
    ASSERT_TRUE(named);
    AnswerInsertDialog();
    named->RunCommand(ID_DATABASE_INSERT);
    EXPECT_EQ(Caption(named), "named.png");
    // The named window was stored as a record of its own, next to that of the first window.
    EXPECT_EQ(Count("TBMAINZY"), 2);
}

TEST_P(DbStorageTest, AFailedInsertLeavesTheWindowAsItWas)
{
    MessageBoxRecorder boxes;
    // No length is below 0, so these constraints refuse every file, and the trigger without a
    // condition does the same for SQLite.
    if (Postgres())
        Sql("ALTER TABLE tbimgtx ADD CONSTRAINT tbimgtx_none CHECK (length(cval) < 0)");
    else if (MariaDb())
        Sql("ALTER TABLE TBIMGTX ADD CONSTRAINT tbimgtx_none CHECK (length(CVAL) < 0)");
    else
        Sql("CREATE TRIGGER refuse BEFORE INSERT ON TBIMGTX BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    CScopeView* view = OpenUntitled(8);
    ASSERT_TRUE(view);
    view->Document()->SetImageModifiedFlag(true);
    // Taken after the image was marked as changed, so the comparison also shows that the '*'
    // stays.
    const QString caption = Caption(view);
    AnswerInsertDialog();
    view->RunCommand(ID_DATABASE_INSERT);
    EXPECT_EQ(boxes.Texts().size(), 1);
    EXPECT_EQ(Caption(view), caption);
    // The title would hold the key after a successful insert. It has to stay empty, or a later
    // save would aim at a row that does not exist.
    EXPECT_TRUE(view->Document()->Title().isEmpty());
    EXPECT_EQ(Count("TBMAINZY"), 0);
}

// --- Records ---------------------------------------------------------------------

TEST_P(DbStorageTest, ARecordOpensEveryImageItCanRead)
{
    MessageBoxRecorder boxes;
    // One record with two images that can be read, then one in which the first image is no picture
    // at all.
    const QStringList keys = InsertRecord({{"a.png", Png(16, 8, 1)}, {"b.tif", Png(8, 16, 2)}});
    InsertRecord({{"bad.png", QByteArray("no picture at all")}, {"good.png", Png(4, 4, 3)}});
    CDbFrame* frame = OpenFrame();
    ASSERT_EQ(frame->List()->rowCount(), 2);
    // A double click on a cell that holds no file opens all the images of the record.
    frame->OnListDblClick(0, PositionOf("Note"));
    ProcessEvents();
    QList<CScopeView*> views = ImageViews();
    ASSERT_EQ(views.size(), 2);
    // In a window opened from the database the path is the stored file name and the title is the
    // key. Names are sorted and keys compared as sets, because the windows may come in any order.
    QStringList titles{views[0]->Document()->Path(), views[1]->Document()->Path()};
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"a.png", "b.tif"}));
    QStringList stored{views[0]->Document()->Title(), views[1]->Document()->Title()};
    EXPECT_EQ(QSet<QString>(stored.begin(), stored.end()), QSet<QString>(keys.begin(), keys.end()));

    frame->OnListDblClick(1, PositionOf("CID"));
    ProcessEvents();
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_TRUE(boxes.Texts()[0].startsWith(parlo_string("ids_erropenfile") + "\r\n"));
    EXPECT_TRUE(boxes.Texts()[0].endsWith("\r\nbad.png")) << boxes.Texts()[0].toStdString();
    // The two windows from before plus the good image: the unreadable one is reported and does not
    // stop the other.
    EXPECT_EQ(ImageViews().size(), 3);
}

TEST_P(DbStorageTest, DeleteTakesTheRowsAndTheirFilesTogether)
{
    // Answers the questions before a delete with Yes until the test changes that.
    MessageBoxRecorder boxes(IDYES);
    const QString pdf = WriteFile("report.pdf", RandomBytes(100, 5));
    // Four records with an image each, and the second also has a report, which makes 4 + 1 = 5
    // stored files.
    for (int i = 0; i < 4; ++i)
        InsertRecord({{QStringLiteral("%1.png").arg(i), Png(4, 4, quint32(i))}}, i == 1 ? pdf : QString());
    CDbFrame* frame = OpenFrame();
    ASSERT_EQ(frame->List()->rowCount(), 4);
    EXPECT_EQ(Count("TBIMGTX"), 5);

    // Two rows: Open Image is off; Copy gives the rows' shown texts.
    SelectRows(frame, {0, 1});
    // The row a right click would have set; the record commands refer to it.
    frame->menuRow = 0;
    EXPECT_FALSE(Enabled(frame, ID_DBRECORD_OPEN_IMAGE));
    EXPECT_TRUE(Enabled(frame, ID_EDIT_COPY));
    frame->RunCommand(ID_EDIT_COPY);
    // Rows are separated by CR LF and cells by tabs, with one cell for each column of the list
    // even where it is empty.
    const QStringList lines = QApplication::clipboard()->text().split("\r\n");
    ASSERT_EQ(lines.size(), 2);
    for (int row : {0, 1}) {
        const QStringList cells = lines[row].split(u'\t');
        EXPECT_EQ(cells.size(), frame->List()->columnCount()) << lines[row].toStdString();
        EXPECT_EQ(cells[0], frame->List()->item(row, PositionOf("CID"))->text());
    }
    SelectRows(frame, {0});
    EXPECT_TRUE(Enabled(frame, ID_DBRECORD_OPEN_IMAGE));

    // The row delete fails: no file goes.
    if (Postgres())
        Sql("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused by the test'; END $$ "
            "LANGUAGE plpgsql; CREATE TRIGGER refuse BEFORE DELETE ON tbmainzy FOR EACH ROW EXECUTE FUNCTION refuse()");
    else if (MariaDb())
        Sql("CREATE TRIGGER refuse BEFORE DELETE ON TBMAINZY FOR EACH ROW "
            "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused by the test'");
    else
        Sql("CREATE TRIGGER refuse BEFORE DELETE ON TBMAINZY BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    SelectRows(frame, {0, 1, 2});
    frame->RunCommand(ID_EDIT_DELETE);
    ProcessEvents();
    // The first text is the question with the number of rows, the second the database's refusal.
    ASSERT_EQ(boxes.Texts().size(), 2);
    EXPECT_EQ(boxes.Texts()[0], QString::asprintf(parlo_string("ids_deleteitems").toUtf8().constData(), 3));
    EXPECT_TRUE(boxes.Texts()[1].contains("refused by the test"));
    EXPECT_EQ(Count("TBMAINZY"), 4);
    // Had the files been removed for good before the rows, some would be missing here.
    EXPECT_EQ(Count("TBIMGTX"), 5);

    // PostgreSQL triggers belong to a table and must be dropped with its name; the other two take
    // the trigger's name alone.
    Sql(Postgres() ? "DROP TRIGGER refuse ON tbmainzy" : "DROP TRIGGER refuse");
    boxes.Clear();
    SelectRows(frame, {0, 1, 2});
    frame->RunCommand(ID_EDIT_DELETE);
    ProcessEvents();
    EXPECT_EQ(boxes.Texts().size(), 1);
    EXPECT_EQ(Count("TBMAINZY"), 1);
    // The three records took their three images and the one report with them: 5 - 4 = 1.
    EXPECT_EQ(Count("TBIMGTX"), 1);
    EXPECT_EQ(frame->List()->rowCount(), 1);
    // One row asks with its own text; No keeps it.
    boxes.Clear();
    boxes.SetAnswer(IDNO);
    SelectRows(frame, {0});
    frame->RunCommand(ID_EDIT_DELETE);
    EXPECT_EQ(boxes.Texts(), QStringList{parlo_string("ids_deleteitem")});
    EXPECT_EQ(Count("TBMAINZY"), 1);
}

// --- File cells --------------------------------------------------------------------

TEST_P(DbStorageTest, FileCellsOpenSaveDeleteAndChange)
{
    MessageBoxRecorder boxes(IDYES);
    const QByteArray report = RandomBytes(5000, 6);
    // A record with a report but no images, so the report is the only file stored in this test.
    InsertRecord({}, WriteFile("report.pdf", report));
    InsertRecord({});
    CDbFrame* frame = OpenFrame();
    ASSERT_EQ(frame->List()->rowCount(), 2);
    const int position = PositionOf("Report");
    // Which record comes first is not assumed; the row with a report is looked up. A cell may have
    // no item at all, hence the null check.
    const int row = frame->List()->item(0, position) && !frame->List()->item(0, position)->text().isEmpty() ? 0 : 1;
    ASSERT_EQ(frame->List()->item(row, position)->text(), "report.pdf");

    // Open: a new folder under the product's temporary folder, the bytes, the opener.
    frame->OnListDblClick(row, position);
    ASSERT_EQ(m_shellOpened.size(), 1);
    QString probe;
    ASSERT_TRUE(GetUniqueTempPath(probe));
    const QFileInfo opened(m_shellOpened[0]);
    EXPECT_EQ(opened.fileName(), "report.pdf");
    // The section drops the last folder: for /t/new/report.pdf the parent of "new" is /t, which
    // must be the folder that temporary paths are made in.
    EXPECT_EQ(opened.dir().absolutePath().section(u'/', 0, -2), QFileInfo(probe).absolutePath());
    QFile openedFile(m_shellOpened[0]);
    ASSERT_TRUE(openedFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(openedFile.readAll() == report);

    // Names stored with folders are written by their last component only.
    const int id = frame->List()->item(row, 0)->data(Qt::UserRole).toInt();
    // The keys of the file cells are kept beside the list, under the column name followed by the
    // record number, such as "Report1" for record 1.
    const QString key = frame->CellKeys().value(QStringLiteral("Report%1").arg(id));
    const QString column = Column("Report");
    for (const char* stored : {"../../evil.pdf", "a/b.pdf", "..", ".", ""}) {
        m_shellOpened.clear();
        // The names are written with plain SQL, because the program itself stores a name without
        // its folders.
        Sql(QStringLiteral("UPDATE TBMAINZY SET %1 = '%2*%3' WHERE CID = %4").arg(column, key, stored).arg(id));
        // The window works on the values of its last query, so the changed name has to be read in
        // first.
        frame->OnQuery(true);
        ProcessEvents();
        frame->OpenCellFile(row, position);
        // What follows the last '/' is the expected name. An empty one, "." and ".." name no file,
        // so nothing may be opened for them.
        const QString expected = QString::fromUtf8(stored).section(u'/', -1);
        if (expected.isEmpty() || expected == "." || expected == "..") {
            EXPECT_TRUE(m_shellOpened.isEmpty()) << stored;
            continue;
        }
        ASSERT_EQ(m_shellOpened.size(), 1) << stored;
        EXPECT_EQ(QFileInfo(m_shellOpened[0]).fileName(), expected);
        EXPECT_EQ(QFileInfo(m_shellOpened[0]).dir().absolutePath().section(u'/', 0, -2), QFileInfo(probe).absolutePath());
    }
    // Puts the original name back for the steps that follow.
    Sql(QStringLiteral("UPDATE TBMAINZY SET %1 = '%2*report.pdf' WHERE CID = %3").arg(column, key).arg(id));
    frame->OnQuery(true);
    ProcessEvents();

    // Save As writes the same bytes under the chosen name.
    frame->menuRow = row;
    frame->menuColumn = position;
    const QString target = m_temp.filePath("saved.pdf");
    QString proposed;
    // Running the command blocks until its file dialog is closed, so the answer has to be prepared
    // first.
    AnswerFileDialog(target, &proposed);
    frame->RunCommand(ID_DBFILE_SAVE_AS);
    EXPECT_EQ(proposed, "report.pdf");
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll() == report);

    // Modify: a new key, the old row gone, the new name at once.
    const QByteArray other = RandomBytes(700, 7);
    const QString otherPath = WriteFile("other/notes.txt", other);
    AnswerFileDialog(otherPath);
    frame->RunCommand(ID_DBFILE_MODIFY);
    // There is no new query before this check: the command has to update the cell itself.
    EXPECT_EQ(frame->List()->item(row, position)->text(), "notes.txt");
    const QString newKey = frame->CellKeys().value(QStringLiteral("Report%1").arg(id));
    EXPECT_NE(newKey, key);
    // A changed file gets a new row and key, so the old row must be removed or its bytes would
    // stay behind with nothing pointing to them.
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM TBIMGTX WHERE CID = '%1'").arg(key)), "0");
    EXPECT_EQ(StoredMd5(newKey), Md5(other));
    EXPECT_EQ(Sql(QStringLiteral("SELECT %1 FROM TBMAINZY WHERE CID = %2").arg(column).arg(id)), newKey + "*notes.txt");

    // Delete: the file's row and the cell together.
    frame->RunCommand(ID_DBFILE_DELETE);
    EXPECT_EQ(boxes.Texts().back(), parlo_string("ids_pddeletesure"));
    // The report was the only file, so the table must now be empty.
    EXPECT_EQ(Count("TBIMGTX"), 0);
    EXPECT_EQ(Sql(QStringLiteral("SELECT %1 FROM TBMAINZY WHERE CID = %2").arg(column).arg(id)), "");
    EXPECT_TRUE(frame->List()->item(row, position)->text().isEmpty());

    // An empty cell: only Modify.
    EXPECT_FALSE(Enabled(frame, ID_DBFILE_OPEN));
    EXPECT_FALSE(Enabled(frame, ID_DBFILE_SAVE_AS));
    EXPECT_FALSE(Enabled(frame, ID_DBFILE_DELETE));
    EXPECT_TRUE(Enabled(frame, ID_DBFILE_MODIFY));
    // The file menu for a right click on that cell.
    const QRect cell = frame->List()->visualItemRect(frame->List()->item(row, position));
    // The click position decides which menu is built, and it sets menuRow and menuColumn for the
    // commands in it.
    std::unique_ptr<QMenu> menu = frame->OnListRClick(cell.center(), false);
    ASSERT_TRUE(menu);
    EXPECT_EQ(frame->menuRow, row);
    EXPECT_EQ(frame->menuColumn, position);

    // The record menu of another cell shows no report items, even once an image
    // window has declared the report commands: this window makes no reports.
    DeclareCommandHandlers(ID_MEASURE_REPORT, ID_MEASURE_REPORT);
    DeclareCommandHandlers(ID_FILE_REPORT_FIRST, ID_FILE_REPORT_LAST);
    // Any column other than the file column will do, as long as it exists.
    const int otherPosition = position == 0 ? 1 : 0;
    const QRect otherCell = frame->List()->visualItemRect(frame->List()->item(row, otherPosition));
    std::unique_ptr<QMenu> recordMenu = frame->OnListRClick(otherCell.center(), false);
    ASSERT_TRUE(recordMenu);
    bool copyShown = false;
    // A std::function rather than plain auto, because the check calls itself for submenus.
    const std::function<void(QMenu*)> check = [&](QMenu* m) {
        for (QAction* action : m->actions()) {
            // A hidden submenu is skipped whole, since its items cannot be reached whatever their
            // own state.
            if (QMenu* sub = action->menu()) {
                if (action->isVisible())
                    check(sub);
                continue;
            }
            const UINT id = action->data().toUInt();
            // Finding Copy shows that the walk did reach visible items; in an empty menu the
            // checks for the report items would prove nothing.
            copyShown = copyShown || (id == ID_EDIT_COPY && action->isVisible());
            if (id == ID_MEASURE_REPORT || (id >= ID_FILE_REPORT_FIRST && id <= ID_FILE_REPORT_LAST)) {
                EXPECT_FALSE(action->isVisible()) << id;
            }
        }
    };
    check(recordMenu.get());
    EXPECT_TRUE(copyShown);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DbStorageTest, testing::Values(Kind::Embedded, Kind::Postgres, Kind::MariaDb),
                         [](const testing::TestParamInfo<Kind>& info) {
                             return info.param == Kind::Embedded ? "Embedded"
                                    : info.param == Kind::Postgres ? "Postgres"
                                                                   : "MariaDb";
                         });

// A database with only the fixed columns: the dialog is empty and OK closes at once.
class DbFixedColumnsTest : public DbStorageTest
{
protected:
    // The columns have to be in place before the base method runs, because that is where the
    // database is created from them.
    void SetUp() override
    {
        AddFixedColumns(m_columns);
        DbStorageTest::SetUp();
    }
};

TEST_P(DbFixedColumnsTest, AnEmptyGridClosesWithNoValues)
{
    MessageBoxRecorder boxes;
    std::vector<DbImage> images;
    // Neither start value can come from the dialog as expected, so the checks for 0 below also
    // prove that the callback ran.
    int properties = -1;
    std::size_t values = 99;
    OnNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<CDbInserDlg*>(modal);
        ASSERT_TRUE(dialog);
        properties = dialog->Grid()->GetPropertyCount();
        ClickOk(dialog);
        // The dialog object still exists after OK, as the insert call that opened it has not
        // returned yet.
        values = dialog->Values().size();
    });
    ASSERT_TRUE(DbInsertImages(TestDbSession(), images));
    EXPECT_EQ(properties, 0);
    EXPECT_EQ(values, 0u);
    // Even without any values OK stores a record, made of the fixed columns alone.
    EXPECT_EQ(Count("TBMAINZY"), 1);
}

// GoogleTest instantiates each parameterized suite by its own name, so the derived fixture needs
// this besides the one for its base.
INSTANTIATE_TEST_SUITE_P(Kinds, DbFixedColumnsTest, testing::Values(Kind::Embedded, Kind::Postgres, Kind::MariaDb),
                         [](const testing::TestParamInfo<Kind>& info) {
                             return info.param == Kind::Embedded ? "Embedded"
                                    : info.param == Kind::Postgres ? "Postgres"
                                                                   : "MariaDb";
                         });

} // namespace
