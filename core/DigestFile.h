#pragma once
// The user's side files that guard their content with an MD5 digest at their end
// (".unit", ".magn", ".tgt", ".grid"). Each format decides which of its bytes the
// digest covers: the reader and the writer here feed every field into the digest
// except those read or written "plain" (format ids and record markers).
//
// Files are read whole into memory (up to a limit the format gives) and written
// whole through QSaveFile, so a failed write leaves the previous file as it was.

#include "core/Md5.h"
#include "platform/BinaryIo.h"
#include "platform/WholeFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

inline constexpr qsizetype kDigestSize = 16;

// Reads fields little-endian, each checked against the bytes left, and keeps the
// digest of the fields read with Read and ReadBytes.
class DigestReader
{
public:
    explicit DigestReader(QByteArrayView data);

    bool Ok() const { return m_reader.Ok(); }
    qsizetype Remaining() const { return m_reader.Remaining(); }

    template <class T>
    bool Read(T& out)
    {
        if (!m_reader.Read(out))
            return false;
        Md5Update(&m_md5, &out, sizeof(T));
        return true;
    }
    bool ReadBytes(void* out, qsizetype count);
    // Bytes outside the digest: true when the next bytes equal `expected`.
    bool ExpectPlain(QByteArrayView expected);
    bool ReadPlain(void* out, qsizetype count) { return m_reader.ReadBytes(out, count); }
    // Reads the stored 16-byte digest and compares it with the digest of what was
    // read. False on a short read or any difference; the reader is spent after it.
    bool VerifyDigest();

private:
    BinaryReader m_reader;
    Md5Context m_md5;
};

// Builds a file in memory; fields written with Write and WriteBytes go into the
// digest that Finish appends.
class DigestWriter
{
public:
    DigestWriter();

    template <class T>
    void Write(T value)
    {
        m_writer.Write(value);
        Md5Update(&m_md5, &value, sizeof(T));
    }
    void WriteBytes(const void* data, qsizetype count);
    void WritePlain(QByteArrayView bytes) { m_writer.WriteBytes(bytes); }
    // The whole file: everything written, then the digest.
    QByteArray Finish();

private:
    BinaryWriter m_writer;
    Md5Context m_md5;
};

// At most `maxBytes` bytes from the start of the file; false when it cannot be
// opened or read.
bool ReadSideFile(const QString& path, qint64 maxBytes, QByteArray& bytes);
// Replaces the file by `bytes` as a whole: on any failure the previous file stays.
// The user's own data (units, magnifications, targets) are saved SaveMode::OwnerOnly.
bool WriteSideFile(const QString& path, QByteArrayView bytes, SaveMode mode = SaveMode::Plain);
