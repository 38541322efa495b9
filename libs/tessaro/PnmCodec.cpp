// Portable anymaps (P1 to P6): bilevel, grey and colour, plain and raw, 8 and 16
// bits. A maximum value of 1023, 4095 or 16383 is the full scale of the 30-, 36-
// and 42-bit forms, so those images keep their samples exactly.

#include "libs/tessaro/Codecs.h"

#include "libs/tessaro/SaveSource.h"
#include "libs/tessaro/Tessaro.h"

#include <cstring>
#include <string>

namespace tessaro {
namespace {

// A forward-only cursor over the file. Decode reads the header through it and, in the plain kinds,
// goes on to read each sample from the same place; the raw kinds only take its position once the
// header has ended.
class Tokenizer
{
public:
    explicit Tokenizer(Bytes data, std::size_t start) : m_data(data), m_pos(start) {}

    // The next whitespace-separated number, skipping comments; false at the end or
    // on anything that is not a digit.
    bool Number(std::uint32_t* out, bool singleDigit = false)
    {
        SkipSpace();
        if (m_pos >= m_data.size() || m_data[m_pos] < '0' || m_data[m_pos] > '9')
            return false;
        // The check after each digit keeps v within 32 bits before the next multiplication, so 64
        // bits cannot overflow however long the number is. On failure the caller's value is left
        // unset.
        std::uint64_t v = 0;
        do {
            v = v * 10 + (m_data[m_pos++] - '0');
            if (v > 0xFFFFFFFFu)
                return false;
        } while (!singleDigit && m_pos < m_data.size() && m_data[m_pos] >= '0' && m_data[m_pos] <= '9');
        *out = std::uint32_t(v);
        return true;
    }
    // Past the one whitespace byte that ends a raw file's header.
    bool EndHeader()
    {
        // Exactly one byte is skipped, because the next may be a sample that happens to equal a
        // space or '#'.
        if (m_pos >= m_data.size() || !IsSpace(m_data[m_pos]))
            return false;
        ++m_pos;
        return true;
    }
    std::size_t Position() const { return m_pos; }

private:
    static bool IsSpace(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
    void SkipSpace()
    {
        while (m_pos < m_data.size()) {
            if (m_data[m_pos] == '#') {
                // Stops on the line end, which the whitespace branch then takes.
                while (m_pos < m_data.size() && m_data[m_pos] != '\n' && m_data[m_pos] != '\r')
                    ++m_pos;
            } else if (IsSpace(m_data[m_pos])) {
                ++m_pos;
            } else {
                break;
            }
        }
    }

    Bytes m_data;
    std::size_t m_pos;
};

// Bits per pixel of the decoded image. Grey above 255 gets a three-sample form too, as there is no
// deep grey one: 4095 gives 36 for grey and colour alike, while 1000 gives 48 and has its samples
// scaled.
int OutputBits(bool colour, std::uint32_t maxValue)
{
    if (maxValue <= 255)
        return colour ? 24 : 8;
    if (maxValue == 1023)
        return 30;
    if (maxValue == 4095)
        return 36;
    if (maxValue == 16383)
        return 42;
    return 48;
}

class Pnm final : public ImageCodec
{
public:
    int Format() const override { return TESSARO_FMT_PNM; }

    bool Recognizes(Bytes h) const override
    {
        return h.size() >= 3 && h[0] == 'P' && h[1] >= '1' && h[1] <= '6' &&
               (h[2] == ' ' || h[2] == '\t' || h[2] == '\n' || h[2] == '\r' || h[2] == '#');
    }

    bool Decode(DecodeJob& job) const override
    {
        // Once this passes, the second byte is known to be a digit from 1 to 6.
        if (!Recognizes(job.input))
            return job.Fail(job.input.size() < 3 ? TruncatedText() : QStringLiteral("not a PNM file"));
        const int kind = job.input[1] - '0';
        const bool bitmap = kind == 1 || kind == 4;
        const bool colour = kind == 3 || kind == 6;
        const bool raw = kind >= 4;
        Tokenizer t(job.input, 2);
        // Bitmaps have no maximum in their header, so the 1 stays and passes the range test below.
        std::uint32_t width = 0, height = 0, maxValue = 1;
        if (!t.Number(&width) || !t.Number(&height) || (!bitmap && !t.Number(&maxValue)))
            return job.Fail(TruncatedText());
        // Zero would become a divisor in scale, and more than 65535 does not fit the two bytes of
        // a raw sample.
        if (maxValue == 0 || maxValue > 65535)
            return job.Fail(UnsupportedDepthText());
        if (raw && !t.EndHeader())
            return job.Fail(TruncatedText());
        const int outBits = bitmap ? 1 : OutputBits(colour, maxValue);
        if (!job.CheckImageSize(width, height, outBits))
            return false;
        const int channels = colour ? 3 : 1;
        const std::size_t sampleBytes = maxValue > 255 ? 2 : 1;
        if (raw) {
            // The whole raw raster is measured here, so the row loop can read it without bounds
            // checks. A bitmap of 10 by 3 needs 2 * 3 = 6 bytes, a colour image of that size with
            // maximum 1000 needs 10 * 3 * 3 * 2 = 180. Plain files are checked number by number
            // instead.
            const std::uint64_t need = bitmap ? std::uint64_t((width + 7) / 8) * height
                                              : std::uint64_t(width) * height * channels * sampleBytes;
            if (need > job.input.size() - t.Position())
                return job.Fail(TruncatedText());
        }
        PackedDib* dib = job.CreateImage(width, height, outBits);
        if (!dib)
            return false;
        // The job owns the image from here, so the failure returns in the loop have nothing to
        // free.
        job.image.reset(dib);
        if (!colour)
            job.info->monoSwitch = 1;
        if (bitmap) {
            // In a bitmap 1 is black.
            dib->biClrUsed = 2;
            DibColorTable(dib)[0] = {255, 255, 255, 0};
            DibColorTable(dib)[1] = {0, 0, 0, 0};
        }
        const std::uint8_t* data = job.input.data() + t.Position();
        // 30 bits give 1023 and 48 give 65535. The value means nothing for bitmaps, whose rows
        // never reach scale.
        const int fullScale = outBits == 24 || outBits == 8 ? 255 : (1 << (outBits / 3)) - 1;
        // Samples above the maximum are clamped, the rest rounded to nearest: 50 of 100 becomes
        // (50 * 255 + 50) / 100 = 128.
        auto scale = [&](std::uint32_t v) -> std::uint32_t {
            v = std::min(v, maxValue);
            return maxValue == std::uint32_t(fullScale) ? v
                                                        : std::uint32_t((std::uint64_t(v) * fullScale + maxValue / 2) / maxValue);
        };
        for (std::uint32_t y = 0; y < height; ++y) {
            std::uint8_t* out = DibRow(dib, int(y));
            if (bitmap) {
                const std::size_t rowBytes = (width + 7) / 8;
                if (raw) {
                    // Both sides hold the leftmost pixel in the top bit, and the colour table set
                    // above gives the bits their meaning, so they go over unchanged.
                    std::memcpy(out, data + y * rowBytes, rowBytes);
                } else {
                    for (std::uint32_t x = 0; x < width; ++x) {
                        std::uint32_t bit;
                        // One digit at a time, since plain bitmaps may run their pixels together:
                        // "1011" is four of them.
                        if (!t.Number(&bit, true))
                            return job.Fail(TruncatedText());
                        // Only ones are written, so the row has to start out zeroed. Pixel 10 sets
                        // 0x20 in byte 1.
                        if (bit)
                            out[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
                    }
                }
                continue;
            }
            const std::size_t samples = std::size_t(width) * channels;
            const std::uint8_t* row = data + y * samples * sampleBytes;
            for (std::size_t i = 0; i < samples; ++i) {
                std::uint32_t v;
                // Two-byte samples come high byte first: 0x03 0xFF is 1023.
                if (raw)
                    v = sampleBytes == 2 ? std::uint32_t((row[2 * i] << 8) | row[2 * i + 1]) : row[i];
                else if (!t.Number(&v))
                    return job.Fail(TruncatedText());
                v = scale(v);
                if (outBits == 8) {
                    out[i] = std::uint8_t(v);
                } else if (outBits == 24) {
                    // The file has red first, the image blue first, so samples 3, 4, 5 land at 5,
                    // 4, 3.
                    out[(i / 3) * 3 + 2 - i % 3] = std::uint8_t(v);
                } else if (!colour) {
                    // A deep grey sample is repeated in all three places of its pixel.
                    auto* p = reinterpret_cast<std::uint16_t*>(out) + 3 * i;
                    p[0] = p[1] = p[2] = std::uint16_t(v);
                } else {
                    reinterpret_cast<std::uint16_t*>(out)[(i / 3) * 3 + 2 - i % 3] = std::uint16_t(v);
                }
            }
        }
        return true;
    }

    bool CanEncode(const PackedDib& image) const override { return SaveSource::From(&image, false).has_value(); }

    bool Encode(EncodeJob& job) const override
    {
        const auto source = SaveSource::From(job.image, job.OnePlaneWanted());
        if (!source)
            return job.Fail(QStringLiteral("PNM cannot store this image"));
        const int w = source->Width();
        const int h = source->Height();
        const SampleLayout layout = source->Layout();
        const bool bitmap = layout == SampleLayout::Bilevel;
        const bool sixteen = !source->IsEightBit();
        const bool grey = bitmap || source->IsGrey();
        const int channels = grey ? 1 : 3;
        // Ten-bit samples give 1023, which Decode turns back into the 30-bit form without scaling.
        const int maxValue = sixteen ? (1 << source->SampleBits()) - 1 : 255;
        // Only raw kinds are written. The newline after the last number is the single whitespace
        // byte that EndHeader expects.
        std::string header = bitmap ? "P4\n" : grey ? "P5\n" : "P6\n";
        header += std::to_string(w) + ' ' + std::to_string(h) + '\n';
        if (!bitmap)
            header += std::to_string(maxValue) + '\n';
        const std::size_t rowBytes = bitmap ? std::size_t(w + 7) / 8 : std::size_t(w) * channels * (sixteen ? 2 : 1);
        auto& out = job.output;
        // Space for the full file is reserved first, so growing the output row by row does not
        // move it.
        out.reserve(header.size() + rowBytes * std::size_t(h));
        out.assign(header.begin(), header.end());
        // Scratch space for the bitmap and deep branches; the 8-bit ones write straight into the
        // output.
        std::vector<std::uint8_t> row(std::max<std::size_t>(source->RowBytes(), std::size_t(w) * 3) + 8);
        for (int y = 0; y < h; ++y) {
            const std::size_t at = out.size();
            out.resize(at + rowBytes);
            std::uint8_t* o = out.data() + at;
            if (bitmap) {
                // The complement flips whole bytes, including the unused low bits at the end of a
                // row whose width is not a multiple of 8.
                source->Row(y, row.data());
                // In a bitmap 1 is black: the image's index is the bit unless 0 is black.
                for (std::size_t i = 0; i < rowBytes; ++i)
                    o[i] = source->WhiteIsZero() ? row[i] : std::uint8_t(~row[i]);
            } else if (sixteen) {
                source->Row(y, row.data());
                const auto* p = reinterpret_cast<const std::uint16_t*>(row.data());
                for (std::size_t i = 0; i < std::size_t(w) * channels; ++i) {
                    // Split by shifts, so the high byte comes first whatever the byte order of the
                    // machine.
                    o[2 * i] = std::uint8_t(p[i] >> 8);
                    o[2 * i + 1] = std::uint8_t(p[i]);
                }
            } else if (grey) {
                source->RowGrey8(y, o);
            } else {
                source->RowRgb8(y, o);
            }
        }
        return true;
    }
};

} // namespace

const ImageCodec& PnmCodec()
{
    // Built on the first call and shared by all callers, which works because the codec has no
    // fields and its methods are const.
    static const Pnm codec;
    return codec;
}

} // namespace tessaro
