#include "imaging/DibQuantize.h"

#include "imaging/DibPalette.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// A new 24-bit block with the pixels of an indexed image: each pixel holds the
// blue, green and red of its table entry (black for an index past the table).
PackedDib* ExpandTo24(const PackedDib* old)
{
    const int bits = old->biBitCount;
    const int width = old->biWidth;
    const int height = old->biHeight;
    const std::size_t stride = DibStride(width, 24);
    PackedDib* fresh = DibAllocate(old->biSize + stride * std::size_t(height));
    if (!fresh)
        return nullptr;
    std::memcpy(fresh, old, old->biSize);
    fresh->biBitCount = 24;
    fresh->biClrUsed = 0;
    fresh->biClrImportant = 0;
    const std::optional<DibPalette> palette = DibCreatePalette(old);
    const std::uint32_t entries = std::min<std::uint32_t>(DibColorTableSize(old), 256);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = DibRow(old, y);
        std::uint8_t* out = DibRow(fresh, y);
        for (int x = 0; x < width; ++x) {
            int index;
            if (bits == 8)
                index = in[x];
            else if (bits == 4)
                index = (x & 1) ? (in[x >> 1] & 0x0F) : (in[x >> 1] >> 4);
            else
                index = (in[x >> 3] >> (7 - (x & 7))) & 1;
            std::uint8_t* p = out + std::size_t(x) * 3;
            if (std::uint32_t(index) < entries) {
                const DibPalette::Entry& e = palette->At(index);
                p[0] = e.blue;
                p[1] = e.green;
                p[2] = e.red;
            }
        }
    }
    return fresh;
}

// The NeuQuant network of one call: neurons of blue, green, red (in 1/16 levels
// while learning) and their table index.
class NeuQuant
{
public:
    explicit NeuQuant(int size)
        : m_size(size), m_blue(std::size_t(size)), m_green(std::size_t(size)), m_red(std::size_t(size)),
          m_bias(std::size_t(size), 0), m_frequency(std::size_t(size), kIntBias / size),
          m_distance(std::size_t(size)), m_biasDistance(std::size_t(size)), m_network(std::size_t(size))
    {
        for (int j = 0; j < size; ++j) {
            const int start = (j << (kNetBiasShift + 8)) / size;
            m_blue[std::size_t(j)] = m_green[std::size_t(j)] = m_red[std::size_t(j)] = start;
        }
    }

    // Learns from samples taken at a prime step through the pixel area as one
    // sequence of bytes, row filler included. Each sample is the whole pixel its
    // byte falls in (the last pixel of the row for a filler byte): a triple read
    // straight at the position would mix the channels of neighbouring pixels
    // wherever the rows do not hold a multiple of three bytes.
    void Learn(const std::uint8_t* bytes, std::size_t stride, int width, int height)
    {
        const std::size_t length = stride * std::size_t(height);
        const std::size_t lastPixel = std::size_t(width - 1) * 3;
        const std::size_t samples = length / (3 * kSampleFactor);
        // Fewer than 100 samples would make a cycle of none and a division by it;
        // without any sample the starting network stays.
        if (samples == 0)
            return;
        const std::size_t cycle = std::max<std::size_t>(samples / kCycles, 1);
        int alpha = kInitAlpha;
        int radius = (m_size >> 3) * kRadiusBias;
        int rad = RadiusOf(radius);
        std::vector<int> weights;
        Weights(alpha, rad, weights);
        std::size_t step;
        if (length % kPrime1 != 0)
            step = 3 * kPrime1;
        else if (length % kPrime2 != 0)
            step = 3 * kPrime2;
        else if (length % kPrime3 != 0)
            step = 3 * kPrime3;
        else
            step = 3 * kPrime4;
        std::size_t position = 0;
        for (std::size_t i = 0; i < samples;) {
            const std::size_t row = position / stride;
            const std::size_t offset = std::min(position - row * stride, lastPixel + 2) / 3 * 3;
            const std::uint8_t* pixel = bytes + row * stride + offset;
            int b = pixel[0];
            int g = pixel[1];
            int r = pixel[2];
            b <<= kNetBiasShift;
            g <<= kNetBiasShift;
            r <<= kNetBiasShift;
            const int winner = Contest(b, g, r);
            AlterSingle(alpha, winner, b, g, r);
            if (rad > 0)
                AlterNeighbours(rad, winner, b, g, r, weights);
            position += step;
            while (position >= length)
                position -= length;
            ++i;
            if (i % cycle == 0) {
                alpha -= alpha / kAlphaDecrease;
                radius -= radius / kRadiusDecrease;
                rad = RadiusOf(radius);
                Weights(alpha, rad, weights);
            }
        }
    }

    // Back to whole levels, the index of each neuron set, and the green index built.
    void Finish()
    {
        auto level = [](int c) { return std::clamp((c + (1 << (kNetBiasShift - 1))) >> kNetBiasShift, 0, 255); };
        m_table.resize(std::size_t(m_size));
        for (int j = 0; j < m_size; ++j) {
            const std::size_t k = std::size_t(j);
            m_network[k] = {level(m_blue[k]), level(m_green[k]), level(m_red[k]), j};
            m_table[k] = RGBQUAD{std::uint8_t(m_network[k][0]), std::uint8_t(m_network[k][1]),
                                 std::uint8_t(m_network[k][2]), 0};
        }
        BuildIndex();
    }

    const std::vector<RGBQUAD>& Table() const { return m_table; }

    // The table index of the neuron nearest to the colour, searched outwards from
    // the green index.
    int Map(int b, int g, int r) const
    {
        int bestDistance = 1000;
        int best = 0;
        int up = m_index[std::size_t(g)];
        int down = up - 1;
        while (up < m_size || down >= 0) {
            if (up < m_size) {
                const Neuron& p = m_network[std::size_t(up)];
                int distance = p[1] - g;
                if (distance >= bestDistance) {
                    up = m_size;
                } else {
                    ++up;
                    distance = std::abs(distance) + std::abs(p[0] - b);
                    if (distance < bestDistance) {
                        distance += std::abs(p[2] - r);
                        if (distance < bestDistance) {
                            bestDistance = distance;
                            best = p[3];
                        }
                    }
                }
            }
            if (down >= 0) {
                const Neuron& p = m_network[std::size_t(down)];
                int distance = g - p[1];
                if (distance >= bestDistance) {
                    down = -1;
                } else {
                    --down;
                    distance = std::abs(distance) + std::abs(p[0] - b);
                    if (distance < bestDistance) {
                        distance += std::abs(p[2] - r);
                        if (distance < bestDistance) {
                            bestDistance = distance;
                            best = p[3];
                        }
                    }
                }
            }
        }
        return best;
    }

private:
    using Neuron = std::array<int, 4>;

    static constexpr int kSampleFactor = 10;
    static constexpr std::size_t kCycles = 100;
    static constexpr int kNetBiasShift = 4;
    static constexpr int kIntBiasShift = 16;
    static constexpr int kIntBias = 1 << kIntBiasShift;
    static constexpr int kBetaShift = 10;
    static constexpr int kBeta = kIntBias >> kBetaShift;
    static constexpr int kGammaShift = 10;
    static constexpr int kBetaGamma = kIntBias << (kGammaShift - kBetaShift);
    static constexpr int kRadiusBiasShift = 6;
    static constexpr int kRadiusBias = 1 << kRadiusBiasShift;
    static constexpr int kRadiusDecrease = 30;
    static constexpr int kAlphaBiasShift = 10;
    static constexpr int kInitAlpha = 1 << kAlphaBiasShift;
    static constexpr int kAlphaDecrease = 30 + (kSampleFactor - 1) / 3;
    static constexpr int kRadBiasShift = 8;
    static constexpr int kRadBias = 1 << kRadBiasShift;
    static constexpr int kAlphaRadBias = 1 << (kAlphaBiasShift + kRadBiasShift);
    static constexpr std::size_t kPrime1 = 499;
    static constexpr std::size_t kPrime2 = 491;
    static constexpr std::size_t kPrime3 = 487;
    static constexpr std::size_t kPrime4 = 503;

    static int RadiusOf(int radius)
    {
        const int rad = radius >> kRadiusBiasShift;
        return rad <= 1 ? 0 : rad;
    }

    static void Weights(int alpha, int rad, std::vector<int>& weights)
    {
        weights.assign(std::size_t(rad), 0);
        for (int i = 0; i < rad; ++i)
            weights[std::size_t(i)] = alpha * (((rad * rad - i * i) * kRadBias) / (rad * rad));
    }

    // The winner by biased distance; the frequencies and biases move towards the
    // neuron that is nearest without bias. The first smallest wins each tie.
    int Contest(int b, int g, int r)
    {
        const int n = m_size;
        int* blue = m_blue.data();
        int* green = m_green.data();
        int* red = m_red.data();
        int* bias = m_bias.data();
        int* frequency = m_frequency.data();
        int* distance = m_distance.data();
        int* biasDistance = m_biasDistance.data();
        // One pass the compiler can vectorise, then the first smallest of each.
        for (int i = 0; i < n; ++i) {
            const int d = std::abs(blue[i] - b) + std::abs(green[i] - g) + std::abs(red[i] - r);
            distance[i] = d;
            biasDistance[i] = d - (bias[i] >> (kIntBiasShift - kNetBiasShift));
            const int betaFrequency = frequency[i] >> kBetaShift;
            frequency[i] -= betaFrequency;
            bias[i] += betaFrequency << kGammaShift;
        }
        const int best = FirstSmallest(distance, n);
        frequency[best] += kBeta;
        bias[best] -= kBetaGamma;
        return FirstSmallest(biasDistance, n);
    }

    static int FirstSmallest(const int* values, int n)
    {
        int smallest = values[0];
        for (int i = 1; i < n; ++i)
            smallest = std::min(smallest, values[i]);
        int i = 0;
        while (values[i] != smallest)
            ++i;
        return i;
    }

    void Move(std::size_t i, int amount, int scale, int b, int g, int r)
    {
        m_blue[i] -= (amount * (m_blue[i] - b)) / scale;
        m_green[i] -= (amount * (m_green[i] - g)) / scale;
        m_red[i] -= (amount * (m_red[i] - r)) / scale;
    }

    void AlterSingle(int alpha, int i, int b, int g, int r) { Move(std::size_t(i), alpha, kInitAlpha, b, g, r); }

    void AlterNeighbours(int rad, int i, int b, int g, int r, const std::vector<int>& weights)
    {
        const int low = std::max(i - rad, -1);
        const int high = std::min(i + rad, m_size);
        int up = i + 1;
        int down = i - 1;
        int distance = 1;
        while (up < high || down > low) {
            const int a = weights[std::size_t(distance++)];
            if (up < high)
                Move(std::size_t(up++), a, kAlphaRadBias, b, g, r);
            if (down > low)
                Move(std::size_t(down--), a, kAlphaRadBias, b, g, r);
        }
    }

    // Sorts the neurons by green (selection sort, the first smallest wins) and
    // fills the start of the search for each green level.
    void BuildIndex()
    {
        int previous = 0;
        int previousStart = 0;
        for (int i = 0; i < m_size; ++i) {
            int smallest = i;
            int smallestGreen = m_network[std::size_t(i)][1];
            for (int j = i + 1; j < m_size; ++j) {
                if (m_network[std::size_t(j)][1] < smallestGreen) {
                    smallest = j;
                    smallestGreen = m_network[std::size_t(j)][1];
                }
            }
            if (smallest != i)
                std::swap(m_network[std::size_t(i)], m_network[std::size_t(smallest)]);
            if (smallestGreen != previous) {
                m_index[std::size_t(previous)] = (previousStart + i) >> 1;
                for (int v = previous + 1; v < smallestGreen; ++v)
                    m_index[std::size_t(v)] = i;
                previous = smallestGreen;
                previousStart = i;
            }
        }
        const int last = m_size - 1;
        m_index[std::size_t(previous)] = (previousStart + last) >> 1;
        for (int v = previous + 1; v < 256; ++v)
            m_index[std::size_t(v)] = last;
    }

    int m_size;
    // While learning: the components in 1/16 levels, the bias and frequency of
    // each neuron, and the distances of the current sample.
    std::vector<int> m_blue;
    std::vector<int> m_green;
    std::vector<int> m_red;
    std::vector<int> m_bias;
    std::vector<int> m_frequency;
    std::vector<int> m_distance;
    std::vector<int> m_biasDistance;
    // After learning: blue, green, red and the table index, sorted by green.
    std::vector<Neuron> m_network;
    std::array<int, 256> m_index{};
    std::vector<RGBQUAD> m_table;
};

// Remembers the index found for recent colours: the pixels of a picture repeat
// colours often, and a look-up costs less than the search. The cache grows with
// the picture, up to 2^20 colours.
class MapCache
{
public:
    explicit MapCache(std::size_t pixels)
        : m_bits(CacheBits(pixels)), m_keys(std::size_t(1) << m_bits, 0), m_indices(std::size_t(1) << m_bits, 0)
    {
    }

    int Map(const NeuQuant& network, int b, int g, int r)
    {
        const std::uint32_t colour = std::uint32_t(b) | std::uint32_t(g) << 8 | std::uint32_t(r) << 16;
        const std::uint32_t key = colour | kValid;
        const std::size_t slot = (colour * 2654435761u) >> (32 - m_bits);
        if (m_keys[slot] != key) {
            m_keys[slot] = key;
            m_indices[slot] = std::uint8_t(network.Map(b, g, r));
        }
        return m_indices[slot];
    }

private:
    static constexpr std::uint32_t kValid = 1u << 24;

    static int CacheBits(std::size_t pixels)
    {
        int bits = 10;
        while (bits < 20 && (std::size_t(1) << bits) < pixels)
            ++bits;
        return bits;
    }

    int m_bits;
    std::vector<std::uint32_t> m_keys;
    std::vector<std::uint8_t> m_indices;
};

// A new t-bit block with the learned table and the pixels mapped to it.
PackedDib* Reduce(const PackedDib* old, int targetBits)
{
    const int colours = 1 << targetBits;
    const int width = old->biWidth;
    const int height = old->biHeight;
    const std::size_t stride = DibStride(width, targetBits);
    PackedDib* fresh = DibAllocate(old->biSize + std::size_t(colours) * sizeof(RGBQUAD) + stride * std::size_t(height));
    if (!fresh)
        return nullptr;
    std::memcpy(fresh, old, old->biSize);
    fresh->biBitCount = std::uint16_t(targetBits);
    fresh->biClrUsed = std::uint32_t(colours);
    fresh->biClrImportant = 0;

    NeuQuant network(colours);
    network.Learn(DibBits(old), DibStride(old), width, height);
    network.Finish();
    std::copy(network.Table().begin(), network.Table().end(), DibColorTable(fresh));

    MapCache cache(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = DibRow(old, y);
        std::uint8_t* out = DibRow(fresh, y);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = in + std::size_t(x) * 3;
            const int index = cache.Map(network, p[0], p[1], p[2]);
            if (targetBits == 8)
                out[x] = std::uint8_t(index);
            else if (targetBits == 4)
                out[x >> 1] = std::uint8_t(out[x >> 1] | ((x & 1) ? index : index << 4));
            else if (index)
                out[x >> 3] = std::uint8_t(out[x >> 3] | (0x80u >> (x & 7)));
        }
    }
    return fresh;
}

} // namespace

int DibQuantizeColors(PackedDib** slot, int targetBits)
{
    if (!slot || !*slot)
        return 0;
    const PackedDib* old = *slot;
    const int bits = old->biBitCount;
    if (targetBits == bits)
        return 0;
    if (targetBits != 1 && targetBits != 4 && targetBits != 8 && targetBits != 24)
        return 0;
    if ((bits != 1 && bits != 4 && bits != 8 && bits != 24) || old->biWidth <= 0 || old->biHeight <= 0)
        return 0;
    DibHandle expanded;
    const PackedDib* source = old;
    if (bits != 24) {
        expanded.reset(ExpandTo24(old));
        if (!expanded)
            return 0;
        source = expanded.get();
    }
    PackedDib* result = targetBits == 24 ? expanded.release() : Reduce(source, targetBits);
    // Until here the slot holds its old block: a failure leaves it as it was.
    if (!result)
        return 0;
    DibFree(*slot);
    *slot = result;
    return 1;
}
