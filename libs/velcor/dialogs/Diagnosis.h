#pragma once
// The text of the diagnosis dialog: the library, the SDKs, and for an open source
// its description, state, formats, sizes, frame figures and recording.

#include <QString>

namespace velcor {

class LiveSession;

QString DiagnosisText(const LiveSession* session);

} // namespace velcor
