#pragma once
// What the program keeps of the image database between commands: the current
// connection, the open record browser, the display formats the options set and
// the browser's time filter when it last closed. The application owns one and
// hands it to the database's commands, windows and dialogs; it changes on the UI
// thread only.

#include "database/DbSettings.h"

#include <QDateTime>

#include <optional>

class CDb;
class CDbFrame;

class DbSession
{
public:
    DbSession() = default;
    // Ends a connection still open.
    ~DbSession();
    DbSession(const DbSession&) = delete;
    DbSession& operator=(const DbSession&) = delete;

    // The current connection (the session's own) and the open database window;
    // null when none. The window clears itself when it goes.
    CDb* db = nullptr;
    CDbFrame* frame = nullptr;
    DbDisplayFormats formats;
    std::optional<QDateTime> savedTimeFrom;
    std::optional<QDateTime> savedTimeTo;
};
