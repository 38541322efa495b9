#pragma once
// Reading and writing the texts of the service dialogs: hexadecimal request
// fields and buffers of the vendor request, the decimal A/D offset.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace service {

// A trimmed hexadecimal number; empty is 0. Characters left after the number (or
// a number that does not fit 32 bits) give nothing.
std::optional<std::uint32_t> ParseHex(const QString& text);

// The buffer text, trimmed, two characters a byte from its start: the first the
// high four bits, the second the low four; a character that is no hexadecimal
// digit, and a missing second character, count as 0. Exactly `length` bytes.
std::vector<std::uint8_t> ParseHexBuffer(const QString& text, std::size_t length);

// Two lower-case hexadecimal digits a byte, without separators.
QString FormatHexBuffer(const std::uint8_t* bytes, std::size_t count);

// The largest buffer a vendor request may ask for.
constexpr std::uint32_t kMaxVendorLength = 65536;

enum class OffsetError { None, Input, Range };
struct OffsetInput
{
    OffsetError error = OffsetError::None;
    int offset = 0; // sent to the camera
    bool store = false; // kept as the last offset set
};
// The A/D offset: empty sends -32768 and stores nothing; otherwise a decimal
// number whose low 16 bits, taken as signed, lie within -255..255.
OffsetInput ParseAdOffset(const QString& text);

} // namespace service
