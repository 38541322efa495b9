/*
 * Turns the folder text typed on a page into an absolute path and sees to it that the folder
 * exists and may be written to. ValidateOutputFolder runs the two halves in order:
 * CheckOutputFolder resolves the text and fills the path, then EnsureWritableFolder creates what
 * is missing and probes the result. The second half depends on the path the first one filled, so
 * it is skipped when the first fails. Each refusal is shown to the user before false is returned,
 * so callers just stop.
 */
#include "capture/OutputFolders.h"

#include "core/ErrorBoxes.h"
#include "core/SaveFolders.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

#include <cerrno>
#include <cstdint>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A given probe replaces the file-system check entirely. Without one, write and search permission
// are asked for together, since making an entry in a directory needs both.
bool MayWrite(const QString& folder, const WritableFolderProbe& probe)
{
    if (probe)
        return probe(folder);
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

void Refuse(QLineEdit* edit, QWidget* page, const QString& key)
{
    if (edit)
        edit->setFocus();
    ShowMessageBox(page, parlo_string(key), QString(), MB_OK | MB_ICONEXCLAMATION);
}

int MappedErrno(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return 5;
    case EEXIST:
        return 183;
    default:
        return error;
    }
}

} // namespace

int CreateFolderTree(const QString& path)
{
    // Cleaning resolves doubled separators, "." and ".." first, so that the split yields plain
    // folder names: "/data//a/../b" becomes "/data/b".
    const QString clean = QDir::cleanPath(path);
    if (QFileInfo(clean).isDir())
        return 183;
    // Every missing folder from the top down; a folder another process made
    // meanwhile is fine.
    const QStringList parts = clean.split(QLatin1Char('/'));
    QString current = clean.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    for (const QString& part : parts) {
        if (part.isEmpty())
            continue;
        // For "/data/a/b" this gives "/data", "/data/a" and "/data/a/b" in turn. No separator is
        // added after the root slash or at the start of a relative path.
        current = current.isEmpty() || current.endsWith(QLatin1Char('/')) ? current + part
                                                                           : current + QLatin1Char('/') + part;
        // EEXIST is the normal answer for parents that are already there, so it does not end the
        // loop. The mode 0777 is narrowed by the process's umask.
        if (::mkdir(QFile::encodeName(current).constData(), 0777) != 0 && errno != EEXIST)
            return MappedErrno(errno);
    }
    return QFileInfo(clean).isDir() ? 0 : 183;
}

bool CheckOutputFolder(QLineEdit* edit, QString& path, QWidget* page, const QString& messageKey,
                       const QString& baseSection)
{
    // A missing edit counts as empty text and is refused. The caller's path is assigned only on
    // success, so a refusal leaves its old value in place.
    QString text = edit ? edit->text().trimmed() : QString();
    if (!text.isEmpty()) {
        text = QDir::cleanPath(text);
        if (QDir::isRelativePath(text)) {
            QString base;
            GetProfileSaveFolder(base, baseSection, true);
            // With the base "/home/pics", the text "m31/raw" becomes "/home/pics/m31/raw". Without
            // a base the text is emptied, which leads to the refusal below.
            text = base.isEmpty() ? QString() : QDir::cleanPath(base + QLatin1Char('/') + text);
        }
        if (!text.isEmpty() && QDir::isAbsolutePath(text)) {
            path = text;
            return true;
        }
    }
    Refuse(edit, page, messageKey);
    return false;
}

bool EnsureWritableFolder(const QString& path, QWidget* page, QLineEdit* edit, const WritableFolderProbe& mayWrite)
{
    if (!QFileInfo(path).isDir()) {
        const int result = CreateFolderTree(path);
        if (result == 5) {
            Refuse(edit, page, QStringLiteral("ids_writabledir"));
            return false;
        }
        // The codes 80 and 183 are not reported here; the check below decides whether a usable
        // folder stands at the path.
        if (result != 0 && result != 80 && result != 183) {
            ShowErrorCodeBox(std::uint32_t(result));
            return false;
        }
    }
    if (!QFileInfo(path).isDir() || !MayWrite(path, mayWrite)) {
        Refuse(edit, page, QStringLiteral("ids_writabledir"));
        return false;
    }
    return true;
}

bool ValidateOutputFolder(QLineEdit* edit, QString& path, QWidget* page, const QString& baseSection,
                          const WritableFolderProbe& mayWrite)
{
    return CheckOutputFolder(edit, path, page, QStringLiteral("ids_invaliddir"), baseSection) &&
           EnsureWritableFolder(path, page, edit, mayWrite);
}
