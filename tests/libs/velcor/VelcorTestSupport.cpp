/*
 * Supplies the tests with recorded notices, grabbed frames, reference pixels, test videos and a
 * small MJPEG server. TestPattern ties them together: PatternRows, MakePatternVideo and the server
 * all render a frame from its number alone, so what comes back through the library can be compared
 * with pixels computed here. Grab allocates an image of the current size and fills it, and
 * MaxDifference measures it against such rows. Separate ffmpeg and ffprobe processes write and
 * examine the files. The server works on its own thread and is told to stop through an atomic
 * flag.
 */
#include "tests/libs/velcor/VelcorTestSupport.h"

#include "libs/velcor/core/Picture.h"
#include "libs/velcor/sources/TestPattern.h"
#include "platform/ThreadHandOff.h"
#include "tests/support/EventLoop.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace velcor_test {

LRESULT NoticeLog::OnMessage(Message& m)
{
    notices.push_back({m.id, m.wParam, m.lParam});
    return 0;
}

int NoticeLog::Count(UINT id) const
{
    return int(std::count_if(notices.begin(), notices.end(), [id](const Notice& n) { return n.id == id; }));
}

const Notice* NoticeLog::Last(UINT id) const
{
    // Searches from the newest notice back. The pointer leads into the vector, so a notice
    // arriving later may invalidate it: copy the entry before events are delivered again.
    for (auto it = notices.rbegin(); it != notices.rend(); ++it)
        if (it->id == id)
            return &*it;
    return nullptr;
}

void RunStateRoadTail(HVELCOR h)
{
    // Each change must show at once: the state is read right after the call, with no waiting in
    // between.
    EXPECT_EQ(velcor_put_state(h, 2), 0);
    EXPECT_EQ(velcor_get_state(h), 2);
    EXPECT_EQ(velcor_put_state(h, 1), 0);
    EXPECT_EQ(velcor_get_state(h), 1);
    EXPECT_EQ(velcor_stop(h, 0), 0);
    EXPECT_EQ(velcor_get_state(h), 3);
}


DibHandle Grab(HVELCOR h, int format, VelcorFrameInfo* info, bool still)
{
    int w = 0, hh = 0;
    // The size is asked first because the image must be allocated before the grab. A still and the
    // video can differ in size, so each has its own query.
    const bool sized = still ? velcor_still_size(h, &w, &hh) != 0 : velcor_video_size(h, &w, &hh) != 0;
    if (!sized)
        return nullptr;
    const int bits = format == VELCOR_FORMAT_RGB48 ? 48 : 24;
    // Rows of a packed image are padded to 4 bytes, so the size comes from the stride and not from
    // w * 3: 333 pixels at 24 bits take 1000 bytes, not 999.
    const std::size_t bytes = DibStride(w, bits) * std::size_t(hh);
    DibHandle dib(DibAllocate(sizeof(BITMAPINFOHEADER) + bytes));
    if (!dib)
        return nullptr;
    // Takes the frame's details when the caller passed no place for them.
    VelcorFrameInfo local{};
    if (velcor_grab(h, dib.get(), info ? info : &local, std::uint32_t(bytes), format, still ? 1 : 0, 0, 0, 0, 0) < 0)
        return nullptr;
    return dib;
}

std::vector<std::uint8_t> PatternRows(int width, int height, std::uint32_t sequence)
{
    velcor::Picture frame(width, height, 8);
    velcor::TestPattern pattern;
    pattern.Render(frame, sequence);
    // Copies the whole buffer with its row padding and storage order, so that it lines up byte for
    // byte with a 24-bit packed image of the same size.
    return std::vector<std::uint8_t>(frame.Data(), frame.Data() + frame.Bytes());
}

int MaxDifference(const PackedDib* dib, const std::vector<std::uint8_t>& rows)
{
    // 256 is more than two bytes can differ, so a missing image, another depth or another size
    // fails any tolerance up to 255.
    if (!dib || dib->biBitCount != 24)
        return 256;
    const std::size_t stride = DibStride(dib);
    // Checked before the loops, which index rows with the image's own stride and height and would
    // otherwise read past its end.
    if (rows.size() != stride * std::size_t(dib->biHeight))
        return 256;
    const std::uint8_t* bits = DibBits(dib);
    int worst = 0;
    for (int y = 0; y < dib->biHeight; ++y)
        for (int i = 0; i < dib->biWidth * 3; ++i)
            worst = std::max(worst, std::abs(int(bits[stride * y + i]) - int(rows[stride * y + i])));
    return worst;
}

bool SamePixels(const PackedDib* dib, const std::vector<std::uint8_t>& rows, int tolerance)
{
    return MaxDifference(dib, rows) <= tolerance;
}

bool MakePatternVideo(const QString& path, int width, int height, int frames, int rate, const QStringList& codecArgs)
{
    QProcess ffmpeg;
    // Raw video has no header, so pixel format, size and rate must be given before the input they
    // describe. The codec arguments follow it and thus apply to the output file.
    QStringList args = {"-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgr24", "-s",
                        QStringLiteral("%1x%2").arg(width).arg(height), "-r", QString::number(rate), "-i", "-"};
    args << codecArgs << path;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    if (!ffmpeg.waitForStarted())
        return false;
    velcor::Picture frame(width, height, 8);
    velcor::TestPattern pattern;
    for (int i = 0; i < frames; ++i) {
        pattern.Render(frame, std::uint32_t(i));
        // Exactly width * 3 bytes go out for each row, as raw bgr24 video has no padding; padded
        // rows would shift every following one.
        for (int y = 0; y < height; ++y) // rawvideo rows run top to bottom
            ffmpeg.write(reinterpret_cast<const char*>(frame.Row(y)), qint64(width) * 3);
        // QProcess only queues what is written. Waiting here passes data on to ffmpeg while the
        // frames are being made.
        ffmpeg.waitForBytesWritten(-1);
    }
    // Marks the end of the input. Without it ffmpeg would wait for more frames and the wait below
    // would run into its limit.
    ffmpeg.closeWriteChannel();
    return ffmpeg.waitForFinished(60000 * kSlowBuildFactor) && ffmpeg.exitCode() == 0;
}

QString Probe(const QString& path, const QString& field)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                                            "stream=" + field, "-of", "default=noprint_wrappers=1:nokey=1", path});
    // A program that did not start and one that ran out of time both give an empty string.
    if (!probe.waitForFinished(60000 * kSlowBuildFactor))
        return {};
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

Decoded DecodeWithFfmpeg(const QString& path)
{
    QProcess ffmpeg;
    // Frames keep the file's own time stamps: recordings carry each frame's capture
    // time, and a frame rate guessed from them would fold close frames onto one
    // time in the null output, which it reports as an error of the file.
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-nostdin", "-i", path, "-fps_mode", "passthrough",
                                            "-enc_time_base", "-1", "-f", "null", "-"});
    Decoded result;
    if (!ffmpeg.waitForFinished(120000 * kSlowBuildFactor))
        return result;
    // The exit code means nothing after a crash, so that becomes -1, the same value a time-out
    // leaves in place.
    result.exitCode = ffmpeg.exitStatus() == QProcess::NormalExit ? ffmpeg.exitCode() : -1;
    result.errors = QString::fromUtf8(ffmpeg.readAllStandardError()).trimmed();
    return result;
}

MjpegTestServer::MjpegTestServer(int width, int height, int frames, int rate)
    : m_width(width), m_height(height), m_frames(frames), m_rate(rate)
{
    // Close-on-exec keeps child processes such as ffmpeg from inheriting the listening socket.
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname reads back below; tests running
    // side by side cannot collide.
    address.sin_port = 0;
    ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_listen, 4);
    socklen_t length = sizeof address;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // Started last, when the socket is listening and the port is known, so a client may connect as
    // soon as the constructor returns.
    m_thread = std::thread([this] { Run(); });
}

MjpegTestServer::~MjpegTestServer()
{
    // Set before the shutdown, which can wake Run's poll: Run must then find the flag set. The
    // socket is closed only after the join, so the thread never uses a closed descriptor.
    m_stop = true;
    ::shutdown(m_listen, SHUT_RDWR);
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_listen);
}

void MjpegTestServer::Run()
{
    pollfd p{m_listen, POLLIN, 0};
    // Waits in slices of 100 ms so that the stop flag is noticed. Only a time-out returns 0; a
    // connection or an error ends the loop.
    while (!m_stop && ::poll(&p, 1, 100) == 0) {
    }
    if (m_stop)
        return;
    const int client = ::accept(m_listen, nullptr, nullptr);
    if (client < 0)
        return;
    char request[4096];
    (void)::recv(client, request, sizeof request, 0);
    // No length is given for the whole reply, so under HTTP/1.0 closing the connection is what
    // ends it.
    const QByteArray header = "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=testframe\r\n\r\n";
    ::send(client, header.constData(), std::size_t(header.size()), MSG_NOSIGNAL);
    velcor::Picture frame(m_width, m_height, 8);
    velcor::TestPattern pattern;
    for (int i = 0; i < m_frames && !m_stop; ++i) {
        pattern.Render(frame, std::uint32_t(i));
        QImage image(m_width, m_height, QImage::Format_RGB888);
        for (int y = 0; y < m_height; ++y) {
            const std::uint8_t* in = frame.Row(y);
            std::uint8_t* out = image.scanLine(y);
            for (int x = 0; x < m_width; ++x) {
                // The pattern stores blue first and Format_RGB888 red first, so the outer bytes
                // change places: 10, 20, 30 becomes 30, 20, 10.
                out[x * 3] = in[x * 3 + 2];
                out[x * 3 + 1] = in[x * 3 + 1];
                out[x * 3 + 2] = in[x * 3];
            }
        }
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 100);
        const QByteArray part = "--testframe\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                                QByteArray::number(jpeg.size()) + "\r\n\r\n" + jpeg + "\r\n";
        // MSG_NOSIGNAL turns a client that has hung up into an error return; the SIGPIPE sent
        // otherwise would end the test program.
        if (::send(client, part.constData(), std::size_t(part.size()), MSG_NOSIGNAL) < 0)
            break;
        ++m_sent;
        // A rate of 25 sleeps 40 ms on top of rendering and encoding, so the real pace is somewhat
        // slower. The rate must not be 0.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000 / m_rate));
    }
    // The stream stops here, as a camera that goes away would.
    ::close(client);
}

} // namespace velcor_test
