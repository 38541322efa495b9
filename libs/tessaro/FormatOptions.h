#pragma once
// What the bytes of each format's option record mean, the built-in defaults, and
// the fields its options dialog shows.
//
//   JPEG       option: quality 1-100 (0: 90)
//   PNG        option: compression level 1-9 (0: 6); up to 6 fast, 7-9 smallest
//   TIFF       option: compression 0 none, 1 LZW, 2 Deflate, 3 JPEG
//   WebP       option: quality 1-100 (0: 90); byte 3: 1 lossless
//   JPEG 2000  option: compression ratio; 0 or 1 lossless

#include "libs/tessaro/ImageFileInfo.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tessaro {

struct OptionField
{
    enum class Kind { Number, Choice, Switch };
    enum class Slot { Option, Byte3 };

    Kind kind;
    Slot slot;
    QString label;
    int minimum = 0;
    int maximum = 0;
    QStringList choices;   // Choice: the texts of the values 0, 1, 2 ...
};

TessaroOptions BuiltInOptions(int format);
// The dialog's fields; empty for formats without options.
std::vector<OptionField> OptionFieldsOf(int format);

int ReadSlot(const TessaroOptions& options, OptionField::Slot slot);
void WriteSlot(TessaroOptions& options, OptionField::Slot slot, int value);

} // namespace tessaro
