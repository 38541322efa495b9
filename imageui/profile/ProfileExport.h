#pragma once
// What the line profile dialog writes: the brightness of a sample, the text and
// workbook exports of a profile, and the clipboard's copy of an image block.
// No window is needed for any of it.

#include "imaging/PackedDib.h"
#include "imaging/ProfileSample.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <vector>

// G x 0.587 + R x 0.299 + B x 0.114 in double precision, cut toward zero and
// capped at the full scale.
int ProfileBrightness(const COLORREF16& sample, int fullScale);

// Every sample has red = green = blue.
bool IsGreyProfile(const std::vector<COLORREF16>& samples);

// The columns of a colour profile's text export, in their order.
enum ProfileColumn
{
    ProfileRed,
    ProfileGreen,
    ProfileBlue,
    ProfileBrightnessColumn,
};
using ProfileColumns = std::array<bool, 4>;

// The text export: a grey profile one brightness a line; a colour profile the
// ticked columns (red, green, blue "%hu", brightness "%d") tab-separated. Lines end
// in CR LF.
QByteArray ProfileText(const std::vector<COLORREF16>& samples, int fullScale, bool grey, const ProfileColumns& columns);

// Writes the workbook export: a colour profile red, green, blue and brightness in
// columns A to D, a grey one the brightness in A; numbers, no heading row. False
// with the reason when the file could not be written.
bool WriteProfileWorkbook(const QString& path, const std::vector<COLORREF16>& samples, int fullScale,
                          QString* error = nullptr);

// A copy of the whole block's bytes; empty for a null block or one of no size.
QByteArray DibToGlobalMemory(const PackedDib* block);
