#pragma once
// The arguments the filter dialogs hand the image-processing library, from their
// slider positions.

// A window size for the library: odd, at least 1 (an even value grows by one).
int FilterOddWindow(int value);
// BM3D's block edge for slider position `position`: 2 below 2, else the smallest
// power of two strictly above it.
int Bm3dBlockSize(int position);
// BM3D's search window: the slider position when it exceeds the block, else one more
// than the block.
int Bm3dSearchWindow(int position, int block);
// Local colour correction runs strongest at 1: slider 1..100 gives 100..1.
int LlcLibraryStrength(int value);
