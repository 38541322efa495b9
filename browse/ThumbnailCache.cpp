/*
 * Stores the two thumbnails of a source image in one file and reads them back. PathOf decides
 * whether a source may have a file and derives its name; Load and Write both use it, so they agree
 * on the place. Load checks the times, the path and both blocks before it replaces the item's
 * thumbnails, while Write hands the blocks to the item first and treats the file as optional.
 * Cleaning needs no index: it lists a subfolder and reads the path stored in each file.
 */
#include "browse/ThumbnailCache.h"

#include "core/Md5.h"
#include "imaging/PackedDib.h"
#include "platform/BinaryIo.h"
#include "platform/KnownFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>
#include <sys/statfs.h>

#include <memory>
#include <utility>

namespace {

long StatfsType(const QString& path)
{
    struct statfs info {};
    // The containing folder is asked when the path itself cannot be, for example because it does
    // not exist. If both fail, -1 matches no case in IsRemoteFileSystem and so counts as local.
    if (::statfs(QFile::encodeName(path).constData(), &info) == 0)
        return long(info.f_type);
    const QString folder = QFileInfo(path).path();
    if (::statfs(QFile::encodeName(folder).constData(), &info) == 0)
        return long(info.f_type);
    return -1;
}

// File systems whose files may change behind our back or are slow to reach: their
// sources get no cache file, as network and removable drives did.
bool IsRemoteFileSystem(long type)
{
    // f_type is signed, so a value such as 0xFF534D42 may arrive sign-extended; the mask keeps the
    // low 32 bits for comparison.
    switch (static_cast<unsigned long>(type) & 0xFFFFFFFFul) {
    case 0x6969ul:       // NFS
    case 0xFF534D42ul:   // CIFS
    case 0x517Bul:       // SMB
    case 0xFE534D42ul:   // SMB2
    case 0x5346414Ful:   // AFS
    case 0x01021997ul:   // 9P
    case 0x65735546ul:   // FUSE
        return true;
    default:
        return false;
    }
}

// The modification time of an open file in nanoseconds since the epoch.
bool FileTimeOf(int fd, std::int64_t& ns)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return false;
    // Multiplied in 64 bits: 2 s and 5 ns give 2000000005. With whole seconds alone, a cache file
    // written in the same second as its source would not look newer.
    ns = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

// The source's modification time, when it can be opened for reading.
bool SourceTime(const QString& path, std::int64_t& ns)
{
    // Opening the file, rather than only asking for its time, makes Load fail for a source that
    // cannot be read.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    return FileTimeOf(file.handle(), ns);
}


// Load unpacks these borrowed fields again. SourceFlags of 6 are stored as 7 and come back as 6;
// bit 0 is always set here and cleared there, so it cannot carry a flag.
BITMAPINFOHEADER MakeHeader(const BrowseItem& item, int width, int height)
{
    BITMAPINFOHEADER h {};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = std::uint16_t(item.SourceFlags | 1);
    h.biBitCount = 24;
    h.biXPelsPerMeter = item.SourceWidth;
    h.biYPelsPerMeter = item.SourceHeight;
    h.biClrUsed = std::uint32_t(item.SourceBits);
    return h;
}

// Written field by field, which gives 40 bytes whatever the struct's layout in memory. ReadHeader
// must take the same fields in the same order.
void WriteHeader(BinaryWriter& out, const BITMAPINFOHEADER& h)
{
    out.Write(h.biSize);
    out.Write(h.biWidth);
    out.Write(h.biHeight);
    out.Write(h.biPlanes);
    out.Write(h.biBitCount);
    out.Write(h.biCompression);
    out.Write(h.biSizeImage);
    out.Write(h.biXPelsPerMeter);
    out.Write(h.biYPelsPerMeter);
    out.Write(h.biClrUsed);
    out.Write(h.biClrImportant);
}

bool ReadHeader(QFile& file, BITMAPINFOHEADER& h)
{
    const QByteArray bytes = file.read(40);
    if (bytes.size() != 40)
        return false;
    BinaryReader in(bytes);
    in.Read(h.biSize);
    in.Read(h.biWidth);
    in.Read(h.biHeight);
    in.Read(h.biPlanes);
    in.Read(h.biBitCount);
    in.Read(h.biCompression);
    in.Read(h.biSizeImage);
    in.Read(h.biXPelsPerMeter);
    in.Read(h.biYPelsPerMeter);
    in.Read(h.biClrUsed);
    in.Read(h.biClrImportant);
    return in.Ok();
}

// A header and its pixels. Only a 24-bit header whose size fits the thumbnail's
// box is believed: anything else is a damaged file (or one written at another DPI),
// and an untrusted size must never decide how much is allocated.
std::unique_ptr<std::uint8_t[]> ReadThumb(QFile& file, int box, BITMAPINFOHEADER& h)
{
    if (!ReadHeader(file, h))
        return nullptr;
    if (h.biSize != 40 || h.biBitCount != 24 || h.biWidth < 1 || h.biHeight < 1 || h.biWidth > box
        || h.biHeight > box)
        return nullptr;
    const qint64 size = qint64(ThumbBlockSize(h.biWidth, h.biHeight));
    // A failed allocation gives null instead of an exception and is then handled like a short
    // read: Load discards the file.
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[size]);
    if (!block || file.read(reinterpret_cast<char*>(block.get()), size) != size)
        return nullptr;
    return block;
}

} // namespace

QString ThumbnailCache::MakeRoot()
{
    const QString base = CacheFolder(false);
    // An empty root switches caching off: PathOf, CleanSubfolder and Clear each test for it.
    if (base.isEmpty())
        return QString();
    const QString root = base + QStringLiteral("/Drovetta/cache/");
    if (!QDir().mkpath(root) || !QFileInfo(root).isDir())
        return QString();
    return root;
}

ThumbnailCache::ThumbnailCache(QString root, int largeBox, int smallBox)
    : m_root(std::move(root)), m_largeBox(largeBox), m_smallBox(smallBox)
{
}

QString ThumbnailCache::SubfolderPath(int index) const
{
    // Index 10 gives "0a". The two lower-case digits must match the toHex() prefix that PathOf
    // uses, or cleaning would look in the wrong folders.
    return m_root + QStringLiteral("%1").arg(index & 0xFF, 2, 16, QLatin1Char('0'));
}

QString ThumbnailCache::PathOf(const QString& sourcePath) const
{
    if (m_root.isEmpty() || !QDir::isAbsolutePath(sourcePath) || !sourcePath.startsWith(u'/'))
        return {};
    // The path field holds 259 units and the terminator.
    if (sourcePath.size() >= kCachePathUnits)
        return {};
    for (const QLatin1StringView mount : {QLatin1StringView("/media/"), QLatin1StringView("/run/media/")})
        if (sourcePath.startsWith(mount))
            return {};
    // Asked last, since the tests above need only the string while this one may go to the file
    // system.
    if (IsRemoteFileSystem(m_probe ? m_probe(sourcePath) : StatfsType(sourcePath)))
        return {};

    // The digest only names the file. Should two paths share a digest they would share a file, and
    // the path comparison in Load tells them apart.
    Md5Context md5;
    Md5Init(&md5);
    // QString holds UTF-16 in host order, which is little-endian here.
    Md5Update(&md5, sourcePath.utf16(), std::uint32_t(sourcePath.size() * 2));
    std::uint8_t digest[16];
    Md5Final(digest, &md5);
    // A digest beginning 3F A2 gives the folder "3f" and a file name of the other 30 digits,
    // beginning "a2".
    const QByteArray hex = QByteArray(reinterpret_cast<const char*>(digest), 16).toHex();
    return m_root + QString::fromLatin1(hex.left(2)) + u'/' + QString::fromLatin1(hex.mid(2));
}

bool OpenCacheFile(QFileDevice& file, int openMode)
{
    const auto mode = QIODevice::OpenMode(openMode);
    if (file.open(mode))
        return true;
    // A second attempt is made only if the folder was missing and could be created. If the folder
    // exists, the failure has another cause. When reading, the second attempt normally fails too,
    // but the folder is then there for a later write.
    const QString folder = QFileInfo(file.fileName()).path();
    if (QFileInfo(folder).isDir() || !QDir().mkpath(folder))
        return false;
    return file.open(mode);
}

bool ThumbnailCache::Load(BrowseItem& item) const
{
    // lstat looks at the entry itself without following a symbolic link, so an item whose own
    // entry is gone fails here even if its target still exists.
    if (!item.TargetPath.isEmpty()) {
        struct stat st {};
        if (::lstat(QFile::encodeName(item.FilePath).constData(), &st) != 0)
            return false;
    }
    std::int64_t sourceTime = 0;
    if (!SourceTime(item.SourcePath(), sourceTime))
        return false;
    // Set before the cache file is looked at, so the item has the source's time even when Load
    // returns false after this point.
    item.LastWrite = sourceTime;
    const QString cachePath = PathOf(item.SourcePath());
    if (cachePath.isEmpty())
        return false;
    QFile file(cachePath);
    if (!OpenCacheFile(file, QIODevice::ReadOnly))
        return false;

    std::int64_t cacheTime = 0;
    BITMAPINFOHEADER large {};
    BITMAPINFOHEADER small {};
    std::unique_ptr<std::uint8_t[]> largeBlock;
    std::unique_ptr<std::uint8_t[]> smallBlock;
    // Equal times are rejected too, because they cannot show whether the source was changed after
    // the cache file was written. The steps below read on from where the last one stopped, so they
    // must keep the file's order: path, large, small.
    bool valid = FileTimeOf(file.handle(), cacheTime) && cacheTime > item.LastWrite;
    if (valid) {
        const QByteArray field = file.read(kCachePathBytes);
        valid = field.size() == kCachePathBytes
                && BinaryReader(field).ReadUtf16Fixed(kCachePathUnits).compare(item.SourcePath(),
                                                                               Qt::CaseInsensitive)
                       == 0;
    }
    if (valid) {
        largeBlock = ReadThumb(file, m_largeBox, large);
        valid = largeBlock != nullptr;
    }
    if (valid) {
        smallBlock = ReadThumb(file, m_smallBox, small);
        valid = smallBlock != nullptr;
    }
    if (!valid) {
        file.close();
        QFile::remove(cachePath);
        return false;
    }
    file.close();

    item.SourceWidth = large.biXPelsPerMeter;
    item.SourceHeight = large.biYPelsPerMeter;
    item.SourceBits = std::int32_t(large.biClrUsed);
    // The old blocks go first, then each size is set before its pointer is stored with release
    // order. A thread that loads the pointer with acquire order therefore sees the matching size
    // and finished pixels. release() passes ownership to the item.
    item.FreeThumbnails();
    item.LargeWidth = large.biWidth;
    item.LargeHeight = large.biHeight;
    item.LargeThumb.store(largeBlock.release(), std::memory_order_release);
    item.SmallWidth = small.biWidth;
    item.SmallHeight = small.biHeight;
    item.SmallThumb.store(smallBlock.release(), std::memory_order_release);
    // A stored 1 means no flags, and then the item keeps the SourceFlags it had.
    if (large.biPlanes != 1)
        item.SourceFlags = std::uint16_t(large.biPlanes & ~1u);
    item.Loaded.store(1);
    return true;
}

bool ThumbnailCache::Write(BrowseItem& item, ThumbBlock large, int largeWidth, int largeHeight, ThumbBlock small,
                           int smallWidth, int smallHeight, std::uint16_t sourceFlags) const
{
    // A size changes only along with its block. When a block is null its pointer becomes null
    // below but the old size stays, so test the pointer before using the size.
    if (large) {
        item.LargeWidth = largeWidth;
        item.LargeHeight = largeHeight;
    }
    if (small) {
        item.SmallWidth = smallWidth;
        item.SmallHeight = smallHeight;
    }
    item.Loaded.store(1);
    item.SourceFlags = sourceFlags;
    // The item now owns both blocks, and the ones they replace are freed here. They must come from
    // new[], and the caller must not free them, even when false is returned.
    delete[] item.LargeThumb.exchange(large, std::memory_order_acq_rel);
    delete[] item.SmallThumb.exchange(small, std::memory_order_acq_rel);

    // Load rejects a file without both blocks, so a single one is not stored. The pointers are
    // still read below although the item owns them.
    if (large && small) {
        const QString cachePath = PathOf(item.SourcePath());
        if (!cachePath.isEmpty()) {
            BinaryWriter out;
            out.WriteUtf16Fixed(item.SourcePath(), kCachePathUnits);
            // MakeHeader takes the source's size and bit depth from the item, so the caller must
            // have set them before Write; SourceFlags was set above.
            WriteHeader(out, MakeHeader(item, largeWidth, largeHeight));
            out.WriteBytes(large, qsizetype(ThumbBlockSize(largeWidth, largeHeight)));
            WriteHeader(out, MakeHeader(item, smallWidth, smallHeight));
            out.WriteBytes(small, qsizetype(ThumbBlockSize(smallWidth, smallHeight)));
            // Written beside its place and renamed when complete, so a reader never
            // sees half a file; a file that cannot be written only costs a rebuild.
            QSaveFile file(cachePath);
            if (OpenCacheFile(file, QIODevice::WriteOnly)) {
                file.write(out.Data());
                file.commit();
            }
        }
    }
    // The result speaks only of the blocks: true is returned even if no cache file was stored.
    if (!large && !small)
        return false;
    return true;
}

void CheckThumbnailCacheFile(const QString& cachePath)
{
    QFile file(cachePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Only the path field is read. Stale times or damaged pixels are left for Load to find.
    const QByteArray field = file.read(kCachePathBytes);
    file.close();
    if (field.size() == kCachePathBytes) {
        const QString source = BinaryReader(field).ReadUtf16Fixed(kCachePathUnits);
        // exists() follows symbolic links, so a link whose target is gone counts as missing and
        // its cache file is deleted.
        if (!source.isEmpty() && QFileInfo::exists(source))
            return;
    }
    QFile::remove(cachePath);
}

void ThumbnailCache::CleanSubfolder(int index) const
{
    if (m_root.isEmpty())
        return;
    const QDir folder(SubfolderPath(index));
    // The list is complete before the loop starts, so deleting files does not disturb it. A
    // missing folder gives an empty list.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        CheckThumbnailCacheFile(folder.filePath(name));
}

void ThumbnailCache::CleanRandomSubfolder()
{
    // Both ends are included, so any of the 256 subfolders can be picked. Each pick changes
    // m_generator, so two threads must not call this at once.
    std::uniform_int_distribution<int> pick(0, 255);
    CleanSubfolder(pick(m_generator));
}

void ThumbnailCache::Clear() const
{
    if (m_root.isEmpty())
        return;
    for (int index = 0; index < 256; ++index) {
        const QDir folder(SubfolderPath(index));
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
            QFile::remove(folder.filePath(name));
    }
}
