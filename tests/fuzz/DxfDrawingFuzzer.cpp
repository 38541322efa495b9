// Feeds arbitrary bytes to the reader of DXF watermarks. A drawing it accepts is
// never larger than a watermark may be. Built with libFuzzer, or linked into the
// corpus replay test.

#include "libs/velcor/overlay/DxfDrawing.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const auto drawing = velcor::ParseDxf(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (drawing && (drawing->isEmpty() || drawing->elementCount() > 10000)) {
        std::fprintf(stderr, "a drawing that is empty or beyond the limit\n");
        std::abort();
    }
    return 0;
}
