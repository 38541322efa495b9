#pragma once
// The Word and Excel report templates of the user's report folder.

#include <QStringList>

// The folder where the user's report templates live (the user data folder).
QString ReportTemplateFolder();
// Appends the names of the templates in the user's report folder: "*.docx", then
// "*.xlsx".
void ListReportTemplates(QStringList& names);
// Copies the templates shipped in the folder "mso" beside the program into the
// user's report folder.
void InstallDefaultReportTemplates();
