#pragma once
// The questions a quick recording may ask: where to record (a save dialog), and
// under which name (a rename dialog with a "don't ask again" box).

#include "libs/velcor/record/RecordSettings.h"

#include <QString>

namespace velcor {

// The chosen file, or empty when cancelled.
QString AskRecordingPath(const RecordSettings& settings);
// The chosen name (without folder and extension), or empty when cancelled;
// askAgain is cleared when the user ticks "Don't ask again".
QString AskRecordingName(const QString& proposal, bool& askAgain);

} // namespace velcor
