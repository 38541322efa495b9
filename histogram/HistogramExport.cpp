/*
 * Builds the whole text in memory and hands it to SaveWholeFile in one piece, after refusing
 * missing counts, an empty level range or a plane count other than 1 or 3.
 */
#include "histogram/HistogramExport.h"

#include "platform/WholeFile.h"


#include <cstdio>
#include <string>

bool WriteHistogramText(const QString& path, const std::uint32_t* counts, int planes, int levels)
{
    if (!counts || levels <= 0 || (planes != 1 && planes != 3))
        return false;
    std::string text;
    text.reserve(std::size_t(levels) * (planes == 1 ? 16 : 40));
    // Even four ten-digit numbers with spaces and CR LF take 45 characters, so n is always the
    // full line length.
    char line[64];
    for (int i = 0; i < levels; ++i) {
        const int n = planes == 1
                          ? std::snprintf(line, sizeof line, "%u %u\r\n", unsigned(i), unsigned(counts[i]))
                          : std::snprintf(line, sizeof line, "%u %u %u %u\r\n", unsigned(i), unsigned(counts[i]),
                                          unsigned(counts[levels + i]), unsigned(counts[2 * std::size_t(levels) + i]));
        text.append(line, std::size_t(n));
    }
    return SaveWholeFile(path, QByteArrayView(text.data(), qsizetype(text.size()))).Ok();
}
