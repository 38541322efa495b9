/*
 * Converts text between QString's UTF-16 and UTF-8 bytes in both directions, for characters inside
 * and outside the basic plane, and checks that malformed UTF-8 raises an exception.
 */
#include "core/TextConversion.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(TextConversion, BasicPlaneTextRoundTrips)
{
    const QString text = QString::fromUtf8("Größe");
    const std::string bytes = WideToUtf8(text);
    EXPECT_EQ(bytes, std::string("\x47\x72\xC3\xB6\xC3\x9F\x65"));
    EXPECT_EQ(Utf8ToWide(bytes), text);
    EXPECT_EQ(WideCStrToUtf8(u"Größe"), bytes);
    EXPECT_EQ(WideToUtf8(QString(QChar(0x20AC))), "\xE2\x82\xAC");
}

TEST(TextConversion, SupplementaryCharactersUseFourBytes)
{
    const QString smile = QString::fromUcs4(U"\U0001F600");
    EXPECT_EQ(WideToUtf8(smile), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToWide("\xF0\x9F\x98\x80"), smile);
}

TEST(TextConversion, MalformedInputRaisesBadConversion)
{
    // A lone continuation byte, a lead byte without its continuation, a cut sequence, a code point
    // above U+10FFFF, a byte UTF-8 never uses, and a cut sequence after good text.
    const char* bad[] = {"\x9F", "\xC3\x41", "\xE2\x82", "\xF4\x90\x80\x80", "\xFF", "ok\xC3"};
    for (const char* b : bad) {
        try {
            Utf8ToWide(b);
            ADD_FAILURE() << "accepted " << b;
        } catch (const std::range_error& e) {
            EXPECT_STREQ(e.what(), "bad conversion");
        }
    }
}

} // namespace
