#pragma once
// The text of the diagnosis dialog: the library, the SDKs, and for an open source
// its description, state, formats, sizes, frame figures and recording.

#include <QString>

#include <cstdint>

namespace velcor {

class LiveSession;

QString DiagnosisText(const LiveSession* session);

// A format's four-character code as text ("RGB" for uncompressed rows), as the
// diagnosis and the video format dialog list formats.
QString FourccText(std::uint32_t fourcc);

} // namespace velcor
