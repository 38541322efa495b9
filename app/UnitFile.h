#pragma once
// The user's length units, kept in the ".unit" file in the user data folder.

// Writes the length-unit table, the angle unit and the current unit to the user's
// ".unit" file as a whole. Nothing is shown when it cannot be written; the previous
// file then stays as it was.
void WriteUnitFile();
