#pragma once
// Colour quantisation: the bit depth of an image changed through the image slot.
// Indexed images (1, 4, 8 bits) are first expanded to 24 bits; 24-bit images are
// reduced to 2, 16 or 256 colours with a colour table learned by the NeuQuant
// neural-net quantiser (Anthony Dekker's algorithm; sampling factor 10). The same
// image always gives the same bytes.

#include "imaging/PackedDib.h"

// Changes the image in the slot to `targetBits` (1, 4, 8 or 24). 1 done; 0 without
// an image, for a target equal to the current depth or outside the list, a source
// other than 1, 4, 8 or 24 bits, or without memory (the slot keeps its block).
int DibQuantizeColors(PackedDib** slot, int targetBits);
