// The service dialogs' text fields.

#include "core/ServiceInput.h"

#include <gtest/gtest.h>

using namespace service;

TEST(ServiceInput, HexFieldsAndBuffers)
{
    // Empty text is the value 0, while a wrong digit or a number above 32 bits gives no value, so
    // a caller can tell a zero from an error.
    EXPECT_EQ(ParseHex(QStringLiteral(" a0 ")), 0xa0u);
    EXPECT_EQ(ParseHex(QString()), 0u);
    EXPECT_EQ(ParseHex(QStringLiteral("FFFFFFFF")), 0xFFFFFFFFu);
    EXPECT_FALSE(ParseHex(QStringLiteral("xyz")));
    EXPECT_FALSE(ParseHex(QStringLiteral("12g")));
    EXPECT_FALSE(ParseHex(QStringLiteral("100000000"))) << "beyond 32 bits";

    // Digits fill the bytes in pairs from the left: a lone 1 is a high half and gives 0x10.
    // Missing bytes are zero, surplus digits are dropped, and text that is not hex gives zeros,
    // not an error.
    EXPECT_EQ(ParseHexBuffer(QStringLiteral("1"), 1), (std::vector<std::uint8_t>{0x10}));
    EXPECT_EQ(ParseHexBuffer(QStringLiteral("zz"), 1), (std::vector<std::uint8_t>{0x00}));
    EXPECT_EQ(ParseHexBuffer(QStringLiteral(" 01ab00ff "), 4), (std::vector<std::uint8_t>{0x01, 0xab, 0x00, 0xff}));
    EXPECT_EQ(ParseHexBuffer(QStringLiteral("01AB"), 3), (std::vector<std::uint8_t>{0x01, 0xab, 0x00}));
    EXPECT_EQ(ParseHexBuffer(QStringLiteral("01ab00ff"), 2), (std::vector<std::uint8_t>{0x01, 0xab}));
    const std::uint8_t bytes[] = {0x01, 0xab, 0x00, 0xff};
    EXPECT_EQ(FormatHexBuffer(bytes, 4), "01ab00ff");
}

TEST(ServiceInput, AdOffset)
{
    // Empty text is no error but is not to be stored. 65526 passes the range check because its low
    // 16 bits, read as signed, are 65526 - 65536 = -10.
    const struct { const char* text; OffsetError error; int offset; bool store; } cases[] = {
        {"-10", OffsetError::None, -10, true},   {" 255 ", OffsetError::None, 255, true},
        {"300", OffsetError::Range, 0, false},   {"12x", OffsetError::Input, 0, false},
        {"", OffsetError::None, -32768, false},  {"65526", OffsetError::None, -10, true}, // low 16 bits
    };
    for (const auto& c : cases) {
        const OffsetInput in = ParseAdOffset(QString::fromLatin1(c.text));
        EXPECT_EQ(in.error, c.error) << c.text;
        // After an error the offset and the store flag are not compared, so callers should look at
        // the error first.
        if (c.error == OffsetError::None) {
            EXPECT_EQ(in.offset, c.offset) << c.text;
            EXPECT_EQ(in.store, c.store) << c.text;
        }
    }
}
