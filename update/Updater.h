#pragma once
// The updater: started at start-up with the product's name and version, it checks
// the update manifest on a thread of its own; and the download manager.

#include <QString>

// Keeps the product name and version for the check, and opens the log
// "dvupdate.log" in the product's folder under Documents when that file exists.
void dvupdate_init(const QString& productName, const QString& version);
// Starts the check against the manifest address; nothing for a null or empty
// address or one that begins with '0'.
void dvupdate_update(const QString& manifestAddress);
// Frees what dvupdate_init kept.
void dvupdate_fini();

// Cancels the downloads of the download manager and stops it, when there is one.
void StopDownloadManager();
