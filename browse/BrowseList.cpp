/*
 * Keeps the list of browse items in step with a folder on disk. One walk over the directory, with
 * ClassifyBrowseFile deciding what is listed, serves both the full rebuild and the appending of
 * new files. Later checks compare modification times and drop thumbnails that no longer match. The
 * list owns its items through raw pointers, so an entry taken out has to be freed as well. Sorting
 * only reorders the pointers, and it falls back on the path so that items with different paths do
 * not tie.
 */
#include "browse/BrowseList.h"

#include "core/FileFormatTable.h"
#include "browse/BrowseStore.h"
#include "browse/ThumbnailCache.h"
#include "libs/tessaro/Tessaro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <tuple>
#include <vector>

namespace {

// The text after the last '.' of the name; empty without one.
QString Extension(const QString& path)
{
    // The dot must come after the last slash: "/a.b/file" has its dot at 2 and its slash at 4, so
    // it has no extension. With neither present both are -1 and the result is empty too.
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot > slash ? path.mid(dot + 1) : QString();
}

bool IsShortcutName(const QString& path)
{
    return Extension(path).compare(QLatin1StringView("lnk"), Qt::CaseInsensitive) == 0;
}

std::int64_t TimeNs(const struct stat& st)
{
    return std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The listed files of a folder, in the order of the directory listing.
template <class Visit>
void ForEachListedFile(const QString& folder, Visit visit)
{
    QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        // A link to a folder is a folder.
        if (entry.isDir())
            continue;
        const QString path = dir.filePath(entry.fileName());
        QString target;
        // A shortcut reaches the visitor with its resolved target, a listed image with an empty
        // one; BrowseItem::SourcePath relies on that difference.
        const int kind = ClassifyBrowseFile(path, &target);
        if (kind != 0)
            visit(entry.fileName(), path, kind < 0 ? target : QString());
    }
}

// Ordinal comparison of UTF-16 code units; a prefix sorts first.
int ComparePaths(const QString& a, const QString& b)
{
    // The order is by code value, so case counts and digits are not read as numbers: "B.tif" comes
    // before "a.tif", and "a10.tif" before "a2.tif".
    const auto* pa = a.utf16();
    const auto* pb = b.utf16();
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        if (pa[i] != pb[i])
            return pa[i] < pb[i] ? -1 : 1;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// The keys before the path, compared in order; -1, 0 or 1.
int CompareKeys(const BrowseItem* a, const BrowseItem* b, int sortBy)
{
    auto cmp = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    // Widened before multiplying: 60000 by 60000 is 3,600,000,000, more than a signed 32-bit
    // product can hold.
    const std::int64_t areaA = std::int64_t(a->SourceWidth) * a->SourceHeight;
    const std::int64_t areaB = std::int64_t(b->SourceWidth) * b->SourceHeight;
    switch (sortBy) {
    case 1:
        return cmp(GetBrowseItemTypeIndex(a), GetBrowseItemTypeIndex(b));
    case 2:
        // 300 x 200 and 200 x 300 have the same area, 60000, so the width decides and 200 x 300 is
        // the lesser.
        if (const int c = cmp(areaA, areaB))
            return c;
        return cmp(a->SourceWidth, b->SourceWidth);
    case 3:
        if (const int c = cmp(a->SourceWidth, b->SourceWidth))
            return c;
        return cmp(a->SourceHeight, b->SourceHeight);
    case 4:
        if (const int c = cmp(a->SourceHeight, b->SourceHeight))
            return c;
        return cmp(a->SourceWidth, b->SourceWidth);
    default:
        return 0;
    }
}

int Compare(const BrowseItem* a, const BrowseItem* b, int sortBy)
{
    if (const int c = CompareKeys(a, b, sortBy))
        return c;
    return ComparePaths(a->FilePath, b->FilePath);
}

} // namespace

void FreeBrowseItem(BrowseItem* item)
{
    delete item;
}

// Copies of these pointers kept elsewhere dangle afterwards.
void FreeBrowseItems(std::vector<BrowseItem*>& list)
{
    for (BrowseItem* item : list)
        FreeBrowseItem(item);
    list.clear();
}

bool ResolveShortcut(const QString& shortcutPath, QString& target)
{
    const QByteArray link = QFile::encodeName(shortcutPath);
    QByteArray buffer(4096, '\0');
    const ssize_t n = ::readlink(link.constData(), buffer.data(), std::size_t(buffer.size()));
    // readlink cuts a long target short without an error and adds no NUL. A completely filled
    // buffer may therefore hold only part of the path and is refused.
    if (n <= 0 || n >= buffer.size())
        return false;
    QString resolved = QFile::decodeName(buffer.left(n));
    // For "/a/b/x.lnk" pointing to "../c/y.tif" this gives "/a/b/../c/y.tif", which cleanPath
    // shortens to "/a/c/y.tif".
    if (!resolved.startsWith(u'/'))
        resolved = QFileInfo(shortcutPath).path() + u'/' + resolved;
    resolved = QDir::cleanPath(resolved);
    // isFile follows further links, so a broken link or a folder fails here, and the caller's
    // `target` keeps its old value.
    if (!QFileInfo(resolved).isFile())
        return false;
    target = resolved;
    return true;
}

int ClassifyBrowseFile(const QString& path, QString* target, const QString& folder)
{
    const QString full = path.contains(u'/') ? path : folder + path;
    const QString extension = Extension(full);
    if (extension.isEmpty())
        return 0;
    // A ".lnk" name is judged by its target. Other symbolic links, such as "a.tif" pointing
    // elsewhere, are judged by their own extension and give 1, not -1.
    if (!IsShortcutName(full))
        return IsFileFormatEnabled(extension) ? 1 : 0;
    QString resolved;
    if (!QFileInfo(full).isSymLink() || !ResolveShortcut(full, resolved))
        return 0;
    const QString targetExtension = Extension(resolved);
    if (targetExtension.isEmpty() || !IsFileFormatEnabled(targetExtension))
        return 0;
    if (target)
        *target = resolved;
    return -1;
}

void ScanBrowseFolder(std::vector<BrowseItem*>& list, const QString& folder)
{
    FreeBrowseItems(list);
    if (folder.isEmpty())
        return;
    ForEachListedFile(folder, [&list](const QString&, const QString& path, const QString& target) {
        list.push_back(new BrowseItem(path, target));
    });
}

bool AddNewBrowseFiles(std::vector<BrowseItem*>& list, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    // The names are collected once, before the walk, so two new files that differ only in case are
    // both appended. A shortcut counts by its own name, not its target's.
    std::vector<QString> names;
    names.reserve(list.size());
    for (const BrowseItem* item : list)
        names.push_back(QFileInfo(item->FilePath).fileName());
    // Sorting and searching must share this comparison, since binary_search is only right on names
    // ordered by the same rule.
    auto less = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; };
    std::sort(names.begin(), names.end(), less);
    bool added = false;
    ForEachListedFile(folder, [&](const QString& name, const QString& path, const QString& target) {
        if (!std::binary_search(names.begin(), names.end(), name, less)) {
            list.push_back(new BrowseItem(path, target));
            added = true;
        }
    });
    return added;
}

int CheckBrowseItemChanged(BrowseItem* item, const ThumbnailCache& cache)
{
    // Zero means there is no earlier time to compare with.
    if (item->LastWrite == 0)
        return 0;
    struct stat st {};
    // lstat looks at the link itself, stat further down at the file behind it. For both, only a
    // missing file counts as gone; another error, such as a denied folder, leaves the item as it
    // is.
    if (!item->TargetPath.isEmpty()) {
        if (::lstat(QFile::encodeName(item->FilePath).constData(), &st) != 0)
            return errno == ENOENT ? 1 : 0;
        // A different time is only a reason to read the link again. The item is reset here only
        // when the link now names another file; otherwise the source is checked below.
        if (TimeNs(st) != item->LastWrite) {
            QString target;
            if (!ResolveShortcut(item->FilePath, target))
                return 1;
            if (target.compare(item->TargetPath, Qt::CaseInsensitive) != 0) {
                item->TargetPath = target;
                ResetBrowseItemThumbnails(item);
                return 2;
            }
        }
    }
    const QString& source = item->SourcePath();
    if (::stat(QFile::encodeName(source).constData(), &st) != 0)
        return errno == ENOENT ? 1 : 0;
    // Any difference counts, an older time too, as when an earlier copy of the file is put back.
    if (TimeNs(st) == item->LastWrite)
        return 0;
    ResetBrowseItemThumbnails(item);
    // `source` refers to a path inside the item and is still good here, because the reset leaves
    // both paths alone.
    const QString cachePath = cache.PathOf(source);
    if (!cachePath.isEmpty())
        QFile::remove(cachePath);
    return 2;
}

// The source's width and height stay, so sorting by size, width or height goes on using the old
// values until they are set again.
void ResetBrowseItemThumbnails(BrowseItem* item)
{
    item->Loaded.store(0);
    item->SourceBits = 0;
    item->FreeThumbnails();
}

int GetBrowseItemTypeIndex(const BrowseItem* item)
{
    const QString extension = Extension(item->SourcePath());
    if (extension.isEmpty())
        return -1;
    int index = 0;
    // The table ends with an entry whose extension is null. The index doubles as the rank when
    // sorting by type, where items without a match (-1) come first in ascending order.
    for (const TessaroExtFmt* entry = Tessaro_ExtFmt(); entry && entry->ext; ++entry, ++index)
        if (extension.compare(QLatin1StringView(entry->ext), Qt::CaseInsensitive) == 0)
            return index;
    return -1;
}

bool BrowseItemBefore(const BrowseItem* a, const BrowseItem* b, int sortBy)
{
    return Compare(a, b, sortBy) < 0;
}

bool BrowseItemAfter(const BrowseItem* a, const BrowseItem* b, int sortBy)
{
    return Compare(a, b, sortBy) > 0;
}

bool SortBrowseItems(std::vector<BrowseItem*>& list, const BrowseSettings& settings)
{
    const std::vector<BrowseItem*> before = list;
    const int sortBy = settings.SortBy;
    // The descending order has a test of its own because negating BrowseItemBefore would put equal
    // items before each other, which std::sort does not allow.
    if (settings.SortMode == 0)
        std::sort(list.begin(), list.end(),
                  [sortBy](const BrowseItem* a, const BrowseItem* b) { return BrowseItemBefore(a, b, sortBy); });
    else
        std::sort(list.begin(), list.end(),
                  [sortBy](const BrowseItem* a, const BrowseItem* b) { return BrowseItemAfter(a, b, sortBy); });
    // Compares the pointers in their places, not the items' contents.
    return list != before;
}
