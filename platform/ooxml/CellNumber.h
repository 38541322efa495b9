#pragma once
// Whether a cell's text is a number to a spreadsheet. A value typed into a cell
// that the spreadsheet reads as a number is held as one, shown with the decimals
// that were typed; every workbook this program writes follows the same rule, so
// that a column of values sums in any spreadsheet.

#include <QChar>
#include <QString>

#include <optional>

// The characters a number is written with: the user's decimal separator and
// thousands separator (none when `group` is null).
struct NumberSeparators
{
    QChar decimal = u'.';
    QChar group;

    // The user's separators, as the system's locale gives them.
    static NumberSeparators User();
};

// A number read from a cell's text and the format that shows it as written:
// "0", "0.00", "#,##0.0", "0.00%", "0.00E+00".
struct CellNumber
{
    double value = 0;
    QString format;
};

// The number the text stands for, or nothing when a spreadsheet would keep it as
// text. Read: an optional sign, digits (grouped in threes by the thousands
// separator or not), the decimal separator with digits, an exponent, a percent
// sign. The program writes its own values with a point, so a text without the
// user's decimal separator also reads with a point as its decimal separator (and
// then without grouping): "12.50" is 12.5 under a decimal comma too, never 1250.
// Spaces around the number are dropped. Leading zeros ("001", an object's name)
// and anything else stay text.
std::optional<CellNumber> ReadCellNumber(const QString& text, const NumberSeparators& separators);

// The number as a formula writes it: a point, no grouping, the shortest digits that read back the same.
QString FormulaNumberText(double value);
