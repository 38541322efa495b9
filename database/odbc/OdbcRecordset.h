#pragma once
// The rows of one query. Forward-only and read-only for lookups; or a static
// scrollable cursor that can jump to a row by its number (the record list's
// pages). After Open the recordset stands on the first row, or at its end when
// there is none. Fields are read by their index (counting from 0) with their type;
// a null field reads as an empty optional.

#include "database/odbc/DbError.h"
#include "database/odbc/DbValue.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

class OdbcConnection;

class OdbcRecordset
{
public:
    enum class Cursor { ForwardOnly, Static };

    explicit OdbcRecordset(OdbcConnection& connection);
    ~OdbcRecordset();
    OdbcRecordset(const OdbcRecordset&) = delete;
    OdbcRecordset& operator=(const OdbcRecordset&) = delete;

    [[nodiscard]] DbError Open(const DbStatement& statement, Cursor cursor = Cursor::ForwardOnly);
    bool IsOpen() const { return m_stmt != nullptr; }
    void Close();

    bool IsEOF() const { return m_eof; }
    [[nodiscard]] DbError MoveNext();
    // Moves to the row of that number (1 is the first row); a static cursor only.
    // Beyond the last row the recordset is at its end.
    [[nodiscard]] DbError MoveAbsolute(std::int64_t row);

    // The result's columns: count, names, ODBC SQL types, decimal digits (scale)
    // and sizes.
    int ColumnCount() const { return m_columnCount; }
    QString ColumnName(int column) const;
    short ColumnSqlType(int column) const;
    short ColumnDigits(int column) const;
    std::uint64_t ColumnSize(int column) const;

    // Typed reads of the current row; an error leaves `error` set (when given) and
    // gives an empty optional.
    std::optional<QString> GetText(int column, DbError* error = nullptr);
    std::optional<std::int64_t> GetInt64(int column, DbError* error = nullptr);
    std::optional<double> GetDouble(int column, DbError* error = nullptr);
    std::optional<QByteArray> GetBinary(int column, DbError* error = nullptr);

private:
    DbError Fetch(short orientation, std::int64_t offset);

    OdbcConnection& m_connection;
    void* m_stmt = nullptr;
    int m_columnCount = 0;
    bool m_eof = true;
};
