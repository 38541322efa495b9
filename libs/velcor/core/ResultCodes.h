#pragma once
// The result codes the library's parts share, in the HRESULT form the exported
// calls answer with: zero or positive for success, negative for failure. Codes
// that only one part uses stay beside that part.

#include <cstdint>

namespace velcor {

using HResult = std::int32_t;

constexpr HResult kOk = 0;
constexpr HResult kFalse = 1;
constexpr HResult kNotImpl = HResult(0x80004001u);
constexpr HResult kPointer = HResult(0x80004003u);
constexpr HResult kFail = HResult(0x80004005u);
constexpr HResult kWrongState = HResult(0x8004020Bu);
constexpr HResult kAccessDenied = HResult(0x80070005u);
constexpr HResult kOutOfMemory = HResult(0x8007000Eu);
constexpr HResult kInvalidArg = HResult(0x80070057u);

} // namespace velcor
