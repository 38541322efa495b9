#include "core/BrandCipher.h"

#include <gcrypt.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

// The numbers are libgcrypt's: the system's bus library already brings it into
// every start, where the larger OpenSSL would be loaded for these few operations.

namespace {

using Block = std::array<std::uint8_t, kBrandBlockSize>;

struct MpiFree
{
    void operator()(gcry_mpi_t n) const { gcry_mpi_release(n); }
};
using Mpi = std::unique_ptr<std::remove_pointer_t<gcry_mpi_t>, MpiFree>;

// The library is set up once per process, as its users must; a host that set it
// up first keeps its own settings.
void InitNumbers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P))
            return;
        gcry_check_version(nullptr);
        // No secret is held: the key is public.
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    });
}

// Null when there is no memory.
Mpi FromBigEndian(const std::uint8_t* bytes, std::size_t count)
{
    gcry_mpi_t n = nullptr;
    if (gcry_mpi_scan(&n, GCRYMPI_FMT_USG, bytes, count, nullptr) != 0)
        return Mpi();
    return Mpi(n);
}

struct PublicKey
{
    Mpi modulus;
    Mpi exponent;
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
    return key.modulus && key.exponent && gcry_mpi_cmp_ui(key.modulus.get(), 1) > 0
           && gcry_mpi_cmp_ui(key.exponent.get(), 0) != 0;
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
    const Mpi c = FromBigEndian(cipher, kBrandBlockSize);
    const Mpi m(gcry_mpi_new(0));
    if (!c || !m || gcry_mpi_cmp(c.get(), key.modulus.get()) >= 0)
        return false;
    gcry_mpi_powm(m.get(), c.get(), key.exponent.get(), key.modulus.get());
    // The modulus has at most kBrandBlockSize bytes, so m < modulus always fits:
    // its bytes go to the block's end, behind zeros.
    Block plain{};
    std::size_t written = 0;
    std::array<std::uint8_t, kBrandBlockSize> digits;
    if (gcry_mpi_print(GCRYMPI_FMT_USG, digits.data(), digits.size(), &written, m.get()) != 0
        || written > plain.size())
        return false;
    std::copy_n(digits.begin(), written, plain.end() - std::ptrdiff_t(written));
    std::fill(digits.begin(), digits.end(), std::uint8_t(0));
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
    InitNumbers();
    PublicKey key;
    if (!ReadKeyRecord(keyRecord, keyRecordLength, key))
        return -1;
    std::vector<char> plain;
    try {
        plain.reserve(inputLength / kBrandBlockSize * kBrandMaxPayload);
        for (std::size_t at = 0; at < inputLength; at += kBrandBlockSize)
            if (!OpenBlock(input + at, key, plain))
                return -1;
    } catch (const std::bad_alloc&) {
        return -1;
    }
    char* out = static_cast<char*>(std::malloc(plain.size() + 1));
    if (!out)
        return -1;
    std::memcpy(out, plain.data(), plain.size());
    out[plain.size()] = '\0';
    *text = out;
    *textLength = plain.size();
    return 0;
}

void FreeBrandText(char* text)
{
    std::free(text);
}
