#pragma once
// Handles of the C interface: a handle is the session itself. Every entry checks
// that the handle names a session that is still open, so a stale or foreign
// pointer gets an error instead of a crash.

#include "libs/velcor/core/Library.h"
#include "libs/velcor/core/LiveSession.h"
#include "libs/velcor/velcor.h"

struct VelcorSession
{
};

namespace velcor {

inline LiveSession* SessionOf(HVELCOR h)
{
    auto* session = reinterpret_cast<LiveSession*>(h);
    return session && Library::Instance().IsOpen(session) ? session : nullptr;
}

inline HVELCOR HandleOf(LiveSession* session) { return reinterpret_cast<HVELCOR>(session); }

inline QString FromWide(const char16_t* text) { return text ? QString::fromUtf16(text) : QString(); }

// Copies text into a buffer of `capacity` UTF-16 units (cut to fit, NUL-ended).
void CopyWide(const QString& text, char16_t* buffer, int capacity);

} // namespace velcor
