#include "platform/BinaryIo.h"

bool BinaryReader::Require(qsizetype count)
{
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
    QString s(units, Qt::Uninitialized);
    std::memcpy(s.data(), m_data.data() + m_pos, size_t(units) * 2);
    m_pos += units * 2;
    const qsizetype nul = s.indexOf(QChar(0));
    if (nul >= 0)
        s.truncate(nul);
    return s;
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
    const qsizetype n = std::min<qsizetype>(text.size(), units);
    m_data.append(reinterpret_cast<const char*>(text.utf16()), n * 2);
    m_data.append((units - n) * 2, '\0');
}

void BinaryWriter::WriteCountedUtf16(const QString& text)
{
    Write(std::uint32_t(text.size()));
    m_data.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

Guid GuidFromString(QStringView text)
{
    Guid g{};
    QString hex;
    for (QChar c : text)
        if (c.isLetterOrNumber())
            hex += c;
    if (hex.size() != 32)
        return g;
    auto byteAt = [&](int i) { return std::uint8_t(hex.mid(i * 2, 2).toUInt(nullptr, 16)); };
    // Data1 (4 bytes), Data2 and Data3 (2 bytes each) are little-endian in memory.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 16; ++i)
        g[size_t(i)] = byteAt(order[i]);
    return g;
}

QString GuidToString(const Guid& g)
{
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    QString s = "{";
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            s += '-';
        s += QString::number(g[size_t(order[i])], 16).rightJustified(2, '0').toUpper();
    }
    return s + '}';
}
