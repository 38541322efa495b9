// Feeds arbitrary bytes to the FITS reader as a file, with a stand-in demosaicing
// entry so that Bayer files take their own road. Built with libFuzzer, or linked
// into the corpus replay test.

#include "imagefiles/fits/FitsReader.h"

#include <QString>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace {

int FillDemosaic(unsigned, int width, int height, const void*, void* out, unsigned char, unsigned char outBits)
{
    std::memset(out, 0x5A, DibStride(width, outBits) * std::size_t(height));
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = memfd_create("fits", 0);
    if (fd < 0)
        return 0;
    if (write(fd, data, size) == ssize_t(size)) {
        // On purpose: a demosaicing that fills its output, so that the reader's lengths are tried.
        SetFitsDemosaic(&FillDemosaic);
        if (PackedDib* image = ReadFitsImage(QStringLiteral("/proc/self/fd/%1").arg(fd))) {
            // Touch the whole block, so that a wrong length shows.
            volatile std::uint8_t sum = 0;
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(image);
            for (std::size_t i = 0; i < DibComputeSize(image); i += 61)
                sum = std::uint8_t(sum + bytes[i]);
            DibFree(image);
        }
        SetFitsDemosaic(nullptr);
    }
    close(fd);
    return 0;
}
