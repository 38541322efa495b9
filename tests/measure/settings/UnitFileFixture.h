#pragma once
// ".unit" files made field by field for the tests, with a digest computed by Qt's
// own MD5, so that the reader is checked against the layout and not against the
// program's writer.

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

struct UnitRecord
{
    std::int32_t system = 0;
    std::int32_t used = 1;
    double factor = 1.0;
    QString name;
    QString abbreviation;
};

inline const QByteArray kUnitMarker("{D67AA8E2-D559-4B75-9C1B-D03F58D42DE7}", 39);
inline const QByteArray kOldUnitMarker("{064E3698-563A-4457-AB34-2A4B85014F4B}", 39);

template <class T>
void AppendValue(QByteArray& out, T value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

inline void AppendUtf16(QByteArray& out, const QString& text, int units)
{
    QByteArray field(units * 2, '\0');
    std::memcpy(field.data(), text.utf16(), std::size_t(std::min<qsizetype>(text.size(), units)) * 2);
    out += field;
}

inline QByteArray RecordBytes(const UnitRecord& r)
{
    QByteArray out;
    AppendValue(out, r.system);
    AppendValue(out, r.used);
    AppendValue(out, r.factor);
    AppendUtf16(out, r.name, 64);
    AppendUtf16(out, r.abbreviation, 16);
    return out;
}

// A whole file: `count` records (the given ones, then free ones), the angle unit,
// the current unit and the digest.
inline QByteArray UnitFile(const std::vector<UnitRecord>& records, std::int32_t angle, std::int32_t current,
                           int count = 24, const QByteArray& marker = kUnitMarker)
{
    QByteArray file;
    QByteArray digested;
    for (int i = 0; i < count; ++i) {
        const QByteArray record =
            i < int(records.size()) ? RecordBytes(records[std::size_t(i)]) : RecordBytes({0, 0, -1.0, {}, {}});
        file += marker + record;
        digested += record;
    }
    QByteArray value;
    AppendValue(value, angle);
    file += marker + value;
    digested += value;
    value.clear();
    AppendValue(value, current);
    file += marker + value;
    digested += value;
    return file + QCryptographicHash::hash(digested, QCryptographicHash::Md5);
}
