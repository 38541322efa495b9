#pragma once
// One language's text file, read into memory: the language's own names, the
// strings by key, the dialogs' texts by template name and the menu texts.
//
// The file is UTF-8 text in sections (the header of res/parlo/en.txt shows an
// example):
//
//   [language]   code = en / name = English / native = English
//   [strings]    ids_errgeneric = An error occurred
//   [IDD_NAME]   caption = Rename / 1169 = &Name:
//   [menu]       <command id> = &Open... / menu_file = &File
//
// Each line is "key = text". Blank lines and lines whose first non-blank character
// is '#' are skipped. Blanks around keys and texts are dropped; inside a text "\n"
// stands for a line break, "\t" for a tab and "\\" for a backslash. The first text
// of a key wins; later ones, lines without '=' and lines before the first section
// are reported as problems and otherwise ignored.

#include <QHash>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

using TextTable = QHash<QString, QString>;

// One dialog's texts by key, in the file's order. A dialog has a dozen texts or
// so, and the catalog holds some 160 dialogs for the whole run: a hash table each
// took its smallest storage (room for 48 entries, 2.5 kB) for every one of them.
class DialogTexts
{
public:
    using Entry = std::pair<QString, QString>;

    // Empty when the key has no text.
    QString value(const QString& key) const;
    bool contains(const QString& key) const { return Find(key) != nullptr; }
    // Adds the text of a key the dialog does not have yet.
    void insert(const QString& key, const QString& text);
    qsizetype size() const { return qsizetype(m_entries.size()); }
    std::vector<Entry>::const_iterator begin() const { return m_entries.cbegin(); }
    std::vector<Entry>::const_iterator end() const { return m_entries.cend(); }

private:
    const Entry* Find(const QString& key) const;

    std::vector<Entry> m_entries;
};

struct LanguageHeader
{
    QString code;
    QString name;
    QString nativeName;
};

class TextCatalog
{
public:
    // Reads the file; false when it cannot be opened.
    bool Load(const QString& path);
    // Reads the text of a file (for tests and for Load); `path` gives the code
    // when the text gives none.
    void Parse(const QString& text, const QString& path = QString());

    const LanguageHeader& Header() const { return m_header; }
    // Empty when the key has no text.
    QString String(const QString& key) const { return m_strings.value(key); }
    // The dialog's texts by control id or object name, "caption" for its title;
    // null when the catalog has no such dialog.
    const DialogTexts* Dialog(const QString& templateName) const;
    // Texts of menu items by command id, and of submenus by menu name.
    const TextTable& Menu() const { return m_menu; }
    const TextTable& Strings() const { return m_strings; }

    // Adds the texts of `base` that this catalog lacks (a translation falls back to
    // the English text of a key it does not give).
    void FillFrom(const TextCatalog& base);

    // "line N: why" for every line that was ignored.
    const QStringList& Problems() const { return m_problems; }

private:
    TextTable* SectionTable(const QString& section);

    LanguageHeader m_header;
    TextTable m_strings;
    TextTable m_menu;
    QHash<QString, DialogTexts> m_dialogs;
    TextTable m_languageFields;
    QStringList m_problems;
};

// Reads a language file as text (UTF-8, a byte-order mark dropped); false, with
// `text` untouched, when it cannot be opened.
bool ReadLanguageFile(const QString& path, QString& text);

// Reads only the [language] section of a file; the code defaults to the file's
// base name and the names to the code.
LanguageHeader ReadLanguageHeader(const QString& path);
// The same from a file's text already read.
LanguageHeader LanguageHeaderOf(const QString& text, const QString& path);
