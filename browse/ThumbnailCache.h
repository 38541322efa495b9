#pragma once
// The thumbnail cache: one small file per source image holding its two thumbnails,
// under "Drovetta/cache/" in the user's cache folder, in 256 subfolders named by the
// first byte of the MD5 of the source path.
//
// File layout (little-endian, no magic): the source path as 260 UTF-16LE units,
// NUL-padded; a 40-byte bitmap header and the large pixels; a 40-byte header and the
// small pixels. biPlanes carries SourceFlags | 1, biXPelsPerMeter/biYPelsPerMeter
// the source's size and biClrUsed its bit depth. A file is valid for a source when
// it is strictly newer than the source and its path matches ignoring case.

#include "browse/BrowseItem.h"

#include <QString>

#include <cstdint>
#include <random>

class QFileDevice;

// Opens a cache file (a QFile or QSaveFile), creating its missing folders.
bool OpenCacheFile(QFileDevice& file, int openMode);

// Keeps a cache file whose stored path names an existing file or folder; deletes
// it when that path is gone or the 520 bytes cannot be read; leaves it alone when
// it cannot be opened.
void CheckThumbnailCacheFile(const QString& cachePath);

// The browse view's cache. The worker's thread loads and writes while the UI
// thread cleans: those read only what construction (and a test's probe, set
// before the worker starts) decided.
class ThumbnailCache
{
public:
    // Builds and creates the cache root in the user's cache folder; with its
    // trailing slash, or empty when it cannot be made.
    static QString MakeRoot();

    // The cache under `root` (empty: none, no source gets a cache file) of
    // thumbnails that fit boxes of `largeBox` and `smallBox` pixels.
    ThumbnailCache(QString root, int largeBox, int smallBox);

    const QString& Root() const { return m_root; }
    // The boxes the thumbnails fit, large and small.
    int LargeBox() const { return m_largeBox; }
    int SmallBox() const { return m_smallBox; }

    // Test hook: the file-system type (statfs f_type) of a path; null restores statfs.
    using FileSystemTypeProbe = long (*)(const QString& path);
    void SetFileSystemTypeProbe(FileSystemTypeProbe probe) { m_probe = probe; }

    // The cache file of a source, or empty when the source gets none: no root, not
    // an absolute path on a local file system, a removable mount, or too long for
    // the path field.
    QString PathOf(const QString& sourcePath) const;

    // Fills the item from its valid cache file. A stale or damaged file is deleted
    // and false returned, so that the caller builds the thumbnails again.
    bool Load(BrowseItem& item) const;

    // Hands the blocks (either may be null) to the item, sets Loaded and
    // SourceFlags, and stores a cache file when both exist. False when neither exists.
    bool Write(BrowseItem& item, ThumbBlock large, int largeWidth, int largeHeight, ThumbBlock small,
               int smallWidth, int smallHeight, std::uint16_t sourceFlags) const;

    // Checks every file of one subfolder (0..255).
    void CleanSubfolder(int index) const;
    // The clean-up timer's work: one subfolder chosen at random.
    void CleanRandomSubfolder();
    // Deletes every file of the 256 subfolders; the folders stay.
    void Clear() const;

private:
    QString SubfolderPath(int index) const;

    QString m_root;
    int m_largeBox;
    int m_smallBox;
    FileSystemTypeProbe m_probe = nullptr;
    std::mt19937 m_generator{std::random_device{}()};
};

// The 520-byte path field and the two 40-byte headers.
inline constexpr int kCachePathUnits = 260;
inline constexpr int kCachePathBytes = 2 * kCachePathUnits;
