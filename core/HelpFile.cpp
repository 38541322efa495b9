/*
 * Finds the PDF help for a language and opens it on request. FindHelpFile takes the running
 * program's folder, goes one level up and hands that with the current language code to
 * HelpFilePath, which tries the language's own file before the English one. An empty path stands
 * for "not found" throughout.
 */
#include "core/HelpFile.h"

#include "core/SideFile.h"

#include "libs/parlo/parlo.h"
#include "platform/ShellOpen.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString ExistingFile(const QString& folder, const QString& language)
{
    const QString path = QDir(folder).filePath(QStringLiteral("help/%1.pdf").arg(language));
    return QFileInfo(path).isFile() ? path : QString();
}

} // namespace

QString HelpFilePath(const QString& programParent, const QString& language)
{
    const QString english = QStringLiteral("en");
    // A code is a file name here: one that reaches out of the folder is not a language.
    if (language != english && !language.isEmpty() && !language.contains(u'/') && !language.contains(u'\\') &&
        language != QStringLiteral("..")) {
        const QString own = ExistingFile(programParent, language);
        if (!own.isEmpty())
            return own;
    }
    return ExistingFile(programParent, english);
}

bool FindHelpFile(bool open)
{
    const QString program = ProgramFilePath();
    const QString programFolder = program.isEmpty() ? QString() : QFileInfo(program).absolutePath();
    if (programFolder.isEmpty())
        return false;
    // A program in "/opt/app/bin" gives "/opt/app/bin/..", cleaned to "/opt/app", so the PDFs are
    // sought in "/opt/app/help".
    const QString path = HelpFilePath(QDir::cleanPath(programFolder + QStringLiteral("/..")), parlo_current()->code);
    if (path.isEmpty())
        return false;
    if (open)
        ShellOpen(path);
    // Tells that the file exists, not that a viewer opened it.
    return true;
}
