#pragma once
// The user's length units, kept in the ".unit" file in the user data folder.

// Writes the length-unit table, the angle unit and the current unit to the user's
// ".unit" file; nothing is written when the file cannot be made.
void WriteUnitFile();
