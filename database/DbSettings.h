#pragma once
// Display settings of the image database: the date format and the number of
// decimals of floating-point cells, read from the profile at start-up and changed
// by the database options.

#include <QString>

struct DbDisplayFormats
{
    // Index of the database's date format, 0-8.
    int dateFormat = 0;
    // The printf format of floating-point cells.
    QString numberFormat = QStringLiteral("%.2f");
};

// Reads ("Db", "DateFormat") into the formats, clamped to 0-8.
void LoadDbDateFormat(DbDisplayFormats& formats);
// ("Db", "Decimal") clamped to 0-6 (default 2).
int DbDecimalPlaces();
// Sets the printf format of floating-point cells for that many decimals.
void SetDbNumberFormat(DbDisplayFormats& formats, int decimals);
