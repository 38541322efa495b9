#pragma once
// Opening the brand file: a sequence of 128-byte RSA blocks made with the maker's
// private 1024-bit key, each holding up to 117 bytes of the XML text in the
// PKCS #1 v1.5 block format of type 1 (00 01 FF..FF 00 payload, at least eight
// FF bytes). The program holds only the public key, as a 260-byte record: the key
// length in bits (32-bit little-endian, 1024), the modulus and the public exponent
// (128 bytes each, big-endian).

#include <cstddef>
#include <cstdint>

constexpr std::size_t kBrandKeyRecordSize = 260;
constexpr std::size_t kBrandKeyBits = 1024;
constexpr std::size_t kBrandBlockSize = 128;
constexpr std::size_t kBrandMinPadding = 8;
constexpr std::size_t kBrandMaxPayload = kBrandBlockSize - 3 - kBrandMinPadding; // 117

// Opens the blocks in file order with the public key and joins their payloads.
// 0 with a new text (zero-terminated, freed with FreeBrandText) and its length;
// -1 with nothing allocated for null arguments, an empty input or one that is not
// a whole number of blocks, a key record of another size or form, a block not
// below the modulus, a block whose plain form is not of type 1, or no memory.
int DecryptBrandFile(const std::uint8_t* input, std::size_t inputLength,
                     const std::uint8_t* keyRecord, std::size_t keyRecordLength,
                     char** text, std::size_t* textLength);

// Frees a text of DecryptBrandFile; null is allowed.
void FreeBrandText(char* text);
