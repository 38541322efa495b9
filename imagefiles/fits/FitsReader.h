#pragma once
// Reading the primary image of a FITS file into a new PackedDib: one- and
// three-plane images of 8 or 16 bits per sample. Grey images become RGB; one-plane
// raw images whose "COLORTYP" names a Bayer pattern are demosaicked by the camera
// SDK's entry. The top row of the picture is FITS row 1, as the writers store it.

#include "imaging/PackedDib.h"
#include "libs/camsdk/WrenloxExports.h"

#include <QString>

#include <cstddef>

// The demosaicing entry of the camera SDK; null reads Bayer files as grey images of
// their raw samples.
void SetFitsDemosaic(WrenloxDeBayerV2Fn demosaic);
WrenloxDeBayerV2Fn FitsDemosaic();

// The image of the file, owned by the caller (DibFree), or null for a file that
// cannot be read (no message: the callers report it).
PackedDib* ReadFitsImage(const QString& path);

// Reverses the row order of a packed sample buffer in place (rows of width x
// bytesPerSample bytes, no padding).
void FlipRows(void* samples, int width, int height, int bytesPerSample);

// Frees the heap block a holder points to and clears the holder.
void FreeHeldBuffer(void*& holder);
