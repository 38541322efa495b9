#pragma once
// Spreadsheet cell names: column letters A-Z, AA-ZZ, AAA and on, then the row.

#include <QString>

// The letters of the 0-based column index ("A" for 0, "AA" for 26, "AAA" for 702);
// empty for a negative index.
QString ColumnName(int index);
// The letters of the column and the 1-based row: CellName(0, 1) is "A1".
QString CellName(int column, int row);
// Splits "AB12" into the 0-based column 27 and the 1-based row 12; false for
// anything else.
bool ParseCellName(const QString& name, int& column, int& row);
