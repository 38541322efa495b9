/*
 * Checks that a save either replaces a file whole or leaves the old one untouched. The fixture
 * puts a target with known old bytes in a fresh folder. The tests save over it in one call or
 * through a writer callback, then compare the reported step and code with the bytes on disk.
 * Failures come from a writer that gives up, a file size limit and a missing folder.
 */
#include "platform/WholeFile.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // The marker tells a file that cannot be opened from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

class WholeFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("target.bin"));
        QFile old(m_path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The bytes reach the disk when the file object closes at the end of this function, before
        // the test body runs.
        old.write("old contents");
    }
    // Nothing but the target lies in the folder: no file was left beside it.
    void ExpectOnlyTarget() const
    {
        // Hidden files are listed too, so a leftover whose name starts with a dot also fails the
        // check.
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("target.bin")});
    }

    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(WholeFileTest, ReplacesTheFileWhole)
{
    const WholeFileResult saved = SaveWholeFile(m_path, QByteArrayView("new"));
    EXPECT_TRUE(saved.Ok());
    EXPECT_EQ(saved.code, 0);
    EXPECT_EQ(ReadAll(m_path), QByteArray("new"));
    ExpectOnlyTarget();
}

// A writer that fails at any point, with its own code or the system's, leaves
// the old file as it was and nothing else.
TEST_F(WholeFileTest, AFailedWriterKeepsTheOldFile)
{
    // A positive return is itself the code; -1 points to errno, and when that is 0 the result
    // falls back to EIO.
    const struct
    {
        int returned;
        int errnoSet;
        int expected;
    } cases[] = {{ENOSPC, 0, ENOSPC}, {-1, EDQUOT, EDQUOT}, {-1, 0, EIO}};
    for (const auto& c : cases) {
        const WholeFileResult saved = SaveWholeFileWith(m_path, [&c](QIODevice& device) {
            device.write("half of it");
            // Set after the write, which may change errno itself; the 0 of the last case also
            // clears any stale code.
            errno = c.errnoSet;
            return c.returned;
        });
        EXPECT_EQ(saved.failedAt, SaveStep::Write);
        EXPECT_EQ(saved.code, c.expected);
        EXPECT_EQ(ReadAll(m_path), QByteArray("old contents"));
        ExpectOnlyTarget();
    }
}

// The disk fills while the buffered bytes go out: the old file stays.
TEST_F(WholeFileTest, ADiskThatFillsKeepsTheOldFile)
{
    // Far more than the limit of 100 bytes below, yet small enough to sit in the file's buffer
    // until it is flushed.
    const QByteArray bytes(4000, 'n');
    WholeFileResult saved;
    {
        FileSizeLimit full(100);
        ASSERT_TRUE(full.Holds());
        saved = SaveWholeFile(m_path, bytes);
    }
    EXPECT_FALSE(saved.Ok());
    // A failed flush counts as the write step, not the commit.
    EXPECT_EQ(saved.failedAt, SaveStep::Write);
    EXPECT_EQ(saved.code, EFBIG);
    EXPECT_EQ(ReadAll(m_path), QByteArray("old contents"));
    ExpectOnlyTarget();
}

// The writer must not run when there is nothing to write to.
TEST_F(WholeFileTest, AFolderThatIsNotThereFailsAtOpenWithItsCode)
{
    const QString path = m_dir.filePath(QStringLiteral("missing/target.bin"));
    bool called = false;
    const WholeFileResult saved = SaveWholeFileWith(path, [&called](QIODevice&) {
        called = true;
        return 0;
    });
    EXPECT_FALSE(called);
    EXPECT_EQ(saved.failedAt, SaveStep::Open);
    EXPECT_EQ(saved.code, ENOENT);
    EXPECT_EQ(saved.CodeOrDefault(), ENOENT);
    EXPECT_FALSE(saved.text.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

// With code 0 a failed open gives EACCES and a failed commit EIO; a known code is kept, and
// success stays 0.
TEST_F(WholeFileTest, CodeOrDefaultFillsWhatTheSystemLeftOut)
{
    EXPECT_EQ((WholeFileResult{SaveStep::Open, 0, {}}).CodeOrDefault(), EACCES);
    EXPECT_EQ((WholeFileResult{SaveStep::Commit, 0, {}}).CodeOrDefault(), EIO);
    EXPECT_EQ((WholeFileResult{SaveStep::Commit, ENOSPC, {}}).CodeOrDefault(), ENOSPC);
    EXPECT_EQ(WholeFileResult{}.CodeOrDefault(), 0);
}

TEST_F(WholeFileTest, OwnerOnlyFilesAreTheUsersAlone)
{
    // The old file starts readable by all, so a save that copied its permissions would fail here.
    ASSERT_TRUE(QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ASSERT_TRUE(SaveWholeFile(m_path, QByteArrayView("secret"), SaveMode::OwnerOnly));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther;
    EXPECT_FALSE(QFile::permissions(m_path) & others);
    EXPECT_EQ(ReadAll(m_path), QByteArray("secret"));
}

} // namespace
