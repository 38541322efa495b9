#pragma once
// Translation of the fixed labels of windows whose texts are not ours (the colour
// dialog's): a label is matched by its exact text against a table of
// {text, key} pairs. Labels carry the object name of the "no id" control, 65535.

#include <QString>

#include <initializer_list>

class QLabel;
class QWidget;

struct StaticTextKey
{
    const char* text; // as the window shows it, compared exactly
    const char16_t* key;
};

constexpr int kStaticControlId = 0xFFFF;

// A fixed label showing the English text, named so that TranslateStaticTexts
// finds it.
QLabel* StaticLabel(const char* text, QWidget* parent);

// The key whose text replaces the label text, or null when no entry matches.
const char16_t* FindStaticTextKey(const QString& text, std::initializer_list<StaticTextKey> table);

// Translates every label that is a direct child of the window, named 65535 and
// not empty, by the first matching entry, when that key has a text.
void TranslateStaticTexts(QWidget* window, std::initializer_list<StaticTextKey> table);
