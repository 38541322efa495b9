#pragma once
// The last two steps of JPEG decoding done on whole planes: the smoothing chroma
// upsampling and the YCbCr to B, G, R conversion. libjpeg-turbo does them on one
// thread as it decodes; done here, bands of rows go to every core. The arithmetic
// is libjpeg-turbo's own ("fancy" triangle upsampling of 4:2:0 chroma, the fixed
// point conversion with range limiting), so the pixels are the same to the byte.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace tessaro {

struct YccPlanes
{
    const std::uint8_t* y = nullptr;
    std::size_t yStride = 0;
    const std::uint8_t* cb = nullptr;
    const std::uint8_t* cr = nullptr;
    std::size_t chromaStride = 0;
    int width = 0;             // of the picture (and of the luma plane's used part)
    int height = 0;
    // Chroma at half the width and height (4:2:0); otherwise at full size (4:4:4).
    bool halfChroma = false;
    int chromaWidth = 0;       // used samples per chroma row: (width + 1) / 2 when halved
    int chromaHeight = 0;      // used chroma rows
    // The planes may be rings that hold only the last rows made: row r of luma is
    // stored at r % yRows, of chroma at r % chromaRows.
    int yRows = 0;
    int chromaRows = 0;
};

// Writes output rows [first, last) as B, G, R; row y starts at out + y * outStride.
// With half chroma the planes must have chromaWidth > 2 (libjpeg-turbo replicates
// narrower chroma instead of smoothing it).
void YccRowsToBgr(const YccPlanes& planes, int first, int last, std::uint8_t* out, std::ptrdiff_t outStride);

// Converts bands of rows on worker threads while the decoder is still filling the
// planes: the decoder says how many output rows it has made convertible, and the
// workers take the bands in order as they become ready. The planes and the output
// must outlive the workers: Finish or Stop (the destructor stops) before freeing them.
class YccBandConverter
{
public:
    YccBandConverter() = default;
    ~YccBandConverter() { Stop(); }
    YccBandConverter(const YccBandConverter&) = delete;
    YccBandConverter& operator=(const YccBandConverter&) = delete;

    void Start(const YccPlanes& planes, std::uint8_t* out, std::ptrdiff_t outStride, int workers);
    // Output rows [0, rows) may now be converted: the planes hold what they need.
    void RowsReady(int rows);
    // Waits until output rows [0, rows) are converted (converting along when no
    // worker runs); false when stopped.
    bool WaitConverted(int rows);
    // Every row is ready; the caller converts along until all bands are done.
    void Finish();
    // Gives up: the workers end without converting more.
    void Stop();

private:
    bool ConvertNextBand();

    YccPlanes m_planes;
    std::uint8_t* m_out = nullptr;
    std::ptrdiff_t m_outStride = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_ready = 0;
    int m_nextBand = 0;
    int m_converted = 0;           // rows of the leading bands all done
    std::vector<char> m_bandDone;
    bool m_stopped = false;
    std::vector<std::thread> m_threads;
};

} // namespace tessaro
