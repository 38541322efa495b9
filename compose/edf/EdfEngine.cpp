/*
 * Turns the input images into padded, mirrored 32-bit planes in mapped memory and runs sliced
 * steps over them on a pool of threads. Setup clears the last job, then loading fixes the plane
 * size through SetupStore, fills one plane per image and starts the workers last. Plane ids index
 * one shared table of blocks, which Block fills on demand and FreePlane empties. Each step goes
 * through Dispatch, which returns once its slices are done, so steps never overlap. Failures reach
 * the caller as a false result, and the loaders also report a status through the callback.
 */
#include "compose/edf/EdfEngine.h"

#include "compose/edf/EdfFiles.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <system_error>

namespace {

// Spare bytes in front of every plane.
constexpr std::size_t kPlaneSpare = 4096;

// One row of a 32-bit colour plane (0x00RRGGBB as blue, green, red bytes) as
// 24-bit pixels; returns the end of what it wrote.
std::uint8_t* PackRow24(const std::int32_t* src, int width, std::uint8_t* dst)
{
    for (int c = 0; c < width; ++c, dst += 3) {
        // The marker in the top byte is dropped here; the unsigned copy keeps the shifts free of
        // sign extension.
        const std::uint32_t v = std::uint32_t(src[c]);
        dst[0] = std::uint8_t(v);
        dst[1] = std::uint8_t(v >> 8);
        dst[2] = std::uint8_t(v >> 16);
    }
    return dst;
}

// Bytes in a 24-bit row rounded up to a multiple of 4: width 5 gives 151 / 8 = 18, masked to 16,
// for 15 bytes of pixels.
std::size_t RowStride(int width)
{
    return std::size_t((std::int64_t(width) * 24 + 31) / 8) & ~std::size_t(3);
}

int Processors()
{
    // The library may answer 0 when it cannot tell, which counts as one processor.
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : int(n);
}

// The image index a margin position i (relative to the image's first row or
// column, outside 0 to n - 1) mirrors, the edge not repeated: -1 takes 1, n takes
// n - 2, and so on back and forth.
int Reflect(int i, int n)
{
    // A single row or column has period 0, which the remainder below could not divide by.
    if (n == 1)
        return 0;
    // With n = 4 the period is 6: i = -1 becomes 5 and gives 1, i = 4 gives 2, and i = 6 is back
    // at 0.
    const int period = 2 * (n - 1);
    int m = i % period;
    // The remainder takes the sign of i, so positions before the image need lifting into 0 to
    // period - 1.
    if (m < 0)
        m += period;
    return m < n ? m : period - m;
}

// Needs b above 0, since halving 0 would never end.
bool IsCheapOddPart(int b)
{
    while (b % 2 == 0)
        b /= 2;
    switch (b) {
    case 1: case 3: case 5: case 7: case 9: case 15: case 21: case 25: case 27:
        return true;
    default:
        return false;
    }
}

} // namespace

int EdfEngine::PaddedSize(int a)
{
    const int first = a + 4;
    // For a = 100 the search starts at 104 = 8 * 13, which fails, and stops at 108 = 4 * 27.
    for (int b = first; b < first + 2000; ++b) {
        if (b % 4 == 0 && IsCheapOddPart(b))
            return b;
    }
    // No cheap size near enough (very large sides): the next multiple of 4.
    return (first + 3) / 4 * 4;
}

// Each level halves the inner area of the one before, and the offsets pack levels 1 and up end to
// end. A padded side of 108 gives widths 112, 58, 32, 18, 12, 8, 6.
EdfLevelTable EdfEngine::MakeLevels(int paddedWidth, int paddedHeight)
{
    EdfLevelTable t;
    t.level[0] = {paddedWidth + 4, paddedHeight + 4, paddedWidth, paddedHeight, 0};
    auto next = [](const EdfLevel& prev, std::size_t offset) {
        EdfLevel l;
        l.innerWidth = (prev.width - 4) / 2;
        l.innerHeight = (prev.height - 4) / 2;
        // An odd sum is rounded up to keep the plane even: 27 inner columns need 31 and get 32, so
        // one column is spare.
        l.width = l.innerWidth + 4 + ((l.innerWidth + 4) & 1);
        l.height = l.innerHeight + 4 + ((l.innerHeight + 4) & 1);
        l.offset = offset;
        return l;
    };
    std::size_t offset = 0;
    int k = 0;
    // Side 6 maps to itself (inner 1, plus 4, rounded up), so the shorter side waits there until
    // the longer one arrives. The cap leaves room in the array for the extra level stored after
    // the loop.
    do {
        ++k;
        t.level[k] = next(t.level[k - 1], offset);
        offset += std::size_t(t.level[k].width) * std::size_t(t.level[k].height);
    } while (!(t.level[k].width == 6 && t.level[k].height == 6) && k < EdfLevelTable::kMaxTop);
    t.top = k;
    t.level[k + 1] = next(t.level[k], offset);
    offset += std::size_t(t.level[k + 1].width) * std::size_t(t.level[k + 1].height);
    t.total = offset;
    return t;
}

// Returns 0 when threads are not worth starting, and Dispatch then runs steps on the calling
// thread. Four images padded to 2048 by 2048 make a load of 4, so 8 processors give 4 workers; a
// load of 3 is rounded down to 2.
int EdfEngine::WorkerCount(int paddedWidth, int paddedHeight, int count, int width, int height,
                           int processors)
{
    const std::int64_t load = std::int64_t(paddedWidth) * paddedHeight * count / 4194304;
    if (count < 4 || load < 2 || width < 128 || height < 128 || processors < 2)
        return 0;
    std::int64_t n = std::min(processors, 4);
    n = std::min(n, load);
    if (n % 2 != 0)
        --n;
    return n <= 1 ? 0 : int(n);
}

// Steps listed here fall back to a single slice when there are too few rows to share; the level
// selection and weighing want strictly more rows than workers. With 4 workers and 4 rows, a
// reduction is split but a selection is not.
int EdfEngine::SliceCount(int task, int rows, int workers)
{
    if (workers <= 1)
        return 1;
    switch (task) {
    case TaskReduce: case TaskExpand: case TaskDetail:
    case TaskContrastReduce: case TaskContrastDetail:
    case TaskSmooth: case TaskCollapseMaximum: case TaskCollapseWeighted:
        return rows >= workers ? workers : 1;
    case TaskSelectLevel: case TaskWeighLevel:
        return rows > workers ? workers : 1;
    default:
        return workers;
    }
}

void EdfEngine::Setup(bool method3, std::atomic<int>* runFlag, EdfCallback callback, std::uintptr_t user)
{
    // Must come first: workers of an earlier job have to be joined before the fields they read are
    // reset.
    Release();
    m_method3 = method3;
    m_runFlag = runFlag;
    m_callback = callback;
    m_user = user;
    m_planeValues = 0;
    m_blockLimit = 0;
    m_blocksUsed = 0;
    m_bytesHeld = 0;
    m_peakBytes = 0;
    m_narrow = false;
    m_firstFillsBest = false;
    m_count = 0;
    m_border = 0;
    m_levels = {};
    m_paddedHeight = m_paddedWidth = m_height = m_width = 0;
    m_foreground = m_brightness = m_background = 100;
    m_task = 0;
    std::memset(m_header, 0, sizeof m_header);
}

bool EdfEngine::Cancelled() const
{
    // Without a flag a job cannot be cancelled; with one, 0 means stop.
    return m_runFlag && m_runFlag->load() == 0;
}

void* EdfEngine::Report(void* image, int width, int height, int status) const
{
    return m_callback ? m_callback(image, width, height, m_user, status) : nullptr;
}

bool EdfEngine::SetupStore(int count, int width, int height)
{
    // Sides beyond any camera or stitched image are refused before the padded sizes
    // and plane sizes are computed.
    constexpr int kLargestSide = 1 << 20;
    if (count < 1 || width < 1 || height < 1 || width > kLargestSide || height > kLargestSide)
        return false;
    m_count = count;
    m_width = width;
    m_height = height;
    m_paddedWidth = PaddedSize(width);
    m_paddedHeight = PaddedSize(height);
    // One border serves both directions, so the smaller half margin decides and the remainder
    // falls to the right and bottom. A 100 by 50 image pads to 108 by 56: the border is min(3, 4)
    // = 3, leaving 5 columns on the right.
    m_border = std::min((m_paddedHeight - height) / 2, (m_paddedWidth - width) / 2);
    // The 16 extra values a side also cover level 0 of the pyramid, which is 4 wider and higher
    // than the padded size.
    m_planeValues = std::size_t(m_paddedWidth + 16) * std::size_t(m_paddedHeight + 16);
    // Counts planes' worth of memory held at once, not ids, so freeing a plane makes room for
    // another.
    m_blockLimit = count + 64;
    m_blocksUsed = 0;
    return !m_method3 || MakeDepthPlans();
}

std::int32_t* EdfEngine::Plane(int id, int span)
{
    if (span < 1)
        return nullptr;
    return static_cast<std::int32_t*>(Block(id, m_planeValues * sizeof(std::int32_t) * std::size_t(span)));
}

// Blocks are mapped from the system rather than taken from the heap: a freed plane
// goes back at once (method 0 lets each image go once it is added), and pages a
// method never touches (regions of a pyramid plane it does not use) cost nothing.
// Fresh pages read as zeros; the steps clear what they rely on all the same.
void* EdfEngine::Block(int id, std::size_t bytes)
{
    if (id < 0 || id >= kPlaneIds || bytes == 0)
        return nullptr;
    // A held id is returned as it is and `bytes` is ignored, so the first request fixes the size
    // until FreePlane.
    if (m_planes[id])
        return m_planes[id];
    const std::size_t planeBytes = m_planeValues * sizeof(std::int32_t);
    // No plane size is set before SetupStore has run, and the division below needs one.
    if (planeBytes == 0)
        return nullptr;
    // Rounded up, so a block of half a plane still counts as 1 and one of a plane and a half as 2.
    const int units = int((bytes + planeBytes - 1) / planeBytes);
    if (m_blocksUsed + units > m_blockLimit)
        return nullptr;
    const std::size_t mapped = kPlaneSpare + bytes;
    void* block = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return nullptr;
    // Counted only after the mapping succeeded, so a failed request leaves the totals unchanged.
    m_blocksUsed += units;
    m_bytesHeld += mapped;
    m_peakBytes = std::max(m_peakBytes, m_bytesHeld);
    m_blocks[id] = {block, mapped, units};
    // Users get the address past the spare bytes; m_blocks keeps the mapped address, which munmap
    // needs.
    m_planes[id] = reinterpret_cast<std::int32_t*>(static_cast<char*>(block) + kPlaneSpare);
    return m_planes[id];
}

void EdfEngine::FreePlane(int id)
{
    // Ids out of range or not held are ignored, which lets Release sweep the whole table.
    if (id < 0 || id >= kPlaneIds || !m_blocks[id].data)
        return;
    munmap(m_blocks[id].data, m_blocks[id].bytes);
    m_blocksUsed -= m_blocks[id].units;
    m_bytesHeld -= m_blocks[id].bytes;
    m_blocks[id] = {};
    m_planes[id] = nullptr;
}

// Hands the block of `from` over to `to`, whose own block goes.
void EdfEngine::MoveBlock(int from, int to)
{
    // Freed first, or the old mapping of `to` would be lost. The moved block stays counted, so the
    // totals need no other change.
    FreePlane(to);
    m_blocks[to] = m_blocks[from];
    m_planes[to] = m_planes[from];
    m_blocks[from] = {};
    m_planes[from] = nullptr;
}

// Expects rows padded to RowStride and keeps their order; the plane is allocated on first use.
bool EdfEngine::TakeImage(int id, const std::uint8_t* rows)
{
    std::int32_t* plane = Plane(id);
    if (!plane)
        return false;
    const int W = m_paddedWidth;
    const int b = m_border;
    const std::size_t stride = RowStride(m_width);
    for (int j = 0; j < m_height; ++j) {
        const std::uint8_t* src = rows + std::size_t(j) * stride;
        std::int32_t* dst = plane + std::size_t(b + j) * W + b;
        // Marker 1 in the top byte tells image pixels from the border's 16: bytes 10, 20, 30
        // become 0x011E140A.
        for (int c = 0; c < m_width; ++c, src += 3)
            dst[c] = std::int32_t(src[0] | src[1] << 8 | src[2] << 16 | 1u << 24);
    }
    MirrorBorder(plane);
    return true;
}

void EdfEngine::MirrorBorder(std::int32_t* plane) const
{
    const int W = m_paddedWidth;
    const int H = m_paddedHeight;
    const int b = m_border;
    // Mirror the border, the edge row or column itself not repeated; marker 16.
    // Images narrower (or lower) than their margin fold back and forth over
    // themselves, so every margin value comes from an image value.
    auto mirrored = [](std::int32_t v) { return std::int32_t((std::uint32_t(v) & 0xFFFFFFu) | 16u << 24); };
    // Side margins go first, because the rows above and below are then copied at full width and
    // take their corners from them.
    for (int j = 0; j < m_height; ++j) {
        std::int32_t* row = plane + std::size_t(b + j) * W;
        for (int x = 0; x < b; ++x)
            row[x] = mirrored(row[b + Reflect(x - b, m_width)]);
        for (int x = b + m_width; x < W; ++x)
            row[x] = mirrored(row[b + Reflect(x - b, m_width)]);
    }
    auto copyRow = [&](int to, int from) {
        std::int32_t* dst = plane + std::size_t(to) * W;
        const std::int32_t* src = plane + std::size_t(from) * W;
        for (int x = 0; x < W; ++x)
            dst[x] = mirrored(src[x]);
    };
    for (int y = 0; y < b; ++y)
        copyRow(y, b + Reflect(y - b, m_height));
    for (int y = H - 1; y >= b + m_height; --y)
        copyRow(y, b + Reflect(y - b, m_height));
}

// Method 0 reads the images' colour bytes alone, and only once the alignment is
// done: each plane is replaced by the image's 3 bytes a pixel, its border then read
// through the mirror tables, which give the values MirrorBorder wrote.
bool EdfEngine::PackImages()
{
    const int W = m_paddedWidth;
    const int b = m_border;
    m_mirrorRow.resize(std::size_t(m_paddedHeight));
    // With a border of 3, plane row 0 is position -3 and shows image row 3.
    for (int y = 0; y < m_paddedHeight; ++y)
        m_mirrorRow[std::size_t(y)] = Reflect(y - b, m_height);
    m_mirrorByte.resize(std::size_t(W));
    // Stored as a byte offset, already times 3, to index a packed row directly.
    for (int x = 0; x < W; ++x)
        m_mirrorByte[std::size_t(x)] = 3 * Reflect(x - b, m_width);
    const std::size_t rowBytes = 3 * std::size_t(m_width);
    for (int i = 0; i < m_count; ++i) {
        const std::int32_t* plane = m_planes[i];
        // Packed under a spare id because the 32-bit plane is still being read; only one image
        // exists in both forms at a time.
        auto* packed = static_cast<std::uint8_t*>(Block(kPackedCopyPlane, rowBytes * std::size_t(m_height)));
        // On failure the images before i are already packed and the others are still 32-bit
        // planes.
        if (!plane || !packed)
            return false;
        for (int j = 0; j < m_height; ++j) {
            const std::int32_t* src = plane + std::size_t(b + j) * W + b;
            PackRow24(src, m_width, packed + std::size_t(j) * rowBytes);
        }
        // Frees the 32-bit plane and puts the packed rows under the image's own id, which also
        // empties the spare id for the next image.
        MoveBlock(kPackedCopyPlane, i);
    }
    return true;
}

bool EdfEngine::LoadImages(const std::uint8_t* const* images, int count, int width, int height)
{
    if (!images || !SetupStore(count, width, height)) {
        Report(nullptr, 0, 0, EDF_ERR_MEMORY);
        return false;
    }
    if (Cancelled()) {
        Report(nullptr, 0, 0, EDF_ERR_CANCELLED);
        return false;
    }
    Report(nullptr, 0, 0, 2);
    for (int i = 0; i < count; ++i) {
        if (!images[i] || !TakeImage(i, images[i])) {
            Report(nullptr, 0, 0, EDF_ERR_MEMORY);
            return false;
        }
        // The image argument carries the index i as a number here, not an address.
        Report(reinterpret_cast<void*>(std::uintptr_t(i)), 0, 0, EDF_IMAGE_STORED);
        if (Cancelled()) {
            Report(nullptr, 0, 0, EDF_ERR_CANCELLED);
            return false;
        }
        // Stays below 18: with 10 images the last one reports 2 + 144 / 10 = 16.
        Report(nullptr, 0, 0, 2 + 16 * i / count);
    }
    // Started only after every image is in, so failed loads leave no threads behind.
    StartWorkers();
    return true;
}

bool EdfEngine::LoadFiles(const char16_t* const* names, int count)
{
    // Always returns false, so that callers can report and leave in one statement. The index
    // travels in the image argument.
    auto fail = [this](std::uintptr_t index, int status) {
        Report(reinterpret_cast<void*>(index), 0, 0, status);
        return false;
    };
    if (!names || count < 1)
        return fail(0, EDF_ERR_MEMORY);
    EdfOpenedFile first(EdfOpenFile(names[0]));
    if (!first)
        return fail(0, EDF_ERR_OPEN);
    // The comma lets go of the file before the callback runs; later failures follow the same
    // pattern.
    if (first->biBitCount != 24)
        return first.reset(), fail(0, EDF_ERR_DEPTH);
    if (Cancelled())
        return first.reset(), fail(0, EDF_ERR_CANCELLED);
    Report(nullptr, 0, 0, 1);
    const int width = first->biWidth;
    const int height = EdfHeightOf(first.get());
    if (!SetupStore(count, width, height))
        return first.reset(), fail(0, EDF_ERR_MEMORY);
    if (Cancelled())
        return first.reset(), fail(0, EDF_ERR_CANCELLED);
    Report(nullptr, 0, 0, 3);
    if (!TakeImage(0, EdfPixelsOf(first.get())))
        return first.reset(), fail(0, EDF_ERR_MEMORY);
    // Copied while the file is still open, since its memory goes with the reset below.
    std::memcpy(m_header, first.get(), sizeof m_header);
    first.reset();
    if (Cancelled())
        return fail(0, EDF_ERR_CANCELLED);
    Report(nullptr, 0, 0, 4);
    for (int i = 1; i < count; ++i) {
        EdfOpenedFile file(EdfOpenFile(names[i]));
        if (!file)
            return fail(std::uintptr_t(i), EDF_ERR_OPEN);
        if (file->biBitCount != 24)
            return file.reset(), fail(0, EDF_ERR_DEPTH);
        const int h = EdfHeightOf(file.get());
        // All planes share one size and border, so each file must match the first exactly.
        if (file->biWidth != width || h != height)
            return file.reset(), fail(std::uintptr_t(i), EDF_ERR_SIZE);
        if (!TakeImage(i, EdfPixelsOf(file.get())))
            return file.reset(), fail(0, EDF_ERR_MEMORY);
        file.reset();
        if (Cancelled())
            return fail(0, EDF_ERR_CANCELLED);
        Report(nullptr, 0, 0, 4 + 16 * i / count);
    }
    StartWorkers();
    return true;
}

void EdfEngine::StartWorkers()
{
    const int forced = m_options.workers;
    const int wanted = forced >= 0
        ? forced
        : WorkerCount(m_paddedWidth, m_paddedHeight, m_count, m_width, m_height, Processors());
    // Expects no running workers: Setup has joined them through Release, and destroying a joinable
    // std::thread ends the program.
    m_workers.clear();
    for (int k = 0; k < wanted; ++k) {
        // Each worker is allocated on its own because its thread keeps the address, which must
        // survive the list growing.
        auto worker = std::make_unique<Worker>();
        try {
            worker->thread = std::thread(&EdfEngine::WorkerLoop, this, worker.get());
        } catch (const std::system_error&) {
            // Runs with the workers that did start: any number serves the row slices.
            break;
        }
        m_workers.push_back(std::move(worker));
    }
}

void EdfEngine::WorkerLoop(Worker* worker)
{
    for (;;) {
        worker->start.Wait();
        // A plain int is enough because Dispatch and Release write it before they set `start`.
        const int task = m_task;
        if (task == TaskQuit)
            return;
        RunTask(task, worker->args);
        worker->done.Set();
    }
}

// Blocks until the step is finished, so the planes named in `args` may be reused on return. With
// 10 rows and 4 slices, slice 1 takes rows 1, 5 and 9.
void EdfEngine::Dispatch(int task, const EdfTaskArgs& args)
{
    const int slices = SliceCount(task, args.rows, Workers());
    // With no pool the caller does the whole range itself, as slice 0 of 1.
    if (m_workers.empty()) {
        EdfTaskArgs own = args;
        own.k = 0;
        own.n = 1;
        RunTask(task, own);
        return;
    }
    m_task = task;
    for (int k = 0; k < slices; ++k) {
        m_workers[k]->args = args;
        m_workers[k]->args.k = k;
        m_workers[k]->args.n = slices;
    }
    for (int k = 0; k < slices; ++k)
        m_workers[k]->start.Set();
    // Waiting for each started worker keeps the next call from overwriting m_task or a record
    // still in use.
    for (int k = 0; k < slices; ++k)
        m_workers[k]->done.Wait();
}

void EdfEngine::StoreResult(std::uint8_t* rows) const
{
    const std::int32_t* plane = m_planes[kResultPlane];
    // Without a result plane the caller's rows are left untouched.
    if (!rows || !plane)
        return;
    const std::size_t stride = RowStride(m_width);
    for (int i = 0; i < m_height; ++i) {
        const std::int32_t* src = plane + std::size_t(m_border + i) * m_paddedWidth + m_border;
        // The returned end is where the padding starts: at width 5, 15 bytes are written and 1 is
        // cleared.
        std::uint8_t* dst = PackRow24(src, m_width, rows + std::size_t(i) * stride);
        // The row padding too, so that a fresh block holds no stray bytes.
        std::memset(dst, 0, stride - 3 * std::size_t(m_width));
    }
}

void EdfEngine::Release()
{
    // Threads are joined before any plane is unmapped, as a running slice would fault on freed
    // memory. Repeated calls find nothing left to do.
    if (!m_workers.empty()) {
        m_task = TaskQuit;
        for (auto& worker : m_workers)
            worker->start.Set();
        // Joined rather than waited for on `done`, which a worker told to quit does not set.
        for (auto& worker : m_workers)
            worker->thread.join();
        m_workers.clear();
    }
    for (int id = 0; id < kPlaneIds; ++id)
        FreePlane(id);
    m_blocksUsed = 0;
    m_bytesHeld = 0;
    DestroyDepthPlans();
}
