/*
 * Converts between dialog text and numbers or bytes. The functions share no state, and each one
 * trims its input first where it takes text. They differ in how they meet bad text: ParseHex and
 * ParseAdOffset report it in their result, while ParseHexBuffer turns it into zeros and cannot
 * fail.
 */
#include "core/ServiceInput.h"

namespace service {

std::optional<std::uint32_t> ParseHex(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0u;
    bool ok = false;
    const qulonglong value = trimmed.toULongLong(&ok, 16);
    // Parsing in 64 bits lets a number just too large be seen rather than cut: "100000000" parses
    // as 2^32 and is refused here.
    if (!ok || value > 0xFFFFFFFFull)
        return std::nullopt;
    return std::uint32_t(value);
}

namespace {
int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return 0;
}
} // namespace

std::vector<std::uint8_t> ParseHexBuffer(const QString& text, std::size_t length)
{
    const QString trimmed = text.trimmed();
    std::vector<std::uint8_t> bytes(length, 0);
    // Stops at the shorter of buffer and text: "abc" with length 3 gives ab, c0, 00, and
    // characters beyond the buffer are ignored.
    for (std::size_t i = 0; i < length && 2 * i < std::size_t(trimmed.size()); ++i) {
        const int high = HexDigit(trimmed[qsizetype(2 * i)]);
        const int low = 2 * i + 1 < std::size_t(trimmed.size()) ? HexDigit(trimmed[qsizetype(2 * i + 1)]) : 0;
        bytes[i] = std::uint8_t(high << 4 | low);
    }
    return bytes;
}

QString FormatHexBuffer(const std::uint8_t* bytes, std::size_t count)
{
    QString text;
    text.reserve(qsizetype(count * 2));
    for (std::size_t i = 0; i < count; ++i)
        text += QString::asprintf("%02x", unsigned(bytes[i]));
    return text;
}

OffsetInput ParseAdOffset(const QString& text)
{
    OffsetInput input;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        input.offset = -32768;
        return input;
    }
    bool ok = false;
    const long long value = trimmed.toLongLong(&ok, 10);
    if (!ok) {
        input.error = OffsetError::Input;
        return input;
    }
    // The range test sees only the low half: 65537 becomes 1 and is accepted, 40000 becomes -25536
    // and is refused.
    const int low = std::int16_t(std::uint16_t(value & 0xFFFF));
    if (low < -255 || low > 255) {
        input.error = OffsetError::Range;
        return input;
    }
    input.offset = low;
    input.store = true;
    return input;
}

} // namespace service
