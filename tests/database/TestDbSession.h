#pragma once
// The database session the database tests work on: the application's own, whose
// commands (Connect, Disconnect, Drop, ...) the tests also run. These test programs
// make the application object without its start-up.

#include "app/ScopeApp.h"
#include "database/DbSession.h"

inline DbSession& TestDbSession()
{
    return CScopeApp::Instance()->Database();
}
