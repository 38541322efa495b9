/*
 * Small integer conversions from slider positions to library arguments; for example window 8
 * becomes 9, BM3D position 4 gives block 8, and strength 50 becomes 51.
 */
#include "imageui/dialogs/FilterArguments.h"

int FilterOddWindow(int value)
{
    if (value < 1)
        return 1;
    return value % 2 == 0 ? value + 1 : value;
}

int Bm3dBlockSize(int position)
{
    if (position < 2)
        return 2;
    int block = 1;
    while (block <= position)
        block *= 2;
    return block;
}

int Bm3dSearchWindow(int position, int block) { return position > block ? position : block + 1; }

int LlcLibraryStrength(int value) { return 101 - value; }
