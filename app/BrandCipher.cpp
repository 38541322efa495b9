/*
 * Opens a text stored as a run of RSA blocks with a public key, using OpenSSL's big numbers. The
 * key record is parsed first; then block after block is raised to the public exponent, its padding
 * checked and its payload appended in input order. One block that does not open fails the whole
 * call, and the caller's outputs are set only on success.
 */
#include "app/BrandCipher.h"

#include <openssl/bn.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

using Block = std::array<std::uint8_t, kBrandBlockSize>;

struct BignumFree
{
    void operator()(BIGNUM* n) const { BN_free(n); }
};
struct BnContextFree
{
    void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
using Bignum = std::unique_ptr<BIGNUM, BignumFree>;
using BnContext = std::unique_ptr<BN_CTX, BnContextFree>;

// Null when there is no memory.
Bignum FromBigEndian(const std::uint8_t* bytes, std::size_t count)
{
    return Bignum(BN_bin2bn(bytes, int(count), nullptr));
}

struct PublicKey
{
    Bignum modulus;
    Bignum exponent;
};

// The record holds the bit count in four bytes, low byte first, then modulus and exponent, each
// kBrandBlockSize bytes with the high byte first.
bool ReadKeyRecord(const std::uint8_t* record, std::size_t length, PublicKey& key)
{
    if (length != kBrandKeyRecordSize)
        return false;
    // Each byte is widened before its shift, because 0x80 or more shifted by 24 would not fit a
    // signed int.
    const std::uint32_t bits = std::uint32_t(record[0]) | std::uint32_t(record[1]) << 8
                               | std::uint32_t(record[2]) << 16 | std::uint32_t(record[3]) << 24;
    if (bits != kBrandKeyBits)
        return false;
    key.modulus = FromBigEndian(record + 4, kBrandBlockSize);
    key.exponent = FromBigEndian(record + 4 + kBrandBlockSize, kBrandBlockSize);
    return key.modulus && key.exponent && BN_cmp(key.modulus.get(), BN_value_one()) > 0
           && !BN_is_zero(key.exponent.get());
}

// The payload of a type-1 block: 00 01, at least eight FF, 00, payload.
bool Unpad(const Block& plain, std::size_t& payloadOffset)
{
    if (plain[0] != 0x00 || plain[1] != 0x01)
        return false;
    std::size_t i = 2;
    while (i < plain.size() && plain[i] == 0xFF)
        ++i;
    // Here i - 2 is the number of FF bytes: with eight of them the 00 stands at index 10 and the
    // payload starts at 11. Reaching the end means there is no separator.
    if (i == plain.size() || plain[i] != 0x00 || i - 2 < kBrandMinPadding)
        return false;
    payloadOffset = i + 1;
    return true;
}

// Appends the block's payload; false when the block does not open.
bool OpenBlock(const std::uint8_t* cipher, const PublicKey& key, BN_CTX* context, std::vector<char>& text)
{
    const Bignum c = FromBigEndian(cipher, kBrandBlockSize);
    const Bignum m(BN_new());
    // RSA works on numbers below the modulus, so a larger or equal block is refused before the
    // exponentiation.
    if (!c || !m || BN_cmp(c.get(), key.modulus.get()) >= 0
        || !BN_mod_exp(m.get(), c.get(), key.exponent.get(), key.modulus.get(), context))
        return false;
    // The result is padded on the left to a full block, which keeps the leading 00 that Unpad
    // tests.
    Block plain;
    // The modulus has at most kBrandBlockSize bytes, so m < modulus always fits.
    if (BN_bn2binpad(m.get(), plain.data(), int(plain.size())) != int(plain.size()))
        return false;
    std::size_t offset = 0;
    const bool ok = Unpad(plain, offset);
    if (ok)
        text.insert(text.end(), plain.begin() + std::ptrdiff_t(offset), plain.end());
    // Clear the working block, as the brand's text should not linger in memory.
    std::fill(plain.begin(), plain.end(), std::uint8_t(0));
    return ok;
}

} // namespace

int DecryptBrandFile(const std::uint8_t* input, std::size_t inputLength,
                     const std::uint8_t* keyRecord, std::size_t keyRecordLength,
                     char** text, std::size_t* textLength)
{
    if (!input || !keyRecord || !text || !textLength || inputLength == 0
        || inputLength % kBrandBlockSize != 0)
        return -1;
    PublicKey key;
    if (!ReadKeyRecord(keyRecord, keyRecordLength, key))
        return -1;
    const BnContext context(BN_CTX_new());
    if (!context)
        return -1;
    std::vector<char> plain;
    // Growing the vector can throw; the exception becomes -1 here so that callers see only the
    // return code.
    try {
        plain.reserve(inputLength / kBrandBlockSize * kBrandMaxPayload);
        for (std::size_t at = 0; at < inputLength; at += kBrandBlockSize)
            if (!OpenBlock(input + at, key, context.get(), plain))
                return -1;
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // The extra byte holds a terminating zero that textLength does not count.
    char* out = static_cast<char*>(std::malloc(plain.size() + 1));
    if (!out)
        return -1;
    std::memcpy(out, plain.data(), plain.size());
    out[plain.size()] = '\0';
    *text = out;
    *textLength = plain.size();
    return 0;
}

// Pairs with the malloc in DecryptBrandFile; a null pointer is allowed.
void FreeBrandText(char* text)
{
    std::free(text);
}
