#pragma once
// The program's help: one PDF per language in the folder "help" beside the
// program's folder ("<parent>/help/<language>.pdf"), English as the fallback.

#include <QString>

// The help file for the language, looked for in programParent/help: the
// language's own file unless the language is "en", else "en.pdf". Empty when
// neither exists.
QString HelpFilePath(const QString& programParent, const QString& language);

// The help file of the running program in the translation library's current
// language; with `open` it is opened (ShellOpen). True when a help file was found.
bool FindHelpFile(bool open);
