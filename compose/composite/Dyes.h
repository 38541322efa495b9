#pragma once
// The dye list (".dye", a text file beside the program, with a per-user copy that is
// read first) and the colour helpers of the composite and of the view's dye tint.
//
// The file: a header line, then one line per dye of five decimal numbers each
// followed by a tab (emission and excitation wavelength in nm, red, green, blue) and
// the name up to the line end; an end line of five -1. Names are UTF-8, or
// Windows-1252 in files written by older programs.

#include "compose/composite/CompositeMath.h"

#include <QString>

#include <array>
#include <map>
#include <vector>

class QByteArray;

struct DyeRecord
{
    int emission = 0;   // nm
    int excitation = 0; // nm
    int red = 0, green = 0, blue = 0;
    QString name;
    COLORREF Colour() const
    {
        return COLORREF(red & 0xFF) | COLORREF(green & 0xFF) << 8 | COLORREF(blue & 0xFF) << 16;
    }
};

// Where a reader stops besides a malformed line or a -1 colour: the editor and the
// name map at a wavelength outside 300..800, the picker at a -1 wavelength.
enum class DyeStopRule { WavelengthRange, MinusOneWavelength };

constexpr int kDyeHeaderChars = 499;
constexpr int kDyeNameBytes = 199;

// The dyes of the file's text (header line first).
std::vector<DyeRecord> ParseDyeText(const QByteArray& text, DyeStopRule stop);
// The text of one name as written to the file: UTF-8, without line breaks, at most
// the bytes a reader keeps.
QByteArray DyeNameBytes(const QString& name);

// The file the dyes are read from: the user's copy when it opens, else the installed
// copy; empty when the user's path cannot be formed or neither opens.
QString DyeFileToRead();
// Reads DyeFileToRead(); empty when there is none.
std::vector<DyeRecord> ReadDyeFile(DyeStopRule stop);

// Adds colour -> name of every named dye; the first name of a colour stays.
void LoadDyeNames(std::map<COLORREF, QString>& names);

// Multiplies an image in place by the colour (white changes nothing). `pixels` is
// the first row: 24-bit rows for 8 bits per channel, else three 16-bit samples per
// pixel with the maximum 2^n - 1.
void TintImageWithDye(std::uint8_t* pixels, int width, int height, int bitsPerChannel, COLORREF colour);

// An image the composite takes: 8-bit with the grey ramp, 24-bit or high depth.
bool CheckCompositeSourceImage(const PackedDib* image);

// 360 colours around the hue circle from the base colour's hue, with its lightness
// and saturation; the red base starts at red.
std::array<COLORREF, 360> BuildHueTable(COLORREF base);
// The entry of the red-based hue table nearest to the colour; the first minimum wins.
int NearestHueIndex(COLORREF colour);
