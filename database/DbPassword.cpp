/*
 * Converts a password to the hexadecimal text kept in the profile and back. Both directions share
 * one XOR pass whose key byte depends on the position alone, so the same function scrambles and
 * restores. Encoding scrambles the bytes before writing digits; decoding reads the digits first,
 * then unscrambles and stops at the terminating NUL.
 */
#include "database/DbPassword.h"

#include <QByteArray>

#include <vector>

namespace {

// The key: a fixed alphabet of 64 characters (with its terminating NUL) and five
// byte constants. Values stored with another key cannot be read back.
constexpr char16_t kAlphabet[] = u"Qm7ZtR2xLw9cVbN4yHs0KdPf8gJa1EoU6rTnXi3ueCzG5kWvYlBhqSpMjDF-IA_O";
static_assert(std::size(kAlphabet) == 65);
constexpr unsigned char C1 = 0x5B;
constexpr unsigned char C2 = 0x21;
constexpr unsigned char C3 = 0xC6;
constexpr unsigned char C4 = 0x3D;
constexpr unsigned char C5 = 0x94;

// Mixes the low eight bits of the position with two alphabet characters, one counted from the
// front and one from the end. The sequence repeats after 256 bytes.
unsigned char KeyByte(std::size_t position)
{
    const unsigned char i = static_cast<unsigned char>(position & 0xFF);
    const std::size_t j = position % 64;
    const auto a = static_cast<unsigned char>(kAlphabet[j] & 0xFF);
    // At j = 0 this reads index 64, the terminating NUL, which is why the array size is asserted
    // to be 65.
    const auto b = static_cast<unsigned char>(kAlphabet[64 - j] & 0xFF);
    unsigned char t = static_cast<unsigned char>(((i & a) | ((i ^ 1) & ~a)) & (i ^ C1));
    t = static_cast<unsigned char>(t | ((i | C2) & (i ^ C3)));
    t = static_cast<unsigned char>(t ^ b ^ i ^ C4);
    t = static_cast<unsigned char>(t | (i ^ C1));
    return static_cast<unsigned char>(t ^ (i | C5));
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // Any other character, uppercase digits included, counts as 0.
    return 0;
}

} // namespace

void ScramblePasswordBytes(unsigned char* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] ^= KeyByte(i);
}

QString EncodeStoredPassword(const QString& password)
{
    std::vector<unsigned char> bytes;
    bytes.reserve(std::size_t(password.size()) * 2 + 2);
    for (const QChar c : password) {
        // Low byte first: the letter A, 0x0041, gives 41 00 before scrambling.
        bytes.push_back(static_cast<unsigned char>(c.unicode() & 0xFF));
        bytes.push_back(static_cast<unsigned char>(c.unicode() >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    ScramblePasswordBytes(bytes.data(), bytes.size());
    // 62 characters make 126 bytes and 252 digits, which pass; 63 make 128 bytes and 256 digits,
    // which do not.
    if (bytes.size() * 2 >= 256)
        return QStringLiteral("length = %1, too long").arg(bytes.size());
    static constexpr char digits[] = "0123456789abcdef";
    QString stored;
    stored.reserve(qsizetype(bytes.size()) * 2);
    for (const unsigned char byte : bytes) {
        stored += QLatin1Char(digits[byte >> 4]);
        stored += QLatin1Char(digits[byte & 0xF]);
    }
    return stored;
}

QString DecodeStoredPassword(const QString& stored)
{
    const QByteArray text = stored.toLatin1();
    // An odd last digit is dropped: five digits give two bytes.
    std::vector<unsigned char> bytes(std::size_t(text.size() / 2));
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(HexValue(text[qsizetype(2 * i)]) << 4
                                              | HexValue(text[qsizetype(2 * i + 1)]));
    ScramblePasswordBytes(bytes.data(), bytes.size());
    QString password;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = char16_t(bytes[i] | bytes[i + 1] << 8);
        if (unit == 0)
            break;
        password += QChar(unit);
    }
    return password;
}
