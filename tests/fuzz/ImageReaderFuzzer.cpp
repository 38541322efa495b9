// Feeds arbitrary bytes to the image-file library's readers: the library itself
// (every format it knows by its first bytes), the bzip2 bitmap reader and the
// bitmap renderer and the block check of the clipboard path. Built with libFuzzer, or linked into the
// corpus replay test.

#include "imaging/DibConvert.h"
#include "imaging/TftBitmap.h"
#include "libs/tessaro/Tessaro.h"

#include <cstdio>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ImageFileInfo info;
    ClearImageFileInfo(info);
    info.ExtraSize = 1;
    if (PackedDib* image = Tessaro_OpenMemory(data, size, &info)) {
        // Touch the whole block, so that a wrong length shows.
        volatile std::uint8_t sum = 0;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(image);
        for (std::size_t i = 0; i < DibBlockSize(image); i += 61)
            sum = std::uint8_t(sum + bytes[i]);
        Tessaro_Free(image);
    }
    Tessaro_Free(info.ExtraData);

    // The same bytes as a clipboard bitmap block.
    if (size >= sizeof(BITMAPINFOHEADER) && size < (1u << 20)) {
        PackedDib* block = DibAllocate(size);
        if (block) {
            std::memcpy(block, data, size);
            DibFree(RenderDibTo24Bit(block));
            DibFree(block);
        }
        DibFree(ClipboardDibToImage(data, size));
    }

    // And as a bzip2 stream holding a bitmap.
    if (size >= 3 && data[0] == 'B' && data[1] == 'Z') {
        if (std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb")) {
            DibFree(ReadBzip2Bmp(file));
            std::rewind(file);
            // As the image view reads it: the bitmap, then a length and the block.
            TftBzip2Reader reader(file);
            DibHandle image;
            std::vector<std::uint8_t> rest;
            if (reader.IsOpen() && reader.ReadBitmap(true, &image) == TftBitmapError::None &&
                reader.ReadBytes(4, &rest))
                reader.ReadBytes(std::uint32_t(rest[0] | (rest[1] << 8) | (rest[2] << 16) | (std::uint32_t(rest[3]) << 24)),
                                 &rest);
            std::fclose(file);
        }
    }
    return 0;
}
