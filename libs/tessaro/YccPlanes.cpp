#include "libs/tessaro/YccPlanes.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace tessaro {
namespace {

// libjpeg-turbo's conversion tables (jdcolor.c): 16 fraction bits, the red and
// blue terms rounded in the table, the green term's rounding carried in the Cb part.
constexpr int kScaleBits = 16;
constexpr int kOneHalf = 1 << (kScaleBits - 1);
constexpr int Fix(double x)
{
    return int(x * (1 << kScaleBits) + 0.5);
}

struct ConversionTables
{
    int crR[256];
    int cbB[256];
    int crG[256];
    int cbG[256];

    ConversionTables()
    {
        for (int i = 0; i < 256; ++i) {
            const int x = i - 128;
            // Arithmetic shifts of negative values, as libjpeg's RIGHT_SHIFT.
            crR[i] = (Fix(1.40200) * x + kOneHalf) >> kScaleBits;
            cbB[i] = (Fix(1.77200) * x + kOneHalf) >> kScaleBits;
            crG[i] = -Fix(0.71414) * x;
            cbG[i] = -Fix(0.34414) * x + kOneHalf;
        }
    }
};

const ConversionTables& Tables()
{
    static const ConversionTables tables;
    return tables;
}

inline std::uint8_t Clamp(int v)
{
    return std::uint8_t(std::clamp(v, 0, 255));
}

void ConvertRow(const ConversionTables& t, const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
                int width, std::uint8_t* out)
{
    for (int x = 0; x < width; ++x, out += 3) {
        const int luma = y[x];
        const int b = cb[x];
        const int r = cr[x];
        out[0] = Clamp(luma + t.cbB[b]);
        out[1] = Clamp(luma + ((t.cbG[b] + t.crG[r]) >> kScaleBits));
        out[2] = Clamp(luma + t.crR[r]);
    }
}

// Rows per band of the converter: small enough that the workers follow the
// decoder closely, large enough that handing them out costs nothing.
constexpr int kBandRows = 32;

// One output row of a 4:2:0 chroma plane (jdsample.c's h2v2 fancy upsampling):
// each output sample weighs the nearer chroma row 3:1 against the farther one, then
// the nearer column 3:1 against the neighbouring one, with biases of 8 and 7 in
// turn so that rounding does not drift one way. The end columns stand in for their
// missing neighbours.
void UpsampleRow(const std::uint8_t* nearer, const std::uint8_t* farther, int chromaWidth, std::uint8_t* out)
{
    int thisSum = nearer[0] * 3 + farther[0];
    int nextSum = nearer[1] * 3 + farther[1];
    out[0] = std::uint8_t((thisSum * 4 + 8) >> 4);
    out[1] = std::uint8_t((thisSum * 3 + nextSum + 7) >> 4);
    int lastSum = thisSum;
    thisSum = nextSum;
    for (int x = 1; x < chromaWidth - 1; ++x) {
        nextSum = nearer[x + 1] * 3 + farther[x + 1];
        out[2 * x] = std::uint8_t((thisSum * 3 + lastSum + 8) >> 4);
        out[2 * x + 1] = std::uint8_t((thisSum * 3 + nextSum + 7) >> 4);
        lastSum = thisSum;
        thisSum = nextSum;
    }
    const int x = chromaWidth - 1;
    out[2 * x] = std::uint8_t((thisSum * 3 + lastSum + 8) >> 4);
    out[2 * x + 1] = std::uint8_t((thisSum * 4 + 7) >> 4);
}

} // namespace

void YccRowsToBgr(const YccPlanes& p, int first, int last, std::uint8_t* out, std::ptrdiff_t outStride)
{
    const ConversionTables& t = Tables();
    const auto lumaRow = [&p](int y) { return p.y + std::size_t(y % p.yRows) * p.yStride; };
    const auto chromaRow = [&p](int r) { return std::size_t(r % p.chromaRows) * p.chromaStride; };
    if (!p.halfChroma) {
        for (int y = first; y < last; ++y)
            ConvertRow(t, lumaRow(y), p.cb + chromaRow(y), p.cr + chromaRow(y), p.width, out + y * outStride);
        return;
    }
    std::vector<std::uint8_t> cb(std::size_t(p.chromaWidth) * 2), cr(cb.size());
    for (int y = first; y < last; ++y) {
        // Even rows lean on the chroma row above, odd rows on the one below; at the
        // picture's top and bottom the row itself stands in.
        const int row = y / 2;
        const int other = (y & 1) ? std::min(row + 1, p.chromaHeight - 1) : std::max(row - 1, 0);
        const std::size_t near = chromaRow(row);
        const std::size_t far = chromaRow(other);
        UpsampleRow(p.cb + near, p.cb + far, p.chromaWidth, cb.data());
        UpsampleRow(p.cr + near, p.cr + far, p.chromaWidth, cr.data());
        ConvertRow(t, lumaRow(y), cb.data(), cr.data(), p.width, out + y * outStride);
    }
}

void YccBandConverter::Start(const YccPlanes& planes, std::uint8_t* out, std::ptrdiff_t outStride, int workers)
{
    Stop();
    m_planes = planes;
    m_out = out;
    m_outStride = outStride;
    m_ready = 0;
    m_nextBand = 0;
    m_converted = 0;
    m_bandDone.assign(std::size_t((planes.height + kBandRows - 1) / kBandRows), 0);
    m_stopped = false;
    for (int k = 0; k < workers; ++k) {
        try {
            m_threads.emplace_back([this] {
                while (ConvertNextBand()) {
                }
            });
        } catch (const std::system_error&) {
            break;   // the caller converts what no worker takes
        }
    }
}

void YccBandConverter::RowsReady(int rows)
{
    {
        std::lock_guard lock(m_mutex);
        if (rows <= m_ready)
            return;
        m_ready = rows;
    }
    m_changed.notify_all();
}

bool YccBandConverter::WaitConverted(int rows)
{
    rows = std::min(rows, m_planes.height);
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            if (m_threads.empty()) {
                if (m_stopped)
                    return false;
                if (m_converted >= rows)
                    return true;
            } else {
                m_changed.wait(lock, [&] { return m_stopped || m_converted >= rows; });
                return !m_stopped;
            }
        }
        if (!ConvertNextBand())
            return false;
    }
}

void YccBandConverter::Finish()
{
    RowsReady(m_planes.height);
    while (ConvertNextBand()) {
    }
    for (std::thread& t : m_threads)
        t.join();
    m_threads.clear();
}

void YccBandConverter::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_changed.notify_all();
    for (std::thread& t : m_threads)
        t.join();
    m_threads.clear();
}

bool YccBandConverter::ConvertNextBand()
{
    int first = 0;
    int last = 0;
    {
        std::unique_lock lock(m_mutex);
        if (m_stopped || m_nextBand * kBandRows >= m_planes.height)
            return false;
        first = m_nextBand++ * kBandRows;
        last = std::min(m_planes.height, first + kBandRows);
        m_changed.wait(lock, [&] { return m_stopped || m_ready >= last; });
        if (m_stopped)
            return false;
    }
    YccRowsToBgr(m_planes, first, last, m_out, m_outStride);
    {
        std::lock_guard lock(m_mutex);
        m_bandDone[std::size_t(first / kBandRows)] = 1;
        std::size_t band = std::size_t(m_converted / kBandRows);
        while (band < m_bandDone.size() && m_bandDone[band])
            ++band;
        m_converted = std::min(m_planes.height, int(band) * kBandRows);
    }
    m_changed.notify_all();
    return true;
}

} // namespace tessaro
