#pragma once
// How the bus library would reach the user's session bus, decided the way it
// decides: the address in the environment, else the socket in the runtime folder,
// else the autolaunch helper that finds or starts a bus for the X display.
//
// The helper is run from a copy of the whole process. Where it is not installed
// the copy is made for nothing, on every connection attempt: start-up's a copy of
// a process that already runs several threads, whose pages then all fault again
// on their next write. MarkUnreachableSessionBus() tells the library at once that
// there is no bus.

#include <optional>
#include <string>

struct SessionBusEnvironment
{
    bool hasAddress = false;  // DBUS_SESSION_BUS_ADDRESS, not empty
    std::string runtimeDir;   // XDG_RUNTIME_DIR
    std::optional<std::string> path; // PATH; unset, the default search path
};

enum class SessionBusRoute
{
    Address,       // the environment names it
    RuntimeSocket, // the socket the user's session manager keeps
    Autolaunch,    // the helper, found where the bus library looks for it
    None,          // nothing to connect to
};

SessionBusRoute FindSessionBusRoute(const SessionBusEnvironment& environment);

// The process's own environment.
SessionBusEnvironment CurrentSessionBusEnvironment();

// The address the library is given when there is no bus: one it refuses at once.
inline constexpr char kNoSessionBusAddress[] = "disabled:";

// Where the route is None, sets the library's address to kNoSessionBusAddress.
// Changes the environment: call it before any other thread runs.
void MarkUnreachableSessionBus();
