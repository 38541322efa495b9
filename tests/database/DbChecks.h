#pragma once
// Checks both database kinds share: values of every kind bound and read back, the
// static cursor's jumps, and a transaction left without a commit.

class CDb;

// Makes a table T on the connection; call inside a test (it uses gtest's macros).
void CheckValuesAndCursor(CDb& db);
