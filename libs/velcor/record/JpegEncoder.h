#pragma once
// JPEG pictures of frames through libavcodec's MJPEG encoder (for the broadcast
// stream). The encoder is set up again when the frame size changes.

#include "libs/velcor/core/Picture.h"

#include <QByteArray>

#include <memory>

namespace velcor {

class JpegEncoder
{
public:
    JpegEncoder();
    ~JpegEncoder();
    JpegEncoder(const JpegEncoder&) = delete;
    JpegEncoder& operator=(const JpegEncoder&) = delete;

    // Empty on failure. quality 1..100.
    QByteArray Encode(const Picture& frame, int quality);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace velcor
