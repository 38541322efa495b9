#pragma once
// The text that a copyable list puts on the clipboard: cells joined by TAB, rows
// by CR LF, no header line and no line break after the last row.

#include <QList>
#include <QString>
#include <QStringList>

// The longest cell text copied (a cell is read into 4096 characters with its end).
constexpr int kMaxClipboardCellLength = 4095;

// Every row after the first is preceded by CR LF, also when the rows before it
// were empty, so that rows keep their places in the pasted text.
QString JoinRowsForClipboard(const QList<QStringList>& rows);
