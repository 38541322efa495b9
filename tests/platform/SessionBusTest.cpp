// Where the bus library would find the session bus, from the environment alone:
// the decision that spares start-up a process copy when no bus can be reached.

#include "platform/SessionBus.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

// A folder with a socket named like the session manager's, as the runtime folder
// of a logged-in user has it.
class RuntimeFolder
{
public:
    RuntimeFolder()
    {
        m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray file = QFile::encodeName(m_dir.filePath(QStringLiteral("bus")));
        std::memcpy(address.sun_path, file.constData(), std::min<std::size_t>(file.size(), sizeof address.sun_path - 1));
        m_bound = ::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~RuntimeFolder() { ::close(m_socket); }
    bool Bound() const { return m_bound; }
    std::string Path() const { return QFile::encodeName(m_dir.path()).toStdString(); }

private:
    QTemporaryDir m_dir;
    int m_socket = -1;
    bool m_bound = false;
};

// A folder holding a file named like the autolaunch helper.
std::string FolderWithHelper(const QTemporaryDir& dir, bool executable)
{
    QFile helper(dir.filePath(QStringLiteral("dbus-launch")));
    helper.open(QIODevice::WriteOnly);
    helper.write("#!/bin/sh\nexit 1\n");
    helper.close();
    helper.setPermissions(executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                     : QFile::ReadOwner | QFile::WriteOwner);
    return QFile::encodeName(dir.path()).toStdString();
}

// The bus library also looks in its own installation folder: where the helper is
// installed there, nothing is unreachable.
SessionBusRoute Unreachable()
{
    return ::access("/usr/bin/dbus-launch", X_OK) == 0 ? SessionBusRoute::Autolaunch : SessionBusRoute::None;
}

} // namespace

TEST(SessionBusTest, TheRouteIsTheFirstTheBusLibraryWouldTake)
{
    RuntimeFolder runtime;
    ASSERT_TRUE(runtime.Bound());
    QTemporaryDir withHelper, withPlainFile, empty, runtimeWithoutSocket;
    const std::string helperFolder = FolderWithHelper(withHelper, true);
    const std::string plainFileFolder = FolderWithHelper(withPlainFile, false);
    const std::string emptyFolder = QFile::encodeName(empty.path()).toStdString();
    QFile notASocket(runtimeWithoutSocket.filePath(QStringLiteral("bus")));
    ASSERT_TRUE(notASocket.open(QIODevice::WriteOnly));
    notASocket.close();
    const std::string runtimeWithFile = QFile::encodeName(runtimeWithoutSocket.path()).toStdString();

    struct Case
    {
        const char* what;
        SessionBusEnvironment environment;
        SessionBusRoute route;
    };
    const Case cases[] = {
        {"an address, nothing else", {true, "", emptyFolder}, SessionBusRoute::Address},
        {"an address before the socket", {true, runtime.Path(), helperFolder}, SessionBusRoute::Address},
        {"the runtime folder's socket", {false, runtime.Path(), emptyFolder}, SessionBusRoute::RuntimeSocket},
        {"a helper on the search path", {false, "", emptyFolder + ":" + helperFolder},
         SessionBusRoute::Autolaunch},
        {"a file named bus that is no socket", {false, runtimeWithFile, emptyFolder}, Unreachable()},
        {"a helper that cannot run", {false, "", plainFileFolder}, Unreachable()},
        {"an empty search path", {false, "", ""}, Unreachable()},
        {"no runtime folder, no helper", {false, "", emptyFolder + ":" + plainFileFolder}, Unreachable()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindSessionBusRoute(c.environment), c.route) << c.what;
}

// An empty entry of the search path is the working folder, as the shell has it.
TEST(SessionBusTest, AnEmptySearchPathEntryIsTheWorkingFolder)
{
    QTemporaryDir dir;
    FolderWithHelper(dir, true);
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const SessionBusRoute route = FindSessionBusRoute({false, "", "/nonexistent::/nonexistent2"});
    QDir::setCurrent(before);
    EXPECT_EQ(route, SessionBusRoute::Autolaunch);
}
