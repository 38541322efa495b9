// Feeds arbitrary bytes as a thumbnail cache file: once as the whole file, once
// after the path field of the source it belongs to, so that the two thumbnails'
// headers and pixels are reached. The cache lies in a private folder in memory
// (/dev/shm), its source an old file there. Built with libFuzzer, or linked into the
// corpus replay test.

#include "browse/BrowseItem.h"
#include "browse/ThumbnailCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <utime.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

QString g_folder;

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

// The source image, made once with a time long past: a cache file written now is
// newer, as a valid one must be.
const QString& SourcePath()
{
    static const QString path = [] {
        QByteArray folder = QByteArray(QDir(QStringLiteral("/dev/shm")).exists() ? "/dev/shm" : "/tmp") + "/thumbfuzz-XXXXXX";
        Require(::mkdtemp(folder.data()) != nullptr, "no folder for the cache");
        g_folder = QFile::decodeName(folder);
        std::atexit([] { QDir(g_folder).removeRecursively(); });
        ::setenv("XDG_CACHE_HOME", folder.constData(), 1);
        Require(!ThumbnailCache::MakeRoot().isEmpty(), "no cache root");
        const QString source = g_folder + QStringLiteral("/source.png");
        QFile file(source);
        Require(file.open(QIODevice::WriteOnly) && file.write("image") == 5, "no source file");
        file.close();
        const utimbuf old{1000, 1000};
        ::utime(QFile::encodeName(source).constData(), &old);
        return source;
    }();
    return path;
}

// The cache in the folder of the source, with the browser's unscaled boxes.
const ThumbnailCache& Cache()
{
    static const ThumbnailCache cache(ThumbnailCache::MakeRoot(), 96, 32);
    return cache;
}

QByteArray PathField(const QString& path)
{
    QByteArray field(kCachePathBytes, '\0');
    std::memcpy(field.data(), path.utf16(), std::size_t(path.size()) * 2);
    return field;
}

void LoadFrom(const QString& cachePath, const QByteArray& bytes)
{
    {
        QFile file(cachePath);
        if (!OpenCacheFile(file, QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        file.write(bytes);
    }
    BrowseItem item(SourcePath());
    if (Cache().Load(item)) {
        Require(item.LargeThumb.load() && item.SmallThumb.load(), "a cache file read without its thumbnails");
        Require(QFileInfo::exists(cachePath), "a cache file that was read is gone");
    } else {
        Require(!QFileInfo::exists(cachePath), "a cache file that does not read is kept");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const QString& source = SourcePath();
    const QString cachePath = Cache().PathOf(source);
    Require(!cachePath.isEmpty(), "the source gets no cache file");
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    LoadFrom(cachePath, bytes);
    LoadFrom(cachePath, PathField(source) + bytes);
    {
        QFile file(cachePath);
        if (OpenCacheFile(file, QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
    }
    CheckThumbnailCacheFile(cachePath);
    QFile::remove(cachePath);
    return 0;
}
