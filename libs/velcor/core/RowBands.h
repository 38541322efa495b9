#pragma once
// Splits a frame's row loop into bands run side by side: the calling thread takes
// bands itself and a few shared worker threads take the others, so that a large
// frame's per-row work (the picture, the grab's copy, the drawn viewport) uses the
// cores the process may run on. Each row is computed exactly as one thread would,
// so the result does not depend on how many bands ran.

#include <cstddef>
#include <functional>

namespace velcor {

// Calls work(begin, end) for bands of rows covering [0, rows) and returns once all
// are done. Work under about a megabyte a band is not worth a second thread and
// runs on the caller alone. `work` must not start row bands itself.
void ForEachRowBand(int rows, std::size_t bytesPerRow, const std::function<void(int begin, int end)>& work);

// How many bands ForEachRowBand cuts `rows` rows of `bytesPerRow` bytes into.
int RowBandCount(int rows, std::size_t bytesPerRow);

// While alive, every job is cut into `count` bands (fewer when it has fewer rows),
// whatever its size and the cores: the caller runs the bands no worker takes. For
// comparing a frame made in one band with the same frame made in many.
class ScopedRowBandCount
{
public:
    explicit ScopedRowBandCount(int count);
    ~ScopedRowBandCount();
    ScopedRowBandCount(const ScopedRowBandCount&) = delete;
    ScopedRowBandCount& operator=(const ScopedRowBandCount&) = delete;

private:
    int m_previous;
};

} // namespace velcor
