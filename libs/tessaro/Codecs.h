#pragma once
// The formats' readers and writers, one object each, and how a file finds its own.

#include "libs/tessaro/ImageCodec.h"

namespace tessaro {

const ImageCodec& BmpCodec();
const ImageCodec& JpegCodec();
const ImageCodec& PngCodec();
const ImageCodec& TiffCodec();
const ImageCodec& GifCodec();
const ImageCodec& PnmCodec();
const ImageCodec& WebpCodec();
const ImageCodec& Jpeg2000Codec();
const ImageCodec& DngCodec();
const ImageCodec& CameraRawCodec();
const ImageCodec& TftCodec();

// JPEG writing with a given quality (1-100), shared with the ".tft" JPEG variant.
bool EncodeJpeg(EncodeJob& job, int quality);

// Camera raw files (and DNG files of other cameras) through LibRaw, developed
// with the camera's white balance into 48-bit colour.
bool DecodeWithLibRaw(DecodeJob& job);

// The codec that writes a format id; null for ids without a writer.
const ImageCodec* CodecForFormat(int format);
// The codec whose signature starts the bytes. The name's extension settles what
// the bytes alone cannot: a ".tft" plain bitmap is a BMP to everyone else, and
// camera raw files are often TIFF files.
const ImageCodec* CodecForContent(Bytes bytes, const QString& extension);

} // namespace tessaro
