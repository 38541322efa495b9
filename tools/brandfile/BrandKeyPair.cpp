#include "tools/brandfile/BrandKeyPair.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringList>

#include <boost/multiprecision/cpp_int.hpp>
#include <boost/multiprecision/miller_rabin.hpp>

#include <iterator>
#include <random>
#include <vector>

namespace mp = boost::multiprecision;
using BigNumber = mp::cpp_int;

namespace {

constexpr int kKeyBits = 1024;
constexpr int kBlockSize = kKeyBits / 8;
constexpr int kMinPadding = 8;
constexpr int kMaxPayload = kBlockSize - 3 - kMinPadding;

BigNumber FromBytes(const QByteArray& bytes)
{
    BigNumber value;
    mp::import_bits(value, bytes.constBegin(), bytes.constEnd(), 8, true);
    return value;
}

// Big-endian, left-padded with zeros to `size` bytes (or as long as needed).
QByteArray ToBytes(const BigNumber& value, int size = 0)
{
    std::vector<unsigned char> bytes;
    mp::export_bits(value, std::back_inserter(bytes), 8, true);
    QByteArray out(qMax(0, size - int(bytes.size())), '\0');
    out.append(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    return out;
}

BigNumber RandomOddNumber(int bits)
{
    QByteArray bytes(bits / 8, '\0');
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    // The top two bits make the product of two such numbers exactly 2 x bits long.
    bytes[0] = char(bytes[0] | 0xC0);
    bytes[bytes.size() - 1] = char(bytes[bytes.size() - 1] | 0x01);
    return FromBytes(bytes);
}

BigNumber RandomPrime(int bits, const BigNumber& exponent)
{
    std::mt19937_64 witnesses(QRandomGenerator::system()->generate64());
    for (;;) {
        const BigNumber candidate = RandomOddNumber(bits);
        if (mp::miller_rabin_test(candidate, 40, witnesses) && mp::gcd(candidate - 1, exponent) == 1)
            return candidate;
    }
}

// The inverse of a modulo m (a and m coprime), by the extended Euclidean algorithm.
BigNumber ModularInverse(const BigNumber& a, const BigNumber& m)
{
    BigNumber r0 = m, r1 = a, t0 = 0, t1 = 1;
    while (r1 != 0) {
        const BigNumber q = r0 / r1;
        BigNumber next = r0 - q * r1;
        r0 = r1, r1 = next;
        next = t0 - q * t1;
        t0 = t1, t1 = next;
    }
    return t0 < 0 ? t0 + m : t0;
}

} // namespace

BrandKeyPair BrandKeyPair::Generate()
{
    const BigNumber e = 65537;
    BigNumber p = RandomPrime(kKeyBits / 2, e);
    BigNumber q;
    do
        q = RandomPrime(kKeyBits / 2, e);
    while (q == p);
    const BigNumber n = p * q;
    const BigNumber lambda = mp::lcm(p - 1, q - 1);

    BrandKeyPair pair;
    pair.m_modulus = ToBytes(n, kBlockSize);
    pair.m_publicExponent = ToBytes(e);
    pair.m_privateExponent = ToBytes(ModularInverse(e, lambda));
    return pair;
}

bool BrandKeyPair::Load(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    QHash<QString, QByteArray> fields;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        const qsizetype eq = line.indexOf('=');
        if (line.isEmpty() || line.startsWith('#') || eq < 0)
            continue;
        fields.insert(QString::fromLatin1(line.left(eq).trimmed()), line.mid(eq + 1).trimmed());
    }
    const QByteArray n = QByteArray::fromHex(fields.value(QStringLiteral("modulus")));
    const QByteArray e = QByteArray::fromHex(fields.value(QStringLiteral("public")));
    const QByteArray d = QByteArray::fromHex(fields.value(QStringLiteral("private")));
    if (fields.value(QStringLiteral("bits")) != QByteArray::number(kKeyBits) || n.size() != kBlockSize
        || e.isEmpty() || e.size() > kBlockSize || d.isEmpty()) {
        error = QStringLiteral("%1 is not a 1024-bit brand key pair").arg(path);
        return false;
    }
    m_modulus = n;
    m_publicExponent = e;
    m_privateExponent = d;
    return true;
}

bool BrandKeyPair::Save(const QString& path, QString& error) const
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        file.write("# Brand key pair. The private exponent signs brand files: keep release\n"
                   "# keys out of the source tree and out of every installation.\n");
        file.write("bits = " + QByteArray::number(kKeyBits) + '\n');
        file.write("modulus = " + m_modulus.toHex() + '\n');
        file.write("public = " + m_publicExponent.toHex() + '\n');
        file.write("private = " + m_privateExponent.toHex() + '\n');
        if (file.commit())
            return true;
    }
    error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return false;
}

QByteArray BrandKeyPair::PublicRecord() const
{
    QByteArray record;
    const quint32 bits = kKeyBits;
    for (int shift = 0; shift < 32; shift += 8)
        record += char((bits >> shift) & 0xFF);
    record += m_modulus;
    record += QByteArray(kBlockSize - m_publicExponent.size(), '\0') + m_publicExponent;
    return record;
}

QByteArray BrandKeyPair::EncipherRawBlock(const QByteArray& plainBlock) const
{
    const BigNumber n = FromBytes(m_modulus);
    const BigNumber m = FromBytes(plainBlock);
    if (plainBlock.size() != kBlockSize || m >= n)
        return {};
    return ToBytes(mp::powm(m, FromBytes(m_privateExponent), n), kBlockSize);
}

QByteArray BrandKeyPair::Encipher(const QByteArray& text) const
{
    QByteArray out;
    for (qsizetype at = 0; at < text.size(); at += kMaxPayload) {
        const QByteArray payload = text.mid(at, kMaxPayload);
        QByteArray block;
        block += '\0';
        block += '\x01';
        block += QByteArray(kBlockSize - 3 - payload.size(), '\xFF');
        block += '\0';
        block += payload;
        out += EncipherRawBlock(block);
    }
    return out;
}
