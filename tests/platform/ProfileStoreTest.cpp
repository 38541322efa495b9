/*
 * Tests a settings store kept as a registry-export text file, from single value types to its
 * behaviour on disk when writers collide, are killed, lack rights or meet a damaged file. A
 * ProfileStore puts its profile name on top of each section and passes values to a RegistryFile,
 * which does the reading, locking, delaying and merging. Most tests write through one object and
 * check through a new one on the same path, since only that shows what reached the disk. The last
 * tests cover SettingsStores and the functions that decide where the program's own files lie.
 */
#include "platform/ProfileStore.h"
#include "platform/SettingsStores.h"
#include "tests/support/EventLoop.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <optional>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The members depend on their order: the folder exists before the file is opened in it, and the
// profile comes last. Destruction runs backwards, so a last write by the file still finds its
// folder.
struct ProfileFixture : testing::Test
{
    QTemporaryDir dir;
    QString path() const { return dir.path() + "/store.reg"; }
    std::shared_ptr<RegistryFile> file = std::make_shared<RegistryFile>(path());
    ProfileStore profile{file, "Norvane"};
};

TEST_F(ProfileFixture, NamesAndSectionsIgnoreCase)
{
    ASSERT_TRUE(profile.WriteInt("Settings", "AeThreshold", 7));
    EXPECT_EQ(profile.GetInt("SETTINGS", "aethreshold", 5), 7);

    // Reopened from the file, the first spelling is kept and both still match.
    RegistryFile again(path());
    // The profile name is the top key and ignores case like the rest, so "NORVANE" finds what was
    // stored below [Norvane\Settings].
    ProfileStore reread(std::make_shared<RegistryFile>(path()), "NORVANE");
    EXPECT_EQ(reread.GetInt("settings", "AETHRESHOLD", 5), 7);
    EXPECT_TRUE(QString::fromUtf8(again.Serialize()).contains("[Norvane\\Settings]"));
    EXPECT_TRUE(QString::fromUtf8(again.Serialize()).contains("\"AeThreshold\"=dword:00000007"));
}

TEST_F(ProfileFixture, ValuesOfAnotherTypeReadAsTheDefault)
{
    profile.WriteString("Settings", "Mixed", "12");
    // Stored as 32 unsigned bits but read back with its sign.
    profile.WriteInt("Settings", "Number", -3);
    // A text is not converted, even when it looks like a number: the default comes back, not 12.
    EXPECT_EQ(profile.GetInt("Settings", "Mixed", 42), 42);
    EXPECT_EQ(profile.GetString("Settings", "Number", "dflt"), "dflt");
    EXPECT_FALSE(profile.GetBinary("Settings", "Number").has_value());
    EXPECT_EQ(profile.GetInt("Settings", "Number", 0), -3);
    EXPECT_EQ(profile.GetInt("Settings", "Absent", 9), 9);
}

TEST_F(ProfileFixture, TextsAndBinaryValuesRoundTripThroughTheFile)
{
    QByteArray bytes;
    // 7 and 256 have no common factor, so the first 256 steps already produce every byte value
    // once.
    for (int i = 0; i < 300; ++i)
        bytes += char(i * 7);
    // Quotes, backslashes, line breaks and brackets have a meaning in the file's own format and
    // would tear a line or a name apart if written bare.
    const QString awkward = QString::fromUtf8("Größe \"quoted\" back\\slash\nnew line\t[x]");
    profile.WriteBinary("Presets", "Block", bytes);
    profile.WriteString("Sec]tion", "Na\"me", awkward);
    profile.WriteBinary("Presets", "Empty", QByteArray());

    ProfileStore reread(std::make_shared<RegistryFile>(path()), "Norvane");
    EXPECT_EQ(reread.GetBinary("Presets", "Block").value_or(QByteArray()), bytes);
    // An empty value is not an absent one: had it been lost, value_or would give "x".
    EXPECT_EQ(reread.GetBinary("Presets", "Empty").value_or("x"), QByteArray());
    EXPECT_EQ(reread.GetString("sec]tion", "na\"me"), awkward);
}

TEST_F(ProfileFixture, QwordsAreStoredAsRegistryExportsWriteThem)
{
    // The file lists the eight bytes lowest first, so this number's last byte, ef, leads and 01
    // ends the line.
    profile.WriteQword("Settings", "Mix", 0x0123456789ABCDEFull);
    profile.WriteInt("Settings", "Narrow", 2);
    EXPECT_TRUE(file->Serialize().contains("\"Mix\"=hex(b):ef,cd,ab,89,67,45,23,01\n"));

    ProfileStore reread(std::make_shared<RegistryFile>(path()), "Norvane");
    EXPECT_EQ(reread.GetQword("Settings", "Mix", 7), 0x0123456789ABCDEFull);
    // Only the exact type counts: a DWORD is not a QWORD and the other way round.
    EXPECT_EQ(reread.GetQword("Settings", "Narrow", 7), 7u);
    EXPECT_EQ(reread.GetInt("Settings", "Mix", 5), 5);
    EXPECT_FALSE(reread.GetBinary("Settings", "Mix").has_value());
}

TEST_F(ProfileFixture, AQwordOfAnotherLengthIsNotRead)
{
    QFile out(path());
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The first value has three bytes where a QWORD needs eight; the second is complete and must
    // still be read after it.
    out.write("[Norvane\\Settings]\n\"Short\"=hex(b):01,02,03\n\"Good\"=hex(b):ff,ff,ff,ff,ff,ff,ff,ff\n");
    out.close();
    ProfileStore reread(std::make_shared<RegistryFile>(path()), "Norvane");
    EXPECT_EQ(reread.GetQword("Settings", "Short", 9), 9u);
    EXPECT_EQ(reread.GetQword("Settings", "Good", 9), ~std::uint64_t(0));
}

TEST_F(ProfileFixture, DeletingASectionTakesItsSubkeys)
{
    profile.WriteInt("Workspace", "A", 1);
    profile.WriteInt("Workspace\\MFCToolBar-1", "B", 2);
    // Begins like the deleted section but is not below it: a subkey needs a backslash after the
    // full name.
    profile.WriteInt("Workspacer", "C", 3);
    EXPECT_TRUE(profile.SectionExists("workspace\\mfctoolbar-1"));
    EXPECT_TRUE(profile.DeleteSection("WORKSPACE"));
    EXPECT_FALSE(profile.SectionExists("Workspace"));
    EXPECT_EQ(profile.GetInt("Workspacer", "C", 0), 3);
    EXPECT_EQ(file->SubKeys("Norvane"), QStringList{"Workspacer"});
}

TEST_F(ProfileFixture, DeferredWritesLandOnceAtTheEnd)
{
    {
        // While this guard lives, changes stay in memory. Its end writes them, so the block has to
        // close before the file is read again.
        RegistryFile::DeferWrites defer(*file);
        for (int i = 0; i < 50; ++i)
            profile.WriteInt("Many", QString("V%1").arg(i), i);
        EXPECT_FALSE(QFile::exists(path()));
    }
    ProfileStore reread(std::make_shared<RegistryFile>(path()), "Norvane");
    EXPECT_EQ(reread.GetInt("Many", "v49", -1), 49);
}

TEST_F(ProfileFixture, ChangesOfAnotherWriterAreMergedNotLost)
{
    profile.WriteInt("S", "Mine", 1);
    ProfileStore other(std::make_shared<RegistryFile>(path()), "Norvane");
    other.WriteInt("S", "Theirs", 2);
    // `profile` last saw the file before "Theirs" was added. It has to take in the file's present
    // content before writing, or this write would drop the other value.
    profile.WriteInt("S", "MineToo", 3);

    ProfileStore reread(std::make_shared<RegistryFile>(path()), "Norvane");
    EXPECT_EQ(reread.GetInt("S", "Mine", 0), 1);
    EXPECT_EQ(reread.GetInt("S", "Theirs", 0), 2);
    EXPECT_EQ(reread.GetInt("S", "MineToo", 0), 3);
}

TEST_F(ProfileFixture, AHandEditedFileWithBadLinesKeepsItsGoodValues)
{
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Good and bad lines alternate: a comment, a number with no hex digits, a line that is no
    // entry, and a text without its closing quote. A bad line may cost its own value only.
    f.write("; comment\n[Norvane\\Settings]\n\"Good\"=dword:0000000a\n\"Bad\"=dword:zz\n"
            "garbage line\n\"Hex\"=hex:01,02,\\\n  03\n\"Str\"=\"unterminated\n");
    f.close();
    ProfileStore reread(std::make_shared<RegistryFile>(path()), "Norvane");
    EXPECT_EQ(reread.GetInt("Settings", "Good", 0), 10);
    EXPECT_EQ(reread.GetInt("Settings", "Bad", -1), -1);
    // The backslash at the end of the line continues the value, so 01, 02 and the 03 on the next
    // line are one block.
    EXPECT_EQ(reread.GetBinary("Settings", "Hex").value_or(""), QByteArray("\x01\x02\x03", 3));
    EXPECT_EQ(reread.GetString("Settings", "Str", "none"), "none");
}

TEST_F(ProfileFixture, HexValuesAreReadByteForByteAndABadByteDropsTheValue)
{
    struct Case
    {
        const char* text;
        std::optional<QByteArray> bytes; // none: the value is dropped
    };
    // Blanks, either letter case and empty places between commas are accepted. A byte may have any
    // number of digits as long as its value fits: 00000041 is 0x41, the letter A, while 1ff is 511
    // and too large. One bad byte drops the whole value, not just itself.
    const Case cases[] = {
        {"hex:", QByteArray()},
        {"hex:ff", QByteArray("\xff", 1)},
        {"hex: 0a ,\t0B, 7f", QByteArray("\x0a\x0b\x7f", 3)},
        {"hex:,01,,02,", QByteArray("\x01\x02", 2)},
        {"hex:00000041,0", QByteArray("A\0", 2)},
        {"hex:000000000000000041", QByteArray("A", 1)},
        {"hex:1ff", std::nullopt},
        {"hex:01,g1", std::nullopt},
        {"hex:01,-1", std::nullopt},
        {"hex:fffffffff", std::nullopt},
    };
    QByteArray file("[Norvane\\Settings]\n");
    // Each row becomes a value V0, V1 and so on in one file, so a dropped row also shows that its
    // neighbours are unharmed.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        file += "\"V" + QByteArray::number(qulonglong(i)) + "\"=" + cases[i].text + "\n";
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(file);
    f.close();
    ProfileStore reread(std::make_shared<RegistryFile>(path()), "Norvane");
    // Two optionals are compared, which keeps an empty value, as from "hex:", apart from one that
    // was dropped.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(reread.GetBinary("Settings", "V" + QString::number(i)), cases[i].bytes) << cases[i].text;
}

// A writer killed at any moment leaves either the old or the new file, never a torn one.
TEST_F(ProfileFixture, KillingAWriterLeavesTheProfileReadable)
{
    // A large value makes every rewrite of the file longer, so a kill is more likely to fall in
    // the middle of one.
    const QByteArray big(200000, 'x');
    profile.WriteBinary("S", "Big", big);
    profile.WriteInt("S", "Marker", 1);

    for (int round = 0; round < 5; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            RegistryFile own(path());
            // The child never leaves this loop; only the signal ends it. With no write delay set,
            // each change goes to the file.
            for (int i = 0;; ++i)
                own.SetValue("Norvane\\S", "Counter", RegValue::FromDword(std::uint32_t(i)));
        }
        // The waits are 20, 27, 34, 41 and 48 ms, so the kill does not always hit the same moment.
        usleep(20000 + round * 7000);
        kill(child, SIGKILL);
        int status = 0;
        // Waiting for the child's end makes sure that nobody is writing when the file is read.
        waitpid(child, &status, 0);

        ProfileStore reread(std::make_shared<RegistryFile>(path()), "Norvane");
        // The counter is not checked, as its value depends on the moment of the kill; the values
        // written earlier must be there in either file.
        EXPECT_EQ(reread.GetInt("S", "Marker", 0), 1);
        EXPECT_EQ(reread.GetBinary("S", "Big").value_or(QByteArray()), big);
    }
}

// Another process holding the store's lock file until told to let go.
class LockHolder
{
public:
    explicit LockHolder(const QString& storePath)
    {
        // One pipe for each direction: the child reports on one whether it has the lock, then
        // waits on the other for the word to let go.
        if (::pipe(m_toChild) != 0 || ::pipe(m_toParent) != 0)
            return;
        m_child = fork();
        if (m_child == 0) {
            QLockFile lock(storePath + ".lock");
            char state = lock.tryLock(5000) ? 'L' : 'F';
            (void)!::write(m_toParent[1], &state, 1);
            (void)!::read(m_toChild[0], &state, 1);
            lock.unlock();
            // _exit leaves out the exit handlers and buffered output that the child inherited from
            // the test process.
            _exit(0);
        }
        char state = 0;
        // The read blocks until the child has reported, so after construction the lock is either
        // held or known not to be. A failed fork or a missing report counts as not locked.
        m_locked = m_child > 0 && ::read(m_toParent[0], &state, 1) == 1 && state == 'L';
    }
    ~LockHolder() { Release(); }

    bool Locked() const { return m_locked; }
    // Returns only after the child has ended, so the lock is free by then. Setting m_child to -1
    // lets the destructor call this again without effect.
    void Release()
    {
        // Also covers a holder whose pipes or fork failed and that has no child to wait for.
        if (m_child <= 0)
            return;
        const char go = 'R';
        (void)!::write(m_toChild[1], &go, 1);
        waitpid(m_child, nullptr, 0);
        m_child = -1;
        for (int fd : {m_toChild[0], m_toChild[1], m_toParent[0], m_toParent[1]})
            ::close(fd);
    }

private:
    // As pipe() fills them: element 0 is the reading end, element 1 the writing end.
    int m_toChild[2] = {-1, -1};
    int m_toParent[2] = {-1, -1};
    pid_t m_child = -1;
    bool m_locked = false;
};

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    // A marker instead of an empty array, so that an unreadable file is not mistaken for an empty
    // one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Nothing is written without the lock: the change waits in memory for the next write.
TEST_F(ProfileFixture, AWriterWithoutTheLockKeepsItsChangeForTheNextWrite)
{
    ASSERT_TRUE(profile.WriteInt("S", "Before", 1));
    const QByteArray before = FileBytes(path());
    {
        LockHolder other(path());
        ASSERT_TRUE(other.Locked());
        testing::internal::CaptureStderr();
        // The result tells of the file, not of the value: false here, yet the 2 can be read from
        // memory a few lines on.
        EXPECT_FALSE(profile.WriteInt("S", "Held", 2)) << "the failed write is reported";
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("lock"), std::string::npos) << said;
        EXPECT_TRUE(FileBytes(path()) == before) << "not written without the lock";
        EXPECT_EQ(profile.GetInt("S", "Held", 0), 2);
    }
    // The holder is gone with its block. Flush writes the change kept from before without any new
    // change to prompt it.
    ASSERT_TRUE(file->Flush());
    ProfileStore reread(std::make_shared<RegistryFile>(path()), "Norvane");
    EXPECT_EQ(reread.GetInt("S", "Before", 0), 1);
    EXPECT_EQ(reread.GetInt("S", "Held", 0), 2);

    // Held again while a delayed write is due, and let go: the store's end writes it.
    auto delayed = std::make_unique<RegistryFile>(path());
    // An hour is far longer than the test, so the delay itself cannot cause a write; only Flush or
    // the store's end can.
    delayed->SetWriteDelay(std::chrono::hours(1));
    {
        LockHolder other(path());
        ASSERT_TRUE(other.Locked());
        testing::internal::CaptureStderr();
        // With a delay the change is merely queued, so this succeeds despite the lock, and the
        // failure appears at Flush.
        EXPECT_TRUE(delayed->SetValue("Norvane\\S", "AtEnd", RegValue::FromDword(3)));
        EXPECT_FALSE(delayed->Flush());
        testing::internal::GetCapturedStderr();
    }
    // Destroying the store writes what is pending. The lock has to be free by now, which is why
    // the holder's block ends first.
    delayed.reset();
    EXPECT_EQ(RegistryFile(path()).Value("Norvane\\S", "AtEnd").value_or(RegValue()).dword, 3u);
}

// Waits for the event loop to run the store's delayed write.
bool WaitForWrites(const RegistryFile& store, int count)
{
    // The count is compared with the store's total, so waiting for a further write takes a higher
    // number.
    return WaitUntil([&] { return store.WriteCount() >= count; }, 10000, WhileWaiting::HandleEventsOnly);
}

// A dragged slider writes a value per step: the burst is one write shortly after,
// also when the values come from a worker thread.
TEST_F(ProfileFixture, ABurstOfChangesIsWrittenOnceShortlyAfter)
{
    file->SetWriteDelay(std::chrono::milliseconds(50));
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(profile.WriteInt("Camera", "Gain", i));
    // The delayed write needs the event loop, which this thread has not run since the first
    // change.
    EXPECT_FALSE(QFile::exists(path())) << "nothing is written during the burst";
    ASSERT_TRUE(WaitForWrites(*file, 1));
    EXPECT_EQ(file->WriteCount(), 1);
    // Only the last of the thousand values is left, since each one replaced the one before.
    EXPECT_EQ(RegistryFile(path()).Value("Norvane\\Camera", "Gain").value_or(RegValue()).dword, 999u);

    std::atomic<bool> done = false;
    std::thread worker([&] {
        for (int i = 0; i < 1000; ++i)
            profile.WriteInt("Camera", QStringLiteral("V%1").arg(i % 50), i);
        done = true;
    });
    // Opens the file anew at each call and so sees the disk, not the values in the shared store.
    const auto lastOnDisk = [&] {
        return RegistryFile(path()).Value("Norvane\\Camera", "V49").value_or(RegValue()).dword;
    };
    const QDeadlineTimer deadline(10000 * kSlowBuildFactor);
    // The worker being done is not enough, as its last change may still wait for the delay. The
    // file is read only once `done` is true, because the left side of the || decides until then.
    while ((!done || lastOnDisk() != 999u) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    worker.join();
    EXPECT_EQ(lastOnDisk(), 999u);
    EXPECT_LT(file->WriteCount(), 20) << "a handful of writes, not one per change";
}

// A profile that exists but is not one this store can read and write: runs in a
// process of its own (one that root's rights do not let past a file's mode), writes
// three values and flushes. Returns the child's exit code: 0 when the values stayed
// readable in memory and the flush reported what `flushWrites` says.
int RunStoreInChild(const QString& path, bool asNobody, bool flushWrites, const QString& errorLog)
{
    const pid_t child = fork();
    if (child != 0) {
        int status = 0;
        waitpid(child, &status, 0);
        // 100 stands for a child that did not exit by itself, apart from the codes the child can
        // return: 0 to 3, and 10.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
    }
    // Opened before the rights are given up, and put in place of standard error so that the parent
    // can read the store's messages from a file.
    const int log = ::open(QFile::encodeName(errorLog).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ::dup2(log, STDERR_FILENO);
    // The group goes first, because after setuid the process may no longer change it. Without
    // root's rights there is nothing to give up and the step is left out.
    if (asNobody && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
        _exit(10);
    // A bit for each check: 1 if the value was lost from memory, 2 if the flush did not report
    // what was expected, 3 for both.
    int failed = 0;
    {
        // In a block of its own, so that the store's destructor runs before _exit, which would
        // skip it.
        RegistryFile store(path);
        for (int i = 0; i < 3; ++i)
            store.SetValue("Norvane\\S", QStringLiteral("New%1").arg(i), RegValue::FromDword(std::uint32_t(i)));
        if (store.Value("Norvane\\S", "New2").value_or(RegValue()).dword != 2u)
            failed |= 1;
        if (store.Flush() != flushWrites)
            failed |= 2;
    }
    _exit(failed);
}

// A store never replaces what it cannot read, and keeps what it cannot understand;
// each failure is said once on standard error.
TEST(ProfileFileOnDisk, AFileTheStoreCannotUseIsLeftOrKept)
{
    QByteArray many = "[Norvane\\S]\n";
    // The number is padded to eight hex digits: 65 gives "Old65"=dword:00000041.
    for (int i = 0; i < 66; ++i)
        many += QStringLiteral("\"Old%1\"=dword:%2\n").arg(i).arg(i, 8, 16, QChar('0')).toUtf8();
    // Little-endian UTF-16 built by hand: the mark ff fe, then a zero byte after each ASCII
    // character.
    QByteArray utf16("\xff\xfe");
    for (char c : QByteArray("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software]\r\n"))
        utf16 += QByteArray(1, c) + '\0';

    // Left as it is: the file cannot be read or must not be written, so the flush fails. Kept as
    // bad: it could be read but holds no usable key, so it is set aside under ".bad" and a new
    // profile takes its place.
    enum class Outcome { LeftAsItIs, KeptAsBad };
    const struct Row
    {
        const char* what;
        QByteArray bytes;
        mode_t mode;
        // Root can read a file of mode 0000, so the first row needs a child without those rights.
        // The read-only row keeps the test's own: there the store has to respect the mode even
        // where the system would let it write.
        bool asNobody;
        Outcome outcome;
    } rows[] = {
        {"unreadable", many, 0000, true, Outcome::LeftAsItIs},
        {"read-only", many, 0444, false, Outcome::LeftAsItIs},
        {"garbage", QByteArray("\x7f""ELF\x02\x01\x01\0\0\0garbage\n\xff\xfe", 20), 0644, false, Outcome::KeptAsBad},
        {"a UTF-16 export", utf16, 0644, false, Outcome::KeptAsBad},
        {"text without a key", "just some words\nand more\n", 0600, false, Outcome::KeptAsBad},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Below /tmp, so that a process without root's rights gets as far as the file.
        QTemporaryDir dir("/tmp/norvane-profile-XXXXXX");
        ASSERT_TRUE(dir.isValid());
        ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
        const QString path = dir.filePath("Norvane.reg");
        {
            // The bytes go in before the mode changes, since afterwards this process might not be
            // able to open the file either.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(row.bytes);
        }
        ::chmod(QFile::encodeName(path).constData(), row.mode);
        const QString errors = dir.filePath("stderr.txt");

        const bool writes = row.outcome == Outcome::KeptAsBad;
        EXPECT_EQ(RunStoreInChild(path, row.asNobody, writes, errors), 0);
        const QString said = QString::fromUtf8(FileBytes(errors));
        // Three changes, a flush and the store's end may all meet the same trouble, yet only one
        // line comes out.
        EXPECT_EQ(said.count(u'\n'), 1) << qPrintable(said);
        EXPECT_TRUE(said.startsWith(path)) << qPrintable(said);

        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        // A profile the store writes anew is the user's alone; one it leaves keeps its mode.
        EXPECT_EQ(st.st_mode & 07777, writes ? mode_t(0600) : row.mode) << "the mode";
        ::chmod(QFile::encodeName(path).constData(), 0644);
        // FileBytes needs permission to read, so the mode was checked first and then opened up
        // just above.
        if (row.outcome == Outcome::LeftAsItIs) {
            EXPECT_TRUE(FileBytes(path) == row.bytes) << "left byte for byte";
            EXPECT_FALSE(QFile::exists(path + ".bad"));
        } else {
            EXPECT_TRUE(FileBytes(path + ".bad") == row.bytes) << "kept beside";
            // The new profile holds the three new values and nothing from the unusable file.
            EXPECT_EQ(RegistryFile(path).ValueNames("Norvane\\S"), QStringList({"New0", "New1", "New2"}));
        }
    }
}

// Reading and looking up grow with the profile and no more: ten times the keys
// take about ten times as long (the quadratic reader took a hundred times, over a
// minute for 200,000 keys). A key named twice keeps one entry with its last
// value, in either case of its name.
TEST(ProfileFileOnDisk, AProfileOfManyKeysReadsAndAnswersInLinearTime)
{
    QTemporaryDir dir;
    const auto readAndFindAll = [&dir](int keys) {
        const QString path = dir.filePath(QStringLiteral("Norvane%1.reg").arg(keys));
        {
            QByteArray text;
            // The longest key, with six digits, takes 23 + 19 = 42 bytes over its two lines, so 48
            // spares the text from growing while it is built.
            text.reserve(qsizetype(keys) * 48);
            for (int i = 0; i < keys; ++i)
                text += "[Norvane\\Many\\K" + QByteArray::number(i) + "]\n\"V\"=dword:" +
                        QByteArray::number(i, 16).rightJustified(8, '0') + "\n";
            // Key 7 again in lower case, now with 0x63: it has to replace the value 7 and add
            // neither a key nor a value name.
            text += "[norvane\\many\\k7]\n\"v\"=dword:00000063\n";
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(text);
        }
        QElapsedTimer timer;
        // Making the file is not timed, only reading it, finding each key and listing them.
        timer.start();
        const RegistryFile file(path, RegistryFile::Mode::ReadOnly);
        int found = 0;
        for (int i = 0; i < keys; ++i) {
            const std::optional<RegValue> value = file.Value("Norvane\\Many\\K" + QString::number(i), "V");
            // Adds 1 only if the value exists and is the expected one, so `found` equals `keys`
            // when nothing is missing or wrong.
            found += value && value->dword == (i == 7 ? 0x63u : std::uint32_t(i));
        }
        EXPECT_EQ(found, keys);
        EXPECT_EQ(file.ValueNames("Norvane\\Many\\K7"), QStringList({"V"}));
        EXPECT_EQ(file.SubKeys("Norvane\\Many").size(), keys);
        return timer.nsecsElapsed();
    };
    const qint64 small = readAndFindAll(20000);
    const qint64 large = readAndFindAll(200000);
    std::printf("20,000 keys: %lld ms, 200,000 keys: %lld ms\n", small / 1000000, large / 1000000);
    // Linear growth gives about 10 and quadratic about 100; 25 leaves room for noise and still
    // tells them apart.
    EXPECT_LT(large, 25 * small);
    // Well under a second on an idle machine. A sanitizer build's allocator is
    // slower by far more than its general factor; the linear growth above is the
    // check that holds there.
    if (kSlowBuildFactor == 1) {
        // Ten seconds, as the timer counts in nanoseconds.
        EXPECT_LT(large, qint64(10) * 1000000000);
    }
}

// An existing profile that cannot be opened at all (here a folder in its place) is
// not taken for an empty one; a later write once it can be read merges the changes
// kept in memory.
TEST(ProfileFileOnDisk, AStoreThatCouldNotReadMergesOnceItCan)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Norvane.reg");
    ASSERT_TRUE(QDir().mkpath(path));
    testing::internal::CaptureStderr();
    RegistryFile store(path);
    // Both changes report failure but stay in memory, while the message naming the path appears
    // once for the two.
    EXPECT_FALSE(store.SetValue("Norvane\\S", "Mine", RegValue::FromDword(1)));
    EXPECT_FALSE(store.SetValue("Norvane\\S", "MineToo", RegValue::FromDword(2)));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(QString::fromStdString(said).count(path), 1) << said;
    // The store has not replaced the folder it could not read.
    EXPECT_TRUE(QFileInfo(path).isDir());

    ASSERT_TRUE(QDir(path).removeRecursively());
    {
        // With the folder gone, another store creates the file, of which the first one knows
        // nothing yet.
        RegistryFile other(path);
        other.SetValue("Norvane\\S", "Theirs", RegValue::FromDword(3));
    }
    EXPECT_TRUE(store.Flush());
    RegistryFile reread(path);
    // The merge keeps the file's own value first and adds the waiting ones in the order they were
    // set.
    EXPECT_EQ(reread.ValueNames("Norvane\\S"), QStringList({"Theirs", "Mine", "MineToo"}));
}

TEST(SystemStore, ReadsDwordsAndRefusesWrites)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/system.reg";
    {
        // Ends with its block, before the path is handed to the machine-wide store for reading.
        RegistryFile writable(path);
        writable.SetValue("SYSTEM", "Magic", RegValue::FromDword(0x5E1A07));
        writable.SetValue("SYSTEM", "Text", RegValue::FromString("x"));
    }
    SetSystemStorePath(path);
    EXPECT_EQ(ReadSystemDword("magic"), 0x5E1A07u);
    // A value of another type gives the caller's default; a missing one, in the next line, gives 0
    // when no default is named.
    EXPECT_EQ(ReadSystemDword("Text", 7), 7u);
    EXPECT_EQ(ReadSystemDword("OpencvDemosaic"), 0u);
    EXPECT_TRUE(SystemStore().IsReadOnly());
    // The cast gets past the const reference to show that the store itself refuses the write, not
    // just the compiler.
    EXPECT_FALSE(const_cast<RegistryFile&>(SystemStore()).SetValue("SYSTEM", "Magic", RegValue::FromDword(1)));
    // The folder goes away with this test, so the store must not keep pointing into it.
    SetSystemStorePath(QString());
}

TEST(AppProfile, LiesBelowMakerAndProductInTheConfigHome)
{
    OpenAppProfile("Drovetta", "Norvane");
    AppProfile().WriteInt("Settings", "X", 5);
    // The maker names the folder; the product names both the file and the top key of its sections.
    const QString expected = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Drovetta/Norvane.reg";
    EXPECT_EQ(AppProfile().Store().FilePath(), expected);
    EXPECT_TRUE(QFile::exists(expected));
    EXPECT_EQ(AppProfile().SectionKey("Settings"), "Norvane\\Settings");
}

// The stores are an object of their own: a second one, as a test makes it, leaves
// the program's profile alone.
TEST(SettingsStores, ADelaySetBeforeTheProfileOpensHoldsForItAndReopeningWritesWhatWasPending)
{
    SettingsStores stores;
    // Set while no profile is open: the stores have to remember the delay and give it to each
    // profile they open later.
    stores.SetWriteDelay(std::chrono::hours(1));
    stores.OpenProfile("StoresMaker", "First");
    const QString first = UserStorePath("StoresMaker", "First");
    ASSERT_TRUE(stores.Profile().WriteInt("Settings", "A", 1));
    EXPECT_FALSE(QFile::exists(first)) << "the burst waits for its delay";

    stores.OpenProfile("StoresMaker", "Second");
    // The hour has not passed, so only opening the second profile can have written the first.
    EXPECT_EQ(RegistryFile(first).Value("First\\Settings", "A").value_or(RegValue()).dword, 1u)
        << "the profile that was open is written before another opens";
    ASSERT_TRUE(stores.Profile().WriteInt("Settings", "B", 2));
    const QString second = UserStorePath("StoresMaker", "Second");
    EXPECT_FALSE(QFile::exists(second)) << "the delay holds for profiles opened later";
    // Flush does not wait for the delay and writes at once.
    EXPECT_TRUE(stores.Flush());
    EXPECT_EQ(RegistryFile(second).Value("Second\\Settings", "B").value_or(RegValue()).dword, 2u);
    // The program's own profile is a separate object and still points elsewhere.
    EXPECT_FALSE(AppProfile().Store().FilePath().contains("StoresMaker"));
}

TEST(SettingsStores, WithoutAnOpenProfileFlushingSucceedsAndTheBuiltInNamesAreUsed)
{
    SettingsStores stores;
    EXPECT_TRUE(stores.Flush());
    // Asking for a profile without opening one is allowed and gives the built-in maker and
    // product.
    EXPECT_EQ(stores.Profile().ProfileName(), "Norvane");
    EXPECT_EQ(stores.Profile().Store().FilePath(), UserStorePath("Drovetta", "Norvane"));
}

TEST(SettingsStores, TheMachineWideFileIsReadAnewAfterItsPathChanges)
{
    QTemporaryDir dir;
    const auto storeWith = [&](const char* name, DWORD magic) {
        const QString path = dir.path() + "/" + name;
        // The temporary store has no delay and ends with the statement, so the value is in the
        // file before its path is returned.
        RegistryFile(path).SetValue("SYSTEM", "Magic", RegValue::FromDword(magic));
        return path;
    };
    SettingsStores stores;
    stores.SetSystemPath(storeWith("one.reg", 1));
    // This read makes the store load the first file, so the next one shows that the loaded content
    // is dropped when the path changes.
    EXPECT_EQ(stores.System().Value("SYSTEM", "Magic").value_or(RegValue()).dword, 1u);
    stores.SetSystemPath(storeWith("two.reg", 2));
    EXPECT_EQ(stores.System().Value("SYSTEM", "Magic").value_or(RegValue()).dword, 2u);
    stores.SetSystemPath(QString());
    // With no path set, the file named by this environment variable is used again.
    EXPECT_EQ(stores.System().FilePath(), qEnvironmentVariable("NORVANE_SYSTEM_STORE"));
}

} // namespace
