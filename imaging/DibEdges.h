#pragma once
// Gradient filters and the dispatcher of the filter sheet's edge page. In place on
// 8- and 24-bit images, channel by channel; other depths are left as they are.

#include "imaging/PackedDib.h"

// Sobel gradient magnitude. The first and last column copy their inner neighbour,
// then the top and bottom rows theirs. Images smaller than 3 x 3 are left as they
// are. 1 done, 0 when the working copy cannot be had.
int DibEdgeSobel(PackedDib* dib);
// Roberts cross magnitude of each pixel with its right and lower neighbours; the last
// column and the bottom row copy their inner neighbours. Images smaller than 2 x 2
// are left as they are. 1 done.
int DibEdgeRoberts(PackedDib* dib);

// Edge page kinds: 0 Sobel, 1 Roberts, 2 "sculpt ", 3 Laplace, 4 none, 5 horizontal
// and 6 vertical edges. The size index 0, 1, 2 picks the 3 x 3, 5 x 5 or 7 x 7 kernel
// of kinds 3, 5 and 6; passes and strength reach only the kernel kinds. The chosen
// filter's result; 0 for kind 4 and for kinds or size indices outside the table.
int DibEdgeFilter(PackedDib* dib, int sizeIndex, int passes, int strength, int kind);
