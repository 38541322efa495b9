#include "measure/settings/ReportTemplates.h"

#include "app/AppDataPath.h"
#include "app/SharedHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {
const QStringList kTemplatePatterns = {QStringLiteral("*.docx"), QStringLiteral("*.xlsx")};
} // namespace

QString ReportTemplateFolder()
{
    return UserDataFolder();
}

void ListReportTemplates(QStringList& names)
{
    for (const QString& pattern : kTemplatePatterns)
        ListUserDataFiles(names, pattern);
}

void InstallDefaultReportTemplates()
{
    const QString target = ReportTemplateFolder();
    if (target.isEmpty())
        return;
    const QDir shipped(QCoreApplication::applicationDirPath() + QStringLiteral("/mso"));
    for (const QString& name : shipped.entryList(kTemplatePatterns, QDir::Files))
        QFile::copy(shipped.filePath(name), QDir(target).filePath(name));
}
