/*
 * Closes the session's connection here, where CDb is a complete type.
 */
#include "database/DbSession.h"

#include "database/Db.h"

DbSession::~DbSession()
{
    delete db;
}
