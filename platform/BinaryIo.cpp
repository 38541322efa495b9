/*
 * Reads from a byte view it does not own and writes into a growing buffer, and converts GUIDs
 * between text and memory order. Reads pass one check that remembers failure, so a caller can read
 * many fields and test once at the end. In the writer, Grow() enlarges the buffer and renews the
 * write pointer; whatever shares or replaces the array lowers the recorded room, which sends the
 * next write through Grow().
 */
#include "platform/BinaryIo.h"

#include <algorithm>

bool BinaryReader::Require(qsizetype count)
{
    // Comparing with the bytes left, instead of adding count to the position, keeps a huge count
    // from overflowing.
    if (!m_ok || count < 0 || count > m_data.size() - m_pos) {
        m_ok = false;
        return false;
    }
    return true;
}

bool BinaryReader::ReadBytes(void* out, qsizetype count)
{
    if (!Require(count))
        return false;
    std::memcpy(out, m_data.data() + m_pos, size_t(count));
    m_pos += count;
    return true;
}

QByteArray BinaryReader::ReadBytes(qsizetype count)
{
    if (!Require(count))
        return {};
    QByteArray out(m_data.data() + m_pos, count);
    m_pos += count;
    return out;
}

QString BinaryReader::ReadUtf16Fixed(qsizetype units)
{
    if (!Require(units * 2))
        return {};
    // Only the units before the first NUL are copied: most fixed fields are
    // mostly padding, many of them empty.
    const char* at = m_data.data() + m_pos;
    qsizetype length = 0;
    while (length < units && (at[length * 2] != 0 || at[length * 2 + 1] != 0))
        ++length;
    // The whole field is passed over however short its text: 64 units holding three letters still
    // move the position by 128 bytes.
    m_pos += units * 2;
    // Empty but not null, as before; an empty text takes no allocation.
    return QString(reinterpret_cast<const QChar*>(at), length);
}

bool BinaryReader::ReadUtf16(qsizetype units, QString& out)
{
    if (units < 0 || !Require(units * 2))
        return false;
    out = QString(units, Qt::Uninitialized);
    std::memcpy(out.data(), m_data.data() + m_pos, size_t(units) * 2);
    m_pos += units * 2;
    return true;
}

bool BinaryReader::Skip(qsizetype count)
{
    if (!Require(count))
        return false;
    m_pos += count;
    return true;
}

bool BinaryReader::Seek(qsizetype position)
{
    if (!m_ok || position < 0 || position > m_data.size()) {
        m_ok = false;
        return false;
    }
    m_pos = position;
    return true;
}

void BinaryWriter::WriteUtf16Fixed(const QString& text, qsizetype units)
{
    // A text that fills the field gets no NUL behind it; ReadUtf16Fixed() then stops at the
    // field's end.
    const qsizetype n = std::min<qsizetype>(text.size(), units);
    char* at = Extend(units * 2);
    std::memcpy(at, text.utf16(), size_t(n) * 2);
    std::memset(at + n * 2, 0, size_t(units - n) * 2);
}

void BinaryWriter::WriteCountedUtf16(const QString& text)
{
    Write(std::uint32_t(text.size()));
    WriteBytes(text.utf16(), text.size() * 2);
}

void BinaryWriter::Reserve(qsizetype bytes)
{
    if (bytes > m_room)
        Grow(bytes - m_size);
}

void BinaryWriter::Grow(qsizetype count)
{
    // Half as much again each time, as QByteArray's own append grows.
    const qsizetype needed = m_size + count;
    // With 64 bytes full, one more byte needs 65 but gets 96.
    const qsizetype room = std::max({needed, m_room + m_room / 2, qsizetype(64)});
    m_data.resize(room); // detaches an array that Data() handed out
    m_begin = m_data.data();
    m_room = room;
}

BinaryWriter& BinaryWriter::operator=(const BinaryWriter& other)
{
    if (this != &other) {
        m_data = other.Data();
        // No room is recorded although bytes are held: the next write must grow, which detaches it
        // from the array shared with the other writer.
        m_begin = nullptr;
        m_size = other.m_size;
        m_room = 0;
    }
    return *this;
}

BinaryWriter& BinaryWriter::operator=(BinaryWriter&& other) noexcept
{
    if (this != &other) {
        m_data = other.Take();
        m_begin = nullptr;
        // Take() has already set the other writer's size to 0, so the size comes from the array.
        m_size = m_data.size();
        m_room = 0;
    }
    return *this;
}

void BinaryWriter::WriteBytesGrowing(const void* data, qsizetype count)
{
    const auto* from = static_cast<const char*>(data);
    const char* held = m_data.constData();
    if (held && from < held + m_data.size() && from + count > held) {
        const QByteArray own(from, count);
        Grow(count);
        std::memcpy(Extend(count), own.constData(), size_t(count));
        return;
    }
    Grow(count);
    std::memcpy(Extend(count), data, size_t(count));
}

const QByteArray& BinaryWriter::Data() const
{
    // The cut may move the array and leave m_begin outdated; with room equal to size, the next
    // write sets it anew in Grow().
    m_data.resize(m_size);
    m_room = m_size;
    return m_data;
}

QByteArray BinaryWriter::Take()
{
    m_data.resize(m_size);
    QByteArray taken = std::move(m_data);
    m_data = QByteArray();
    m_begin = nullptr;
    m_size = 0;
    m_room = 0;
    return taken;
}

Guid GuidFromString(QStringView text)
{
    Guid g{};
    QString hex;
    for (QChar c : text)
        if (c.isLetterOrNumber())
            hex += c;
    // Anything but 32 letters and digits gives the all-zero GUID.
    if (hex.size() != 32)
        return g;
    auto byteAt = [&](int i) { return std::uint8_t(hex.mid(i * 2, 2).toUInt(nullptr, 16)); };
    // Data1 (4 bytes), Data2 and Data3 (2 bytes each) are little-endian in memory.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    // A text starting with 00112233 gives the first four bytes 33 22 11 00.
    for (int i = 0; i < 16; ++i)
        g[size_t(i)] = byteAt(order[i]);
    return g;
}

QString GuidToString(const Guid& g)
{
    // The order only swaps pairs, so the same table that parses also restores the text order.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    QString s = "{";
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            s += '-';
        s += QString::number(g[size_t(order[i])], 16).rightJustified(2, '0').toUpper();
    }
    return s + '}';
}
