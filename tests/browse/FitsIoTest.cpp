// The FITS reader over files astropy writes at run time, and the writers over
// files astropy reads back and fitsverify checks.

#include "core/BrandInfo.h"
#include "imagefiles/fits/FitsWriter.h"
#include "imagefiles/MetadataDefs.h"
#include "imagefiles/fits/FitsLibrary.h"
#include "imagefiles/fits/FitsReader.h"
#include "libs/tessaro/RawFrame.h"
#include "libs/tessaro/Tessaro.h"
#include "platform/ProfileStore.h"
#include "tests/support/SkipOrFail.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WorkBudget.h"
#include "tests/support/EventLoop.h"

#include <fitsio.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs small computed images through the FITS reader and writers and compares the result with an
// independent source: a formula per pixel, what astropy and fitsverify report, or a file built
// with CFITSIO calls. The fixtures hold the shared state: the directory of astropy files, the
// process-wide demosaic hook with its call record g_call, and the metadata store behind
// g_metadataDefs. A test sets the hook or the store first, then reads or writes, then compares.
// Reads and writes that must fail are checked as well, for a null image or a non-zero result and
// for leftover files or descriptors.
constexpr int W = 6;
constexpr int H = 4;

// The fixed path wins over PATH, so another python3 that comes earlier there, for example one
// without astropy, is not picked up. Only when that file is missing does the search through PATH
// decide.
QString Python() { return QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

struct ProgramRun
{
    // Stays -1 when the program does not start, runs into the time limit or crashes, so callers
    // need a single test, code == 0, to tell a good run from a bad one.
    int code = -1;
    QByteArray out;
    QByteArray err;
};

ProgramRun RunProgram(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    ProgramRun r;
    // False covers a program that never started as well as one still running at the limit. The
    // texts are then empty, and the destructor of QProcess kills a process that is still running.
    if (!p.waitForFinished(120000 * kSlowBuildFactor))
        return r;
    // An exit code means something only after a normal exit. A run ended by a signal is mapped to
    // -1 so that it cannot pass for success.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// Every file the reader tests open, written by astropy.
const char* kWriteFixtures = R"PY(
import os, sys, shutil
import numpy as np
from astropy.io import fits
d = sys.argv[1]
H, W = 4, 6
def w(name, data, **keys):
    h = fits.PrimaryHDU(data)
    for k, v in keys.items():
        h.header[k] = v
    h.writeto(os.path.join(d, name), overwrite=True)
y, x = np.mgrid[0:H, 0:W]
g8 = (y * 10 + x).astype(np.uint8)
g16 = (y * 100 + x + 1000).astype(np.uint16)
rgb8 = np.stack([g8, g8 + 50, g8 + 100]).astype(np.uint8)
rgb16 = np.stack([g16, g16 + 1000, g16 + 2000]).astype(np.uint16)
w('grey8.fits', g8)
w('grey16.fits', g16)
w('grey16_bd12.fits', g16, BITDEPTH=12)
w('grey16_bd11.fits', g16, BITDEPTH=11)
w('grey16_bd12_over.fits', g16 + 3000, BITDEPTH=12)
w('rgb8.fits', rgb8)
w('rgb16.fits', rgb16)
w('rgb16_bd36.fits', rgb16, BITDEPTH=36)
w('rgb16_bd12.fits', rgb16, BITDEPTH=12)
w('bayer16_grbg12.fits', g16, COLORTYP='GRBG', BITDEPTH=12)
w('bayer16_grbg16.fits', g16, COLORTYP='GRBG', BITDEPTH=16)
w('bayer16_grbg.fits', g16, COLORTYP='GRBG')
w('bayer8_bggr.fits', g8, COLORTYP='BGGR')
w('lower_rggb.fits', g8, COLORTYP='rggb')
w('rgb_one_plane.fits', g8, COLORTYP='RGB')
w('long_colortyp.fits', g8, COLORTYP='RGGB' + 'x' * 64)
w('float32.fits', g16.astype(np.float32))
w('int32.fits', g16.astype(np.int32))
w('int64.fits', g16.astype(np.int64))
w('signed16.fits', (g16.astype(np.int16) - 2000))
w('naxis1.fits', g8[0])
w('naxis4.fits', rgb8.reshape(1, 3, H, W))
w('naxis3_4.fits', np.stack([g8, g8, g8, g8]))
for name in ['m42[1].fits', 'dark(2).fit', '!a.fits', '-b.fits', 'c.fits+1']:
    shutil.copy(os.path.join(d, 'rgb8.fits'), os.path.join(d, name))
open(os.path.join(d, 'empty.fits'), 'wb').close()
data = open(os.path.join(d, 'rgb16.fits'), 'rb').read()
open(os.path.join(d, 'short.fits'), 'wb').write(data[:2880 + 100])
open(os.path.join(d, 'header_only.fits'), 'wb').write(data[:2880])
open(os.path.join(d, 'garbage.fits'), 'wb').write(b'SIMPLE  = nonsense' * 400)
)PY";

// What astropy sees in each file: the pixels (of the compressed image when the
// primary one is empty) and the header keywords.
const char* kDumpFiles = R"PY(
import json, sys
import numpy as np
from astropy.io import fits
for path in sys.argv[1:]:
    with fits.open(path) as hdul:
        hdu = hdul[0]
        compressed = False
        if hdu.data is None and len(hdul) > 1:
            hdu, compressed = hdul[1], True
        header = {}
        for card in hdu.header.cards:
            if card.keyword in ('COMMENT', 'HISTORY'):
                header.setdefault(card.keyword, []).append(str(card.value))
            elif card.keyword:
                v = card.value
                header[card.keyword] = v if isinstance(v, (int, float, str, bool)) else str(v)
        print(json.dumps({'path': path, 'compressed': compressed, 'shape': list(hdu.data.shape),
                          'dtype': str(hdu.data.dtype),
                          'data': [int(v) for v in np.asarray(hdu.data).ravel()], 'header': header}))
)PY";

// These two repeat the numpy formulas of the fixture scripts and must change with them. Each value
// tells its own place: G8(2, 3) is 23 and G16(2, 3) is 1203. In an image of 6 x 4 the largest are
// 35 and 1305, so the plane offsets of up to 100 and 2000 added to them do not overflow 8 or 16
// bits.
int G8(int y, int x) { return y * 10 + x; }
int G16(int y, int x) { return y * 100 + x + 1000; }

// Lists the descriptors through /proc, so it needs Linux. The listing opens a descriptor of its
// own, which can appear in the result. It takes the lowest free number, so two snapshots are equal
// when nothing was left open between them, and a leak changes the list.
std::vector<int> OpenFileDescriptors()
{
    std::vector<int> fds;
    for (const QString& name : QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries))
        fds.push_back(name.toInt());
    return fds;
}

// Returns one colour sample with y counted from the top row and channels in memory order: 0 blue,
// 1 green, 2 red. Pixel x starts at element 3 * x, so x = 2 and channel 1 is element 7. Images of
// one byte per pixel do not fit this indexing and are read directly by the callers.
int Sample(const PackedDib* dib, int y, int x, int channel)
{
    const std::uint8_t* row = DibRow(dib, y);
    // The storage width decides, not the declared one: a 36-bit image keeps its 12-bit samples in
    // 16-bit words, just as a 48-bit image does.
    if (DibStorageBits(dib->biBitCount) == 48)
        return reinterpret_cast<const std::uint16_t*>(row)[3 * x + channel];
    return row[3 * x + channel];
}

// A stand-in demosaic that records its call and paints every sample 7.
struct DemosaicCall
{
    unsigned pattern = 0;
    int rawBits = 0;
    int outBits = 0;
    // Raw samples are unsigned, so -1 can only mean that the hook was not called.
    int firstRaw = -1;
    int calls = 0;
};
// Global because the hook is a plain function pointer without a context argument. Tests reset it
// before each read, or the call count of one file would run into the next.
DemosaicCall g_call;

// Has the signature of the camera SDK's entry, so the reader can call it in its place. The
// constant 7 differs from what the fixtures hold at most pixels, so an image of sevens shows that
// the output of the hook became the picture and not the raw samples.
int RecordingDemosaic(unsigned pattern, int width, int height, const void* raw, void* out, unsigned char rawBits,
                      unsigned char outBits)
{
    g_call.pattern = pattern;
    g_call.rawBits = rawBits;
    g_call.outBits = outBits;
    // Samples of more than 8 bits arrive as 16-bit words, so 12-bit data must be read as words
    // too. The first one tells which row the reader put first.
    g_call.firstRaw = rawBits > 8 ? *static_cast<const std::uint16_t*>(raw) : *static_cast<const std::uint8_t*>(raw);
    ++g_call.calls;
    const std::size_t bytes = DibStride(width, outBits) * std::size_t(height);
    // The 16-bit output is filled word by word. A memset of 7 would make each sample 0x0707, which
    // is 1799.
    if (outBits == 48)
        std::fill_n(static_cast<std::uint16_t*>(out), bytes / 2, std::uint16_t(7));
    else
        std::memset(out, 7, bytes);
    return 0;
}

// Writes the astropy files once for the whole suite, as starting Python for each test would be
// slow. A failure there is only recorded. SetUp then reports it for each test, which is why the
// state is static.
class FitsFiles : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        // With -c, Python passes the arguments after the script from sys.argv[1] on, so the script
        // finds the directory there.
        const ProgramRun r = RunProgram(Python(), {"-c", kWriteFixtures, s_dir->path()});
        s_fixturesWritten = r.code == 0;
        if (!s_fixturesWritten)
            s_fixtureError = QString::fromUtf8(r.err);
    }
    static void TearDownTestSuite()
    {
        // QTemporaryDir removes its files when it is destroyed. Deleting it here ties that to the
        // end of the suite and not to the end of the process.
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        if (!s_fixturesWritten)
            SkipOrFailWithoutTool("astropy could not write the files: " << s_fixtureError.toStdString());
        // On purpose, below the program: each case sets no demosaicing or a recording one.
        SetFitsDemosaic(nullptr);
        // A record left by an earlier test would otherwise count as a call of this one.
        g_call = {};
    }
    // The hook is process-wide, so a test that leaves the recording or the SDK function installed
    // would change how later tests read Bayer files.
    void TearDown() override { SetFitsDemosaic(nullptr); }

    static QString Path(const QString& name) { return s_dir->filePath(name); }

    static QTemporaryDir* s_dir;
    static bool s_fixturesWritten;
    static QString s_fixtureError;
};

QTemporaryDir* FitsFiles::s_dir = nullptr;
bool FitsFiles::s_fixturesWritten = false;
QString FitsFiles::s_fixtureError;

// The table pairs each file with the outcome of one read. Astropy stores the planes red, green,
// blue while c counts blue, green, red, hence the factor (2 - c): in rgb8.fits blue (c = 0) is G8
// + 100 and red (c = 2) is G8 + 0. Rows with demosaic set but pattern 0 have a COLORTYP that is no
// Bayer pattern to the reader: the hook is installed and must stay uncalled.
TEST_F(FitsFiles, ReadsImagesByTheirKind)
{
    struct Case
    {
        const char* file;
        // Whether the hook is installed for this row. bayer16_grbg12.fits stands in the table
        // twice: with the hook it gives sevens, and without it the raw samples come back as grey.
        bool demosaic;
        int bits;                                  // 0: null
        std::function<int(int y, int x, int c)> expected; // B, G, R from the top row
        // Zero means that the hook must not be called. Any other value is the pattern code it must
        // be handed, exactly once.
        unsigned pattern = 0;
        int rawBits = 0;
    } cases[] = {
        {"grey8.fits", false, 24, [](int y, int x, int) { return G8(y, x); }},
        {"grey16.fits", false, 48, [](int y, int x, int) { return G16(y, x); }},
        // A grey file's "BITDEPTH" changes nothing: 48 bits, the samples as stored.
        {"grey16_bd12.fits", false, 48, [](int y, int x, int) { return G16(y, x); }},
        {"grey16_bd11.fits", false, 48, [](int y, int x, int) { return G16(y, x); }},
        {"grey16_bd12_over.fits", false, 48, [](int y, int x, int) { return G16(y, x) + 3000; }},
        {"rgb8.fits", false, 24, [](int y, int x, int c) { return G8(y, x) + 50 * (2 - c); }},
        {"rgb16.fits", false, 48, [](int y, int x, int c) { return G16(y, x) + 1000 * (2 - c); }},
        {"rgb16_bd36.fits", false, 36, [](int y, int x, int c) { return G16(y, x) + 1000 * (2 - c); }},
        {"rgb16_bd12.fits", false, 36, [](int y, int x, int c) { return G16(y, x) + 1000 * (2 - c); }},
        {"bayer16_grbg12.fits", true, 36, [](int, int, int) { return 7; }, kRawGrbg, 12},
        {"bayer16_grbg16.fits", true, 48, [](int, int, int) { return 7; }, kRawGrbg, 16},
        {"bayer16_grbg.fits", true, 48, [](int, int, int) { return 7; }, kRawGrbg, 16},
        {"bayer8_bggr.fits", true, 24, [](int, int, int) { return 7; }, kRawBggr, 8},
        {"bayer16_grbg12.fits", false, 36, [](int y, int x, int) { return G16(y, x); }},
        {"lower_rggb.fits", true, 24, [](int y, int x, int) { return G8(y, x); }},
        {"rgb_one_plane.fits", true, 24, [](int y, int x, int) { return G8(y, x); }},
        {"long_colortyp.fits", true, 24, [](int y, int x, int) { return G8(y, x); }},
        {"float32.fits", false, 0, nullptr},
        {"int32.fits", false, 0, nullptr},
        {"int64.fits", false, 0, nullptr},
        {"signed16.fits", false, 0, nullptr},
        {"naxis1.fits", false, 0, nullptr},
        {"naxis4.fits", false, 0, nullptr},
        {"naxis3_4.fits", false, 0, nullptr},
        {"empty.fits", false, 0, nullptr},
        {"short.fits", false, 0, nullptr},
        {"header_only.fits", false, 0, nullptr},
        {"garbage.fits", false, 0, nullptr},
        {"missing.fits", false, 0, nullptr},
        {"m42[1].fits", false, 24, [](int y, int x, int c) { return G8(y, x) + 50 * (2 - c); }},
        {"dark(2).fit", false, 24, [](int y, int x, int c) { return G8(y, x) + 50 * (2 - c); }},
        {"!a.fits", false, 24, [](int y, int x, int c) { return G8(y, x) + 50 * (2 - c); }},
        {"-b.fits", false, 24, [](int y, int x, int c) { return G8(y, x) + 50 * (2 - c); }},
        {"c.fits+1", false, 24, [](int y, int x, int c) { return G8(y, x) + 50 * (2 - c); }},
    };
    // Many of the reads below fail on purpose, at different points: a missing file, a broken
    // header, too little data, a sample type that is not taken. A failure path that forgets to
    // close the file shows up in the comparison at the end.
    const std::vector<int> fdsBefore = OpenFileDescriptors();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SetFitsDemosaic(c.demosaic ? &RecordingDemosaic : nullptr);
        g_call = {};
        DibHandle image(ReadFitsImage(Path(c.file)));
        if (c.bits == 0) {
            EXPECT_FALSE(image);
            continue;
        }
        ASSERT_TRUE(image);
        EXPECT_EQ(image->biBitCount, c.bits);
        EXPECT_EQ(image->biWidth, W);
        EXPECT_EQ(image->biHeight, H);
        // The declared size must include the row padding, since code that copies the block by
        // biSizeImage would otherwise lose the end of the picture.
        EXPECT_EQ(image->biSizeImage, DibStride(W, c.bits) * H);
        EXPECT_EQ(g_call.calls, c.pattern ? 1 : 0);
        if (c.pattern) {
            EXPECT_EQ(g_call.pattern, c.pattern);
            EXPECT_EQ(g_call.rawBits, c.rawBits);
            // The hook knows only 24 and 48 bits of output. For bayer16_grbg12.fits it gets 12 raw
            // bits and 48 output bits, while the finished image declares 36. The first raw word of
            // that file is G16(3, 0) = 1300, the start of the bottom row.
            EXPECT_EQ(g_call.outBits, c.bits == 24 ? 24 : 48);
            // The raw samples reach the entry bottom row first.
            EXPECT_EQ(g_call.firstRaw, c.rawBits == 8 ? G8(H - 1, 0) : G16(H - 1, 0));
        }
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_EQ(Sample(image.get(), y, x, ch), c.expected(y, x, ch)) << y << "," << x << "," << ch;
    }
    EXPECT_EQ(OpenFileDescriptors(), fdsBefore);
}

// The simulated camera SDK, loaded by name like the program loads it.
TEST_F(FitsFiles, DemosaicsThroughTheCameraSdk)
{
    // The pointer resolved below stays valid after this object is gone, because QLibrary does not
    // unload the library when it is destroyed.
    QLibrary sdk(BinDir() + "/libwrenlox.so");
    if (!sdk.load())
        SkipOrFailWithoutTool("the simulated camera SDK is not built");
    // The exported names carry a prefix that the library itself reports, so this entry has to be
    // resolved and called before the name of the demosaic function can be formed.
    const auto prefix = reinterpret_cast<WrenloxDllPrefixFn>(sdk.resolve("DllPrefix"));
    ASSERT_TRUE(prefix);
    const auto deBayer =
        reinterpret_cast<WrenloxDeBayerV2Fn>(sdk.resolve((std::string(prefix()) + "_deBayerV2").c_str()));
    ASSERT_TRUE(deBayer);
    SetFitsDemosaic(deBayer);

    // Red, green and blue of a flat scene, 12 bits.
    const char* script = R"PY(
import os, sys
import numpy as np
from astropy.io import fits
d = sys.argv[1]
level = {'R': 3200, 'G': 1600, 'B': 800}
for pattern in ['RGGB', 'GRBG', 'GBRG', 'BGGR']:
    data = np.zeros((8, 10), np.uint16)
    for dy in range(2):
        for dx in range(2):
            data[dy::2, dx::2] = level[pattern[2 * dy + dx]]
    h = fits.PrimaryHDU(data)
    h.header['COLORTYP'] = pattern
    h.header['BITDEPTH'] = 12
    h.writeto(os.path.join(d, 'flat_' + pattern + '.fits'), overwrite=True)
)PY";
    // The script gives each place of the 2 x 2 tile the level of its letter, pattern[2 * dy + dx].
    // For GRBG the place in row 0, column 1 is R and gets 3200. Since the scene is flat,
    // interpolation must return the same three levels everywhere, and a wrong pattern shows as
    // swapped levels.
    ASSERT_EQ(RunProgram(Python(), {"-c", script, s_dir->path()}).code, 0);
    for (const char* pattern : {"RGGB", "GRBG", "GBRG", "BGGR"}) {
        SCOPED_TRACE(pattern);
        DibHandle image(ReadFitsImage(Path(QStringLiteral("flat_%1.fits").arg(pattern))));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->biBitCount, 36);
        // Only rows 2 to 5 and columns 2 to 7 of the 8 x 10 image are compared. The outer two
        // pixels lack neighbours on one side, so their values depend on how the demosaic treats
        // the border.
        for (int y = 2; y < 6; ++y)
            for (int x = 2; x < 8; ++x) {
                ASSERT_EQ(Sample(image.get(), y, x, 0), 800) << y << "," << x;
                ASSERT_EQ(Sample(image.get(), y, x, 1), 1600) << y << "," << x;
                ASSERT_EQ(Sample(image.get(), y, x, 2), 3200) << y << "," << x;
            }
    }
}

// The samples are numbered in order, so after the flip row y must hold the numbers of row height -
// 1 - y. With two rows, 0 1 2 3 4 5 becomes 3 4 5 0 1 2. Heights 0 and 1 must change nothing, and
// with 5 the middle row stays where it is.
TEST(FitsRows, FlipsInPlace)
{
    for (int height : {0, 1, 2, 5}) {
        SCOPED_TRACE(height);
        std::vector<std::uint16_t> rows;
        for (int i = 0; i < height * 3; ++i)
            rows.push_back(std::uint16_t(i));
        FlipRows(rows.data(), 3, height, 2);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 3; ++x)
                ASSERT_EQ(rows[std::size_t(y * 3 + x)], (height - 1 - y) * 3 + x);
    }
    void* block = std::malloc(16);
    // The call must also set the caller's pointer to null. That makes the second call below a call
    // on null, which has to do nothing, where freeing the old address twice would corrupt the
    // heap.
    FreeHeldBuffer(block);
    EXPECT_EQ(block, nullptr);
    FreeHeldBuffer(block);
}

// ---- writers ----

DibHandle MakeImage(int bits, int width = W, int height = H)
{
    DibHandle image(DibCreate(width, height, bits));
    // The largest sample of the depth: the bits are shared by three channels, so 36 bits give 12
    // each and 4095, 30 give 1023 and 48 give 65535. The 8-bit image has one channel, and 8 / 3
    // would be wrong for it, hence the separate case.
    const int full = bits == 24 || bits == 8 ? 255 : (1 << (bits / 3)) - 1;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = DibRow(image.get(), y);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < (bits == 8 ? 1 : 3); ++c) {
                // Row, column and channel have different steps, so swapped planes, mirrored rows
                // or shifted columns change the values. For example y = 1, x = 2, c = 1 gives 37 +
                // 22 + 101 = 160. The remainder keeps large images within the depth.
                const int v = (y * 37 + x * 11 + c * 101) % (full + 1);
                if (DibIsHighDepth(bits))
                    reinterpret_cast<std::uint16_t*>(row)[3 * x + c] = std::uint16_t(v);
                else
                    row[(bits == 8 ? 1 : 3) * x + c] = std::uint8_t(v);
            }
    }
    return image;
}

// A one-plane raw frame, bottom row first.
DibHandle MakeRawFrame(int bits, std::uint32_t code, int width = W, int height = H)
{
    const std::size_t bytes = RawSampleBytes(bits);
    // The samples follow the header directly, with neither a colour table nor padding at the row
    // ends. RawSample relies on this when it computes a position from the width alone.
    DibHandle frame(DibAllocate(sizeof(BITMAPINFOHEADER) + std::size_t(width * height) * bytes));
    *frame = {};
    frame->biSize = sizeof(BITMAPINFOHEADER);
    frame->biWidth = width;
    frame->biHeight = height;
    frame->biPlanes = 1;
    frame->biBitCount = std::uint16_t(bits);
    // The pattern code stands where a picture has its compression. A value other than BI_RGB is
    // what marks the block as a raw frame, as CfitsioReference also takes it.
    frame->biCompression = code;
    auto* samples = reinterpret_cast<std::uint8_t*>(frame.get()) + sizeof(BITMAPINFOHEADER);
    for (int i = 0; i < width * height; ++i) {
        // Here i counts from the left end of the bottom row. The value wraps at the depth: at 8
        // bits sample 2 is 262 - 256 = 6, at 12 bits it is 262.
        const int v = (i * 131) % (1 << bits);
        if (bytes == 2)
            reinterpret_cast<std::uint16_t*>(samples)[i] = std::uint16_t(v);
        else
            samples[i] = std::uint8_t(v);
    }
    return frame;
}

// Turns a row counted from the top into the bottom-first order of the frame. With 4 rows of 6, the
// top row's second sample is number (4 - 1 - 0) * 6 + 1 = 19, which MakeRawFrame fills with 19 *
// 131 = 2489 at 12 bits.
int RawSample(const PackedDib* frame, int yFromTop, int x)
{
    const int i = (frame->biHeight - 1 - yFromTop) * frame->biWidth + x;
    const auto* samples = reinterpret_cast<const std::uint8_t*>(frame) + sizeof(BITMAPINFOHEADER);
    return frame->biBitCount > 8 ? reinterpret_cast<const std::uint16_t*>(samples)[i] : samples[i];
}

// Writes with one fixed set of options, so that tests vary only what they name. The metadata test
// expects these very values in the header and has to change with them. The exposure is left at its
// default, which is why no EXPTIME may appear. The result is 0 on success.
int WriteImage(const QString& path, const PackedDib* image, int compression = 0, bool onePlaneIfGrey = false,
               bool metadata = false)
{
    FitsWriteOptions options;
    options.writeMetadata = metadata;
    options.gain = 100;
    options.cameraModel = "Cam X";
    options.pixelWidth = options.pixelHeight = 3.75f;
    options.binning = 2;
    options.observationDate = "2026-01-02T03:04:05";
    options.fileDate = "2026-01-02T03:04:06";
    options.objectName = "M42";
    options.sensorTemperature = "-10.5 C";
    options.sensorSetPoint = "-10";
    options.imageType = "Light";
    options.compression = compression;
    options.timestamp = 123456789;
    options.sequence = 42;
    options.onePlaneIfGrey = onePlaneIfGrey;
    return WriteFitsImage(path, image, options);
}

// Sets an exposure but no gain, the reverse of WriteImage, so between them the two helpers cover a
// given and a missing value for both keywords.
int WriteMono(const QString& path, const PackedDib* frame, int scaleTo16, bool metadata = false)
{
    FitsWriteOptions options;
    options.writeMetadata = metadata;
    options.scaleTo16 = scaleTo16;
    options.exposure = 2.5;
    return WriteFitsMono(path, frame, options);
}

// Gives each test its own directory and a fresh metadata store. The writers find the store through
// the global g_metadataDefs, so a test changes m_defs and then writes.
class FitsWriting : public testing::Test
{
protected:
    void SetUp() override
    {
        // The saved section is removed before the store is created and again afterwards, so fields
        // or values that one test leaves in the profile do not reach the next.
        AppProfile().DeleteSection("Metadata");
        m_defs = std::make_unique<MetadataDefs>(MetadataFieldSet::All);
        g_metadataDefs = m_defs.get();
    }
    void TearDown() override
    {
        // The global only borrows the object. It is cleared before the fixture, and m_defs with
        // it, is destroyed, so that it does not point to freed memory.
        g_metadataDefs = nullptr;
        AppProfile().DeleteSection("Metadata");
    }

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // astropy's view of the files, one object each; every file also passes
    // fitsverify without an error.
    std::vector<QJsonObject> Dump(const QStringList& paths)
    {
        std::vector<QJsonObject> dumps;
        // One Python run handles the whole list, and the script prints one line of JSON per file
        // in the order of the arguments. So entry i of the result belongs to paths[i].
        const ProgramRun r = RunProgram(Python(), QStringList{"-c", kDumpFiles} << paths);
        EXPECT_EQ(r.code, 0) << r.err.constData();
        for (const QByteArray& line : r.out.split('\n'))
            if (!line.trimmed().isEmpty())
                dumps.push_back(QJsonDocument::fromJson(line).object());
        // A file astropy cannot open ends the script, and the lines after it are missing. Tests
        // that index the result check its size again with an ASSERT, because this EXPECT does not
        // stop them.
        EXPECT_EQ(dumps.size(), std::size_t(paths.size()));
        for (const QString& path : paths) {
            // Reading well in astropy is not enough, as it accepts some files that break the
            // standard. Both the exit code and the word OK are required, and a missing fitsverify
            // fails here with code -1.
            const ProgramRun v = RunProgram("fitsverify", {"-e", "-q", path});
            EXPECT_EQ(v.code, 0) << path.toStdString() << "\n" << v.out.constData() << v.err.constData();
            EXPECT_TRUE(v.out.contains("OK")) << v.out.constData();
        }
        return dumps;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<MetadataDefs> m_defs;
};

// Image pixels in file order (planes R, G, B; top row first), as astropy lists them.
std::vector<int> FileOrder(const PackedDib* image)
{
    // Plane 0 of the file is red, which is channel 2 in memory, hence 2 - p. An 8-bit image has
    // one byte per pixel and is read straight from its rows, where Sample would step three bytes.
    std::vector<int> out;
    const int planes = image->biBitCount == 8 ? 1 : 3;
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < image->biHeight; ++y)
            for (int x = 0; x < image->biWidth; ++x)
                out.push_back(planes == 1 ? DibRow(image, y)[x] : Sample(image, y, x, 2 - p));
    return out;
}

std::vector<int> Ints(const QJsonValue& value)
{
    std::vector<int> out;
    for (const QJsonValue& v : value.toArray())
        out.push_back(v.toInt());
    return out;
}

TEST_F(FitsWriting, WritesPixelsTopRowFirstAndReadsThemBack)
{
    struct Case
    {
        int bits;
        int compression;
        int bitpix;
        const char* colorType;
        // A keyword that is absent reads as 0 from the JSON object, so the same comparison covers
        // both a given depth and a missing keyword.
        int bitDepth; // 0: none
    } cases[] = {
        {8, 0, 8, nullptr, 0},   {24, 0, 8, "RGB", 0},   {36, 0, 16, "RGB", 36}, {48, 0, 16, "RGB", 48},
        {30, 0, 16, "RGB", 30},  {24, 2, 8, "RGB", 0},   {48, 2, 16, "RGB", 48}, {36, 3, 16, "RGB", 36},
        {8, 4, 8, nullptr, 0},   {48, 4, 16, "RGB", 48},
    };
    QStringList paths;
    // The images are kept until the files have been dumped, since their pixels are the expected
    // values. Order matters: images[i], paths[i] and cases[i] belong together.
    std::vector<DibHandle> images;
    for (const Case& c : cases) {
        const QString path = Path(QStringLiteral("img%1_c%2.fits").arg(c.bits).arg(c.compression));
        images.push_back(MakeImage(c.bits, 9, 7));
        ASSERT_EQ(WriteImage(path, images.back().get(), c.compression), 0) << path.toStdString();
        paths << path;
    }
    const std::vector<QJsonObject> dumps = Dump(paths);
    ASSERT_EQ(dumps.size(), std::size(cases));
    for (std::size_t i = 0; i < dumps.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(paths[int(i)].toStdString());
        const QJsonObject& d = dumps[i];
        const QJsonObject header = d["header"].toObject();
        // The dump script sets this flag when the primary image is empty and the pixels had to be
        // taken from the next part of the file, which is where a compressed image is stored.
        EXPECT_EQ(d["compressed"].toBool(), c.compression != 0);
        EXPECT_EQ(Ints(d["data"]), FileOrder(images[i].get()));
        EXPECT_EQ(header["BITPIX"].toInt(), c.bitpix);
        EXPECT_EQ(header.contains("COLORTYP"), c.colorType != nullptr);
        if (c.colorType) {
            EXPECT_EQ(header["COLORTYP"].toString(), c.colorType);
        }
        EXPECT_EQ(header["BITDEPTH"].toInt(), c.bitDepth);
        // Only the uncompressed files make the way back through the reader. The pixels of the
        // compressed ones are covered by what astropy decoded.
        if (c.compression == 0) {
            DibHandle back(ReadFitsImage(paths[int(i)]));
            ASSERT_TRUE(back);
            EXPECT_EQ(back->biBitCount, c.bits == 8 ? 24 : c.bits);
            const std::vector<int> plane = FileOrder(images[i].get());
            std::vector<int> expected = plane;
            // The reader returns grey as 24 bits with three equal channels, so the single plane is
            // expected three times in a row.
            if (c.bits == 8) // grey comes back as RGB
                for (int copy = 0; copy < 2; ++copy)
                    expected.insert(expected.end(), plane.begin(), plane.end());
            EXPECT_EQ(FileOrder(back.get()), expected);
        }
    }
}

TEST_F(FitsWriting, WritesOnePlaneFrames)
{
    struct Case
    {
        const char* name;
        int bits;
        std::uint32_t code;
        int scaleTo16;
        // The left shift expected in the file. Stretching 12 bits to 16 shifts by 4: 2489 becomes
        // 39824, and the largest sample, 4095, becomes 65520 and still fits. Stretched samples
        // fill the word, so that file must not declare a BITDEPTH of 12.
        int shift;
        const char* pattern; // null: no mosaic keywords
        // Column and row of the red sample within the 2 x 2 tile: GRBG has red at column 1, row 0,
        // and BGGR at column 1, row 1.
        int offsetX, offsetY;
        int bitDepth;
    } cases[] = {
        {"bayer12_stretched", 12, kRawGrbg, 1, 4, "GRBG", 1, 0, 0},
        {"bayer12", 12, kRawGrbg, 0, 0, "GRBG", 1, 0, 12},
        {"rggb8", 8, kRawRggb, 1, 0, "RGGB", 0, 0, 0},
        {"gbrg10", 10, kRawGbrg, 0, 0, "GBRG", 0, 1, 10},
        {"bggr16", 16, kRawBggr, 1, 0, "BGGR", 1, 1, 0},
        {"mono16", 16, kRawMono, 0, 0, nullptr, 0, 0, 0},
        {"mono12", 12, kRawMono, 0, 0, nullptr, 0, 0, 12},
        {"othercode", 8, 0x12345678, 0, 0, nullptr, 0, 0, 0},
    };
    QStringList paths;
    std::vector<DibHandle> frames;
    for (const auto& c : cases) {
        frames.push_back(MakeRawFrame(c.bits, c.code));
        paths << Path(QString::fromLatin1(c.name) + ".fits");
        ASSERT_EQ(WriteMono(paths.back(), frames.back().get(), c.scaleTo16), 0) << c.name;
    }
    const std::vector<QJsonObject> dumps = Dump(paths);
    ASSERT_EQ(dumps.size(), std::size(cases));
    for (std::size_t i = 0; i < dumps.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const QJsonObject header = dumps[i]["header"].toObject();
        std::vector<int> expected;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                expected.push_back(RawSample(frames[i].get(), y, x) << c.shift);
        EXPECT_EQ(Ints(dumps[i]["data"]), expected);
        EXPECT_EQ(header["BITPIX"].toInt(), c.bits > 8 ? 16 : 8);
        EXPECT_EQ(header["COLORTYP"].toString(), c.pattern ? c.pattern : "");
        EXPECT_EQ(header["BAYERPAT"].toString(), c.pattern ? c.pattern : "");
        // Checked apart from the value, because a missing keyword and an offset of 0 both read as
        // 0.
        EXPECT_EQ(header.contains("BAYOFFX"), c.pattern != nullptr);
        EXPECT_EQ(header["BAYOFFX"].toInt(), c.offsetX);
        EXPECT_EQ(header["BAYOFFY"].toInt(), c.offsetY);
        EXPECT_EQ(header["BITDEPTH"].toInt(), c.bitDepth);
        // The file declares a BITDEPTH of 12, yet a grey file comes back as 48 bits without
        // scaling. The top row's second sample must therefore still be 2489 and not a stretched
        // value.
        if (c.code == kRawMono && c.bits == 12) { // grey comes back at 48 bits, its samples as written
            DibHandle back(ReadFitsImage(paths[int(i)]));
            ASSERT_TRUE(back);
            EXPECT_EQ(back->biBitCount, 48);
            EXPECT_EQ(Sample(back.get(), 0, 1, 1), RawSample(frames[i].get(), 0, 1));
        }
    }
}

TEST_F(FitsWriting, GreyColourImagesBecomeOnePlane)
{
    DibHandle image(DibCreate(W, H, 24));
    // The inner loop runs over bytes, and x / 3 is the column, so the three channels of a pixel
    // are equal. That makes the image grey although it is stored as RGB.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < 3 * W; ++x)
            DibRow(image.get(), y)[x] = std::uint8_t(y * 20 + x / 3);
    const QString grey = Path("grey.fits");
    const QString colour = Path("colour.fits");
    ASSERT_EQ(WriteImage(grey, image.get(), 0, true), 0);
    ASSERT_EQ(WriteImage(colour, image.get(), 0, false), 0);
    const auto dumps = Dump({grey, colour});
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_EQ(dumps[0]["shape"].toArray().size(), 2);
    EXPECT_FALSE(dumps[0]["header"].toObject().contains("COLORTYP"));
    // Index W + 2 is row 1, column 2 when the top row comes first, which must hold 22. A plane
    // written bottom row first would have 42 there.
    EXPECT_EQ(Ints(dumps[0]["data"])[std::size_t(W + 2)], 1 * 20 + 2);
    EXPECT_EQ(dumps[1]["shape"].toArray().size(), 3);
}

TEST_F(FitsWriting, RefusesImagesItCannotWriteAndKeepsTargets)
{
    DibHandle colourTable = MakeImage(8);
    // One changed entry means the table is no longer a plain grey ramp, so the indices cannot be
    // written as grey levels. The same 8-bit image with its table untouched is accepted in the
    // tests above.
    DibColorTable(colourTable.get())[5].rgbRed = 99;
    DibHandle sixteen(DibAllocate(sizeof(BITMAPINFOHEADER) + DibStride(W, 16) * H));
    *sixteen = *colourTable;
    sixteen->biBitCount = 16;
    sixteen->biClrUsed = 0;
    DibHandle thirtyTwo(DibCreate(W, H, 32));
    for (const PackedDib* image : std::initializer_list<const PackedDib*>{colourTable.get(), sixteen.get(), thirtyTwo.get(), nullptr}) {
        const QString path = Path("refused.fits");
        EXPECT_EQ(WriteImage(path, image), kFitsNotWritten);
        EXPECT_FALSE(QFile::exists(path));
    }
    DibHandle shortFrame = MakeRawFrame(12, kRawMono);
    // The header now claims 1000 * 6 samples of 2 bytes, 12000 bytes, while the block holds 48.
    // The writer has to compare the claim with the size of the block before it reads a row.
    shortFrame->biHeight = 1000; // more rows than the block holds
    EXPECT_EQ(WriteMono(Path("refused.fits"), shortFrame.get(), 0), kFitsNotWritten);
    EXPECT_FALSE(QFile::exists(Path("refused.fits")));

    // A new file replaces an existing one; names are taken as they stand.
    DibHandle image = MakeImage(24);
    // CFITSIO's extended file names give a meaning to such characters: a leading exclamation mark
    // asks to overwrite and brackets select a part of the file. Reading each file back under the
    // same name shows that neither side interprets them.
    for (const char* name : {"a.fits", "m31 (2).fits", "b[1].fits", "!c.fits"}) {
        SCOPED_TRACE(name);
        const QString path = Path(name);
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
        old.close();
        ASSERT_EQ(WriteImage(path, image.get()), 0);
        DibHandle back(ReadFitsImage(path));
        ASSERT_TRUE(back);
        EXPECT_EQ(FileOrder(back.get()), FileOrder(image.get()));
    }
    // A folder that does not exist: a CFITSIO error and nothing left behind.
    EXPECT_NE(WriteImage(Path("nosuch/x.fits"), image.get()), 0);
    // Four files, the four names of the loop. Hidden files are counted too, so a temporary file
    // with a leading dot would also be noticed.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

// A write that cannot complete leaves the file it would replace byte for byte and
// no temporary file beside it: cut short by a file-size limit (in a child, so the
// limit stays there), or refused at the final rename.
TEST_F(FitsWriting, AFailedWriteKeepsTheOldFileAndLeavesNothingBehind)
{
    const QString path = Path("kept.fits");
    const QByteArray before(4000, 'k');
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(before);
    }
    DibHandle large(DibCreate(600, 1100, 24)); // black: grey, in bands on several threads as one plane
    // The size limit set below holds for the whole process and cannot be allowed to reach the
    // other tests, so the writes run in a child.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default the kernel ends a process that writes past the limit with this signal.
        // Ignored, the write call fails with an error, and it is the writer's handling of that
        // error that is under test.
        std::signal(SIGXFSZ, SIG_IGN);
        // The picture needs 600 * 1100 * 3 = 1980000 bytes, or 660000 as one plane. Both are far
        // beyond 8192, so the writes stop part of the way and not at the start.
        const rlimit limit{8192, 8192};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The child reports 0 when both writes failed as they should. It leaves with _exit so that
        // exit handlers and buffered output inherited from the parent do not run a second time.
        _exit(WriteImage(path, large.get()) != 0 && WriteImage(path, large.get(), 0, true) != 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the limited write reported success";
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), before);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.fits"});

    // A folder in the target's place cannot be renamed over.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("busy.fits/inside"));
    EXPECT_NE(WriteImage(Path("busy.fits"), large.get()), 0);
    EXPECT_TRUE(QFileInfo(Path("busy.fits")).isDir());
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.fits"});
}

TEST_F(FitsWriting, WritesTheSwitchedOnMetadata)
{
    // The brand is shared by the whole process. It is set for the CREATOR line checked below and
    // emptied at the end of the test.
    Brand().productDisplayName = QStringLiteral("Sky Scope");
    // Finds a field's id by its key, so the test does not depend on the order of the fields. An
    // unknown key gives -1.
    const auto id = [&](const char* key) {
        for (std::size_t i = 0; i < m_defs->Fields().size(); ++i)
            if (m_defs->Fields()[i].key == QLatin1String(key))
                return MetadataDefs::BuiltInId(int(i));
        return -1;
    };
    m_defs->SetMetadataValue(id("observer"), QStringLiteral("Jane Doe"));
    // Degrees, minutes and seconds with the hemisphere in front: 33 + 51 / 60 = 33.85, negative
    // for south. The text "nowhere" on the next line cannot be read as an angle, and its keyword
    // must then be left out, not written as 0.
    m_defs->SetMetadataValue(id("latitude"), QStringLiteral("S33.51.0"));
    m_defs->SetMetadataValue(id("longitude"), QStringLiteral("nowhere"));
    m_defs->SetMetadataValue(id("focal"), QStringLiteral("35.0"));
    m_defs->SetMetadataValue(id("telescope"), QStringLiteral("Off Scope"));
    // The toggle flips the state, so this switches the field off only because the fresh store
    // starts with it on. The value set before must not appear. The same holds for imagetype, whose
    // value comes from the write options.
    m_defs->ToggleEnabled(id("telescope"));
    m_defs->ToggleEnabled(id("imagetype"));
    m_defs->SetMetadataValue(id("comment"), QStringLiteral("first light"));
    m_defs->ToggleEnabled(id("timestamp"));
    // The third argument decides the type of the value in the header: a whole number, a text or a
    // real number. The last one says whether the field is on, so OFFONE exists in the store but
    // must not reach the file.
    ASSERT_TRUE(m_defs->AddUserFitsField("FOCUS1", "12", "int", true));
    ASSERT_TRUE(m_defs->AddUserFitsField("SITE", "Hill top", "str", true));
    ASSERT_TRUE(m_defs->AddUserFitsField("TEMP2", "4.5", "real", true));
    ASSERT_TRUE(m_defs->AddUserFitsField("OFFONE", "1", "int", false));

    DibHandle image = MakeImage(24);
    const QString path = Path("meta.fits");
    ASSERT_EQ(WriteImage(path, image.get(), 0, false, true), 0);
    const QString none = Path("nometa.fits");
    ASSERT_EQ(WriteImage(none, image.get(), 0, false, false), 0);
    const QString mono = Path("metamono.fits");
    DibHandle frame = MakeRawFrame(16, kRawMono);
    ASSERT_EQ(WriteMono(mono, frame.get(), 0, true), 0);
    const auto dumps = Dump({path, none, mono});
    ASSERT_EQ(dumps.size(), 3u);
    const QJsonObject h = dumps[0]["header"].toObject();

    EXPECT_EQ(h["OBSERVER"].toString(), "Jane Doe");
    EXPECT_NEAR(h["LATITUDE"].toDouble(), -33.85, 1e-9);
    EXPECT_FALSE(h.contains("LONGITUD"));
    EXPECT_DOUBLE_EQ(h["FOCALLEN"].toDouble(), 35.0);
    EXPECT_FALSE(h.contains("TELESCOP"));
    EXPECT_FALSE(h.contains("IMAGETYP"));
    EXPECT_TRUE(h["COMMENT"].toArray().contains("first light"));
    EXPECT_EQ(h["FOCUS1"].toInt(), 12);
    // JSON knows one kind of number, so this only tells a number from a text. A value written in
    // quotes would fail here, where toInt gives 0 for a text.
    EXPECT_TRUE(h["FOCUS1"].isDouble());
    EXPECT_EQ(h["SITE"].toString(), "Hill top");
    EXPECT_DOUBLE_EQ(h["TEMP2"].toDouble(), 4.5);
    EXPECT_FALSE(h.contains("OFFONE"));
    EXPECT_EQ(h["DATE-OBS"].toString(), "2026-01-02T03:04:05");
    EXPECT_EQ(h["DATE"].toString(), "2026-01-02T03:04:06");
    EXPECT_FALSE(h.contains("EXPTIME")); // exposure 0
    EXPECT_EQ(h["GAIN"].toInt(), 100);
    EXPECT_DOUBLE_EQ(h["XPIXSZ"].toDouble(), 3.75);
    EXPECT_EQ(h["XBINNING"].toInt(), 2);
    EXPECT_EQ(h["YBINNING"].toInt(), 2);
    EXPECT_EQ(h["INSTRUME"].toString(), "Cam X");
    EXPECT_EQ(h["OBJECT"].toString(), "M42");
    EXPECT_DOUBLE_EQ(h["CCD-TEMP"].toDouble(), -10.5);
    EXPECT_DOUBLE_EQ(h["SET-TEMP"].toDouble(), -10.0);
    EXPECT_FALSE(h.contains("TIMESTAM")); // switched off above
    EXPECT_FALSE(h.contains("SEQUENCE"));
    EXPECT_TRUE(h["CREATOR"].toString().startsWith("Sky Scope V"));
    EXPECT_EQ(h["PROGRAM"].toString(), h["CREATOR"].toString());
    EXPECT_EQ(h["SWCREATE"].toString(), h["CREATOR"].toString());
    EXPECT_EQ(h["COLORTYP"].toString(), "RGB");

    const QJsonObject bare = dumps[1]["header"].toObject();
    // With metadata off none of these may appear, although the options and the store hold values
    // for them.
    for (const char* key : {"OBSERVER", "FOCUS1", "CREATOR", "GAIN", "DATE-OBS"})
        EXPECT_FALSE(bare.contains(key)) << key;
    const QJsonObject m = dumps[2]["header"].toObject();
    EXPECT_DOUBLE_EQ(m["EXPTIME"].toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(m["EXPOSURE"].toDouble(), 2.5);
    EXPECT_FALSE(m.contains("GAIN"));
    EXPECT_EQ(m["FOCUS1"].toInt(), 12);
    Brand().productDisplayName.clear();
}

// A keyword CFITSIO refuses skips the metadata after it; the image and its own
// keywords stay written.
TEST_F(FitsWriting, ARefusedKeywordSkipsOnlyTheMetadataAfterIt)
{
    // The equals sign is not allowed in a FITS keyword name. AFTER is added later and so is
    // written later: it must be missing, while CREATOR and BITDEPTH, which come before the user
    // fields, must be there.
    ASSERT_TRUE(m_defs->AddUserFitsField("A=B", "1", "int", true));
    ASSERT_TRUE(m_defs->AddUserFitsField("AFTER", "2", "int", true));
    DibHandle image = MakeImage(36);
    const QString path = Path("refused_key.fits");
    ASSERT_EQ(WriteImage(path, image.get(), 0, false, true), 0);
    const auto dumps = Dump({path});
    ASSERT_EQ(dumps.size(), 1u);
    const QJsonObject h = dumps[0]["header"].toObject();
    EXPECT_EQ(h["BITDEPTH"].toInt(), 36);
    EXPECT_TRUE(h.contains("CREATOR"));
    EXPECT_FALSE(h.contains("AFTER"));
    EXPECT_EQ(Ints(dumps[0]["data"]), FileOrder(image.get()));
}

// Save workers write while the page adds and removes user fields: no crash, and
// every file holds the user keywords of one moment.
TEST_F(FitsWriting, WritersSeeTheStoreWholeWhileItChanges)
{
    std::atomic<bool> done{false};
    // Touched only by the worker until join returns, and only by this thread afterwards, so it
    // needs no lock.
    QStringList paths;
    std::thread worker([&] {
        DibHandle image = MakeImage(24, 4, 4);
        // At least three writes take place even when the main loop finishes first. The remainder
        // limits the directory to 60 names, which also bounds the number of files that have to be
        // dumped at the end.
        for (int n = 0; !done || n < 3; ++n) {
            const QString path = Path(QStringLiteral("w%1.fits").arg(n % 60));
            if (WriteImage(path, image.get(), 0, false, true) == 0 && !paths.contains(path))
                paths << path;
        }
    });
    for (int i = 0; i < 1000; ++i) {
        m_defs->AddUserFitsField("PAIRA", QString::number(i), "int", true);
        m_defs->AddUserFitsField("PAIRB", QString::number(i), "int", true);
        m_defs->RemoveUserFitsField(0);
        // The same index again: once PAIRA is gone, PAIRB has moved to position 0. For a short
        // time the store holds PAIRB alone.
        m_defs->RemoveUserFitsField(0);
    }
    done = true;
    worker.join();
    ASSERT_FALSE(paths.isEmpty());
    for (const QJsonObject& d : Dump(paths)) {
        const QJsonObject h = d["header"].toObject();
        // No field, A alone, A and B of the same round, or B alone.
        if (h.contains("PAIRA") && h.contains("PAIRB")) {
            // Both fields get the number of the round. Two different numbers in one file would
            // mean that the writer took its fields from the store at two moments.
            EXPECT_EQ(h["PAIRA"].toInt(), h["PAIRB"].toInt()) << d["path"].toString().toStdString();
        }
    }
}

// Files whose samples are not stored as the reader takes them go through CFITSIO,
// which applies their scaling; files of many rows are read band by band on a few
// threads. Every pixel of the large files is checked.
const char* kRoadFixtures = R"PY(
import os, sys, gzip
import numpy as np
from astropy.io import fits
d = sys.argv[1]
def path(name):
    return os.path.join(d, name)
H, W = 4, 6
y, x = np.mgrid[0:H, 0:W]
g8 = (y * 10 + x).astype(np.uint8)
g16 = (y * 100 + x + 1000).astype(np.uint16)
fits.PrimaryHDU(g16.astype(np.int16)).writeto(path('int16_positive.fits'))
fits.PrimaryHDU(g8.astype(np.int8)).writeto(path('int8.fits'))
h = fits.PrimaryHDU(g16.astype(np.float64) * 2)
h.scale('int16', bscale=2, bzero=0)
h.writeto(path('bscale2.fits'))
fits.PrimaryHDU(np.stack([g16, g16 + 1000, g16 + 2000])).writeto(path('rgb16.fits'))
with open(path('rgb16.fits'), 'rb') as f, gzip.open(path('rgb16_gzip.fits'), 'wb') as g:
    g.write(f.read())
y, x = np.mgrid[0:1100, 0:700]
fits.PrimaryHDU(np.stack([(y * 131 + x * 7 + p * 1009) % 65536 for p in range(3)]).astype(np.uint16)).writeto(path('big_rgb16.fits'))
fits.PrimaryHDU(((y * 3 + x * 5) % 256).astype(np.uint8)).writeto(path('big_grey8.fits'))
h = fits.PrimaryHDU(((y * 7 + x * 3) % 65536).astype(np.uint16))
h.header['COLORTYP'] = 'RGGB'
h.writeto(path('big_bayer16.fits'))
data = open(path('big_rgb16.fits'), 'rb').read()
open(path('big_short.fits'), 'wb').write(data[:len(data) - 50000])
)PY";

TEST(FitsReading, ScaledCompressedAndLargeFilesReadWhole)
{
    // This test uses no fixture, so it makes its own directory and has to reset the demosaic hook
    // itself after each read.
    QTemporaryDir dir;
    const ProgramRun r = RunProgram(Python(), {"-c", kRoadFixtures, dir.path()});
    if (r.code != 0)
        SkipOrFailWithoutTool("astropy could not write the files: " << r.err.constData());
    struct Case
    {
        const char* file;
        int width, height, bits; // bits 0: null
        std::function<int(int y, int x, int c)> expected;
        // The expected values are those after scaling. bscale2.fits stores G16 with a factor of 2,
        // so the reader has to return 2 * G16. big_short.fits loses its last 50000 bytes, more
        // than the padding at the end of a FITS file can be, so samples are missing and the read
        // must give null.
        bool demosaic = false;
    } cases[] = {
        {"int16_positive.fits", W, H, 48, [](int y, int x, int) { return G16(y, x); }},
        {"int8.fits", W, H, 24, [](int y, int x, int) { return G8(y, x); }},
        {"bscale2.fits", W, H, 48, [](int y, int x, int) { return 2 * G16(y, x); }},
        {"rgb16_gzip.fits", W, H, 48, [](int y, int x, int c) { return G16(y, x) + 1000 * (2 - c); }},
        {"big_rgb16.fits", 700, 1100, 48, [](int y, int x, int c) { return (y * 131 + x * 7 + (2 - c) * 1009) % 65536; }},
        {"big_grey8.fits", 700, 1100, 24, [](int y, int x, int) { return (y * 3 + x * 5) % 256; }},
        {"big_bayer16.fits", 700, 1100, 48, [](int, int, int) { return 7; }, true},
        {"big_short.fits", 0, 0, 0, nullptr},
    };
    const std::vector<int> fdsBefore = OpenFileDescriptors();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SetFitsDemosaic(c.demosaic ? &RecordingDemosaic : nullptr);
        g_call = {};
        DibHandle image(ReadFitsImage(dir.filePath(c.file)));
        SetFitsDemosaic(nullptr);
        if (c.bits == 0) {
            EXPECT_FALSE(image);
            continue;
        }
        ASSERT_TRUE(image);
        EXPECT_EQ(image->biBitCount, c.bits);
        ASSERT_EQ(image->biWidth, c.width);
        ASSERT_EQ(image->biHeight, c.height);
        if (c.demosaic) { // the mosaic reaches the entry bottom row first
            // Row 1099, column 0 of the mosaic holds 1099 * 7 = 7693. Any other value means that
            // the bands were not put together bottom row first.
            EXPECT_EQ(g_call.firstRaw, ((c.height - 1) * 7) % 65536);
        }
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    if (Sample(image.get(), y, x, ch) != c.expected(y, x, ch) && wrong++ < 5)
                        ADD_FAILURE() << y << "," << x << "," << ch << ": " << Sample(image.get(), y, x, ch);
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_EQ(OpenFileDescriptors(), fdsBefore);
}

// A FITS header of 8-bit samples of the given axes, padded to its 2880 bytes.
QByteArray FitsHeader(long width, long height)
{
    QByteArray header;
    // A header card is exactly 80 characters. Numbers end at column 30, which is why the axis
    // values are right-aligned in 20 places after the first 10.
    auto card = [&header](const QString& text) { header.append(text.leftJustified(80, ' ').toLatin1()); };
    card(QStringLiteral("SIMPLE  =                    T"));
    card(QStringLiteral("BITPIX  =                    8"));
    card(QStringLiteral("NAXIS   =                    2"));
    card(QStringLiteral("NAXIS1  = %1").arg(width, 20));
    card(QStringLiteral("NAXIS2  = %1").arg(height, 20));
    card(QStringLiteral("END"));
    // Six cards take 480 bytes, so 2400 spaces follow. The samples must start at a multiple of
    // 2880.
    header.append(QByteArray(2880 - header.size(), ' '));
    return header;
}

// Writes `head` and then `zeros` zero bytes as one gzip file, piece by piece.
bool WriteGzip(const QString& path, const QByteArray& head, std::uint64_t zeros)
{
    // The strongest compression turns hundreds of megabytes of zeros into less than one, which is
    // what the size check in the test relies on.
    gzFile gz = gzopen(QFile::encodeName(path).constData(), "wb9");
    if (!gz)
        return false;
    bool ok = gzwrite(gz, head.constData(), unsigned(head.size())) == head.size();
    const std::vector<char> nothing(1 << 20, '\0');
    for (std::uint64_t left = zeros; ok && left > 0;) {
        const unsigned piece = unsigned(std::min<std::uint64_t>(left, nothing.size()));
        // gzwrite returns the number of bytes it took, or 0 on an error. A short count ends the
        // loop through ok.
        ok = gzwrite(gz, nothing.data(), piece) == int(piece);
        left -= piece;
    }
    // gzclose stands first so that the file is closed even after a failed write. It also writes
    // out the remaining data, so its result is part of the success.
    return gzclose(gz) == Z_OK && ok;
}

// A gzip-compressed FITS file is inflated only as far as its header declares, and
// its data no further than the file on disk: a small file that inflates to
// hundreds of megabytes, behind a small image or under a header that claims a huge
// one, costs what the image costs.
TEST(FitsReading, GzipFilesInflateOnlyWhatTheirHeaderDeclares)
{
    if (!LoadCfitsio())
        SkipOrFailWithoutTool("CFITSIO (libcfitsio) cannot be loaded");
    QTemporaryDir dir;
    struct Case
    {
        const char* name;
        long width, height;
        std::uint64_t zeros; // behind the header and the samples
        bool reads;          // samples follow the header
    } cases[] = {
        {"small image, then zeros", 64, 32, std::uint64_t(400) << 20, true},
        {"a header claiming more than the file", 30000, 20000, std::uint64_t(400) << 20, false},
        {"small image, whole", 64, 32, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("bomb.fits");
        QByteArray head = FitsHeader(c.width, c.height);
        if (c.reads) {
            // Samples that do not compress, so that the file holds its data.
            std::uint32_t state = 12345;
            for (long i = 0; i < c.width * c.height; ++i) {
                // A simple generator with a fixed start: the bytes are the same in each run yet
                // hardly compress. The top byte is taken because the low bits of such a generator
                // repeat after a short time.
                state = state * 1103515245u + 12345u;
                head.append(char(state >> 24));
            }
            // 64 * 32 is 2048 samples, so 832 zero bytes complete the block of 2880.
            head.append(QByteArray(2880 - (c.width * c.height) % 2880, '\0'));
        }
        ASSERT_TRUE(WriteGzip(path, head, c.zeros));
        ASSERT_LT(QFileInfo(path).size(), 1 << 20);
        // Measures from here on, so writing the test file does not count. The limits lie well
        // below the cost of doing too much: 400 MiB for inflating the zeros, and 600000000 bytes
        // for the image of 30000 x 20000 that the second header claims.
        const WorkBudget budget;
        DibHandle image(ReadFitsImage(path));
        EXPECT_LT(budget.PeakGrowthMb(), 200.0);
        EXPECT_LT(budget.Seconds(), 2.0);
        EXPECT_EQ(bool(image), c.reads);
        if (image) {
            EXPECT_EQ(image->biWidth, c.width);
            EXPECT_EQ(image->biHeight, c.height);
        }
    }
}

// The file CFITSIO writes itself for an image when it is handed all the pixels and
// then the writer's own keywords: the files of the writers must not differ from it
// by a byte.
QByteArray CfitsioReference(const QString& path, const PackedDib* image, int shift = 0)
{
    // The compression field tells the two kinds of input apart: BI_RGB is a picture with padded
    // rows, anything else a raw frame read through RawSample.
    const bool raw = image->biCompression != BI_RGB;
    const int bits = image->biBitCount;
    const bool wide = raw ? bits > 8 : DibIsHighDepth(bits);
    const int planes = !raw && bits != 8 ? 3 : 1;
    const int width = image->biWidth;
    const int height = image->biHeight;
    std::vector<std::uint16_t> words;
    std::vector<std::uint8_t> bytes;
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                int v = 0;
                if (raw)
                    v = RawSample(image, y, x) << shift;
                else if (planes == 1)
                    v = DibRow(image, y)[x];
                else
                    v = Sample(image, y, x, 2 - p);
                if (wide)
                    words.push_back(std::uint16_t(v));
                else
                    bytes.push_back(std::uint8_t(v));
            }
    // CFITSIO functions return at once when the status they are given is already non-zero. The
    // calls can therefore follow one another unchecked, and the test of status at the end covers
    // the first failure among them.
    int status = 0;
    fitsfile* file = nullptr;
    // The diskfile variant takes the name literally. It also refuses to create a file that exists,
    // so callers remove the reference before they ask for the next one.
    fits_create_diskfile(&file, QFile::encodeName(path).constData(), &status);
    long axes[3] = {width, height, 3};
    // USHORT_IMG stores 16-bit samples as signed words with an offset of 32768 in the header,
    // because FITS has no unsigned 16-bit type.
    fits_create_img(file, wide ? USHORT_IMG : BYTE_IMG, planes == 3 ? 3 : 2, axes, &status);
    if (wide)
        fits_write_img(file, TUSHORT, 1, LONGLONG(words.size()), words.data(), &status);
    else
        fits_write_img(file, TBYTE, 1, LONGLONG(bytes.size()), bytes.data(), &status);
    auto text = [&](const char* key, const char* value, const char* comment) {
        fits_update_key(file, TSTRING, key, const_cast<char*>(value), const_cast<char*>(comment), &status);
    };
    auto number = [&](const char* key, unsigned value, const char* comment) {
        fits_update_key(file, TUINT, key, &value, const_cast<char*>(comment), &status);
    };
    if (raw) {
        // Only these two patterns are known here, so just frames of GRBG, RGGB or no pattern can
        // be compared. The order of the keywords and the wording of their comments count too,
        // since the files are compared byte by byte.
        const char* name = image->biCompression == kRawGrbg ? "GRBG" : image->biCompression == kRawRggb ? "RGGB" : nullptr;
        if (name) {
            const unsigned offsetX = image->biCompression == kRawGrbg ? 1 : 0;
            text("COLORTYP", name, "Bayer mosaic");
            text("BAYERPAT", name, "Bayer pattern");
            number("BAYOFFX", offsetX, "Bayer offset X");
            number("BAYOFFY", 0, "Bayer offset Y");
        }
        // The depth is given only for 9 to 15 bits that are stored unstretched. With a shift the
        // samples fill 16 bits, and 8 and 16 need no note.
        if (bits >= 9 && bits <= 15 && shift == 0)
            number("BITDEPTH", unsigned(bits), "Bit Depth");
    } else {
        if (bits > 8)
            text("COLORTYP", "RGB", "Color type");
        if (wide)
            number("BITDEPTH", unsigned(bits), "Bit Depth");
    }
    fits_close_file(file, &status);
    EXPECT_EQ(status, 0);
    // Read only after the file is closed, since CFITSIO writes its last buffers and the padding on
    // closing.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sizes of one row and of many bands of rows, odd widths among them.
TEST_F(FitsWriting, WritesTheBytesCfitsioWrites)
{
    struct Case
    {
        int bits;
        int width, height;
    } images[] = {{8, 9, 7}, {24, 1, 1}, {24, 1301, 250}, {30, 9, 7}, {36, 701, 300}, {48, 6000, 41}, {8, 1203, 501}};
    for (const Case& c : images) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits " << c.width << "x" << c.height);
        DibHandle image = MakeImage(c.bits, c.width, c.height);
        ASSERT_EQ(WriteImage(Path("ours.fits"), image.get()), 0);
        const QByteArray ours = FileBytes(Path("ours.fits"));
        const QByteArray reference = CfitsioReference(Path("reference.fits"), image.get());
        ASSERT_FALSE(reference.isEmpty());
        EXPECT_EQ(ours.size(), reference.size());
        // Compared as a condition and not with EXPECT_EQ, which would print both files, up to
        // megabytes, on a mismatch. The check above that the reference is not empty keeps two
        // unreadable files from counting as equal.
        EXPECT_TRUE(ours == reference);
        QFile::remove(Path("reference.fits"));
    }
    struct Frame
    {
        int bits;
        std::uint32_t code;
        int scaleTo16;
    } frames[] = {{12, kRawGrbg, 0}, {12, kRawMono, 1}, {8, kRawRggb, 0}, {16, kRawMono, 0}};
    for (const Frame& f : frames) {
        SCOPED_TRACE(testing::Message() << f.bits << " bit frame, stretch " << f.scaleTo16);
        DibHandle frame = MakeRawFrame(f.bits, f.code, 613, 457);
        ASSERT_EQ(WriteMono(Path("ours.fits"), frame.get(), f.scaleTo16), 0);
        const QByteArray ours = FileBytes(Path("ours.fits"));
        // The stretch applies to depths between 8 and 16 bits only: 12 bits shift by 4, while 8
        // and 16 stay as they are whatever the option says.
        const int shift = f.scaleTo16 && f.bits < 16 && f.bits > 8 ? 16 - f.bits : 0;
        const QByteArray reference = CfitsioReference(Path("reference.fits"), frame.get(), shift);
        ASSERT_FALSE(reference.isEmpty());
        EXPECT_EQ(ours.size(), reference.size());
        EXPECT_TRUE(ours == reference);
        QFile::remove(Path("reference.fits"));
    }
}

// An RGB image with equal channels is written as the one-plane frame of its grey
// samples would be; a single differing pixel, in the first band or the last, makes
// it a colour file.
TEST_F(FitsWriting, GreyImagesWriteTheBytesOfTheirOnePlaneFrame)
{
    auto write = [&](const PackedDib* image, int scaleTo16) {
        FitsWriteOptions options;
        options.scaleTo16 = scaleTo16;
        options.onePlaneIfGrey = true;
        return WriteFitsImage(Path("ours.fits"), image, options);
    };
    struct Case
    {
        int bits;
        int width, height;
        int scaleTo16;
    } cases[] = {{24, 1, 1, 0}, {24, 1301, 1100, 0}, {30, 9, 7, 0}, {36, 701, 300, 0}, {36, 701, 1100, 1},
                 {42, 5, 3, 1}, {48, 6000, 41, 0}}; // bands on several threads from 512 rows on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits " << c.width << "x" << c.height << " stretch "
                                        << c.scaleTo16);
        DibHandle image = MakeImage(c.bits, c.width, c.height);
        const bool deep = c.bits != 24;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                for (int ch = 1; ch < 3; ++ch) {
                    // Channel 0 is copied over the other two, in words or bytes depending on the
                    // depth, because MakeImage gives the channels different values.
                    if (deep)
                        reinterpret_cast<std::uint16_t*>(DibRow(image.get(), y))[3 * x + ch] =
                            reinterpret_cast<std::uint16_t*>(DibRow(image.get(), y))[3 * x];
                    else
                        DibRow(image.get(), y)[3 * x + ch] = DibRow(image.get(), y)[3 * x];
                }
        ASSERT_EQ(write(image.get(), c.scaleTo16), 0);
        // Tessaro's own grey conversion supplies the expected one-plane frame. Its depth is that
        // of one channel, so for 42 bits the frame has 14 and the stretch shifts by 2.
        DibHandle frame(tessaro_convertgreyscale(image.get(), 0));
        ASSERT_TRUE(frame);
        const int bits = frame->biBitCount;
        const QByteArray reference = CfitsioReference(Path("reference.fits"), frame.get(),
                                                      c.scaleTo16 && bits > 8 && bits < 16 ? 16 - bits : 0);
        ASSERT_FALSE(reference.isEmpty());
        EXPECT_TRUE(FileBytes(Path("ours.fits")) == reference);
        QFile::remove(Path("reference.fits"));

        // One pixel of another colour, in the last row or the first: the colour file.
        for (int y : {c.height - 1, 0}) {
            SCOPED_TRACE(y);
            DibHandle colour(DibAllocate(DibBlockSize(image.get())));
            std::memcpy(colour.get(), image.get(), DibBlockSize(image.get()));
            // Changes one channel of the first pixel. Byte 2 is red at 8 bits per channel. In a
            // deep image byte 3 is the high byte of green, so its value changes by 256, which
            // stays within the 10 bits of the smallest depth.
            DibRow(colour.get(), y)[deep ? 3 : 2] ^= 1;
            ASSERT_EQ(write(colour.get(), c.scaleTo16), 0);
            // The reference takes no shift here even when the stretch is asked for: a colour file
            // keeps its samples at their own depth.
            EXPECT_TRUE(FileBytes(Path("ours.fits")) == CfitsioReference(Path("reference.fits"), colour.get()));
            QFile::remove(Path("reference.fits"));
        }
    }
    // No file is left behind by the writes given up.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"ours.fits"});
}

// A FITS file of 2 x 2 grey bytes, laid out by hand: the test of a system without
// CFITSIO cannot ask CFITSIO to make one.
QByteArray HandMadeFits()
{
    QByteArray header;
    for (const char* card : {"SIMPLE  =                    T", "BITPIX  =                    8",
                             "NAXIS   =                    2", "NAXIS1  =                    2",
                             "NAXIS2  =                    2", "END"})
        header += QByteArray(card).leftJustified(80, ' ');
    header = header.leftJustified(2880, ' ');
    // A whole block of 2880 bytes of which four are samples. The first two are the top row, so the
    // reader must return 10 in the first byte of row 0.
    QByteArray data(2880, '\0');
    data[0] = 10, data[1] = 20, data[2] = 30, data[3] = 40;
    return header + data;
}

// Where CFITSIO cannot be loaded, opening a FITS file fails as for a file that is
// not FITS, and every writer fails as for a file it cannot make, keeping the old
// file and leaving nothing beside it. "threadsafe": the child starts afresh, with
// CFITSIO not yet opened, and is told a library name that does not exist.
TEST_F(FitsWriting, WithoutCfitsioOpensAndSavesFailAndKeepTheFiles)
{
    const QString source = Path("source.fits");
    const QString target = Path("target.fits");
    const QByteArray before = "old contents";
    for (const auto& [path, bytes] : {std::pair{source, HandMadeFits()}, std::pair{target, before}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Runs only in the child process of the death test. Assertions made there would not reach the
    // parent's report, so the outcome is gathered in one value that becomes the exit code.
    const auto failsAndKeeps = [&] {
        SetCfitsioFileNameForTesting("libcfitsio-absent.so.0");
        DibHandle image = MakeImage(24);
        DibHandle frame = MakeRawFrame(12, kRawRggb);
        // One write for each way through the writers: plain colour, compressed, one plane if grey,
        // and a raw frame.
        const int results[] = {WriteImage(target, image.get()), WriteImage(target, image.get(), 1),
                               WriteImage(target, image.get(), 0, true), WriteMono(target, frame.get(), 0)};
        bool ok = !DibHandle(ReadFitsImage(source));
        for (int result : results)
            ok = ok && result != 0;
        // The old content must be unchanged, and the listing, sorted by name and with hidden
        // files, must show the two prepared files and nothing else.
        ok = ok && FileBytes(target) == before &&
             QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden) == QStringList({"source.fits", "target.fits"});
        return ok;
    };
    // In this style the child runs the test again from its beginning up to the statement below. It
    // therefore prepares both files in a directory of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(failsAndKeeps() ? 0 : 1), testing::ExitedWithCode(0),
                "CFITSIO is not available: .*libcfitsio-absent.so.0");

    // Here CFITSIO loads: the same file opens.
    DibHandle read(ReadFitsImage(source));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->biWidth, 2);
    EXPECT_EQ(DibRow(read.get(), 0)[0], 10);
}

} // namespace
