// Opens one file with the image-file library and prints the peak resident memory
// the open added and the picture's pixel bytes: "<peak bytes> <pixel bytes>". A
// process of its own, so that nothing an earlier open kept or freed hides the peak.
//
//   tessaro_open_peak_probe <file>

#include "libs/tessaro/Tessaro.h"
#include "tests/support/ProcessMemory.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const long long before = ProcessStatusBytes("VmRSS");
    // The peak starts again from the present size.
    if (!ResetPeakResident())
        return 3;
    ImageFileInfo info{};
    const DibHandle image(Tessaro_Open(QString::fromLocal8Bit(argv[1]), &info));
    const long long peak = ProcessStatusBytes("VmHWM");
    if (!image || before < 0 || peak < 0)
        return 1;
    std::printf("%lld %lld\n", peak - before, (long long)(DibStride(image.get()) * std::size_t(image->biHeight)));
    return 0;
}
