/*
 * Describes the options of each format as data, so that the dialog can build its editors without
 * knowing the formats. OptionFieldsOf names the fields and their ranges, and ReadSlot and
 * WriteSlot move a field's value in and out of the options.
 */
#include "libs/tessaro/FormatOptions.h"

#include "libs/tessaro/Tessaro.h"

namespace tessaro {

// Formats not listed, and the byte 3 slot, keep what a new TessaroOptions holds.
TessaroOptions BuiltInOptions(int format)
{
    TessaroOptions o;
    switch (format) {
    case TESSARO_FMT_JPEG:
    case TESSARO_FMT_WEBP: o.option = 90; break;
    case TESSARO_FMT_PNG: o.option = 6; break;
    default: break;
    }
    return o;
}

std::vector<OptionField> OptionFieldsOf(int format)
{
    using K = OptionField::Kind;
    using S = OptionField::Slot;
    switch (format) {
    case TESSARO_FMT_JPEG:
        return {{K::Number, S::Option, QStringLiteral("Quality:"), 1, 100, {}}};
    case TESSARO_FMT_PNG:
        return {{K::Number, S::Option, QStringLiteral("Compression level:"), 1, 9, {}}};
    case TESSARO_FMT_TIFF:
        // The order of the texts is the stored value, so LZW is 1 and JPEG is 3.
        return {{K::Choice, S::Option, QStringLiteral("Compression:"), 0, 3,
                 {QStringLiteral("None"), QStringLiteral("LZW"), QStringLiteral("Deflate"), QStringLiteral("JPEG")}}};
    case TESSARO_FMT_WEBP:
        return {{K::Number, S::Option, QStringLiteral("Quality:"), 1, 100, {}},
                {K::Switch, S::Byte3, QStringLiteral("Lossless"), 0, 1, {}}};
    case TESSARO_FMT_JPEG2000:
        return {{K::Number, S::Option, QStringLiteral("Compression ratio (1 = lossless):"), 1, 200, {}}};
    default:
        return {};
    }
}

int ReadSlot(const TessaroOptions& o, OptionField::Slot slot)
{
    return slot == OptionField::Slot::Option ? o.option : o.byte3;
}

void WriteSlot(TessaroOptions& o, OptionField::Slot slot, int value)
{
    // Byte 3 keeps only the low 8 bits.
    if (slot == OptionField::Slot::Option)
        o.option = value;
    else
        o.byte3 = std::uint8_t(value);
}

} // namespace tessaro
