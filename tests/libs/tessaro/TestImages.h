#pragma once
// Images, files and tools the image-file library's tests share.

#include "imaging/PackedDib.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

enum class Fixture
{
    Bilevel,    // 1 bit, black and white
    Palette4,   // 4 bits, a colour palette
    Grey8,      // 8 bits, grey ramp
    Palette8,   // 8 bits, a colour palette
    Rgb24,
    Rgb32,
    Rgb48,
    Rgb36,      // 12-bit samples
    Grey16,     // 48 bits with equal channels (a 16-bit grey picture)
};

const char* FixtureName(Fixture fixture);
// A picture with smooth parts and detail, 3780 x 2835 pixels per metre.
DibHandle MakeFixture(Fixture fixture, int width = 37, int height = 23);

// Every pixel as R, G, B (palette images through their table), top row first.
std::vector<std::uint16_t> RgbSamples(const PackedDib* image);
// Largest and mean absolute difference of two images' samples; -1 when the sizes
// differ.
struct SampleDifference
{
    double largest = -1;
    double mean = -1;
};
SampleDifference CompareSamples(const PackedDib* a, const PackedDib* b);

QByteArray ReadFileBytes(const QString& path);
bool WriteFileBytes(const QString& path, const QByteArray& bytes);

// Runs a tool; false when it is missing or fails. Its standard output on success.
bool RunTool(const QString& program, const QStringList& arguments, QByteArray* output = nullptr);
bool HaveTool(const QString& program);
