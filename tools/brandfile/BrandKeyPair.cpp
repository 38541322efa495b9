/*
 * Makes, stores and applies a 1024-bit RSA key pair using OpenSSL. A pair comes from Generate or
 * from Load, which reads the text file that Save writes; in between, the modulus and both
 * exponents are held as big-endian bytes and turned back into numbers for each block. Encipher
 * pads the text into blocks and raises each to the private exponent, so the public half, which
 * PublicRecord lays out, is enough to recover the text but not to produce such blocks. Without a
 * key loaded, enciphering gives an empty result.
 */
#include "tools/brandfile/BrandKeyPair.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStringList>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <memory>

namespace {

constexpr int kKeyBits = 1024;
constexpr int kBlockSize = kKeyBits / 8;
constexpr int kMinPadding = 8;
// Three bytes are fixed, the leading 00 01 and the 00 that ends the padding, so a block carries at
// most 128 - 3 - 8 = 117 bytes of text.
constexpr int kMaxPayload = kBlockSize - 3 - kMinPadding;

struct BignumFree
{
    // BN_clear_free: the private exponent passes through here.
    void operator()(BIGNUM* n) const { BN_clear_free(n); }
};
struct BnContextFree
{
    void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
struct PkeyFree
{
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct PkeyContextFree
{
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
using Bignum = std::unique_ptr<BIGNUM, BignumFree>;
using BnContext = std::unique_ptr<BN_CTX, BnContextFree>;
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyContext = std::unique_ptr<EVP_PKEY_CTX, PkeyContextFree>;

Bignum FromBytes(const QByteArray& bytes)
{
    return Bignum(BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()), nullptr));
}

// Big-endian, left-padded with zeros to `size` bytes (or as long as needed).
QByteArray ToBytes(const BIGNUM* value, int size = 0)
{
    // A value longer than `size` is never cut. With size 0 the shortest form results: 65537
    // becomes the three bytes 01 00 01.
    QByteArray out(qMax(size, BN_num_bytes(value)), '\0');
    BN_bn2binpad(value, reinterpret_cast<unsigned char*>(out.data()), int(out.size()));
    return out;
}

Bignum KeyParameter(const EVP_PKEY* key, const char* name)
{
    // Has to start as null: OpenSSL then allocates the number, and the returned Bignum owns it.
    BIGNUM* value = nullptr;
    return Bignum(EVP_PKEY_get_bn_param(key, name, &value) == 1 ? value : nullptr);
}

// The first error OpenSSL queued, for a message.
QString OpenSslError()
{
    char text[256] = {};
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    // Drops the rest of the queue, so that a later failure is not reported with an old error.
    ERR_clear_error();
    return QString::fromLatin1(text);
}

} // namespace

std::optional<BrandKeyPair> BrandKeyPair::Generate(QString& error)
{
    // OpenSSL's defaults: the public exponent 65537 and the system's random source.
    const PkeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* generated = nullptr;
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1
        || EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), kKeyBits) != 1
        || EVP_PKEY_generate(context.get(), &generated) != 1) {
        error = QStringLiteral("cannot generate a key pair: %1").arg(OpenSslError());
        return std::nullopt;
    }
    // Owned from here on, so the early return below frees the key as well.
    const Pkey key(generated);
    const Bignum n = KeyParameter(key.get(), OSSL_PKEY_PARAM_RSA_N);
    const Bignum e = KeyParameter(key.get(), OSSL_PKEY_PARAM_RSA_E);
    const Bignum d = KeyParameter(key.get(), OSSL_PKEY_PARAM_RSA_D);
    // Exactly 1024 bits means the modulus fills its 128 bytes with the top bit set.
    if (!n || !e || !d || BN_num_bits(n.get()) != kKeyBits) {
        error = QStringLiteral("cannot read the generated key pair: %1").arg(OpenSslError());
        return std::nullopt;
    }
    BrandKeyPair pair;
    pair.m_modulus = ToBytes(n.get(), kBlockSize);
    pair.m_publicExponent = ToBytes(e.get());
    pair.m_privateExponent = ToBytes(d.get());
    return pair;
}
// The members are assigned only after every check has passed, so a failed load leaves the pair as
// it was.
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
        // If a name occurs twice, the later line wins.
        fields.insert(QString::fromLatin1(line.left(eq).trimmed()), line.mid(eq + 1).trimmed());
    }
    const QByteArray n = QByteArray::fromHex(fields.value(QStringLiteral("modulus")));
    const QByteArray e = QByteArray::fromHex(fields.value(QStringLiteral("public")));
    const QByteArray d = QByteArray::fromHex(fields.value(QStringLiteral("private")));
    // A missing field reads as empty and is refused here. The public exponent may not exceed a
    // block because PublicRecord pads it to exactly that size.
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
    // The target is replaced only by commit(), which also fails if an earlier write did; that is
    // why the writes are not checked one by one.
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

// The layout is fixed at 4 + 128 + 128 = 260 bytes: key size, modulus, public exponent.
QByteArray BrandKeyPair::PublicRecord() const
{
    QByteArray record;
    const quint32 bits = kKeyBits;
    // Lowest byte first, whatever the machine's own order: 1024 is written as 00 04 00 00. The two
    // numbers after it are big-endian.
    for (int shift = 0; shift < 32; shift += 8)
        record += char((bits >> shift) & 0xFF);
    record += m_modulus;
    record += QByteArray(kBlockSize - m_publicExponent.size(), '\0') + m_publicExponent;
    return record;
}

// Computes block^d mod n with no padding of its own. The block must be 128 bytes long and, as a
// number, less than the modulus, since a larger one would come back reduced; otherwise the result
// is empty.
QByteArray BrandKeyPair::EncipherRawBlock(const QByteArray& plainBlock) const
{
    const Bignum n = FromBytes(m_modulus);
    const Bignum m = FromBytes(plainBlock);
    const Bignum d = FromBytes(m_privateExponent);
    const Bignum c(BN_new());
    const BnContext context(BN_CTX_new());
    if (!n || !m || !d || !c || !context || plainBlock.size() != kBlockSize || BN_cmp(m.get(), n.get()) >= 0)
        return {};
    // The private exponent is secret: the constant-time form (which needs the odd
    // modulus every RSA key has).
    if (!BN_mod_exp_mont_consttime(c.get(), m.get(), d.get(), n.get(), context.get(), nullptr)) {
        ERR_clear_error();
        return {};
    }
    // A small result keeps its leading zeros, so each block is 128 bytes and the joined output can
    // be cut apart again.
    return ToBytes(c.get(), kBlockSize);
}

QByteArray BrandKeyPair::Encipher(const QByteArray& text) const
{
    QByteArray out;
    // 200 bytes of text make two blocks, with 117 and 83 bytes of text behind 8 and 42 bytes of
    // padding, and so 256 bytes of output.
    for (qsizetype at = 0; at < text.size(); at += kMaxPayload) {
        const QByteArray payload = text.mid(at, kMaxPayload);
        QByteArray block;
        // The leading zero byte keeps the block below a modulus whose top byte is not zero.
        block += '\0';
        block += '\x01';
        block += QByteArray(kBlockSize - 3 - payload.size(), '\xFF');
        block += '\0';
        block += payload;
        const QByteArray enciphered = EncipherRawBlock(block);
        // One failed block discards the whole result, so a caller never gets part of the text.
        // Empty text gives an empty result too.
        if (enciphered.isEmpty())
            return {};
        out += enciphered;
    }
    return out;
}
