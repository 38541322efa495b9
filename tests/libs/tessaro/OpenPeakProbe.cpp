// Opens one file with the image-file library and prints the peak resident memory
// the open added and the picture's pixel bytes: "<peak bytes> <pixel bytes>". A
// process of its own, so that nothing an earlier open kept or freed hides the peak.
//
//   tessaro_open_peak_probe <file>

#include "libs/tessaro/Tessaro.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A field of /proc/self/status in bytes; -1 when missing.
long long StatusBytes(const char* field)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long long kb = -1;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            kb = std::atoll(line + length + 1);
            break;
        }
    }
    std::fclose(status);
    return kb < 0 ? -1 : kb * 1024;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const long long before = StatusBytes("VmRSS");
    // The peak starts again from the present size.
    std::FILE* refs = std::fopen("/proc/self/clear_refs", "w");
    if (!refs || std::fputs("5", refs) < 0 || std::fclose(refs) != 0)
        return 3;
    ImageFileInfo info{};
    const DibHandle image(Tessaro_Open(QString::fromLocal8Bit(argv[1]), &info));
    const long long peak = StatusBytes("VmHWM");
    if (!image || before < 0 || peak < 0)
        return 1;
    std::printf("%lld %lld\n", peak - before, (long long)(DibStride(image.get()) * std::size_t(image->biHeight)));
    return 0;
}
