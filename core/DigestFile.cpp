/*
 * Reads and writes side files that end in an MD5 digest. Both classes pair a plain byte stream
 * with a running digest, and the fields must be read in the order they were written for the
 * digests to agree. VerifyDigest and Finish close the digest, so each comes last and once.
 */
#include "core/DigestFile.h"
#include "platform/WholeFile.h"

#include <QFile>

#include <algorithm>
#include <cstring>

DigestReader::DigestReader(QByteArrayView data) : m_reader(data)
{
    Md5Init(&m_md5);
}

bool DigestReader::ReadBytes(void* out, qsizetype count)
{
    // Bytes enter the digest only after a successful read.
    if (!m_reader.ReadBytes(out, count))
        return false;
    Md5Update(&m_md5, out, std::uint32_t(count));
    return true;
}

bool DigestReader::ExpectPlain(QByteArrayView expected)
{
    const QByteArray read = m_reader.ReadBytes(expected.size());
    return m_reader.Ok() && read == expected;
}

bool DigestReader::VerifyDigest()
{
    std::uint8_t stored[kDigestSize];
    std::uint8_t computed[kDigestSize];
    // Closed before the stored digest is read, and that read goes straight to m_reader: the digest
    // never covers itself.
    Md5Final(computed, &m_md5);
    if (!m_reader.ReadBytes(stored, kDigestSize))
        return false;
    return std::memcmp(stored, computed, kDigestSize) == 0;
}

DigestWriter::DigestWriter()
{
    Md5Init(&m_md5);
}

void DigestWriter::WriteBytes(const void* data, qsizetype count)
{
    m_writer.WriteBytes(data, count);
    Md5Update(&m_md5, data, std::uint32_t(count));
}

QByteArray DigestWriter::Finish()
{
    std::uint8_t digest[kDigestSize];
    Md5Final(digest, &m_md5);
    // Appended through m_writer, outside the digest, to match VerifyDigest.
    m_writer.WriteBytes(digest, kDigestSize);
    return m_writer.Take();
}

bool ReadSideFile(const QString& path, qint64 maxBytes, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Sized by what the file holds, not by the limit.
    bytes = file.read(std::min(maxBytes, file.size()));
    return file.error() == QFileDevice::NoError;
}

bool WriteSideFile(const QString& path, QByteArrayView bytes, SaveMode mode)
{
    return SaveWholeFile(path, bytes, mode).Ok();
}
