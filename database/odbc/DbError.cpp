/*
 * Turns ODBC diagnostics into a DbError, with the readable texts apart from the technical details,
 * and describes bound values in words.
 */
#include "database/odbc/DbError.h"

#include "database/odbc/DbValue.h"
#include "database/odbc/OdbcCalls.h"

#include <QStringList>

DbError DbError::Local(const QString& text)
{
    DbError e;
    e.error = text;
    // -1 is also the value of SQL_ERROR, so a local failure carries the code of a failed call.
    e.retCode = -1;
    return e;
}

// Cuts off the leading bracketed parts: "[A][B] No table" gives the origin "[A][B]" and the text
// "No table". A bracket that is never closed stays in the text.
void SplitDiagnosticMessage(const QString& message, QString& origin, QString& text)
{
    qsizetype at = 0;
    while (at < message.size() && message.at(at) == u'[') {
        const qsizetype close = message.indexOf(u']', at);
        if (close < 0)
            break;
        at = close + 1;
    }
    origin = message.left(at);
    text = message.mid(at).trimmed();
}

DbError DbErrorFromHandle(short handleType, void* handle, short retCode)
{
    DbError result;
    result.retCode = retCode;
    // Without a handle there is nothing to ask, and the return code is all the caller gets.
    if (!handle)
        return result;
    QStringList texts;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR message[1024] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRecW(handleType, handle, record, state, &native, message,
                                            SQLSMALLINT(std::size(message)), &length);
        if (!OdbcSucceeded(rc))
            break;
        QString origin, text;
        SplitDiagnosticMessage(FromWide(message), origin, text);
        // A record without text is left out of the message but still adds its state line.
        if (!text.isEmpty())
            texts << text;
        result.stateNativeOrigin += QStringLiteral("State:%1,Native:%2,Origin:%3\n")
                                        .arg(FromWide(state, 5))
                                        .arg(native)
                                        .arg(origin);
    }
    result.error = texts.join(u'\n');
    return result;
}

// Text is quoted as it stands, without escaping, so the result is for reading and not for SQL.
QString DescribeDbValue(const DbValue& value)
{
    switch (value.kind) {
    case DbValue::Kind::Null:
        return QStringLiteral("Null");
    case DbValue::Kind::Text:
        return QStringLiteral("Text('%1')").arg(value.text);
    case DbValue::Kind::Integer:
        return QStringLiteral("Integer(%1)").arg(value.integer);
    case DbValue::Kind::Double:
        return QStringLiteral("Double(%1)").arg(value.real);
    case DbValue::Kind::Decimal:
        return QStringLiteral("Decimal(%1)").arg(value.text);
    case DbValue::Kind::Bit:
        return QStringLiteral("Bit(%1)").arg(value.integer);
    }
    return {};
}
