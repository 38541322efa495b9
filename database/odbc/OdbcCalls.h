#pragma once
// The driver manager's header and the conversions between QString and SQLWCHAR
// (UTF-16 code units in unixODBC's default build), shared by the ODBC classes.

#include <sql.h>
#include <sqlext.h>

// The driver manager's headers define BOOL as a macro, which would rewrite the
// program's own BOOL type.
#ifdef BOOL
#undef BOOL
#endif

#include <QString>

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager must use UTF-16 wide characters");

inline SQLWCHAR* WideText(const QString& text)
{
    return reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(reinterpret_cast<const char16_t*>(text.utf16())));
}

inline QString FromWide(const SQLWCHAR* text, qsizetype length = -1)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

inline bool OdbcSucceeded(SQLRETURN code)
{
    return code == SQL_SUCCESS || code == SQL_SUCCESS_WITH_INFO;
}
