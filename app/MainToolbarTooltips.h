#pragma once
// The tooltip table of the main toolbar: command ids with the keys of their
// tooltip texts, ended by a zero entry.

#include "ui/ToolBarEx.h"

#include <vector>

// The table of an edition: a constant part, then the part whose first entry
// depends on the edition (time-lapse in the ordinary edition, automatic capture in
// the astronomy edition).
std::vector<ToolTipEntry> MainToolbarTooltips(bool astronomy);
