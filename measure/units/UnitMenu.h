#pragma once
// The unit menu of the rulers and the status bar's unit pane: the pixel, every
// defined unit with a check mark on the current one, the units' options and the
// angle unit's options.

#include "platform/WinTypes.h"

class QMenu;

// The command of unit n (0-23): ID_UNITX1 + n up to unit 11, ID_UNITX13 + n - 12
// from unit 12 on; 0 for any other n.
UINT UnitCommandId(int n);
// The unit a command chooses, or -1 for any other command.
int UnitOfCommand(UINT id);

// Empties `menu` and fills it anew from the unit table.
void FillUnitMenu(QMenu* menu);
