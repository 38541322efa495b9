#pragma once
// Cell texts of the record list: each field by its column type, dates by the
// database date format, numbers with the chosen decimals and the user's decimal
// separator.

#include "database/DbSchema.h"
#include "database/DbSettings.h"
#include "database/DbmsKind.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

class OdbcRecordset;
struct DbError;

// Texts of a date value by the date format.
QString FormatDateTimeText(const DbDisplayFormats& formats, const QDateTime& value);
QString FormatDateText(const DbDisplayFormats& formats, const QDate& value);
// A timestamp or date as a driver returns it ("2023-04-09 14:05:00[.fff]").
std::optional<QDateTime> ParseDbTimestamp(const QString& text);

// A floating-point cell with the number format and the user's separator.
QString FormatDoubleText(const DbDisplayFormats& formats, double value, QChar decimalSeparator);
// A decimal as the server wrote it, with the user's separator; `scale` digits
// when the driver returned a number without them (the embedded database).
QString FormatDecimalText(const QString& digits, int scale, bool fixScale, QChar decimalSeparator);
// "ids_true" or "ids_false" of a bit read as text; empty for NULL.
QString FormatBitText(const std::optional<QString>& text);

// Field `field` of the current row as a 32-bit integer (0 when it is none).
int GetFieldInt(OdbcRecordset& recordset, int field);
// The cell text of one field; numbers with the user's `decimalSeparator`.
QString FormatFieldText(const DbDisplayFormats& formats, OdbcRecordset& recordset, int field, const DbColumn& column,
                        DbmsKind kind, QChar decimalSeparator, DbError* error);
