#pragma once
// The failure of an ODBC call as the rest of the program sees it: the drivers'
// messages without their bracketed origins, one state line per diagnostic record
// ("State:%s,Native:%d,Origin:%s\n", which callers search for a state), and the
// call's return code. Our code throws nothing: calls that can fail return a
// DbError, empty on success.

#include <QString>

struct DbError
{
    QString error;
    QString stateNativeOrigin;
    short retCode = 0;

    bool Failed() const { return retCode != 0 || !error.isEmpty() || !stateNativeOrigin.isEmpty(); }
    // A failure of our own (no driver involved), with return code -1.
    static DbError Local(const QString& text);
};

// Reads every diagnostic record of an ODBC handle after a call that returned
// `retCode`. handleType is SQL_HANDLE_ENV, _DBC or _STMT.
DbError DbErrorFromHandle(short handleType, void* handle, short retCode);

// One record's message split into its leading "[...]" origins and the text.
void SplitDiagnosticMessage(const QString& message, QString& origin, QString& text);
