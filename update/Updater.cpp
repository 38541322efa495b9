#include "update/Updater.h"

#include "platform/KnownFolders.h"

#include <QFile>

#include <memory>

namespace {

QString g_productName;
QString g_version;
// The log is written only when the user has made the file.
std::unique_ptr<QFile> g_log;

} // namespace

void dvupdate_init(const QString& productName, const QString& version)
{
    g_productName = productName;
    g_version = version;
    auto log = std::make_unique<QFile>(DocumentsFolder() + u'/' + productName + QStringLiteral("/dvupdate.log"));
    if (log->exists() && log->open(QIODevice::Append | QIODevice::Text))
        g_log = std::move(log);
}

void dvupdate_update(const QString& manifestAddress)
{
    if (manifestAddress.isEmpty() || manifestAddress.startsWith(u'0'))
        return;
    // The manifest check comes with the updater.
}

void dvupdate_fini()
{
    g_log.reset();
    g_productName.clear();
    g_version.clear();
}

// The program never makes a download manager.
void StopDownloadManager() {}
