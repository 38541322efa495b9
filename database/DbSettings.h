#pragma once
// Formats of database values.

// Index of the database's date format, 0-8.
extern int g_dbDateFormat;

// Reads ("Db", "DateFormat") into g_dbDateFormat, clamped to 0-8.
void LoadDbDateFormat();
