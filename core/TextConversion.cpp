/*
 * Converts between UTF-16 and UTF-8 by hand, keeping no state. Both encoders pass their units to
 * Encode, which joins surrogate pairs and has AppendUtf8 write the bytes. Utf8ToWide goes the
 * other way and throws at the first sequence it refuses, so no partial text is returned. A lone
 * surrogate survives the round trip: D800 becomes ED A0 80 and comes back as D800.
 */
#include "core/TextConversion.h"

#include <stdexcept>

namespace {

void AppendUtf8(std::string& out, char32_t v)
{
    // The lead byte tells the length and each later byte carries six bits: 20AC gives E2 82 AC.
    if (v < 0x80) {
        out += char(v);
    } else if (v < 0x800) {
        out += char(0xC0 | (v >> 6));
        out += char(0x80 | (v & 0x3F));
    } else if (v < 0x10000) {
        out += char(0xE0 | (v >> 12));
        out += char(0x80 | ((v >> 6) & 0x3F));
        out += char(0x80 | (v & 0x3F));
    } else {
        out += char(0xF0 | (v >> 18));
        out += char(0x80 | ((v >> 12) & 0x3F));
        out += char(0x80 | ((v >> 6) & 0x3F));
        out += char(0x80 | (v & 0x3F));
    }
}

std::string Encode(const char16_t* units, size_t count)
{
    std::string out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
            ++i;
        } else {
            // A lone surrogate is kept as its own three bytes, like any other unit.
            AppendUtf8(out, u);
        }
    }
    return out;
}

[[noreturn]] void BadConversion()
{
    throw std::range_error("bad conversion");
}

} // namespace

std::string WideCStrToUtf8(const char16_t* text)
{
    if (!text)
        return {};
    size_t n = 0;
    while (text[n])
        ++n;
    return Encode(text, n);
}

std::string WideToUtf8(const QString& text)
{
    // The length comes from the string, so a zero unit inside it is encoded too, where
    // WideCStrToUtf8 would stop.
    return Encode(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
}

QString Utf8ToWide(std::string_view text)
{
    QString out;
    out.reserve(qsizetype(text.size()));
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i++]);
        if (lead < 0x80) {
            out += QChar(char16_t(lead));
            continue;
        }
        int more;
        char32_t v;
        if (lead >= 0xC0 && lead <= 0xDF) {
            more = 1;
            v = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            v = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF7) {
            more = 3;
            v = lead & 0x07;
        } else {
            BadConversion(); // a continuation byte, or no lead byte at all
        }
        // Checked before the loop, which would otherwise read past the end: a final E2 82 has one
        // byte left where two are needed.
        if (text.size() - i < size_t(more))
            BadConversion();
        for (int k = 0; k < more; ++k) {
            const auto c = static_cast<unsigned char>(text[i++]);
            if (c < 0x80 || c > 0xBF)
                BadConversion();
            v = (v << 6) | (c & 0x3F);
        }
        // Four-byte sequences can exceed the last code point: F4 90 80 80 gives 110000.
        if (v > 0x10FFFF)
            BadConversion();
        if (v < 0x10000) {
            out += QChar(char16_t(v));
        } else {
            // 1F600 leaves F600, whose upper ten bits 3D and lower ten bits 200 give D83D DE00.
            v -= 0x10000;
            out += QChar(char16_t(0xD800 + (v >> 10)));
            out += QChar(char16_t(0xDC00 + (v & 0x3FF)));
        }
    }
    return out;
}
