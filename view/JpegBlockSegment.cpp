/*
 * Splices the measurement segment into a JPEG held in memory and saves the result to the same
 * path. The header is walked one segment at a time: each is copied into a new buffer except the
 * old measurement segment, and the place for the new one is noted on the way. From the start of
 * scan on, the bytes are copied unparsed.
 */
#include "view/JpegBlockSegment.h"

#include "libs/tessaro/Tessaro.h"
#include "platform/WholeFile.h"

#include <QFile>

namespace {

constexpr unsigned char kMarker = 0xFF;
constexpr unsigned char kSoi = 0xD8;
constexpr unsigned char kSos = 0xDA;
constexpr unsigned char kApp0 = 0xE0;
constexpr unsigned char kApp9 = 0xE9;
constexpr unsigned char kApp15 = 0xEF;
constexpr char kTag[4] = {'M', 'S', 'M', 'B'};

unsigned char At(const QByteArray& bytes, qsizetype i)
{
    return static_cast<unsigned char>(bytes[i]);
}

QByteArray Segment(const QByteArray& block)
{
    // The length field counts its own two bytes and the tag but not the marker, so a 100-byte
    // block stores 106 and the segment takes 108 bytes.
    const qsizetype length = 2 + 4 + block.size();
    QByteArray segment;
    segment.reserve(2 + length);
    segment.append(char(kMarker)).append(char(kApp9));
    segment.append(char((length >> 8) & 0xFF)).append(char(length & 0xFF));
    segment.append(kTag, 4).append(block);
    return segment;
}

} // namespace

std::optional<QByteArray> ReplaceJpegMeasurementSegment(const QByteArray& jpeg, const QByteArray& block)
{
    if (block.size() > qsizetype(TESSARO_JPEG_MEASUREMENT_LIMIT))
        return std::nullopt;
    if (jpeg.size() < 4 || At(jpeg, 0) != kMarker || At(jpeg, 1) != kSoi)
        return std::nullopt;

    // Walk the header's segments up to the start of scan; every one has a length.
    QByteArray out = jpeg.left(2);
    qsizetype pos = 2;
    // An offset into out, not jpeg, so leaving out an old segment cannot shift it; -1 until a
    // place is known.
    qsizetype insertAt = -1;
    bool leadingApps = true;
    for (;;) {
        if (pos + 4 > jpeg.size() || At(jpeg, pos) != kMarker)
            return std::nullopt;
        const unsigned char marker = At(jpeg, pos + 1);
        if (marker == kSos)
            break;
        if (marker == kMarker || marker == kSoi || (marker >= 0xD0 && marker <= 0xD9) || marker == 0x01)
            return std::nullopt; // fill bytes or markers without length: not what a writer puts here
        // Big-endian and including its own two bytes: 0x01 0x2C means 300, and the segment spans
        // 302 bytes with its marker.
        const qsizetype length = (qsizetype(At(jpeg, pos + 2)) << 8) | At(jpeg, pos + 3);
        if (length < 2 || pos + 2 + length > jpeg.size())
            return std::nullopt;
        const bool app = marker >= kApp0 && marker <= kApp15;
        if (leadingApps && !app) {
            leadingApps = false;
            if (insertAt < 0)
                insertAt = out.size();
        }
        // An APP9 segment with another tag is copied like the rest. Length 6 is the two length
        // bytes plus the tag.
        const bool ours = marker == kApp9 && length >= 6 && jpeg.mid(pos + 4, 4) == QByteArray(kTag, 4);
        if (ours) {
            if (insertAt < 0 || leadingApps)
                insertAt = out.size();
        } else {
            out.append(jpeg.constData() + pos, 2 + length);
        }
        pos += 2 + length;
    }
    // No segment ended the leading run, so the new one goes right before the start of scan.
    if (insertAt < 0)
        insertAt = out.size();
    if (!block.isEmpty())
        out.insert(insertAt, Segment(block));
    out.append(jpeg.constData() + pos, jpeg.size() - pos);
    return out;
}

bool RewriteJpegMeasurementBlock(const QString& path, const QByteArray& block, QString* error)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return false;
    }
    const std::optional<QByteArray> rewritten = ReplaceJpegMeasurementSegment(in.readAll(), block);
    in.close();
    if (!rewritten) {
        if (error)
            *error = QStringLiteral("not a JPEG file");
        return false;
    }
    const WholeFileResult saved = SaveWholeFile(path, *rewritten);
    if (!saved && error)
        *error = saved.text;
    return saved.Ok();
}
