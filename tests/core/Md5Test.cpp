/*
 * Runs the MD5 routines through their init, update, final sequence and checks known digests, input
 * handed over in pieces, and the context left behind by the final call. Digest performs the
 * sequence for a list of pieces and gives lowercase hex, so two of the tests can compare plain
 * strings.
 */
#include "core/Md5.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <vector>

namespace {

QByteArray Digest(const std::vector<QByteArray>& pieces)
{
    Md5Context ctx;
    Md5Init(&ctx);
    for (const QByteArray& p : pieces)
        Md5Update(&ctx, p.constData(), std::uint32_t(p.size()));
    std::uint8_t out[16];
    Md5Final(out, &ctx);
    return QByteArray(reinterpret_cast<const char*>(out), 16).toHex();
}

TEST(Md5, KnownDigests)
{
    // An empty list means no update call at all, so final follows init directly.
    EXPECT_EQ(Digest({}), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Digest({"abc"}), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Digest({"message digest"}), "f96b697d7cb7938d525a2f31aaf161d0");
    EXPECT_EQ(Digest({"12345678901234567890123456789012345678901234567890123456789012345678901234567890"}),
              "57edf4a22be3c955ac49da2e2107b67a");
}

TEST(Md5, PiecesGiveTheSameDigestAsOneUpdate)
{
    QByteArray data;
    for (int i = 0; i < 1000; ++i)
        data += char((i * 131 + 7) & 0xFF);
    const QByteArray whole = Digest({data});
    // 872 is 13 * 64 + 40, so the last 128 bytes arrive while 40 bytes of an unfinished block are
    // pending.
    for (int piece : {1, 63, 64, 872}) {
        std::vector<QByteArray> pieces;
        for (int at = 0; at < data.size(); at += piece)
            pieces.push_back(data.mid(at, piece));
        EXPECT_EQ(Digest(pieces), whole) << "pieces of " << piece;
    }
}

TEST(Md5, FinalClearsTheContext)
{
    Md5Context ctx;
    Md5Init(&ctx);
    Md5Update(&ctx, "abc", 3);
    std::uint8_t out[16];
    Md5Final(out, &ctx);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&ctx);
    for (size_t i = 0; i < sizeof ctx; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
}

} // namespace
