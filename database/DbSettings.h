#pragma once
// Display settings of the image database: the date format and the number of
// decimals of floating-point cells, read from the profile at start-up and changed
// by the database options.

#include <QString>

// Index of the database's date format, 0-8.
extern int g_dbDateFormat;
// The printf format of floating-point cells ("%.2f" by default).
extern QString g_dbNumberFormat;

// Reads ("Db", "DateFormat") into g_dbDateFormat, clamped to 0-8.
void LoadDbDateFormat();
// ("Db", "Decimal") clamped to 0-6 (default 2).
int DbDecimalPlaces();
// Sets g_dbNumberFormat (the printf format of floating-point cells) for that
// many decimals.
void SetDbNumberFormat(int decimals);
