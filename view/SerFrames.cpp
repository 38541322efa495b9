/*
 * Deletes one frame from an open SER file without a second file. The geometry and count come from
 * the header copy in the state, and everything behind the frame is copied down in frame-sized
 * chunks before the file is cut. The header is written last, once the data is in place.
 */
#include "view/SerFrames.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr qint64 kHeaderSize = 178;
constexpr std::size_t kWidthOffset = 26;
constexpr std::size_t kHeightOffset = 30;
constexpr std::size_t kDepthOffset = 34;
constexpr std::size_t kFrameCountOffset = 38;

std::int32_t ReadInt32(const std::array<std::uint8_t, 178>& header, std::size_t offset)
{
    // Puts the value together from its lowest byte up, so the result doesn't depend on the byte
    // order of the machine.
    const std::uint32_t v = std::uint32_t(header[offset]) | std::uint32_t(header[offset + 1]) << 8
                            | std::uint32_t(header[offset + 2]) << 16 | std::uint32_t(header[offset + 3]) << 24;
    return std::int32_t(v);
}

void WriteInt32(std::array<std::uint8_t, 178>& header, std::size_t offset, std::int32_t value)
{
    for (int i = 0; i < 4; ++i)
        header[offset + std::size_t(i)] = std::uint8_t(std::uint32_t(value) >> (8 * i));
}

bool WriteAt(QFile& file, qint64 position, const char* data, qint64 size)
{
    return file.seek(position) && file.write(data, size) == size;
}

} // namespace

bool DeleteSerFrames(QFile& file, SerState& state)
{
    const qint64 size = file.size();
    if (!file.isOpen() || size < kHeaderSize)
        return false;
    const qint64 width = ReadInt32(state.header, kWidthOffset);
    const qint64 height = ReadInt32(state.header, kHeightOffset);
    const qint64 depth = ReadInt32(state.header, kDepthOffset);
    // A depth above 8 takes two bytes a pixel: 640 x 480 at depth 12 gives 614400 bytes, at depth
    // 8 307200.
    const qint64 frameSize = width * height * (depth > 8 ? 2 : 1);
    const std::int32_t count = ReadInt32(state.header, kFrameCountOffset);
    if (frameSize <= 0 || count < 1 || state.currentFrame < 0)
        return false;

    qint64 start = kHeaderSize + qint64(state.currentFrame) * frameSize;
    qint64 next = start + frameSize;
    if (next < size) {
        std::vector<char> buffer;
        try {
            buffer.resize(std::size_t(frameSize));
        } catch (const std::bad_alloc&) {
            return false;
        }
        // Going upwards keeps this right: each write lands one frame below the chunk just read, on
        // bytes already copied or being deleted. The last chunk may be shorter than a frame.
        while (next < size) {
            const qint64 chunk = std::min(frameSize, size - next);
            if (!file.seek(next) || file.read(buffer.data(), chunk) != chunk)
                return false;
            if (!WriteAt(file, start, buffer.data(), chunk))
                return false;
            start += frameSize;
            next += frameSize;
        }
        if (!file.resize(size - frameSize))
            return false;
        --state.currentFrame;
    } else if (!file.resize(start)) {
        return false;
    }
    WriteInt32(state.header, kFrameCountOffset, count - 1);
    state.frameCount = count - 1;
    const bool written = WriteAt(file, 0, reinterpret_cast<const char*>(state.header.data()), kHeaderSize);
    // flush() stands first so that it runs even when the header write failed.
    return file.flush() && written;
}
