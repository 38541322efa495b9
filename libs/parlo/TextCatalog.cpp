/*
 * Turns the text of a language file into lookup tables. One line scanner, ForEachEntry, serves two
 * readers: TextCatalog::Parse takes in the whole text and records problems, while LanguageHeaderOf
 * stops soon after the [language] entries. Parse hands each entry to the table of its section and
 * builds the header last. FillFrom lends a catalog the texts it lacks and has to run after Parse,
 * because Parse treats a key already present as given twice and keeps the older text.
 */
#include "libs/parlo/TextCatalog.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString kLanguageSection = QStringLiteral("language");
const QString kStringsSection = QStringLiteral("strings");
const QString kMenuSection = QStringLiteral("menu");
// Matched with regard to case: [IDD_NAME] is a dialog, [idd_name] an unknown section.
const QString kDialogPrefix = QStringLiteral("IDD_");

// Copies the stretches between escapes and replaces each known pair; `from` marks the first
// character not yet copied.
QString Unescape(QStringView text)
{
    // Most texts have no escape: one copy.
    qsizetype slash = text.indexOf(u'\\');
    if (slash < 0)
        return text.toString();
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    // A single backslash at the very end has no partner: the loop stops there and the tail copy
    // keeps it.
    while (slash >= 0 && slash + 1 < text.size()) {
        out += text.sliced(from, slash - from);
        const QChar next = text[slash + 1];
        if (next == u'n')
            out += u'\n';
        else if (next == u't')
            out += u'\t';
        else if (next == u'\\')
            out += u'\\';
        else
            out += text.sliced(slash, 2); // an unknown escape stays as written
        // Going on behind the whole pair keeps the second backslash of "\\" from opening another
        // escape: a written "\\n" becomes a backslash and the letter n, not a line break.
        from = slash + 2;
        slash = text.indexOf(u'\\', from);
    }
    out += text.sliced(from);
    return out;
}

// Calls `line(section, key, text, lineNumber)` for every "key = text" line and
// `problem(lineNumber, why)` for every line that is neither that, a section, a
// comment nor blank. Stops when `line` returns false.
template <typename LineFn, typename ProblemFn>
void ForEachEntry(const QString& text, LineFn line, ProblemFn problem)
{
    QString section;
    int number = 0;
    const QStringView all(text);
    // Line by line as they come: the header is read from the first lines alone.
    for (qsizetype from = 0; from <= all.size();) {
        qsizetype end = all.indexOf(u'\n', from);
        // The last line needs no line break. `from` then becomes size + 1, which ends the loop.
        if (end < 0)
            end = all.size();
        const QStringView raw = all.sliced(from, end - from);
        // Advanced before the `continue`s below, or a skipped line would be read for ever. Skipped
        // lines are counted too, so that the numbers in problems match the file.
        from = end + 1;
        ++number;
        // Trimming also takes off the '\r' of a CRLF line end.
        const QStringView trimmed = raw.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            continue;
        // One character cannot be both brackets, so the line has at least two and the length below
        // is not negative.
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            section = trimmed.sliced(1, trimmed.size() - 2).trimmed().toString();
            continue;
        }
        // The first '=' splits the line: "a = b = c" gives the key "a" and the text "b = c".
        // Position 0 would mean an empty key and is refused like a missing '='.
        const qsizetype eq = trimmed.indexOf(u'=');
        if (eq <= 0) {
            problem(number, QStringLiteral("not \"key = text\""));
            continue;
        }
        if (section.isEmpty()) {
            problem(number, QStringLiteral("text before the first section"));
            continue;
        }
        const QString key = trimmed.first(eq).trimmed().toString();
        // Trimmed before unescaping, so that a "\n" or "\t" written at either end of a text
        // survives.
        const QString value = Unescape(trimmed.sliced(eq + 1).trimmed());
        if (!line(section, key, value, number))
            return;
    }
}

// The code is settled first because the name defaults to it: "zh-CN.txt" without fields gives
// "zh-CN" for both. The native name has no default.
LanguageHeader HeaderFrom(const TextTable& fields, const QString& path)
{
    LanguageHeader header;
    header.code = fields.value(QStringLiteral("code"));
    if (header.code.isEmpty() && !path.isEmpty())
        header.code = QFileInfo(path).completeBaseName();
    header.name = fields.value(QStringLiteral("name"), header.code);
    header.nativeName = fields.value(QStringLiteral("native"));
    return header;
}

} // namespace

// The pointer leads into the vector, so an insert may invalidate it.
const DialogTexts::Entry* DialogTexts::Find(const QString& key) const
{
    for (const Entry& entry : m_entries)
        if (entry.first == key)
            return &entry;
    return nullptr;
}

QString DialogTexts::value(const QString& key) const
{
    const Entry* entry = Find(key);
    return entry ? entry->second : QString();
}

void DialogTexts::insert(const QString& key, const QString& text)
{
    if (!Find(key))
        m_entries.emplace_back(key, text);
}

bool ReadLanguageFile(const QString& path, QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return true;
}

bool TextCatalog::Load(const QString& path)
{
    QString text;
    if (!ReadLanguageFile(path, text))
        return false;
    Parse(text, path);
    return true;
}

void TextCatalog::Parse(const QString& text, const QString& path)
{
    ForEachEntry(
        text,
        [this](const QString& section, const QString& key, const QString& value, int number) {
            // Generic because TextTable and DialogTexts share only the names of their methods. The
            // test is needed for the first text to win: QHash::insert would replace it.
            const auto add = [&](auto& table) {
                if (table.contains(key))
                    m_problems << QStringLiteral("line %1: \"%2\" given twice").arg(number).arg(key);
                else
                    table.insert(key, value);
            };
            if (TextTable* table = SectionTable(section))
                add(*table);
            else if (section.startsWith(kDialogPrefix))
                add(m_dialogs[section]);
            else
                m_problems << QStringLiteral("line %1: unknown section [%2]").arg(number).arg(section);
            return true;
        },
        [this](int number, const QString& why) {
            m_problems << QStringLiteral("line %1: %2").arg(number).arg(why);
        });
    // Only now are all fields known: [language] may stand anywhere in the text.
    m_header = HeaderFrom(m_languageFields, path);
}

TextTable* TextCatalog::SectionTable(const QString& section)
{
    if (section == kStringsSection)
        return &m_strings;
    if (section == kMenuSection)
        return &m_menu;
    if (section == kLanguageSection)
        return &m_languageFields;
    return nullptr;
}

const DialogTexts* TextCatalog::Dialog(const QString& templateName) const
{
    const auto it = m_dialogs.constFind(templateName);
    return it == m_dialogs.cend() ? nullptr : &*it;
}

void TextCatalog::FillFrom(const TextCatalog& base)
{
    // QHash::insert replaces, so a key that `to` already has gets its own text written back, even
    // an empty one; only missing keys take the base's text.
    const auto fill = [](TextTable& to, const TextTable& from) {
        for (auto it = from.cbegin(); it != from.cend(); ++it)
            to.insert(it.key(), to.value(it.key(), it.value()));
    };
    fill(m_strings, base.m_strings);
    fill(m_menu, base.m_menu);
    for (auto it = base.m_dialogs.cbegin(); it != base.m_dialogs.cend(); ++it) {
        // Creates the dialog when this catalog has none, which then takes all its texts from the
        // base.
        DialogTexts& to = m_dialogs[it.key()];
        for (const DialogTexts::Entry& entry : it.value())
            to.insert(entry.first, entry.second);
    }
}

LanguageHeader LanguageHeaderOf(const QString& text, const QString& path)
{
    TextTable fields;
    bool seen = false;
    ForEachEntry(
        text,
        [&](const QString& section, const QString& key, const QString& value, int) {
            // Other sections are passed over until a language entry has been seen; after that, the
            // first entry of another section ends the scan.
            if (section != kLanguageSection)
                return !seen;
            seen = true;
            if (!fields.contains(key))
                fields.insert(key, value);
            return true;
        },
        [](int, const QString&) {});
    return HeaderFrom(fields, path);
}

LanguageHeader ReadLanguageHeader(const QString& path)
{
    QString text; // stays empty when the file cannot be read
    ReadLanguageFile(path, text);
    return LanguageHeaderOf(text, path);
}
