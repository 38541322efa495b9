/*
 * Draws the test pictures and measures how far two of them differ. MakeFixture fills a new DIB by
 * formula, so the same arguments give the same picture on every run, with blue stored first in
 * each pixel. RgbSamples undoes that packing into a flat red, green, blue list, and CompareSamples
 * builds on it to compare images of different layouts. The remaining helpers read and write whole
 * files and run external programs, reporting failure through their return value.
 */
#include "TestImages.h"
#include "tests/support/EventLoop.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cmath>
#include <cstring>

// There is no default case, so a compiler can warn when a new enumerator has no name here.
const char* FixtureName(Fixture f)
{
    switch (f) {
    case Fixture::Bilevel: return "bilevel";
    case Fixture::Palette4: return "palette4";
    case Fixture::Grey8: return "grey8";
    case Fixture::Palette8: return "palette8";
    case Fixture::Rgb24: return "rgb24";
    case Fixture::Rgb32: return "rgb32";
    case Fixture::Rgb48: return "rgb48";
    case Fixture::Rgb36: return "rgb36";
    case Fixture::Grey16: return "grey16";
    }
    return "?";
}

namespace {

// A smooth ramp with a small texture on top, in [0, 1].
double Pattern(int x, int y, int w, int h, int channel)
{
    // Channel 0 rises from left to right, channel 1 from top to bottom and channel 2 along the
    // diagonal, so swapped channels or a flipped picture change the samples.
    const double ramp = channel == 0 ? double(x) / w : channel == 1 ? double(y) / h : double(x + y) / (w + h);
    // Takes one of eleven levels from 0 to 10 / 110, about 0.09. With the ramp scaled to 0.9 the
    // sum stays below 1 inside the picture.
    const double texture = ((x * 7 + y * 13 + channel * 5) % 11) / 110.0;
    return std::min(1.0, ramp * 0.9 + texture);
}

} // namespace

// The resolution is set on every picture, so tests can check that it survives. Grey8 keeps the
// colour table that DibCreate supplied.
DibHandle MakeFixture(Fixture f, int w, int h)
{
    int bits = 24;
    switch (f) {
    case Fixture::Bilevel: bits = 1; break;
    case Fixture::Palette4: bits = 4; break;
    case Fixture::Grey8:
    case Fixture::Palette8: bits = 8; break;
    case Fixture::Rgb24: bits = 24; break;
    case Fixture::Rgb32: bits = 32; break;
    case Fixture::Rgb48:
    case Fixture::Grey16: bits = 48; break;
    case Fixture::Rgb36: bits = 36; break;
    }
    DibHandle dib(DibCreate(w, h, bits));
    dib->biXPelsPerMeter = 3780;
    dib->biYPelsPerMeter = 2835;
    RGBQUAD* table = bits <= 8 ? DibColorTable(dib.get()) : nullptr;
    if (f == Fixture::Bilevel) {
        table[0] = {0, 0, 0, 0};
        table[1] = {255, 255, 255, 0};
    } else if (f == Fixture::Palette4 || f == Fixture::Palette8) {
        // The sums wrap at 256 on purpose. Entry 1 is blue 37, green 244, red 8. As 37 is odd, the
        // 256 blue values are all different, so no two indices share a colour.
        for (int i = 0; i < (1 << bits); ++i)
            table[i] = {std::uint8_t(i * 37), std::uint8_t(255 - i * 11), std::uint8_t(i * 5 + 3), 0};
    }
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = DibRow(dib.get(), y);
        for (int x = 0; x < w; ++x) {
            switch (f) {
            case Fixture::Bilevel:
                // Cells 3 pixels wide and 2 high. The leftmost pixel is the top bit: x = 10 sets
                // 0x20 in byte 1. Bits are only ever set, so the row must start out as zero.
                if ((x / 3 + y / 2) % 2)
                    row[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
                break;
            case Fixture::Palette4: {
                const int v = (x + 2 * y) % 16;
                // Even columns take the high half of the byte: x = 3, y = 1 gives the value 5 in
                // the low half of byte 1.
                row[x >> 1] |= std::uint8_t((x & 1) ? v : v << 4);
                break;
            }
            case Fixture::Grey8:
                row[x] = std::uint8_t(std::lround(Pattern(x, y, w, h, 0) * 255));
                break;
            case Fixture::Palette8:
                row[x] = std::uint8_t((x * 3 + y * 5) % 256);
                break;
            case Fixture::Rgb24:
            case Fixture::Rgb32: {
                std::uint8_t* p = row + x * (bits / 8);
                // Red, channel 0, goes to the last of the three bytes. With 32 bits the fourth
                // byte is left as it was.
                for (int c = 0; c < 3; ++c)
                    p[2 - c] = std::uint8_t(std::lround(Pattern(x, y, w, h, c) * 255));
                break;
            }
            case Fixture::Rgb48:
            case Fixture::Rgb36:
            case Fixture::Grey16: {
                auto* p = reinterpret_cast<std::uint16_t*>(row) + 3 * x;
                // 36-bit pictures use the same three 16-bit words per pixel as 48-bit ones, but
                // their values run only to 4095.
                const int full = f == Fixture::Rgb36 ? 4095 : 65535;
                for (int c = 0; c < 3; ++c)
                    p[2 - c] = std::uint16_t(std::lround(Pattern(x, y, w, h, f == Fixture::Grey16 ? 0 : c) * full));
                break;
            }
            }
        }
    }
    return dib;
}

// Samples keep their own scale, 0 to 255, 4095 or 65535 depending on the image, so comparing
// images of different sample depths gives large differences.
std::vector<std::uint16_t> RgbSamples(const PackedDib* image)
{
    std::vector<std::uint16_t> out;
    const int bits = image->biBitCount;
    const RGBQUAD* table = bits <= 8 ? DibColorTable(image) : nullptr;
    for (int y = 0; y < image->biHeight; ++y) {
        const std::uint8_t* row = DibRow(image, y);
        for (int x = 0; x < image->biWidth; ++x) {
            if (bits <= 8) {
                // Unpacks the index: for 4 bits and x = 3, the low half of byte 1; for 1 bit and x
                // = 10, byte 1 shifted right by 5.
                const int index = bits == 8 ? row[x]
                                : bits == 4 ? (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15
                                            : (row[x >> 3] >> (7 - (x & 7))) & 1;
                out.push_back(table[index].rgbRed);
                out.push_back(table[index].rgbGreen);
                out.push_back(table[index].rgbBlue);
            } else if (DibIsHighDepth(bits)) {
                const auto* p = reinterpret_cast<const std::uint16_t*>(row) + 3 * x;
                out.push_back(p[2]);
                out.push_back(p[1]);
                out.push_back(p[0]);
            } else {
                const std::uint8_t* p = row + x * (bits / 8);
                out.push_back(p[2]);
                out.push_back(p[1]);
                out.push_back(p[0]);
            }
        }
    }
    return out;
}

SampleDifference CompareSamples(const PackedDib* a, const PackedDib* b)
{
    SampleDifference d;
    // The result still holds -1 in both fields here, which tells a failed comparison from a
    // perfect match.
    if (!a || !b || a->biWidth != b->biWidth || a->biHeight != b->biHeight)
        return d;
    const auto sa = RgbSamples(a);
    const auto sb = RgbSamples(b);
    if (sa.size() != sb.size())
        return d;
    double sum = 0;
    d.largest = 0;
    for (std::size_t i = 0; i < sa.size(); ++i) {
        // Converted to double before subtracting, so the difference keeps its sign until abs
        // removes it.
        const double diff = std::abs(double(sa[i]) - double(sb[i]));
        sum += diff;
        d.largest = std::max(d.largest, diff);
    }
    d.mean = sa.empty() ? 0 : sum / double(sa.size());
    return d;
}

QByteArray ReadFileBytes(const QString& path)
{
    QFile f(path);
    // A missing file and an empty one both give an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // Replaces existing contents. A write that accepts fewer bytes than given counts as a failure.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool HaveTool(const QString& program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

bool RunTool(const QString& program, const QStringList& arguments, QByteArray* output)
{
    if (!HaveTool(program))
        return false;
    QProcess process;
    process.start(program, arguments);
    // The time limit is two minutes, stretched by kSlowBuildFactor. The exit code is looked at
    // only after a normal exit, since it means nothing after a crash.
    if (!process.waitForFinished(120000 * kSlowBuildFactor) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    // Written only on success; after a failure the caller's array is unchanged.
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}
