#pragma once
// The record's metadata in a TIFF file of ours: the plain tags in the image's own
// directory, the rest in the EXIF and GPS directories.

#include "libs/tessaro/FileMetadata.h"

#include <tiffio.h>

namespace tessaro {

// Plain tags, set while the image's directory is being built. Call
// ReserveExifDirectories there too when WriteExifDirectories will follow.
void SetTiffTextTags(TIFF* tif, const FileMetadata& meta);
bool NeedsExifDirectories(const FileMetadata& meta);
void ReserveExifDirectories(TIFF* tif, const FileMetadata& meta);
// After the image's directory was written: writes the EXIF (and GPS) directories
// and points the image's directory at them. False when libtiff failed.
bool WriteExifDirectories(TIFF* tif, const FileMetadata& meta);

} // namespace tessaro
