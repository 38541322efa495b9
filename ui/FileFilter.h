#pragma once
// File-type filters of the save and open dialogs, in the "name|patterns|...||"
// form the program keeps them in, and their Qt form.

#include <QString>
#include <QStringList>

// The head followed by the all-files entry: "<head>|<All Files>|*.*||".
QString MakeFileFilter(const QString& head);
// The filter of a preset file: "Preset Files|*<ext>|<All Files>|*.*||" (the
// extension with its dot).
QString MakePresetFileFilter(const QString& extension);

// The name filters of a Qt file dialog ("Ini Files (*.ini)", ...) of a filter in
// the "name|patterns|" form; patterns separated by ';' become space-separated.
QStringList QtNameFilters(const QString& filter);
