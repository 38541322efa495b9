/*
 * Turns profile samples into brightness values, text lines or workbook rows, and copies image
 * blocks into byte arrays. Both exports take brightness from ProfileBrightness, so their figures
 * agree; the text export is told whether the profile is grey, while the workbook export finds out
 * for itself.
 */
#include "imageui/profile/ProfileExport.h"

#include "platform/ooxml/ColumnName.h"
#include "platform/ooxml/XlsxWriter.h"

#include <algorithm>

// Red 10, green 20 and blue 30 give 11.74 + 2.99 + 3.42 = 18.15, so 18.
int ProfileBrightness(const COLORREF16& sample, int fullScale)
{
    const double value = sample.green * 0.587 + sample.red * 0.299 + sample.blue * 0.114;
    return std::min(int(value), fullScale);
}

// True for an empty profile as well; the dialog's exports return before that matters.
bool IsGreyProfile(const std::vector<COLORREF16>& samples)
{
    return std::all_of(samples.begin(), samples.end(),
                       [](const COLORREF16& s) { return s.red == s.green && s.red == s.blue; });
}

QByteArray ProfileText(const std::vector<COLORREF16>& samples, int fullScale, bool grey, const ProfileColumns& columns)
{
    QByteArray text;
    // Just an estimate to save reallocations; longer lines still fit because the array grows.
    text.reserve(qsizetype(samples.size()) * (grey ? 6 : 24));
    for (const COLORREF16& s : samples) {
        if (grey) {
            text += QByteArray::number(ProfileBrightness(s, fullScale));
        } else {
            const int values[4] = {s.red, s.green, s.blue, ProfileBrightness(s, fullScale)};
            // Puts tabs between written columns only: with red and blue ticked, 10, 20, 30 becomes
            // "10", tab, "30".
            bool first = true;
            for (int c = 0; c < 4; ++c) {
                if (!columns[std::size_t(c)])
                    continue;
                if (!first)
                    text += '\t';
                text += QByteArray::number(values[c]);
                first = false;
            }
        }
        text += "\r\n";
    }
    return text;
}

bool WriteProfileWorkbook(const QString& path, const std::vector<COLORREF16>& samples, int fullScale, QString* error)
{
    XlsxWriter writer(path);
    const bool colour = !IsGreyProfile(samples);
    // Spreadsheet rows count from 1, while CellName's column index starts at 0 for A.
    int row = 1;
    for (const COLORREF16& s : samples) {
        const int brightness = ProfileBrightness(s, fullScale);
        if (colour) {
            writer.WriteNumber(CellName(0, row), s.red);
            writer.WriteNumber(CellName(1, row), s.green);
            writer.WriteNumber(CellName(2, row), s.blue);
            writer.WriteNumber(CellName(3, row), brightness);
        } else {
            writer.WriteNumber(CellName(0, row), brightness);
        }
        ++row;
    }
    return writer.Close(error);
}

QByteArray DibToGlobalMemory(const PackedDib* block)
{
    // The null test comes before the size is read from the block.
    const std::size_t size = block ? DibBlockSize(block) : 0;
    if (size == 0)
        return {};
    return QByteArray(reinterpret_cast<const char*>(block), qsizetype(size));
}
