#pragma once
// MD5 (RFC 1321): the digest that guards the program's side files, presets and
// downloaded installers against damage and foreign edits. Plain, not keyed.

#include <cstdint>

struct Md5Context
{
    std::uint32_t state[4];   // A, B, C, D
    std::uint32_t count[2];   // bits hashed so far, low word first (modulo 2^64)
    std::uint8_t buffer[64];  // input not yet transformed
};
static_assert(sizeof(Md5Context) == 88);

void Md5Init(Md5Context* context);
void Md5Update(Md5Context* context, const void* input, std::uint32_t length);
// Writes the 16-byte digest and clears the whole context to zero.
void Md5Final(std::uint8_t digest[16], Md5Context* context);
