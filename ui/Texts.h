#pragma once
// Texts of the user interface by key, from the translation library.

#include <QString>

// The text of an "ids_" key in the current language; empty when it has none.
QString Text(const char16_t* key);
QString Text(const QString& key);
// True when the current language code is exactly "en": captions that the program
// supplies in English then stay as they are.
bool LanguageIsEnglish();
