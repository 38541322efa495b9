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
    // A copy writes on into its own bytes; a writer moved from is empty.
    BinaryWriter(const BinaryWriter& other) : m_data(other.Data()), m_size(other.m_size) {}
    BinaryWriter(BinaryWriter&& other) noexcept : m_data(other.Take()), m_size(m_data.size()) {}
    BinaryWriter& operator=(const BinaryWriter& other);
    BinaryWriter& operator=(BinaryWriter&& other) noexcept;

    template <class T>
    void Write(T value)
    {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
        std::memcpy(Extend(sizeof(T)), &value, sizeof(T)); // little-endian host
    }
    void WriteBytes(const void* data, qsizetype count)
    {
        if (count <= 0)
            return;
        if (count > m_room - m_size)
            WriteBytesGrowing(data, count);
        else
            std::memcpy(Extend(count), data, size_t(count));
    }
    void WriteBytes(QByteArrayView bytes) { WriteBytes(bytes.data(), bytes.size()); }
    void WriteGuid(const Guid& g) { WriteBytes(g.data(), 16); }
    // Writes `units` UTF-16 code units: the text cut to fit, then NUL padding.
    void WriteUtf16Fixed(const QString& text, qsizetype units);
    // The number of code units as a 32-bit value, then the units.
    void WriteCountedUtf16(const QString& text);
    void WriteZeros(qsizetype count)
    {
        if (count > 0)
            std::memset(Extend(count), 0, size_t(count));
    }
    // Room for `bytes` in all, so that a writer that knows its size up front
    // grows its buffer once.
    void Reserve(qsizetype bytes);

    qsizetype Size() const { return m_size; }
    const QByteArray& Data() const;
    QByteArray Take();

private:
    // The next `count` bytes of the buffer, which grows when they do not fit.
    // A record is a few dozen fields: each one is a copy into room already
    // there, not a call into the array.
    char* Extend(qsizetype count)
    {
        if (count > m_room - m_size)
            Grow(count);
        char* at = m_begin + m_size;
        m_size += count;
        return at;
    }
    void Grow(qsizetype count);
    // WriteBytes when the buffer must grow first: bytes of the writer's own
    // (its Data() written again) are copied out before the buffer moves.
    void WriteBytesGrowing(const void* data, qsizetype count);

    // The array is kept longer than what is written (m_room bytes from m_begin);
    // Data() and Take() cut it to m_size. After Data() the array may be shared,
    // so the room is given up and the next write detaches it first.
    mutable QByteArray m_data;
    char* m_begin = nullptr;
    qsizetype m_size = 0;
    mutable qsizetype m_room = 0;
};

// The in-memory bytes of a GUID from its text form "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"
// (the first three groups little-endian, as Windows lays a GUID out).
Guid GuidFromString(QStringView text);
QString GuidToString(const Guid& g);
