#pragma once
// Little-endian records read and written field by field. The reader checks every
// length against the bytes left, so a short or damaged file fails cleanly: after
// the first failed read every further read fails too and Ok() is false.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

// A 16-byte format id in memory order.
using Guid = std::array<std::uint8_t, 16>;

class BinaryReader
{
public:
    explicit BinaryReader(QByteArrayView data) : m_data(data) {}

    bool Ok() const { return m_ok; }
    qsizetype Position() const { return m_pos; }
    qsizetype Remaining() const { return m_ok ? m_data.size() - m_pos : 0; }
    bool AtEnd() const { return Remaining() == 0; }

    template <class T>
    bool Read(T& out)
    {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
        if (!Require(sizeof(T))) {
            out = T{};
            return false;
        }
        std::memcpy(&out, m_data.data() + m_pos, sizeof(T)); // little-endian host
        m_pos += sizeof(T);
        return true;
    }
    template <class T>
    T Get()
    {
        T v{};
        Read(v);
        return v;
    }
    bool ReadBytes(void* out, qsizetype count);
    QByteArray ReadBytes(qsizetype count);
    bool ReadGuid(Guid& out) { return ReadBytes(out.data(), 16); }
    // A fixed field of `units` UTF-16 code units, cut at its first NUL.
    QString ReadUtf16Fixed(qsizetype units);
    // Exactly `units` UTF-16 code units, NULs included; false when fewer remain.
    bool ReadUtf16(qsizetype units, QString& out);
    bool Skip(qsizetype count);
    bool Seek(qsizetype position);
    // The bytes from the current position, without moving.
    QByteArrayView Rest() const { return m_ok ? m_data.sliced(m_pos) : QByteArrayView(); }

private:
    bool Require(qsizetype count);

    QByteArrayView m_data;
    qsizetype m_pos = 0;
    bool m_ok = true;
};

class BinaryWriter
{
public:
    BinaryWriter() = default;

    template <class T>
    void Write(T value)
    {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
        m_data.append(reinterpret_cast<const char*>(&value), sizeof(T));
    }
    void WriteBytes(const void* data, qsizetype count) { m_data.append(static_cast<const char*>(data), count); }
    void WriteBytes(QByteArrayView bytes) { m_data.append(bytes); }
    void WriteGuid(const Guid& g) { WriteBytes(g.data(), 16); }
    // Writes `units` UTF-16 code units: the text cut to fit, then NUL padding.
    void WriteUtf16Fixed(const QString& text, qsizetype units);
    // The number of code units as a 32-bit value, then the units.
    void WriteCountedUtf16(const QString& text);
    void WriteZeros(qsizetype count) { m_data.append(count, '\0'); }

    qsizetype Size() const { return m_data.size(); }
    const QByteArray& Data() const { return m_data; }
    QByteArray Take() { return std::move(m_data); }

private:
    QByteArray m_data;
};

// The in-memory bytes of a GUID from its text form "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"
// (the first three groups little-endian, as Windows lays a GUID out).
Guid GuidFromString(QStringView text);
QString GuidToString(const Guid& g);
