/*
 * Finds the codec for a format id or for a file's bytes. Both functions return references to the
 * shared codec objects as pointers, so callers own nothing, and null means that no codec fits.
 */
#include "libs/tessaro/Codecs.h"

#include "libs/tessaro/Tessaro.h"

namespace tessaro {

const ImageCodec* CodecForFormat(int format)
{
    switch (format) {
    case TESSARO_FMT_BMP: return &BmpCodec();
    case TESSARO_FMT_JPEG: return &JpegCodec();
    case TESSARO_FMT_PNG: return &PngCodec();
    case TESSARO_FMT_TIFF: return &TiffCodec();
    case TESSARO_FMT_GIF: return &GifCodec();
    case TESSARO_FMT_PNM: return &PnmCodec();
    case TESSARO_FMT_WEBP: return &WebpCodec();
    case TESSARO_FMT_JPEG2000: return &Jpeg2000Codec();
    case TESSARO_FMT_DNG: return &DngCodec();
    case TESSARO_FMT_TFT: return &TftCodec();
    case TESSARO_FMT_CAMERA_RAW: return &CameraRawCodec();
    default: return nullptr;
    }
}

const ImageCodec* CodecForContent(Bytes bytes, const QString& extension)
{
    const int named = Tessaro_GetExtFmt(extension);
    // A name alone is not enough here: if the signature does not match, the search below goes on.
    if (named == TESSARO_FMT_TFT && TftCodec().Recognizes(bytes))
        return &TftCodec();
    // The extension decides alone, because the camera raw codec recognizes no bytes.
    if (named == TESSARO_FMT_CAMERA_RAW)
        return &CameraRawCodec();
    // DNG before TIFF: a DNG file is a TIFF file with a DNG version tag.
    static const ImageCodec* const kBySignature[] = {
        &JpegCodec(), &PngCodec(), &DngCodec(), &TiffCodec(), &BmpCodec(), &GifCodec(),
        &WebpCodec(), &Jpeg2000Codec(), &PnmCodec(), &TftCodec(),
    };
    for (const ImageCodec* codec : kBySignature)
        if (codec->Recognizes(bytes))
            return codec;
    return nullptr;
}

} // namespace tessaro
