#pragma once
// File-name tests that keep the Windows program's habits: patterns and extensions
// match without regard to case, so "IMAGE.TFT" is a ".tft" file here too.

#include <QString>
#include <QStringList>

// True when the name (or the last component of a path) matches the wildcard
// pattern ('*' any run, '?' one character), without regard to case. Several
// patterns may be given separated by ';'.
bool PathMatchSpecNoCase(const QString& path, const QString& patterns);

// The extension of the last path component without the dot, or empty.
QString FileExtension(const QString& path);
// True when both extensions are equal without regard to case (dots ignored).
bool ExtensionEqualsNoCase(const QString& a, const QString& b);

// True when the text holds none of the nine characters a file name cannot hold
// (< > : " / \ | ? *); an empty text is valid. Nothing else is tested.
bool IsValidFileName(const QString& text);

// True for a URL ("scheme://..."): it is opened as it stands, never looked for on
// disk.
bool IsUrl(const QString& path);
