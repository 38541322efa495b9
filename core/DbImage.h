#pragma once
// One file stored in, or read from, the image database: its bytes, their count,
// its key in the database and its name without folder. The image view hands its
// image to the database in this form, so the record lies below both.

#include <QString>

#include <cstdint>
#include <memory>

struct DbImage
{
    // The file's bytes; null when empty. Held once: the buffer moves, it is never
    // copied.
    std::unique_ptr<std::uint8_t[]> data;
    // 64-bit, so that files of 4 GiB and more keep their size.
    std::uint64_t size = 0;
    // The key of the file's row (36 lower-case characters); empty until stored.
    QString key;
    // The last component of the file's path.
    QString fileName;

    bool HasData() const { return data && size > 0; }
    // Frees the bytes.
    void FreeData()
    {
        data.reset();
        size = 0;
    }
    // Frees the two texts.
    void FreeStrings()
    {
        key.clear();
        fileName.clear();
    }
};

// The name the image view and the callers of the database know the record by.
using DbImageItem = DbImage;

// How reading a whole file ended.
enum class FileLoad { Ok, OpenFailed, Empty, Short };
// Reads a whole file into the record's bytes without a word; the record's bytes
// are left empty unless Ok. After OpenFailed, errno holds the system's reason.
FileLoad ReadFileBytes(DbImage& image, const QString& path);
// Reads a whole file into the record. A file that cannot be opened shows the
// system's text and gives false; an empty file or a short read give false without
// a word.
bool LoadFileBytes(DbImage& image, const QString& path);

// A new path for a temporary file or folder: the temporary folder, the product's
// folder in it (made when missing, for the user alone), then a new UUID without
// extension. False when the product's folder cannot be made.
bool GetUniqueTempPath(QString& path);
