#pragma once
// Bottom-up BGR rows to the planes of a full-range 4:2:0 picture (the JPEG form
// the MJPEG encoder takes), for pictures of even width and height. It gives the
// samples FFmpeg's own conversion gives (libswscale with point sampling: luma of
// every pixel, chroma of each pair of columns on the second row of each pair of
// rows; a level may differ by one in rounding) at about a third of its cost, which
// matters beside the encoder's own time. Odd sizes stay with libswscale, whose
// point sampling then picks other rows.

#include <cstddef>
#include <cstdint>

namespace velcor {

// Converts picture rows [firstRow, endRow) of a width x height picture (both
// even) whose top row starts at topRow, the next one rowStep bytes on (negative
// for bottom-up storage). firstRow and endRow are even; planes/linesizes are the
// Y, Cb and Cr planes of the whole picture.
void BgrToJpegPlanes(const std::uint8_t* topRow, std::ptrdiff_t rowStep, int width, int firstRow, int endRow,
                     std::uint8_t* const planes[3], const int linesizes[3]);

} // namespace velcor
