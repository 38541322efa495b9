/*
 * Puts one database through a fixed sequence on a single connection: it builds a table, fills rows
 * 1 to 5 with values derived from their number and row 6 with nulls, then reads them back through
 * one recordset that is closed before it is opened again. Later steps lean on earlier ones, as the
 * long text goes into row 6 and the rollback check counts all six rows. A failed ASSERT ends only
 * this function, so the caller carries on after it.
 */
#include "tests/database/DbChecks.h"

#include "database/Db.h"
#include "database/odbc/DbTransaction.h"
#include "database/odbc/OdbcRecordset.h"

#include <gtest/gtest.h>

void CheckValuesAndCursor(CDb& db)
{
    OdbcConnection& c = db.Connection();
    const DbError made = c.ExecuteSQL(QStringLiteral("CREATE TABLE T (n INTEGER, t %1, d DOUBLE PRECISION, "
                                                     "m DECIMAL(38, 2), b BOOLEAN)")
                                          .arg(SqlTypeName(db.kind, DbTypeText)));
    ASSERT_FALSE(made.Failed()) << made.error.toStdString();
    for (int i = 1; i <= 5; ++i) {
        // Quarters are exact in binary, so the doubles can be compared with plain equality: row 3
        // holds 0.75, "3.25" and a set bit.
        const DbError error = c.ExecuteSQL(
            {"INSERT INTO T VALUES (?, ?, ?, ?, ?)",
             {DbValue::Integer(i), DbValue::Text(QStringLiteral("it's \"%1\" 日本").arg(i)), DbValue::Double(i / 4.0),
              DbValue::Decimal(QStringLiteral("%1.25").arg(i)), DbValue::Bit(i % 2 == 1)}});
        ASSERT_FALSE(error.Failed()) << error.error.toStdString();
    }
    const DbError nulls = c.ExecuteSQL(
        {"INSERT INTO T VALUES (?, ?, ?, ?, ?)",
         {DbValue::Integer(6), DbValue::Null(), DbValue::Null(), DbValue::Null(), DbValue::Null()}});
    ASSERT_FALSE(nulls.Failed()) << nulls.error.toStdString();

    OdbcRecordset rs(c);
    ASSERT_FALSE(rs.Open("SELECT n, t, d, m, b FROM T ORDER BY n", OdbcRecordset::Cursor::Static).Failed());
    ASSERT_EQ(rs.ColumnCount(), 5);
    EXPECT_EQ(rs.ColumnName(1), "t");
    // Rows count from 1 while columns count from 0.
    ASSERT_FALSE(rs.MoveAbsolute(3).Failed());
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.GetInt64(0), 3);
    EXPECT_EQ(rs.GetText(1), QStringLiteral("it's \"3\" 日本"));
    EXPECT_EQ(rs.GetDouble(2), 0.75);
    EXPECT_EQ(rs.GetText(3), "3.25");
    EXPECT_EQ(rs.GetInt64(4), 1);
    ASSERT_FALSE(rs.MoveAbsolute(6).Failed());
    EXPECT_EQ(rs.GetInt64(0), 6);
    EXPECT_EQ(rs.GetText(1), std::nullopt);
    EXPECT_EQ(rs.GetDouble(2), std::nullopt);
    ASSERT_FALSE(rs.MoveAbsolute(1).Failed());
    EXPECT_EQ(rs.GetInt64(0), 1);
    // One past the last of six rows: the move itself succeeds and only IsEOF tells that no row is
    // there.
    ASSERT_FALSE(rs.MoveAbsolute(7).Failed());
    EXPECT_TRUE(rs.IsEOF());
    rs.Close();

    // A text longer than one read of the driver comes back whole.
    // (The MySQL family's text column holds 768 characters.)
    const QString longText(db.kind == DbmsMySql ? 760 : 5000, u'é');
    ASSERT_FALSE(c.ExecuteSQL({"UPDATE T SET t = ? WHERE n = ?", {DbValue::Text(longText), DbValue::Integer(6)}}).Failed());
    ASSERT_FALSE(rs.Open({"SELECT t FROM T WHERE n = ?", {DbValue::Integer(6)}}).Failed());
    EXPECT_EQ(rs.GetText(0), longText);
    rs.Close();

    // Binary values, also longer than one read of the driver.
    const bool postgres = db.kind == DbmsPostgreSql;
    // One row holds a short, a long and a null value. The short one starts with a zero byte, so a
    // read that stopped at zero would show.
    ASSERT_FALSE(rs.Open(postgres                  ? "SELECT '\\x00ff10'::bytea, decode(repeat('ab', 100000), 'hex'), NULL::bytea"
                         : db.kind == DbmsMySql ? "SELECT X'00FF10', UNHEX(REPEAT('00', 100000)), NULL"
                                                : "SELECT X'00FF10', zeroblob(100000), NULL")
                     .Failed());
    EXPECT_EQ(rs.GetBinary(0), QByteArray::fromHex("00ff10"));
    EXPECT_EQ(rs.GetBinary(1), QByteArray(100000, postgres ? char(0xAB) : char(0)));
    EXPECT_EQ(rs.GetBinary(2), std::nullopt);
    rs.Close();

    // A transaction left without a commit leaves nothing behind.
    {
        // The block ends the transaction before the count below, which must find rows 3 to 6
        // again.
        DbTransaction transaction(&c);
        EXPECT_TRUE(transaction.Begun());
        ASSERT_FALSE(c.ExecuteSQL({"DELETE FROM T WHERE n > ?", {DbValue::Integer(2)}}).Failed());
    }
    EXPECT_EQ(db.QueryInt("SELECT COUNT(*) FROM T"), 6);
    EXPECT_EQ(db.QueryInt("SELECT COUNT(*) FROM NoSuchTable"), 0);
    ASSERT_FALSE(c.ExecuteSQL("DROP TABLE T").Failed());
}
