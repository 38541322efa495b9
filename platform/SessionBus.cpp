/*
 * Predicts the bus library's route by looking only at the environment and the file system; nothing
 * is connected to or launched. CurrentSessionBusEnvironment copies the variables into a struct,
 * and FindSessionBusRoute judges that struct, returning at the first route that fits.
 * MarkUnreachableSessionBus chains the two and touches the environment only when no route is left.
 */
#include "platform/SessionBus.h"

#include <cstdlib>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kHelper = "dbus-launch";
// The bus library tries its own installation folder first.
constexpr std::string_view kLibraryBinDir = "/usr/bin";
// execvp's search path when PATH is not set.
constexpr std::string_view kDefaultSearchPath = "/bin:/usr/bin";

bool IsExecutableFile(const std::string& file)
{
    // stat follows symbolic links, so a link to the helper counts. The regular-file test is needed
    // because folders usually pass X_OK too.
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(file.c_str(), X_OK) == 0;
}

bool HelperIn(std::string_view folder)
{
    // An empty entry of PATH is the working folder.
    std::string file(folder.empty() ? std::string_view(".") : folder);
    file += '/';
    file += kHelper;
    return IsExecutableFile(file);
}

bool HelperOnSearchPath(std::string_view path)
{
    // Walks the colon-separated entries: "/a::/b" tries "/a", the empty entry, then "/b". An empty
    // path or a trailing colon still yields an empty entry.
    for (std::size_t start = 0;;) {
        const std::size_t end = path.find(':', start);
        if (HelperIn(path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)))
            return true;
        if (end == std::string_view::npos)
            return false;
        start = end + 1;
    }
}

// The library takes the runtime folder's socket only when it is the user's own.
bool IsUsersSocket(const std::string& file)
{
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == ::geteuid();
}

} // namespace

SessionBusRoute FindSessionBusRoute(const SessionBusEnvironment& environment)
{
    if (environment.hasAddress)
        return SessionBusRoute::Address;
    if (!environment.runtimeDir.empty() && IsUsersSocket(environment.runtimeDir + "/bus"))
        return SessionBusRoute::RuntimeSocket;
    if (HelperIn(kLibraryBinDir) ||
        HelperOnSearchPath(environment.path ? std::string_view(*environment.path) : kDefaultSearchPath))
        return SessionBusRoute::Autolaunch;
    return SessionBusRoute::None;
}

SessionBusEnvironment CurrentSessionBusEnvironment()
{
    SessionBusEnvironment environment;
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    environment.hasAddress = address && *address;
    if (const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR"))
        environment.runtimeDir = runtimeDir;
    // A PATH that is set but empty stays engaged, so the working folder is searched and not the
    // default path.
    if (const char* path = std::getenv("PATH"))
        environment.path = path;
    return environment;
}

void MarkUnreachableSessionBus()
{
    if (FindSessionBusRoute(CurrentSessionBusEnvironment()) == SessionBusRoute::None)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", kNoSessionBusAddress, 0);
}
