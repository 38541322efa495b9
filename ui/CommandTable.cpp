/*
 * Turns the text of a menu or toolbar table into rows. Both parsers go line by line, skip blanks
 * and comments, split the columns at '|' and give the id column to ParseCommand. A line with a
 * problem is reported, makes the result false and is dropped, but reading goes on, so the good
 * rows are there even after a false. Rows are appended to the caller's vector, which is not
 * cleared first.
 */
#include "ui/CommandTable.h"

#include <algorithm>

namespace {

// The tables are read at every start (the menu bar's and each toolbar drop-down's):
// their lines are looked at through views, and strings are made only for what a
// row keeps.

const QString kLevelSeparator = QStringLiteral(" > ");

bool IsSkipped(QStringView line)
{
    // Trimming also removes the '\r' left at the end of a line when CR LF text is split at '\n'.
    const QStringView trimmed = line.trimmed();
    return trimmed.isEmpty() || trimmed.startsWith(u'#');
}

// A constant's name: "ID_" and at least one more capital, digit or underscore.
bool IsCommandName(QStringView text)
{
    // The length test refuses a bare "ID_", for which all_of below would see an empty range and
    // return true.
    if (text.size() < 4 || !text.startsWith(QLatin1String("ID_")))
        return false;
    return std::all_of(text.cbegin() + 3, text.cend(), [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
    });
}

// The words of a field, as QString::simplified() separates them.
QList<QStringView> Words(QStringView field)
{
    QList<QStringView> words;
    qsizetype i = 0;
    while (i < field.size()) {
        while (i < field.size() && field[i].isSpace())
            ++i;
        const qsizetype start = i;
        while (i < field.size() && !field[i].isSpace())
            ++i;
        if (i > start)
            words << field.sliced(start, i - start);
    }
    return words;
}

// "<command id> <name>": the id is 1 to 65535, as a menu item's id is, and the
// name that of its constant in the code. A problem is described in `why`.
bool ParseCommand(QStringView field, UINT& id, QString& name, QString& why)
{
    const QList<QStringView> parts = Words(field);
    bool ok = false;
    const uint value = parts.value(0).toUInt(&ok);
    // The limit keeps the id within 16 bits: 65535 passes, 65536 does not.
    if (!ok || value == 0 || value > 0xFFFF) {
        why = QStringLiteral("\"%1\" is not a command id").arg(parts[0]);
        return false;
    }
    // The id is known to be good here, so the message can tell a missing name ("12") from a
    // malformed one ("12 Open" or "12 ID_A ID_B").
    if (parts.size() != 2 || !IsCommandName(parts[1])) {
        why = parts.size() == 1
                  ? QStringLiteral("command %1 has no name").arg(value)
                  : QStringLiteral("\"%1\" is not \"<command id> <name>\"").arg(field.toString().simplified());
        return false;
    }
    // id and name are written only on success; a failure sets nothing but why.
    id = value;
    name = parts[1].toString();
    return true;
}

QStringList SplitPath(QStringView field)
{
    // A blank field gives no levels at all, not one empty level. ParseMenuTable relies on this to
    // tell a row without a path from a path with a hole in it.
    QStringList levels;
    if (field.trimmed().isEmpty())
        return levels;
    // The separator includes its spaces, so "A>B" stays a single level.
    for (QStringView level : field.split(kLevelSeparator))
        levels << level.trimmed().toString();
    return levels;
}

void Report(QStringList* problems, int line, const QString& what)
{
    // Without a list the text is dropped; the parser's return value still tells of the problem.
    if (problems)
        problems->append(QStringLiteral("line %1: %2").arg(line).arg(what));
}

} // namespace

bool ParseMenuTable(const QString& text, std::vector<MenuTableRow>& rows, QStringList* problems)
{
    bool clean = true;
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const int number = i + 1;
        if (IsSkipped(lines[i]))
            continue;
        const QList<QStringView> fields = lines[i].split(u'|');
        if (fields.size() > 3) {
            Report(problems, number, QStringLiteral("more than three columns"));
            clean = false;
            continue;
        }
        const QStringView idField = fields[0].trimmed();
        MenuTableRow row;
        // value() gives an empty view for a column that is not there, so a line may leave out its
        // trailing columns.
        row.path = SplitPath(fields.value(1));
        // Null and empty strings compare equal in Qt, so this finds a level that was blank after
        // trimming, as in "&File >  > &Open".
        if (row.path.contains(QString())) {
            Report(problems, number, QStringLiteral("an empty level in the path"));
            clean = false;
            continue;
        }
        // Blank entries are ignored: "Ctrl+O; ;F3" gives two shortcuts.
        for (QStringView keys : fields.value(2).split(u';', Qt::SkipEmptyParts))
            if (!keys.trimmed().isEmpty())
                row.shortcuts << keys.trimmed().toString();

        if (idField.isEmpty() || idField == u'-') {
            if (row.path.isEmpty() || !row.shortcuts.isEmpty()) {
                Report(problems, number, QStringLiteral("a separator or drop-down needs its path and no shortcut"));
                clean = false;
                continue;
            }
            // Both kinds keep their whole path, since each level of it is a drop-down, and their
            // commandId stays 0.
            row.kind = idField.isEmpty() ? MenuTableRow::Kind::DropDown : MenuTableRow::Kind::Separator;
            rows.push_back(std::move(row));
            continue;
        }
        QString why;
        if (!ParseCommand(idField, row.commandId, row.commandName, why)) {
            Report(problems, number, why);
            clean = false;
            continue;
        }
        // The number of levels decides what a command row is: none makes an accelerator, which
        // must then have a shortcut; one is refused, as the item would have no drop-down to be in;
        // two or more make an item.
        if (row.path.isEmpty()) {
            if (row.shortcuts.isEmpty()) {
                Report(problems, number, QStringLiteral("neither a menu item nor a shortcut"));
                clean = false;
                continue;
            }
            row.kind = MenuTableRow::Kind::Accelerator;
        } else if (row.path.size() < 2) {
            Report(problems, number, QStringLiteral("an item needs a drop-down"));
            clean = false;
            continue;
        } else {
            // "&File > &Open" leaves the path "&File" and the text "&Open", so in an item's row,
            // too, the path holds only drop-downs.
            row.text = row.path.takeLast();
        }
        rows.push_back(std::move(row));
    }
    return clean;
}

bool ParseToolbarTable(const QString& text, std::vector<ToolbarTableRow>& rows, QStringList* problems)
{
    bool clean = true;
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const int number = i + 1;
        if (IsSkipped(lines[i]))
            continue;
        const QList<QStringView> fields = lines[i].split(u'|');
        const QStringView idField = fields[0].trimmed();
        // A "-" followed by another column is no separator; it goes on to the checks below and is
        // reported.
        if (idField == u'-' && fields.size() == 1) {
            // A default row has commandId 0. ParseCommand refuses 0, so no button can be mistaken
            // for a separator.
            rows.push_back({});
            continue;
        }
        ToolbarTableRow row;
        if (fields.size() != 2) {
            Report(problems, number, QStringLiteral("not \"<command id> <name> | <icon>\""));
            clean = false;
            continue;
        }
        QString why;
        if (!ParseCommand(idField, row.commandId, row.commandName, why)) {
            Report(problems, number, why);
            clean = false;
            continue;
        }
        row.icon = fields[1].trimmed().toString();
        // A slash would make the icon a path instead of a name.
        if (row.icon.isEmpty() || row.icon.contains(u'/')) {
            Report(problems, number, QStringLiteral("the icon is not a plain name"));
            clean = false;
            continue;
        }
        rows.push_back(row);
    }
    return clean;
}

QString MenuObjectName(const QStringList& path)
{
    QStringList parts;
    for (const QString& level : path) {
        QString part;
        // Spaces, '&' and punctuation vanish, so "&Save As..." becomes "saveas". Drop-downs whose
        // paths differ only in such characters or in case get the same object name.
        for (const QChar c : level)
            if (c.isLetterOrNumber())
                part += c.toLower();
        parts << part;
    }
    return QStringLiteral("menu_") + parts.join(u'_');
}
