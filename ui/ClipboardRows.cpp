/*
 * Writes each separator before a row or cell unless it is the first, so none trails, and cuts
 * every cell to kMaxClipboardCellLength characters.
 */
#include "ui/ClipboardRows.h"

QString JoinRowsForClipboard(const QList<QStringList>& rows)
{
    QString text;
    bool first = true;
    for (const QStringList& row : rows) {
        if (!first)
            text += QLatin1String("\r\n");
        first = false;
        bool firstCell = true;
        for (const QString& cell : row) {
            if (!firstCell)
                text += QLatin1Char('\t');
            firstCell = false;
            text += cell.left(kMaxClipboardCellLength);
        }
    }
    return text;
}
