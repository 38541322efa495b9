#include "imaging/PackedDib.h"

#include "imaging/DibSpare.h"
#include "imaging/LargeBlocks.h"

#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

#include <sys/mman.h>

static_assert(std::endian::native == std::endian::little, "packed images are little-endian in memory");

namespace {

// The block's length, then the length of the memory under it, sit in front of the
// header; 16 bytes keep the header aligned as the allocator aligns any block.
constexpr std::size_t kPrefix = 16;

// Process-wide like the allocator it stands in front of: every block of the program
// comes from here, so a failure is injected here and nowhere else.
std::atomic<bool> g_failNextAllocation{false};

// The largest spare kept mapped as it is (see SpareBlock): a 4096 x 4096 frame of
// 48 bits and a 20-megapixel picture of 48 bits fit, a 100-megapixel one does not.
constexpr std::size_t kWarmSpareBytes = std::size_t(256) << 20;

// The memory of the last large block freed, kept for the next large block: a fresh
// one comes from the system page by page, each page faulted in and cleared by the
// system, which costs several times clearing memory already mapped. Opening one
// picture after another, or a picture again, reuses it, and so does stepping
// through the frames of a movie. A block up to kWarmSpareBytes stays mapped as it
// is, as the C library's own free lists keep what they hold. The pages of a larger
// one are given back lazily (MADV_FREE): the system takes them when it needs
// memory, and a page it took comes back cleared on the next write. Lazy pages cost
// dearly on reuse, though: the system marks every one clean and catches the first
// write to each (on virtual machines a trap a page), which made clearing a 24 MB
// spare ten times slower than clearing mapped memory.
class SpareBlock
{
public:
    // Memory of at least `total` bytes, not much more, cleared unless `clear` is
    // false. Null when the spare does not fit; it is then given back first, so
    // that it never adds to the memory held while a new block is made.
    std::uint8_t* Take(std::size_t total, std::size_t* capacity, bool clear)
    {
        std::uint8_t* raw = nullptr;
        std::size_t spareCapacity = 0;
        {
            std::lock_guard lock(m_mutex);
            raw = std::exchange(m_raw, nullptr);
            spareCapacity = std::exchange(m_capacity, 0);
        }
        // A spare far larger than asked for would hold memory nobody uses.
        if (raw && (spareCapacity < total || spareCapacity / 2 > total)) {
            std::free(raw);
            raw = nullptr;
        }
        if (!raw)
            return nullptr;
        *capacity = spareCapacity;
        if (clear)
            std::memset(raw, 0, total);
        return raw;
    }

    // Keeps a freed block's memory in place of the one kept before.
    void Keep(std::uint8_t* raw, std::size_t capacity)
    {
        if (capacity > kWarmSpareBytes)
            Lazy(raw, capacity);
        std::uint8_t* old = nullptr;
        {
            std::lock_guard lock(m_mutex);
            old = std::exchange(m_raw, raw);
            m_capacity = capacity;
        }
        std::free(old);
    }

    void Release()
    {
        std::uint8_t* old = nullptr;
        {
            std::lock_guard lock(m_mutex);
            old = std::exchange(m_raw, nullptr);
            m_capacity = 0;
        }
        std::free(old);
    }

private:
    // The whole pages inside the block, which the allocator's bookkeeping in front
    // of it does not share.
    static void Lazy(std::uint8_t* raw, std::size_t capacity)
    {
#ifdef MADV_FREE
        constexpr std::uintptr_t kPage = 4096;
        const auto begin = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t first = (begin + kPage - 1) & ~(kPage - 1);
        const std::uintptr_t end = (begin + capacity) & ~(kPage - 1);
        if (end > first)
            madvise(reinterpret_cast<void*>(first), end - first, MADV_FREE);
#else
        (void)raw;
        (void)capacity;
#endif
    }

    std::mutex m_mutex;
    std::uint8_t* m_raw = nullptr;
    std::size_t m_capacity = 0;
};

SpareBlock& Spare()
{
    // Process-wide as the allocator is, and holds no state a user sees. Never
    // destroyed: blocks may be freed while the program ends.
    static SpareBlock* spare = new SpareBlock;
    return *spare;
}

void WriteSizes(std::uint8_t* raw, std::size_t bytes, std::size_t capacity)
{
    std::memcpy(raw, &bytes, sizeof bytes);
    std::memcpy(raw + sizeof bytes, &capacity, sizeof capacity);
}

bool KnownBitCount(int bits)
{
    switch (bits) {
    case 1: case 4: case 8: case 16: case 24: case 32: case 30: case 36: case 42: case 48:
        return true;
    default:
        return false;
    }
}

} // namespace

void DibFailNextAllocation()
{
    g_failNextAllocation = true;
}

namespace {

// A block of `bytes` behind the prefix, cleared when `clear` is set. Memory the C
// library hands back from its own free lists is not cleared unless asked for.
PackedDib* AllocateBlock(std::size_t bytes, bool clear)
{
    if (g_failNextAllocation.exchange(false))
        return nullptr;
    if (bytes > std::numeric_limits<std::size_t>::max() - kPrefix)
        return nullptr;
    const std::size_t total = kPrefix + bytes;
    std::size_t capacity = total;
    std::uint8_t* raw = total >= kLargeBlockBytes ? Spare().Take(total, &capacity, clear) : nullptr;
    if (!raw) {
        raw = static_cast<std::uint8_t*>(clear ? std::calloc(1, total) : std::malloc(total));
        if (!raw)
            return nullptr;
        AdviseHugePages(raw, total);
    }
    WriteSizes(raw, bytes, capacity);
    return reinterpret_cast<PackedDib*>(raw + kPrefix);
}

} // namespace

PackedDib* DibAllocate(std::size_t bytes)
{
    return AllocateBlock(bytes, true);
}

PackedDib* DibAllocateForOverwrite(std::size_t bytes)
{
    return AllocateBlock(bytes, false);
}

void DibFree(PackedDib* dib)
{
    if (!dib)
        return;
    auto* raw = reinterpret_cast<std::uint8_t*>(dib) - kPrefix;
    std::size_t capacity;
    std::memcpy(&capacity, raw + sizeof capacity, sizeof capacity);
    if (capacity >= kLargeBlockBytes)
        Spare().Keep(raw, capacity);
    else
        std::free(raw);
}

void DibReleaseSpareMemory()
{
    Spare().Release();
}

std::size_t DibBlockSize(const PackedDib* dib)
{
    if (!dib)
        return 0;
    std::size_t bytes;
    std::memcpy(&bytes, reinterpret_cast<const std::uint8_t*>(dib) - kPrefix, sizeof bytes);
    return bytes;
}

std::size_t DibStride(std::int64_t width, int bitCount)
{
    const std::int64_t bits = DibStorageBits(bitCount);
    return std::size_t(((width * bits + 31) / 32) * 4);
}

std::size_t DibStride(const BITMAPINFOHEADER* h)
{
    return DibStride(h->biWidth, h->biBitCount);
}

std::uint32_t DibColorTableSize(const BITMAPINFOHEADER* h)
{
    const std::uint32_t used = h->biClrUsed & 0xFFFF;
    if (used != 0)
        return used;
    switch (h->biBitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

std::size_t DibPixelOffset(const BITMAPINFOHEADER* h)
{
    std::size_t offset = h->biSize + ((4 * DibColorTableSize(h)) & 0xFFFF);
    if (h->biCompression == BI_BITFIELDS)
        offset += 12;
    return offset;
}

std::size_t DibComputeSize(const BITMAPINFOHEADER* h)
{
    const std::int64_t rows = h->biHeight < 0 ? -std::int64_t(h->biHeight) : h->biHeight;
    return DibPixelOffset(h) + DibStride(h) * std::size_t(rows);
}

RGBQUAD* DibColorTable(PackedDib* dib)
{
    return reinterpret_cast<RGBQUAD*>(reinterpret_cast<std::uint8_t*>(dib) + dib->biSize);
}

const RGBQUAD* DibColorTable(const PackedDib* dib)
{
    return reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const std::uint8_t*>(dib) + dib->biSize);
}

std::uint8_t* DibBits(PackedDib* dib)
{
    return reinterpret_cast<std::uint8_t*>(dib) + DibPixelOffset(dib);
}

const std::uint8_t* DibBits(const PackedDib* dib)
{
    return reinterpret_cast<const std::uint8_t*>(dib) + DibPixelOffset(dib);
}

std::uint8_t* DibRow(PackedDib* dib, int y)
{
    return DibBits(dib) + std::size_t(dib->biHeight - 1 - y) * DibStride(dib);
}

const std::uint8_t* DibRow(const PackedDib* dib, int y)
{
    return DibBits(dib) + std::size_t(dib->biHeight - 1 - y) * DibStride(dib);
}

namespace {

PackedDib* CreateImage(int width, int height, int bitCount, std::uint32_t colors, bool clearPixels)
{
    if (width <= 0 || height <= 0 || !KnownBitCount(bitCount) || bitCount == 16)
        return nullptr;
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = std::uint16_t(bitCount);
    h.biCompression = BI_RGB;
    h.biClrUsed = bitCount <= 8 ? colors : 0;
    const std::size_t stride = DibStride(width, bitCount);
    if (stride > (std::numeric_limits<std::uint32_t>::max() / std::size_t(height)))
        return nullptr;
    h.biSizeImage = std::uint32_t(stride * std::size_t(height));
    PackedDib* dib = AllocateBlock(DibComputeSize(&h), clearPixels);
    if (!dib)
        return nullptr;
    *dib = h;
    if (!clearPixels && bitCount <= 8)
        std::memset(DibColorTable(dib), 0, DibColorTableSize(dib) * sizeof(RGBQUAD));
    if (bitCount == 8) {
        RGBQUAD* table = DibColorTable(dib);
        const std::uint32_t n = DibColorTableSize(dib);
        for (std::uint32_t i = 0; i < n; ++i)
            table[i] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
    }
    // The bytes that pad each row to its stride are no pixel's: they are cleared
    // here, so that a saved block never carries old memory.
    const std::size_t rowBytes = (std::size_t(width) * std::size_t(bitCount) + 7) / 8;
    if (!clearPixels && stride > rowBytes)
        for (int y = 0; y < height; ++y)
            std::memset(DibBits(dib) + std::size_t(y) * stride + rowBytes, 0, stride - rowBytes);
    return dib;
}

} // namespace

PackedDib* DibCreate(int width, int height, int bitCount, std::uint32_t colors)
{
    return CreateImage(width, height, bitCount, colors, true);
}

PackedDib* DibCreateForOverwrite(int width, int height, int bitCount)
{
    return CreateImage(width, height, bitCount, 0, false);
}

bool DibIsGrayPalette(const PackedDib* dib)
{
    if (!dib || dib->biBitCount != 8 || DibColorTableSize(dib) != 256)
        return false;
    const RGBQUAD* table = DibColorTable(dib);
    for (int i = 0; i < 256; ++i)
        if (table[i].rgbBlue != i || table[i].rgbGreen != i || table[i].rgbRed != i)
            return false;
    return true;
}

bool DibIsValidBlock(const void* data, std::size_t size, bool allowTopDown)
{
    if (!data || size < sizeof(BITMAPINFOHEADER))
        return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, data, sizeof h);
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > size)
        return false;
    if (h.biPlanes != 1 || !KnownBitCount(h.biBitCount))
        return false;
    if (h.biCompression != BI_RGB &&
        !(h.biCompression == BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32)))
        return false;
    if (h.biWidth <= 0 || h.biHeight == 0 || (h.biHeight < 0 && !allowTopDown))
        return false;
    if (h.biBitCount <= 8 && DibColorTableSize(&h) > (1u << h.biBitCount))
        return false;
    const std::size_t offset = DibPixelOffset(&h);
    if (offset > size)
        return false;
    const std::size_t stride = DibStride(h.biWidth, h.biBitCount);
    const std::size_t rows = std::size_t(h.biHeight < 0 ? -std::int64_t(h.biHeight) : h.biHeight);
    // rows * stride must fit in what follows the table.
    return stride != 0 && rows <= (size - offset) / stride;
}

PackedDib* DibFromBytes(const void* data, std::size_t size, bool allowTopDown)
{
    if (!DibIsValidBlock(data, size, allowTopDown))
        return nullptr;
    BITMAPINFOHEADER h;
    std::memcpy(&h, data, sizeof h);
    const std::size_t bytes = DibComputeSize(&h);
    PackedDib* dib = DibAllocate(bytes);
    if (dib)
        std::memcpy(dib, data, bytes);
    return dib;
}
