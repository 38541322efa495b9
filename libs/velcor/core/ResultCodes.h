#pragma once
// The library's result codes, each declared once. The exported calls answer with
// them in the HRESULT form: zero or positive for success, negative for failure.
// The failures a caller tells apart carry the public VELCOR_E_ names (velcor.h
// includes this header); the library's parts use the short names in namespace
// velcor. Codes that only one part uses stay beside that part.

#include <cstdint>

using VELCOR_HRESULT = std::int32_t;

// Failure codes the live window tells apart (its messages depend on them).
constexpr VELCOR_HRESULT VELCOR_E_NOT_FOUND = VELCOR_HRESULT(0x80040216u);   // file or device missing
constexpr VELCOR_HRESULT VELCOR_E_UNSUPPORTED = VELCOR_HRESULT(0x8004022Fu); // not a video the library can read
constexpr VELCOR_HRESULT VELCOR_E_ACCESS_DENIED = VELCOR_HRESULT(0x80070005u);
constexpr VELCOR_HRESULT VELCOR_E_DEVICE_BUSY = VELCOR_HRESULT(0x800700AAu);  // in use by another program
constexpr VELCOR_HRESULT VELCOR_E_WRONG_STATE = VELCOR_HRESULT(0x8004020Bu);  // not possible in this state
constexpr VELCOR_HRESULT VELCOR_E_TIMEOUT = VELCOR_HRESULT(0x800705B4u);

namespace velcor {

using HResult = VELCOR_HRESULT;

constexpr HResult kOk = 0;
constexpr HResult kFalse = 1;
constexpr HResult kNotImpl = HResult(0x80004001u);
constexpr HResult kPointer = HResult(0x80004003u);
constexpr HResult kFail = HResult(0x80004005u);
constexpr HResult kOutOfMemory = HResult(0x8007000Eu);
constexpr HResult kInvalidArg = HResult(0x80070057u);
// Short names of public codes the parts return often.
constexpr HResult kWrongState = VELCOR_E_WRONG_STATE;
constexpr HResult kAccessDenied = VELCOR_E_ACCESS_DENIED;

} // namespace velcor
