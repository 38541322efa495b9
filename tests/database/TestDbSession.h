#pragma once
// The database session the database tests work on, standing where the
// application's own would: one per test program, emptied by each test's
// tear-down. The tests run the commands' functions on it; the program's own
// route (menu, command, session) is tested by the program tests. It is never
// destroyed: a connection left open at the end must not be closed after the ODBC
// environment is gone.

#include "database/DbSession.h"

inline DbSession& TestDbSession()
{
    static DbSession& session = *new DbSession;
    return session;
}
