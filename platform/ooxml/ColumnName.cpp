/*
 * Converts between 0-based column indexes with 1-based rows and the names a spreadsheet gives its
 * cells.
 */
#include "platform/ooxml/ColumnName.h"

QString ColumnName(int index)
{
    if (index < 0)
        return QString();
    // Bijective base 26: every position runs A-Z, with no digit for zero.
    QString letters;
    // Index 701 starts as n = 702: 701 % 26 gives Z, n becomes 26, 25 % 26 gives Z again, n
    // becomes 0: "ZZ".
    for (int n = index + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

QString CellName(int column, int row)
{
    return ColumnName(column) + QString::number(row);
}

bool ParseCellName(const QString& name, int& column, int& row)
{
    qsizetype i = 0;
    qint64 letters = 0;
    // "AB" gives 1, then 1 * 26 + 2 = 28, which is column 27 counted from 0.
    while (i < name.size() && name[i] >= u'A' && name[i] <= u'Z' && i < 4)
        letters = letters * 26 + (name[i++].unicode() - u'A' + 1);
    if (i == 0 || i == name.size())
        return false;
    bool ok = false;
    const int number = name.mid(i).toInt(&ok);
    if (!ok || number < 1 || !name[i].isDigit())
        return false;
    column = int(letters - 1);
    row = number;
    return true;
}
