// Opening a picture by URL: which addresses are fetched at all, the cap on what
// one answer may expand to, and a transfer the user cancels.

#include "libs/parlo/parlo.h"
#include "platform/ProfileStore.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestEnvironment.h"
#include "update/CurlLibrary.h"
#include "update/DlGetProgressDlg.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <chrono>
#include <thread>
#include <zlib.h>

namespace {

// A gzip body of `total` zero bytes (a multiple of 1 MiB) made in a moment: each
// MiB is deflated on its own (a full flush), so its compressed form can be
// repeated; about a thousandth of the size it expands to.
QByteArray GzipOfZeros(qint64 total)
{
    const QByteArray chunk(1 << 20, '\0');
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
    const auto deflateChunk = [&] {
        QByteArray out(1 << 16, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.constData()));
        z.avail_in = uInt(chunk.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        deflate(&z, Z_FULL_FLUSH);
        out.resize(out.size() - qsizetype(z.avail_out));
        return out;
    };
    QByteArray gz = deflateChunk(); // with the gzip header
    const QByteArray repeated = deflateChunk();
    deflateEnd(&z);
    const qint64 chunks = total / chunk.size();
    const uLong chunkCrc = crc32(0, reinterpret_cast<const Bytef*>(chunk.constData()), uInt(chunk.size()));
    uLong crc = chunkCrc;
    for (qint64 i = 1; i < chunks; ++i) {
        gz += repeated;
        crc = crc32_combine(crc, chunkCrc, z_off_t(chunk.size()));
    }
    gz += QByteArray("\x03\x00", 2); // an empty last block
    for (const quint32 word : {quint32(crc), quint32(total & 0xFFFFFFFF)})
        for (int shift = 0; shift < 32; shift += 8)
            gz += char((word >> shift) & 0xFF);
    return gz;
}

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class UrlDownloadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(SourceDir() + QStringLiteral("/res/parlo"), QStringLiteral("en"));
        ASSERT_TRUE(m_server.IsListening());
    }
    void TearDown() override { AppProfile().DeleteEntry(QStringLiteral("Settings"), QStringLiteral("DownloadLimitMB")); }

    LocalHttpServer m_server;
};

TEST_F(UrlDownloadTest, OnlyWebAddressesAreFetched)
{
    for (const char* url : {"file:///etc/passwd", "dict://127.0.0.1:1/d:x", "ftp://127.0.0.1:1/x.png"}) {
        QByteArray data;
        const int result = DownloadUrlWithProgress(QString::fromLatin1(url), nullptr, &data);
        EXPECT_EQ(result, CURLE_UNSUPPORTED_PROTOCOL) << url;
        EXPECT_TRUE(data.isEmpty()) << url;
        EXPECT_EQ(DownloadErrorText(result), QStringLiteral("Only http and https addresses can be opened.")) << url;
    }
    // A redirect is not followed, to file:// or anywhere else, and the user hears
    // where it led.
    m_server.SetAnswer("/moved.png", HttpAnswer{302, {}, HttpAnswer::Length::Zero, true, -1, false, 0,
                                                "Location: file:///etc/passwd\r\n"});
    m_server.SetAnswer("/elsewhere.png", HttpAnswer{301, QByteArray("<html>moved</html>"), HttpAnswer::Length::Exact,
                                                    true, -1, false, 0, "Location: /picture.png\r\n"});
    const struct
    {
        const char* path;
        QString target;
    } redirects[] = {
        {"moved.png", QStringLiteral("file:///etc/passwd")},
        {"elsewhere.png", m_server.Url(QStringLiteral("picture.png"))},
    };
    QByteArray data;
    for (const auto& r : redirects) {
        QString text;
        EXPECT_EQ(DownloadUrlWithProgress(m_server.Url(QString::fromLatin1(r.path)), nullptr, &data, &text),
                  kDownloadRedirected)
            << r.path;
        EXPECT_TRUE(data.isEmpty()) << r.path;
        EXPECT_EQ(text, "The server sent this address on to another one, which is not followed:\n" + r.target)
            << r.path;
    }

    m_server.SetAnswer("/picture.png", HttpAnswer{200, QByteArray("picture")});
    EXPECT_EQ(DownloadUrlWithProgress(m_server.Url(QStringLiteral("picture.png")), nullptr, &data), 0);
    EXPECT_EQ(data, "picture");
}

TEST_F(UrlDownloadTest, AnAnswerThatExpandsWithoutEndStopsAtTheCap)
{
    // 4 MB on the wire, 4 GiB decoded; the cap set to 64 MB in the profile.
    const qint64 expanded = qint64(4) << 30;
    const QByteArray gz = GzipOfZeros(expanded);
    ASSERT_LT(gz.size(), 5 << 20);
    m_server.SetAnswer("/bomb.png", HttpAnswer{200, gz, HttpAnswer::Length::Exact, true, -1, false, 0,
                                               "Content-Encoding: gzip\r\n"});
    AppProfile().WriteInt(QStringLiteral("Settings"), QStringLiteral("DownloadLimitMB"), 64);

    const long before = PeakKilobytes();
    QByteArray data;
    const int result = DownloadUrlWithProgress(m_server.Url(QStringLiteral("bomb.png")), nullptr, &data);
    EXPECT_EQ(result, kDownloadTooLarge);
    EXPECT_TRUE(data.isEmpty());
    EXPECT_EQ(DownloadErrorText(result), QStringLiteral("The download was stopped: it is larger than 64 MB."));
    // The cap, the block's growth beyond it, the compressed body: far below 4 GiB.
    EXPECT_LT(PeakKilobytes() - before, 400L * 1024);

    // Below the cap the same kind of answer arrives whole.
    m_server.SetAnswer("/small.png", HttpAnswer{200, GzipOfZeros(8 << 20), HttpAnswer::Length::Exact, true, -1,
                                                false, 0, "Content-Encoding: gzip\r\n"});
    EXPECT_EQ(DownloadUrlWithProgress(m_server.Url(QStringLiteral("small.png")), nullptr, &data), 0);
    EXPECT_EQ(data.size(), 8 << 20);
}

// Cancelled while the body streams in, the transfer is a cancel whichever of
// libcurl's callbacks sees it first (the write callback's refusal is a write
// error to libcurl), never a failed download.
TEST_F(UrlDownloadTest, ATransferCancelledWhileDataArriveIsCancelled)
{
    HttpAnswer large;
    large.body = QByteArray(256 << 20, 'x');
    m_server.SetAnswer("/large.png", large);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        DlGetJob job;
        job.url = m_server.Url(QStringLiteral("large.png")).toLocal8Bit();
        job.thread = std::thread(&RunDownload, &job);
        const int before = m_server.Requests();
        for (int waited = 0; m_server.Requests() == before && waited < 5000; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        job.cancel.store(1);
        job.thread.join();
        EXPECT_EQ(job.result, kDownloadAborted);
    }
}

} // namespace
