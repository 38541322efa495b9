#pragma once
// The tooltip table of the main toolbar: command ids with the keys of their
// tooltip texts, ended by a zero entry.

#include "ui/ToolBarEx.h"

// The table, filled the first time it is asked for: a constant part, then the
// part whose first entry depends on the edition (time-lapse in the ordinary
// edition, automatic capture in the astronomy edition). Later calls give the same
// table whatever they pass.
const ToolTipEntry* MainToolbarTooltips(bool astronomy);
