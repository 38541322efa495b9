// One copy per user: the lock, and the requests a later copy hands to the first.

#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "platform/SingleInstance.h"
#include "tests/support/EventLoop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTest>
#include <QUuid>
#include <QWidget>
#include <QtEndian>

#include <atomic>
#include <thread>

namespace {

QString UniqueKey()
{
    return QUuid::createUuid().toString();
}

// The first copy's window: notes every record and takes those of kind 1.
class SingleInstanceReceiver : public MessageReceiver<QWidget>
{
public:
    LRESULT OnMessage(Message& m) override
    {
        if (m.id != WM_COPYDATA)
            return 0;
        const CopyData* record = m.Value<CopyData>();
        records.push_back(QString::fromLatin1(record->data));
        return record->dwData == 1 ? 1 : 0;
    }
    QStringList records;
};

TEST(SingleInstanceTest, OnlyOneCopyHoldsTheKey)
{
    const QString key = UniqueKey();
    auto first = std::make_unique<SingleInstance>(key);
    EXPECT_TRUE(first->TryBecomeFirst());
    SingleInstance second(key);
    EXPECT_FALSE(second.TryBecomeFirst());
    first.reset();
    SingleInstance third(key);
    EXPECT_TRUE(third.TryBecomeFirst()) << "free again once the first copy has gone";
}

TEST(SingleInstanceTest, ALockFileLeftByACrashedCopyDoesNotHoldTheKey)
{
    // The file a crashed copy left names a process that is alive now (here: this one,
    // as after the system reused its id). Only a live lock holds the key.
    const QString key = UniqueKey();
    SingleInstance first(key);
    QFile left(QDir(QDir::tempPath()).filePath(first.Name() + QStringLiteral(".lock")));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n'
               + QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n');
    left.close();
    EXPECT_TRUE(first.TryBecomeFirst());
    EXPECT_FALSE(SingleInstance(key).TryBecomeFirst());
}

TEST(SingleInstanceTest, WithoutALockFileTheProgramStillStartsAsTheFirstCopy)
{
    // Nothing can be made where the lock file goes (here a folder of its name
    // stands there): the program runs rather than wait for a first copy that
    // does not exist.
    const QString key = UniqueKey();
    SingleInstance first(key);
    QDir temp(QDir::tempPath());
    ASSERT_TRUE(temp.mkdir(first.Name() + QStringLiteral(".lock")));
    EXPECT_TRUE(first.TryBecomeFirst());
    temp.rmdir(first.Name() + QStringLiteral(".lock"));
}

TEST(SingleInstanceTest, RequestsWaitForTheReceiverAndArriveInOrder)
{
    const QString key = UniqueKey();
    SingleInstance first(key);
    ASSERT_TRUE(first.TryBecomeFirst());

    std::atomic<bool> done{false};
    std::vector<LRESULT> results;
    std::thread later([&] {
        SingleInstance copy(key);
        if (copy.ConnectToFirst()) {
            for (const auto& [kind, text] : {std::pair{1u, "one"}, {2u, "two"}, {1u, "three"}}) {
                LRESULT result = -1;
                if (copy.Send(kind, text, &result))
                    results.push_back(result);
            }
        }
        done = true;
    });

    // No receiver yet: the requests wait in their connection.
    QTest::qWait(200);
    EXPECT_FALSE(done);
    SingleInstanceReceiver receiver;
    first.SetReceiver(&receiver);
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
    later.join();
    EXPECT_EQ(receiver.records, QStringList({"one", "two", "three"}));
    EXPECT_EQ(results, (std::vector<LRESULT>{1, 0, 1})) << "each sender gets the receiver's result";
}

TEST(SingleInstanceTest, AnOversizedRequestEndsItsConnection)
{
    const QString key = UniqueKey();
    SingleInstance first(key);
    ASSERT_TRUE(first.TryBecomeFirst());
    SingleInstanceReceiver receiver;
    first.SetReceiver(&receiver);

    std::atomic<bool> dropped{false};
    std::thread later([&] {
        QLocalSocket socket;
        socket.connectToServer(first.Name());
        if (!socket.waitForConnected(5000 * kSlowBuildFactor))
            return;
        QByteArray header(8, '\0');
        qToLittleEndian<quint32>(1, header.data());
        qToLittleEndian<quint32>(64u << 20, header.data() + 4);
        socket.write(header);
        socket.waitForBytesWritten(5000 * kSlowBuildFactor);
        dropped = !socket.waitForReadyRead(5000 * kSlowBuildFactor) && socket.state() != QLocalSocket::ConnectedState;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return dropped.load(); }, 10000));
    later.join();
    EXPECT_TRUE(receiver.records.isEmpty());
}

TEST(SingleInstanceTest, ASocketLeftBehindIsReplacedAndOpenToThisUserOnly)
{
    const QString key = UniqueKey();
    SingleInstance first(key);
    const QString path = QDir(QDir::tempPath()).filePath(first.Name());
    {
        // A crashed copy's socket: a file of the socket's name that nobody serves.
        QFile left(path);
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(first.TryBecomeFirst());
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFileInfo(path).permissions() & others, QFile::Permissions());
    SingleInstanceReceiver receiver;
    first.SetReceiver(&receiver);

    std::atomic<bool> done{false};
    LRESULT result = -1;
    std::thread later([&] {
        // A copy that goes halfway through its request leaves the next one served.
        {
            QLocalSocket gone;
            gone.connectToServer(first.Name());
            if (gone.waitForConnected(5000 * kSlowBuildFactor)) {
                gone.write(QByteArray(6, '\1'));
                gone.waitForBytesWritten(5000 * kSlowBuildFactor);
            }
        }
        SingleInstance copy(key);
        if (copy.ConnectToFirst())
            copy.Send(1, "kept", &result);
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
    later.join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(receiver.records, QStringList({"kept"}));
}

TEST(SingleInstanceTest, NoFirstCopyNoConnection)
{
    SingleInstance alone(UniqueKey());
    EXPECT_FALSE(alone.ConnectToFirst(200));
    EXPECT_FALSE(alone.Send(1, "x"));
}

} // namespace
