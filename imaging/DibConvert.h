#pragma once
// Conversions between the forms of packed images that the clipboard, drag and drop,
// file readers and the display need. Each returns a new block (DibAllocate) that the
// caller owns, or null; none changes its input unless it says so.

#include "imaging/PackedDib.h"

// Reverses the order of the rows in place (a top-down image whose height the caller
// made positive). The rows are found after the header, the colour table the header
// declares and, for bit-field images, the three masks.
void FlipDibRows(PackedDib* dib);

// True for 30, 36, 42 and 48 bits per pixel.
bool IsHighDepthRgb(const PackedDib* dib);

// A 24-bit copy of a high-depth image: every 16-bit sample shifted right by
// bits per channel - 8, keeping the order B, G, R and the header's other fields but
// the compression (the copy is plain BI_RGB). Null for encoded (run-length) rows.
PackedDib* HighDepthTo24Bit(const PackedDib* dib);

// A 24-bit copy of an uncompressed 32-bit image: the fourth byte of every pixel
// dropped, the header's other fields kept.
PackedDib* Dib32To24Bit(const PackedDib* dib);

// A 24-bit rendering of any bitmap, also compressed (run-length) and bit-field ones
// and 1-, 4-, 8-, 16- and 32-bit ones; the header has only the size, the planes and
// the bit count set. Null for what no bitmap can show, or a block shorter than its
// header says.
PackedDib* RenderDibTo24Bit(const PackedDib* dib);

// The image of a packed image handed over by the clipboard or a drop, in the forms
// the views show: bottom-up rows, compressed and bit-field images rendered to 24
// bits, 32-bit images reduced to 24. The bytes must hold what their header claims
// and the image must have a positive width and a height other than 0; null
// otherwise.
PackedDib* ClipboardDibToImage(const void* data, std::size_t size);
