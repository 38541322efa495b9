#pragma once
// Values bound to the "?" markers of a statement, and a statement with its values.
// A statement's text holds only keywords, checked identifiers, fixed texts and
// integers the program computes; every value a user typed or chose travels as a
// parameter, so no quote in it can change the statement.

#include <QString>

#include <cstdint>
#include <vector>

struct DbValue
{
    enum class Kind { Null, Text, Integer, Double, Decimal, Bit };

    Kind kind = Kind::Null;
    QString text;          // Text, and Decimal as its digits ("12.50")
    std::int64_t integer = 0; // Integer, and Bit as 0 or 1
    double real = 0.0;

    static DbValue Null() { return {}; }
    static DbValue Text(const QString& value) { return {Kind::Text, value, 0, 0.0}; }
    static DbValue Integer(std::int64_t value) { return {Kind::Integer, QString(), value, 0.0}; }
    static DbValue Double(double value) { return {Kind::Double, QString(), 0, value}; }
    static DbValue Decimal(const QString& digits) { return {Kind::Decimal, digits, 0, 0.0}; }
    static DbValue Bit(bool value) { return {Kind::Bit, QString(), value ? 1 : 0, 0.0}; }

    bool operator==(const DbValue& other) const
    {
        return kind == other.kind && text == other.text && integer == other.integer && real == other.real;
    }
};

struct DbStatement
{
    QString text;
    std::vector<DbValue> parameters;

    DbStatement() = default;
    DbStatement(QString t, std::vector<DbValue> p = {}) : text(std::move(t)), parameters(std::move(p)) {}
    DbStatement(const char* t) : text(QString::fromUtf8(t)) {}

    bool operator==(const DbStatement& other) const
    {
        return text == other.text && parameters == other.parameters;
    }
};

// A readable form for test failures and traces: Text('a'), Integer(3), ...
QString DescribeDbValue(const DbValue& value);
