#pragma once
// Image stacking of a video file: the three channel sums of its frames averaged
// into one 24-bit picture.

#include "imaging/PackedDib.h"

#include <cstdint>
#include <vector>

// The average of `frames` frames whose per-pixel channel sums are `sums[0..2]`
// (one entry per pixel, rows as the frame header lays them out): a 24-bit packed
// image with the frame header's size and no resolution, each byte the sum divided
// by the frame count (256 or more taken as 255), in the order of the three sums.
// Null without frames, for sums shorter than the picture or when memory runs out.
DibHandle AverageStackSums(const BITMAPINFOHEADER& frameHeader, const std::vector<std::uint32_t> (&sums)[3],
                           int frames);
