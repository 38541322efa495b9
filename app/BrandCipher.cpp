#include "app/BrandCipher.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

namespace mp = boost::multiprecision;
using BigNumber = mp::cpp_int;

namespace {

using Block = std::array<std::uint8_t, kBrandBlockSize>;

BigNumber FromBigEndian(const std::uint8_t* bytes, std::size_t count)
{
    BigNumber value;
    mp::import_bits(value, bytes, bytes + count, 8, true);
    return value;
}

// The value as exactly kBrandBlockSize big-endian bytes; false when it is longer.
bool ToBlock(const BigNumber& value, Block& block)
{
    std::vector<std::uint8_t> bytes;
    mp::export_bits(value, std::back_inserter(bytes), 8, true);
    if (bytes.size() > block.size())
        return false;
    block.fill(0);
    std::copy(bytes.begin(), bytes.end(), block.end() - std::ptrdiff_t(bytes.size()));
    return true;
}

struct PublicKey
{
    BigNumber modulus;
    BigNumber exponent;
};

bool ReadKeyRecord(const std::uint8_t* record, std::size_t length, PublicKey& key)
{
    if (length != kBrandKeyRecordSize)
        return false;
    const std::uint32_t bits = std::uint32_t(record[0]) | std::uint32_t(record[1]) << 8
                               | std::uint32_t(record[2]) << 16 | std::uint32_t(record[3]) << 24;
    if (bits != kBrandKeyBits)
        return false;
    key.modulus = FromBigEndian(record + 4, kBrandBlockSize);
    key.exponent = FromBigEndian(record + 4 + kBrandBlockSize, kBrandBlockSize);
    return key.modulus > 1 && key.exponent > 0;
}

// The payload of a type-1 block: 00 01, at least eight FF, 00, payload.
bool Unpad(const Block& plain, std::size_t& payloadOffset)
{
    if (plain[0] != 0x00 || plain[1] != 0x01)
        return false;
    std::size_t i = 2;
    while (i < plain.size() && plain[i] == 0xFF)
        ++i;
    if (i == plain.size() || plain[i] != 0x00 || i - 2 < kBrandMinPadding)
        return false;
    payloadOffset = i + 1;
    return true;
}

// Appends the block's payload; false when the block does not open.
bool OpenBlock(const std::uint8_t* cipher, const PublicKey& key, std::vector<char>& text)
{
    const BigNumber c = FromBigEndian(cipher, kBrandBlockSize);
    if (c >= key.modulus)
        return false;
    Block plain;
    if (!ToBlock(mp::powm(c, key.exponent, key.modulus), plain))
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
    try {
        PublicKey key;
        if (!ReadKeyRecord(keyRecord, keyRecordLength, key))
            return -1;
        std::vector<char> plain;
        plain.reserve(inputLength / kBrandBlockSize * kBrandMaxPayload);
        for (std::size_t at = 0; at < inputLength; at += kBrandBlockSize)
            if (!OpenBlock(input + at, key, plain))
                return -1;
        char* out = static_cast<char*>(std::malloc(plain.size() + 1));
        if (!out)
            return -1;
        std::memcpy(out, plain.data(), plain.size());
        out[plain.size()] = '\0';
        *text = out;
        *textLength = plain.size();
        return 0;
    } catch (const std::exception&) {
        // Out of memory in the big-number arithmetic.
        return -1;
    }
}

void FreeBrandText(char* text)
{
    std::free(text);
}
