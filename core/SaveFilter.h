#pragma once
// The filter list of the save dialog: the formats the image-file library can write
// the image in, FITS where it is one of the program's own types, every supported
// file, all files.

#include "core/OpenFilter.h"
#include "core/SaveTypes.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

// canSave(format): whether the library can write the image in that format.
// `uncompressed`: the image's header has no compression code (an ordinary bitmap);
// only then, or where FITS is one of the program's own types, is every supported
// file offered.
QList<FileFilterEntry> BuildSaveFilter(bool telescopeFiles, bool uncompressed, const std::function<bool(int)>& canSave,
                                       const QString& allSupportedText, const QString& allFilesText);

struct BITMAPINFOHEADER;

// The bits per channel the save dialog is told of: the header's bit count for a
// compressed (one-plane) image; else 8 up to 32 bits per pixel, a third above.
int SaveBitsPerChannel(const BITMAPINFOHEADER& header);

// The name Save As proposes for a path, and the extension (without its dot) whose
// type it must start on, empty when the name decides. With a measurement block the
// path's extension gives way to the default save extension when its format cannot
// carry the block; without one a ".dng" name loses its extension (raw frames are
// not written back as raw).
struct ProposedSaveName
{
    QString name;
    QString initialExtension;
};
ProposedSaveName ProposeSaveName(const SaveTypes& types, const QString& path, std::uint32_t blockSize);
