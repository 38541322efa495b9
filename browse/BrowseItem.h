#pragma once
// One file of the browsed folder with its two thumbnails.
//
// `Selected` belongs to the UI thread and `Loaded` to the thread that holds the
// browse lock, so each lives in its own atomic word. The UI thread reads the
// thumbnails without the lock: a block pointer is published (release) only after
// the block and its size are complete.

#include <QString>

#include <atomic>
#include <cstdint>

struct BrowseRect
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// A thumbnail: 24-bit rows of B, G, R, bottom-up, each padded to 4 bytes, no header.
// Made with new[] and freed with delete[] by its holder.
using ThumbBlock = std::uint8_t*;

struct BrowseItem
{
    BrowseItem(const QString& filePath, const QString& targetPath = QString());
    ~BrowseItem();
    BrowseItem(const BrowseItem&) = delete;
    BrowseItem& operator=(const BrowseItem&) = delete;

    // The file the thumbnails come from: the target of a shortcut, else the file.
    const QString& SourcePath() const { return TargetPath.isEmpty() ? FilePath : TargetPath; }
    // Frees both thumbnails and clears their sizes.
    void FreeThumbnails();

    QString FilePath;       // the listed file; for a shortcut, the shortcut itself
    QString TargetPath;     // the resolved target of a shortcut to an image, else empty
    std::atomic<ThumbBlock> LargeThumb{nullptr};
    std::atomic<ThumbBlock> SmallThumb{nullptr};
    std::int32_t LargeWidth = 0;
    std::int32_t LargeHeight = 0;
    std::int32_t SmallWidth = 0;
    std::int32_t SmallHeight = 0;
    BrowseRect LargeCell;
    BrowseRect SmallCell;
    std::atomic<std::int32_t> Selected{0};
    std::atomic<std::int32_t> Loaded{0};   // thumbnails loaded, or building them attempted
    std::int64_t LastWrite = 0;            // source's modification time in ns; 0 until loaded
    std::int32_t SourceWidth = 0;
    std::int32_t SourceHeight = 0;
    std::int32_t SourceBits = 0;
    std::uint16_t SourceFlags = 0;         // bit 1: 8 bits with the identity grey table
    std::int32_t SelectionOrder = 0;
};

// Bytes of a 24-bit thumbnail of the given size.
inline std::size_t ThumbBlockSize(std::int32_t width, std::int32_t height)
{
    return std::size_t(height) * std::size_t(((std::int64_t(width) * 24 + 31) / 32) * 4);
}
