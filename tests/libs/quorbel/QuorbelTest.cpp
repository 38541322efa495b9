// The network-camera SDK through its real loading path: device records with their
// fields where the program reads them, parameters and their ranges, the camera's
// own automatic changes as events, stills, and the file player.

#include "libs/camsdk/QuorbelExports.h"
#include "tests/support/EventLoop.h"
#include "tests/libs/SdkLibrary.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using namespace camsdk;

namespace {

// Loads the camera library once and calls its exported functions by name, the way a host program
// would. A camera test picks a model through the QUORBEL_MODELS variable, opens a handle, sets and
// reads parameters by number, then starts streaming with Events::callback. From then on the
// library's thread reports frames and changes while the test polls with a deadline and fetches
// pixels with PullImage. Whatever a callback writes into must stay alive until its camera is
// closed or its player stopped. The file player has its own handle and is driven one frame at a
// time. Environment variables set here act on the whole process and so reach later tests too.
SdkLibrary& Quorbel()
{
    static SdkLibrary library("libquorbel.so");
    return library;
}

// Takes two names because type and export differ: Q(GetPara, get_Para) fetches "Quorbel_get_Para"
// as a QuorbelGetParaFn.
#define Q(type, name) Quorbel().entry<Quorbel##type##Fn>("Quorbel_" #name)

// Reads four bytes low byte first, so 20 08 00 00 gives 0x820. Each byte is widened before its
// shift; otherwise a top byte of 0x80 or more would be shifted into the sign bit of an int.
std::uint32_t U32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// Same bits read as signed: FF FF FF FF gives -1, which minimums and defaults may need.
std::int32_t I32(const std::uint8_t* p)
{
    return std::int32_t(U32(p));
}

// Device type the camera pane derives from a network camera's flag word.
int DeviceType(std::uint32_t f)
{
    // The order of the tests is the rule: 0x20 wins over whatever else is set, then 0x10, then
    // 0x800. The 0x40 bit only splits the 0x10 case and the last one, so 0x50 gives 7 but 0x840
    // gives 11.
    if (f & 0x20)
        return 4;
    if (f & 0x10)
        return (f & 0x40) ? 7 : 3;
    if (f & 0x800)
        return 11;
    return (f & 0x40) ? 6 : 2;
}

// Receives what the library reports while a camera streams. Frames are only counted, in an atomic
// that can be polled without the lock; other events are kept with their value in a list guarded by
// the mutex. Nothing is ever removed, so a test that must tell a new event from an old one needs a
// fresh object.
struct Events
{
    std::mutex mutex;
    std::vector<std::pair<int, int>> list;
    std::atomic<int> images{0};
    static void callback(int event, int value, void* context)
    {
        // The context is the pointer given to StartPullMode, so it has to be the address of an
        // Events object and nothing else.
        auto* self = static_cast<Events*>(context);
        if (event == kQuorbelEventImage) {
            ++self->images;
            return;
        }
        std::lock_guard lock(self->mutex);
        self->list.emplace_back(event, value);
    }
    bool saw(int id)
    {
        // Searches the whole history, so an event that came before the question still counts.
        std::lock_guard lock(mutex);
        for (const auto& e : list)
            if (e.first == id)
                return true;
        return false;
    }
    bool waitFor(int id, int timeoutMs = 5000)
    {
        const auto until = DeadlineIn(std::chrono::milliseconds(timeoutMs));
        while (!saw(id) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Asked once more after the loop, so an event that arrived during the last sleep is not
        // missed.
        return saw(id);
    }
};

// Owns one camera handle for the length of a scope. The handle is public so that a test can check
// it, close it early or swap it for another; whoever closes it must replace the pointer, or the
// destructor closes it a second time.
class OpenCamera
{
public:
    explicit OpenCamera(const char* model)
    {
        // Has to be set before the open call, which is given no id and so depends on the variable
        // for its model. It replaces an earlier value and stays set after the object is gone.
        setenv("QUORBEL_MODELS", model, 1);
        camera = Q(OpenCamera, OpenCamera)(nullptr);
    }
    ~OpenCamera()
    {
        // Null after a failed open, or when the test has closed the camera itself.
        if (camera)
            Q(CloseCamera, CloseCamera)(camera);
    }
    QuorbelCamera* camera = nullptr;
};

// Stops the player on every way out of a test, also an assertion that fails while
// it plays: its thread reports into the test's own variables, which must be
// declared before it so that they outlive it.
class OpenPlayer
{
public:
    // The temporary byte array lives until the end of the full expression, so the path pointer
    // stays valid throughout the Open call.
    explicit OpenPlayer(const QString& file) : player(Q(Open, Open)(file.toLocal8Bit().constData())) {}
    ~OpenPlayer()
    {
        // Already null if stop() was called, so the player is not stopped twice.
        if (player)
            Q(Stop, Stop)(player);
    }
    // A copy would hold the same player and stop it again.
    OpenPlayer(const OpenPlayer&) = delete;
    OpenPlayer& operator=(const OpenPlayer&) = delete;
    // Stops and frees the player now, with the result of the call.
    int stop() { return Q(Stop, Stop)(std::exchange(player, nullptr)); }
    QuorbelPlayer* player = nullptr;
};

} // namespace

TEST(Quorbel, EveryEntryPointByName)
{
    // Without the library the remaining checks mean nothing, so the test ends here with the
    // loader's own message.
    ASSERT_TRUE(Quorbel().loaded()) << Quorbel().error();
    const char* names[] = {"Quorbel_Open", "Quorbel_PriFlag", "Quorbel_StartPushMode", "Quorbel_Stop",
                           "Quorbel_get_Chrome", "Quorbel_get_Duration", "Quorbel_get_HFlip", "Quorbel_get_Device",
                           "Quorbel_get_Negative", "Quorbel_get_Para", "Quorbel_get_Size", "Quorbel_get_CapSize",
                           "Quorbel_get_VFlip", "Quorbel_put_Chrome", "Quorbel_put_VFlip", "Quorbel_put_HFlip",
                           "Quorbel_put_Negative", "Quorbel_put_Para", "Quorbel_get_Pos", "Quorbel_Capture",
                           "Quorbel_get_Codec", "Quorbel_Dfc", "Quorbel_Step", "Quorbel_get_Size_ById",
                           "Quorbel_Enum", "Quorbel_OpenCamera", "Quorbel_CloseCamera", "Quorbel_StartPullMode",
                           "Quorbel_PullImage"};
    // Only the presence of the symbol matters here, so no signature is needed to ask for it.
    for (const char* name : names)
        EXPECT_NE(Quorbel().entry<void*>(name), nullptr) << name;
    // Both calls name bit 0x20 in the second argument, and the first argument decides whether the
    // result carries it. Masking the result leaves the other bits free to be anything.
    EXPECT_EQ(Q(PriFlag, PriFlag)(0x20, 0x20) & 0x20, 0x20u);
    EXPECT_EQ(Q(PriFlag, PriFlag)(0, 0x20) & 0x20, 0u);
}

// Reads the record as raw bytes at fixed positions and not through its members. A field that moves
// in the shared header would go unnoticed if library and test were both rebuilt with it; here it
// fails.
TEST(Quorbel, DeviceRecordsHoldTheirFieldsAtTheirOffsets)
{
    // An earlier test in the same process may have left a model selected.
    unsetenv("QUORBEL_MODELS");
    QuorbelDeviceEntry list[kQuorbelMaxDevices];
    EXPECT_EQ(Q(Enum, Enum)(list), 0u) << "no network cameras unless asked for";
    setenv("QUORBEL_MODELS", "all", 1);
    const unsigned count = Q(Enum, Enum)(list);
    ASSERT_EQ(count, 10u);
    std::vector<int> types;
    for (unsigned i = 0; i < count; ++i) {
        // Adds the camera's id to each failure message from this round of the loop.
        SCOPED_TRACE(list[i].id);
        QuorbelCamera* cam = Q(OpenCamera, OpenCamera)(list[i].id);
        ASSERT_NE(cam, nullptr);
        const NetDeviceInfo info = Q(GetDevice, get_Device)(cam);
        // The parameter table starts at 648 and has 64 entries of 16 bytes: 648 + 1024 = 1672, so
        // it ends exactly where the record does.
        static_assert(sizeof info == 1672);
        std::uint8_t bytes[1672];
        std::memcpy(bytes, &info, sizeof bytes);
        const std::uint32_t flags = U32(bytes + 644);
        types.push_back(DeviceType(flags));
        EXPECT_GT(std::strlen(reinterpret_cast<const char*>(bytes + 192)), 0u) << "model";
        EXPECT_GT(std::strlen(reinterpret_cast<const char*>(bytes + 64)), 0u) << "serial";
        // Each parameter entry tells what get_Para and put_Para then do.
        for (int id = 0; id < 64; ++id) {
            // An entry is four 32-bit numbers: a fixed mark at 0, minimum at 4, maximum at 8 and
            // default at 12. Entry 37, for example, starts at 648 + 592 = 1240.
            const std::uint8_t* e = bytes + 648 + 16 * id;
            // An unlikely start value, so that a call which reports success without writing
            // anything is noticed.
            int value = -9999;
            const int read = Q(GetPara, get_Para)(cam, id, &value);
            if (I32(e) != 0) {
                EXPECT_LT(read, 0) << id;
                // Even the entry's own default is refused, which shows that the fixed mark causes
                // the refusal and not the range.
                EXPECT_LT(Q(PutPara, put_Para)(cam, id, I32(e + 12)), 0) << id;
                continue;
            }
            ASSERT_EQ(read, 0) << id;
            EXPECT_EQ(value, I32(e + 12)) << "starts at its default, id " << id;
            EXPECT_LE(I32(e + 4), I32(e + 12));
            EXPECT_LE(I32(e + 12), I32(e + 8));
        }
        int w = 0, h = 0, n = 0;
        // The count goes up only on success, so n ends as the number of sizes: indexes 0 and 1
        // answer and 2 is refused.
        while (Q(GetSizeById, get_Size_ById)(&info, n, &w, &h) == 0)
            ++n;
        EXPECT_EQ(n, 2);
        Q(CloseCamera, CloseCamera)(cam);
    }
    // In the order of enumeration. The ten cameras between them reach each result DeviceType can
    // give; the last four repeat 2 and 3.
    EXPECT_EQ(types, (std::vector<int>{2, 3, 4, 6, 7, 11, 2, 2, 2, 3}));
}

TEST(Quorbel, ParametersKeepTheirRanges)
{
    OpenCamera cam("QNC200");
    ASSERT_NE(cam.camera, nullptr);
    const NetDeviceInfo info = Q(GetDevice, get_Device)(cam.camera);
    const auto& exposure = info.params[kNetExposureTime];
    // The accepted value goes in first. The two refused writes after it must leave it alone, which
    // the read of 50000 below confirms.
    EXPECT_EQ(Q(PutPara, put_Para)(cam.camera, kNetExposureTime, 50000), 0);
    // One step beyond each end, so a limit that is off by one is caught.
    EXPECT_LT(Q(PutPara, put_Para)(cam.camera, kNetExposureTime, exposure.maximum + 1), 0);
    EXPECT_LT(Q(PutPara, put_Para)(cam.camera, kNetExposureTime, exposure.minimum - 1), 0);
    int value = 0;
    ASSERT_EQ(Q(GetPara, get_Para)(cam.camera, kNetExposureTime, &value), 0);
    EXPECT_EQ(value, 50000);
    EXPECT_LT(Q(PutPara, put_Para)(cam.camera, kNetRedGain, 100), 0) << "a temperature camera has no gains";
    // Ids run from 0 to 63; this is the first one past the table.
    EXPECT_LT(Q(PutPara, put_Para)(cam.camera, 64, 0), 0);
    EXPECT_LT(Q(PutHFlip, put_HFlip)(cam.camera, 1), 0) << "this one flips through parameter 37";
    ASSERT_EQ(Q(PutPara, put_Para)(cam.camera, kNetHFlip, 1), 0);
    // The still picture has its own flip parameter, which must follow the live one although it was
    // not written here. The grey setting below is checked the same way, from put_Chrome to the
    // still's parameter.
    ASSERT_EQ(Q(GetPara, get_Para)(cam.camera, kNetStillHFlip, &value), 0);
    EXPECT_EQ(value, 1);
    ASSERT_EQ(Q(PutChrome, put_Chrome)(cam.camera, 1), 0);
    ASSERT_EQ(Q(GetPara, get_Para)(cam.camera, kNetStillGrey, &value), 0);
    EXPECT_EQ(value, 1);
}

TEST(Quorbel, AutomaticChangesArriveAsParameterEvents)
{
    // Declared before the camera, so it is destroyed after the camera has been closed and its
    // thread no longer reports.
    Events events;
    OpenCamera cam("QNC200");
    // Far too short an exposure: automatic exposure must raise it.
    ASSERT_EQ(Q(PutPara, put_Para)(cam.camera, kNetExposureTime, 200), 0);
    ASSERT_EQ(Q(StartPullMode, StartPullMode)(cam.camera, &Events::callback, &events), 0);
    // A parameter change is reported under the parameter's own id, so the same constant serves as
    // event number.
    ASSERT_TRUE(events.waitFor(kNetExposureTime));
    // One-push white balance reports the new temperature and returns to manual.
    ASSERT_EQ(Q(PutPara, put_Para)(cam.camera, kNetWhiteBalanceMode, 1), 0);
    ASSERT_TRUE(events.waitFor(kNetWhiteBalanceMode));
    // Checked without waiting, so the temperature has to be reported before the mode event that
    // ended the wait above.
    EXPECT_TRUE(events.saw(kNetTemperature));
    int mode = -1;
    ASSERT_EQ(Q(GetPara, get_Para)(cam.camera, kNetWhiteBalanceMode, &mode), 0);
    EXPECT_EQ(mode, 0);

    // Frames come bottom-up in 24 bits at the current size.
    int w = 0, h = 0;
    ASSERT_EQ(Q(GetSize, get_Size)(cam.camera, &w, &h), 0);
    // Bitmap rows are padded to a multiple of four bytes. A width of 61 needs 183 bytes, and (183
    // + 3) / 4 * 4 gives 184.
    std::vector<std::uint8_t> frame(std::size_t((w * 3 + 3) / 4 * 4) * h);
    int fw = 0, fh = 0;
    const auto until = DeadlineIn(std::chrono::seconds(3));
    int pulled = 1;
    // A pull can fail while no frame is ready, so it is repeated. The deadline is looked at only
    // after a failed pull, and the last result is kept for the check below.
    while ((pulled = Q(PullImage, PullImage)(cam.camera, frame.data(), &fw, &fh)) != 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(pulled, 0);
    EXPECT_EQ(fw, w);
    EXPECT_EQ(fh, h);

    // Nothing is reported once the camera is closed.
    Q(CloseCamera, CloseCamera)(cam.camera);
    // Keeps the destructor from closing the handle again.
    cam.camera = nullptr;
    const int images = events.images.load();
    // Gives a late callback time to show up in the counter.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(events.images.load(), images);
}

TEST(Quorbel, RoiWhiteBalanceMeasuresTheCamerasRectangle)
{
    Events events;
    OpenCamera cam("QNC4K");
    ASSERT_EQ(Q(StartPullMode, StartPullMode)(cam.camera, &Events::callback, &events), 0);
    auto gains = [&] {
        std::array<int, 3> g{};
        // Relies on the three gains having consecutive ids, starting with red.
        for (int i = 0; i < 3; ++i)
            Q(GetPara, get_Para)(cam.camera, kNetRedGain + i, &g[size_t(i)]);
        return g;
    };
    // Waits for the gains to differ from the given ones and returns the current reading either
    // way. On a time-out that is the old value, so the comparison at the end of the test fails.
    auto settle = [&](std::array<int, 3> from) {
        const auto until = DeadlineIn(std::chrono::seconds(5));
        while (gains() == from && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return gains();
    };
    // Automatic over the centre, then ROI over a corner: other light, other gains.
    ASSERT_EQ(Q(PutPara, put_Para)(cam.camera, kNetWhiteBalanceMode, 1), 0);
    const std::array<int, 3> centre = settle(gains());
    // The rectangle is complete before mode 2 is chosen, so the measurement does not start on an
    // older or half-written one.
    for (auto [id, v] : {std::pair{kNetWbRoiX, 0}, {kNetWbRoiY, 0}, {kNetWbRoiWidth, 200}, {kNetWbRoiHeight, 120}})
        ASSERT_EQ(Q(PutPara, put_Para)(cam.camera, id, v), 0);
    ASSERT_EQ(Q(PutPara, put_Para)(cam.camera, kNetWhiteBalanceMode, 2), 0);
    EXPECT_NE(settle(centre), centre);
}

// Under mains light the chosen anti-flicker frequency decides whether the
// picture pulses: at the right one automatic exposure keeps whole half periods.
TEST(Quorbel, AntiFlickerHoldsAutomaticTimesToTheMains)
{
    // Lamps on 50 Hz mains pulse 100 times a second, so a half period is 10000 microseconds. The
    // variable is set before the camera is opened and removed at the end, so later tests get
    // steady light.
    setenv("SIMULATED_MAINS_HZ", "50", 1);
    Events events;
    OpenCamera cam("QNC200");
    ASSERT_EQ(Q(StartPullMode, StartPullMode)(cam.camera, &Events::callback, &events), 0);
    int w = 0, h = 0;
    ASSERT_EQ(Q(GetSize, get_Size)(cam.camera, &w, &h), 0);
    std::vector<std::uint8_t> frame(std::size_t((w * 3 + 3) / 4 * 4) * std::size_t(h));
    // Waits for the image counter to move on from its value at the call, so the frame is newer
    // than the request, and returns the mean of its bytes. A failed pull gives -1, which no real
    // mean can be.
    auto freshMean = [&] {
        const int seen = events.images.load();
        const auto until = DeadlineIn(std::chrono::seconds(3));
        while (events.images.load() == seen && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        int fw = 0, fh = 0;
        if (Q(PullImage, PullImage)(cam.camera, frame.data(), &fw, &fh) != 0)
            return -1.0;
        double sum = 0;
        for (std::uint8_t v : frame)
            sum += v;
        return sum / double(frame.size());
    };
    auto time = [&] {
        int t = 0;
        Q(GetPara, get_Para)(cam.camera, kNetExposureTime, &t);
        return t;
    };
    // Waits until the automatic time sits on a whole number of half periods,
    // then gives the relative spread of 20 consecutive frames' means.
    auto settledSpread = [&](double half) {
        const auto until = DeadlineIn(std::chrono::seconds(20));
        auto onPeriod = [&] {
            const double t = time();
            // Times are whole microseconds but half of a 60 Hz period is 8333.33, hence the
            // tolerance: 16667 is 0.33 away from two half periods and passes. The first condition
            // keeps out very short times, since a time of 1 would round to zero half periods and
            // look like a match.
            return t + 1.0 >= half && std::abs(t - std::round(t / half) * half) <= 1.0;
        };
        // Used only as a pace here: the time is looked at again once a frame has come.
        while (!onPeriod() && std::chrono::steady_clock::now() < until)
            freshMean();
        EXPECT_TRUE(onPeriod()) << time();
        // Held there, so that only the light varies between the frames measured
        // (automatic exposure would still be trimming the gain).
        Q(PutPara, put_Para)(cam.camera, kNetAutoExposure, 0);
        // Thrown away, because it may have been exposed before automatic exposure was switched
        // off.
        freshMean();
        // Both start outside the range of a byte mean or at its edge, so the first frame sets
        // them.
        double lo = 1e9, hi = 0;
        for (int i = 0; i < 20; ++i) {
            const double m = freshMean();
            EXPECT_GE(m, 0.0);
            lo = std::min(lo, m);
            hi = std::max(hi, m);
        }
        // The next call needs automatic exposure running again to move to its own period.
        Q(PutPara, put_Para)(cam.camera, kNetAutoExposure, 1);
        // Relative to the darkest frame: means from 100 to 104 give 0.04. The lower bound of 1
        // avoids dividing by zero on a black picture.
        return (hi - lo) / std::max(1.0, lo);
    };
    // Fits neither frequency, being 2.76 half periods at 60 Hz and 2.3 at 50 Hz, so automatic
    // exposure has to move to satisfy either check.
    ASSERT_EQ(Q(PutPara, put_Para)(cam.camera, kNetExposureTime, 23000), 0);
    ASSERT_EQ(Q(PutPara, put_Para)(cam.camera, kNetAntiFlicker, 0), 0); // 60 Hz: wrong for these lamps
    // An exposure of 16667, for instance, is whole at 60 Hz but covers 1.67 pulses of these lamps.
    // The light gathered then depends on where in the pulse the frame starts, so the means must
    // spread.
    EXPECT_GT(settledSpread(1e6 / 120.0), 0.03);
    ASSERT_EQ(Q(PutPara, put_Para)(cam.camera, kNetAntiFlicker, 1), 0); // 50 Hz
    EXPECT_LT(settledSpread(10000.0), 0.01);
    // Here the period is a whole number of microseconds, so the time must hit it exactly, without
    // the tolerance used above.
    EXPECT_EQ(time() % 10000, 0) << time();
    unsetenv("SIMULATED_MAINS_HZ");
}

TEST(Quorbel, StillsComeAtTheStillSizeForTheReceiverToFinish)
{
    // The events and the still outlive the camera, whose thread writes into them
    // until it closes: a still that comes after the wait gave up must not land in
    // a destroyed object.
    Events events;
    struct Still
    {
        std::atomic<int> calls{0};
        BITMAPINFOHEADER header{};
        unsigned size = 0;
        std::vector<std::uint8_t> bits;
    } still;
    OpenCamera cam("QNC4K");
    int w = 0, h = 0;
    ASSERT_EQ(Q(GetCapSize, get_CapSize)(cam.camera, &w, &h), 0);
    EXPECT_EQ(w, 3840);
    EXPECT_EQ(h, 2160);
    auto onStill = [](const void* data, unsigned size, const BITMAPINFOHEADER* header, void* context) {
        auto* s = static_cast<Still*>(context);
        s->header = *header;
        s->size = size;
        // Copied, because the test reads the bytes after the callback has returned.
        s->bits.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
        // Raised last. The test reads the other members only after seeing this atomic change, so
        // they are complete by then and need no lock.
        ++s->calls;
    };
    EXPECT_LT(Q(Capture, Capture)(cam.camera, 0, onStill, &still), 0) << "only while streaming";
    ASSERT_EQ(Q(StartPullMode, StartPullMode)(cam.camera, &Events::callback, &events), 0);
    ASSERT_EQ(Q(Capture, Capture)(cam.camera, 0, onStill, &still), 0);
    const auto until = DeadlineIn(std::chrono::seconds(30));
    while (still.calls.load() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Must be exactly one: zero means the wait ran out, and more would mean a single request was
    // answered repeatedly.
    ASSERT_EQ(still.calls.load(), 1);
    EXPECT_EQ(still.header.biWidth, 3840);
    EXPECT_EQ(still.header.biHeight, 2160);
    EXPECT_EQ(still.header.biBitCount, 24);
    // This model sends its stills as a JPEG stream.
    EXPECT_EQ(still.header.biCompression, 0x4745504au);
    // For compressed data the size cannot be worked out from width and height, so the header has
    // to carry the length of the stream.
    EXPECT_EQ(still.size, still.header.biSizeImage);
    ASSERT_GT(still.bits.size(), 4u);
    // FF D8 is the marker that opens a JPEG stream.
    EXPECT_EQ(still.bits[0], 0xFF);
    EXPECT_EQ(still.bits[1], 0xD8);
    // Raw pixels would take 24883200 bytes; the still must stay below a quarter of that, 6220800.
    EXPECT_LT(still.size, 3840u * 3 * 2160 / 4);
    // The receiver takes the camera's black offset off the decoded pixels.
    std::vector<std::uint8_t> pixels(3840u * 3 * 2160, 10);
    // One sample lies below the offset. The others go from 10 to 7, so 3 is taken off, and 2 must
    // stop at 0 and not wrap round to 255. Rows of 3840 * 3 bytes are already a multiple of four,
    // so the buffer needs no padding.
    pixels[1] = 2;
    ASSERT_EQ(Q(Dfc, Dfc)(cam.camera, pixels.data(), 3840, 2160), 0);
    EXPECT_EQ(pixels[0], 7);
    EXPECT_EQ(pixels[1], 0);
    const char* codecs[64] = {};
    EXPECT_EQ(Q(GetCodec, get_Codec)(cam.camera, codecs), 3);
    EXPECT_STREQ(codecs[0], "H264");
}

TEST(Quorbel, PlayerStepsThroughAVideoFile)
{
    const QString file = QString::fromLocal8Bit(qgetenv("HOME")) + "/clip.avi";
    QProcess ffmpeg;
    // One second at ten frames a second and 64 pixels wide: the duration of about 1000, the ten
    // frames and the width checked below all come from these arguments.
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10", "-t", "1",
                            "-c:v", "mpeg4", "-pix_fmt", "yuv420p", file});
    ASSERT_TRUE(ffmpeg.waitForFinished(30000 * kSlowBuildFactor));
    ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();

    EXPECT_EQ(Q(Open, Open)("/no/such/clip.avi"), nullptr);

    // Written on the player's thread and polled by the test, hence the atomics.
    struct Playback
    {
        std::atomic<int> frames{0};
        std::atomic<bool> ended{false};
        std::atomic<int> width{0};
        std::atomic<int> pending{0};
    } pb;
    auto onFrame = [](const void* bits, const BITMAPINFOHEADER* header, void* context) {
        auto* p = static_cast<Playback*>(context);
        // A call without bits or header marks the end of the file and is not counted as a frame.
        if (!bits || !header)
            p->ended = true;
        else {
            p->width = header->biWidth;
            ++p->frames;
        }
        // Lowered after the result is stored, so a test that sees zero also sees the new frame
        // count or the end. The closing call lowers it too; otherwise the last step would wait out
        // its whole deadline.
        --p->pending;
    };
    OpenPlayer opened(file);
    QuorbelPlayer* player = opened.player;
    ASSERT_NE(player, nullptr);
    int duration = 0;
    ASSERT_EQ(Q(GetDuration, get_Duration)(player, &duration), 0);
    EXPECT_NEAR(duration, 1000, 100);
    ASSERT_EQ(Q(StartPushMode, StartPushMode)(player, onFrame, 0, &pb), 0);
    int lastPosition = -1;
    // Ten frames and the closing call need eleven steps. The guard ends the loop if the end is
    // never reported.
    for (int guard = 0; guard < 50 && !pb.ended; ++guard) {
        // Set before the step, since the callback may run before Step returns and a later store
        // would overwrite its decrement.
        pb.pending = 1;
        ASSERT_EQ(Q(Step, Step)(player), 0);
        const auto until = DeadlineIn(std::chrono::seconds(5));
        while (pb.pending.load() > 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        int position = 0;
        ASSERT_EQ(Q(GetPos, get_Pos)(player, &position), 0);
        // The position may stand still but not go back; the start value of -1 lets the first one
        // be zero.
        EXPECT_GE(position, lastPosition);
        lastPosition = position;
    }
    EXPECT_TRUE(pb.ended.load());
    EXPECT_EQ(pb.frames.load(), 10);
    EXPECT_EQ(pb.width.load(), 64);
    EXPECT_LT(Q(Step, Step)(player), 0) << "nothing after the end";
    // Stops through the owner, which clears its pointer, so the result can be checked without a
    // second stop in the destructor.
    EXPECT_EQ(opened.stop(), 0);
}

namespace {
// Polls a parameter until it has the value or the time is up.
bool ParaBecomes(QuorbelCamera* camera, int id, int wanted, int timeoutMs = 45000)
{
    const auto until = DeadlineIn(std::chrono::milliseconds(timeoutMs));
    int value = -1;
    for (;;) {
        // A failed read counts as not there yet, so the polling goes on.
        if (Q(GetPara, get_Para)(camera, id, &value) == 0 && value == wanted)
            return true;
        // Looked at after the read, so a time-out of 0 still reads the parameter once.
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
} // namespace

TEST(Quorbel, TheLensFocusesAtItsFactoryPositionAndResetsHome)
{
    {
        // The events outlive the camera, whose thread reports into them until it closes.
        Events events;
        OpenCamera cam("QNC1080AF");
        ASSERT_NE(cam.camera, nullptr);
        const NetDeviceInfo info = Q(GetDevice, get_Device)(cam.camera);
        EXPECT_TRUE(info.flags & kNetFlagAutoFocus);
        EXPECT_FALSE(info.flags & kNetFlagAutoFocusZoom);
        // Starts the lens away from its default, so that finding it there later proves it moved.
        ASSERT_EQ(Q(PutPara, put_Para)(cam.camera, kNetFocusPosition, 100), 0);
        ASSERT_EQ(Q(PutPara, put_Para)(cam.camera, kNetFocusMode, 2), 0);
        ASSERT_EQ(Q(StartPullMode, StartPullMode)(cam.camera, &Events::callback, &events), 0);
        EXPECT_TRUE(ParaBecomes(cam.camera, kNetFocusMode, 0)) << "focusing once ends in manual";
        EXPECT_TRUE(ParaBecomes(cam.camera, kNetFocusPosition, info.params[kNetFocusPosition].defaultValue));
        EXPECT_TRUE(events.waitFor(kNetFocusPosition));
    }
    Events events;
    OpenCamera cam("QNC4K");
    ASSERT_NE(cam.camera, nullptr);
    ASSERT_EQ(Q(PutPara, put_Para)(cam.camera, kNetFocusPosition, 900), 0);
    ASSERT_EQ(Q(PutPara, put_Para)(cam.camera, kNetZoom, 60), 0);
    // Mode 3 sends the lens home, from the focus of 900 and zoom of 60 set above to 500 and 10.
    ASSERT_EQ(Q(PutPara, put_Para)(cam.camera, kNetFocusMode, 3), 0);
    ASSERT_EQ(Q(StartPullMode, StartPullMode)(cam.camera, &Events::callback, &events), 0);
    EXPECT_TRUE(ParaBecomes(cam.camera, kNetFocusMode, 0));
    // No waiting: once the mode is back at manual, both positions must already have been reached.
    EXPECT_TRUE(ParaBecomes(cam.camera, kNetFocusPosition, 500, 0));
    EXPECT_TRUE(ParaBecomes(cam.camera, kNetZoom, 10, 0));
    EXPECT_TRUE(events.waitFor(kNetFocusPosition));
    EXPECT_TRUE(events.waitFor(kNetZoom));
}

TEST(Quorbel, ThePictureBlursAsTheLensLeavesItsFactoryPosition)
{
    Events events;
    OpenCamera cam("QNC1080AF");
    ASSERT_NE(cam.camera, nullptr);
    // Holds the exposure still, so that only the focus changes between the measurements.
    ASSERT_EQ(Q(PutPara, put_Para)(cam.camera, kNetAutoExposure, 0), 0);
    ASSERT_EQ(Q(StartPullMode, StartPullMode)(cam.camera, &Events::callback, &events), 0);
    int w = 0, h = 0;
    ASSERT_EQ(Q(GetSize, get_Size)(cam.camera, &w, &h), 0);
    const std::size_t stride = std::size_t((w * 3 + 3) / 4 * 4);
    std::vector<std::uint8_t> frame(stride * std::size_t(h));
    // Mean square of the green Laplacian over the centre of a frame rendered
    // after the lens was put at `position`.
    auto sharpnessAt = [&](int position) {
        EXPECT_EQ(Q(PutPara, put_Para)(cam.camera, kNetFocusPosition, position), 0);
        const int seen = events.images.load();
        const auto until = DeadlineIn(std::chrono::seconds(5));
        // Two more frames, because the first one to arrive may have been rendered before the lens
        // moved.
        while (events.images.load() < seen + 2 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        int fw = 0, fh = 0;
        if (Q(PullImage, PullImage)(cam.camera, frame.data(), &fw, &fh) != 0)
            return -1.0;
        // On 4 x 4 block means, so that the sensor's noise does not swamp the detail.
        auto g = [&](int x, int y) {
            // Averages the middle byte of each blue, green, red triple, using the padded stride to
            // find the row.
            double sum = 0;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                    sum += frame[std::size_t(4 * y + j) * stride + std::size_t(4 * x + i) * 3 + 1];
            return sum / 16;
        };
        double sum = 0;
        int n = 0;
        // These are block coordinates, a quarter of the pixel ones, so the range covers the middle
        // half of the picture. A height of 1080 gives blocks 67 to 201, pixel rows 268 to 807,
        // which leaves room for the neighbours read at the edges.
        for (int y = h / 16; y < h * 3 / 16; ++y)
            for (int x = w / 16; x < w * 3 / 16; ++x, ++n) {
                // Zero on a flat area or an even slope and large at detail: a block of 60 among
                // blocks of 50 gives 240 - 200 = 40, squared 1600.
                const double l = 4 * g(x, y) - g(x - 1, y) - g(x + 1, y) - g(x, y - 1) - g(x, y + 1);
                sum += l * l;
            }
        return sum / n;
    };
    const NetDeviceInfo info = Q(GetDevice, get_Device)(cam.camera);
    const int best = info.params[kNetFocusPosition].defaultValue;
    const double sharp = sharpnessAt(best);
    const double near = sharpnessAt(best - 60);
    const double far = sharpnessAt(0);
    // The two checks together ask for a steady fall, each step by a clear margin: sharpest at the
    // default, softer 60 steps away, softest at 0.
    EXPECT_GT(sharp, 1.2 * near);
    EXPECT_GT(near, 1.2 * far);
}

TEST(Quorbel, TheLightSourceLightsTheSceneByItsLevel)
{
    Events events;
    OpenCamera cam("QNC400G");
    ASSERT_NE(cam.camera, nullptr);
    ASSERT_EQ(Q(PutPara, put_Para)(cam.camera, kNetAutoExposure, 0), 0); // nothing makes up for the light
    // Chosen before the size is read, since the buffer below is made for that size.
    ASSERT_EQ(Q(PutPara, put_Para)(cam.camera, kNetResolution, 1), 0);
    ASSERT_EQ(Q(StartPullMode, StartPullMode)(cam.camera, &Events::callback, &events), 0);
    int w = 0, h = 0;
    ASSERT_EQ(Q(GetSize, get_Size)(cam.camera, &w, &h), 0);
    std::vector<std::uint8_t> frame(std::size_t((w * 3 + 3) / 4 * 4) * std::size_t(h));
    // Mean sample of a frame rendered after the light was set to `level`.
    auto meanAt = [&](int level) {
        EXPECT_EQ(Q(PutPara, put_Para)(cam.camera, kNetLightSource, level), 0);
        const int seen = events.images.load();
        const auto until = DeadlineIn(std::chrono::seconds(5));
        // Waits for a second frame, as the first may still show the previous light level.
        while (events.images.load() < seen + 2 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        int fw = 0, fh = 0;
        if (Q(PullImage, PullImage)(cam.camera, frame.data(), &fw, &fh) != 0)
            return -1.0;
        double sum = 0;
        for (std::uint8_t v : frame)
            sum += v;
        return sum / double(frame.size());
    };
    const NetDeviceInfo info = Q(GetDevice, get_Device)(cam.camera);
    const double factory = meanAt(info.params[kNetLightSource].defaultValue);
    // Without a picture clearly brighter than the dark limit of 6, the comparisons below would
    // prove nothing.
    ASSERT_GT(factory, 20.0);
    EXPECT_LT(meanAt(0), 6.0) << "without light only the dark signal and the noise remain: " << factory;
    EXPECT_GT(meanAt(info.params[kNetLightSource].maximum), factory * 1.4);
}

TEST(Quorbel, ACodecParameterWithoutNames)
{
    OpenCamera cam("QNC260");
    ASSERT_NE(cam.camera, nullptr);
    const NetDeviceInfo info = Q(GetDevice, get_Device)(cam.camera);
    // The parameter can be written although the camera has no names to offer for its values: the
    // count is 0, the name array stays untouched and the write still succeeds.
    EXPECT_FALSE(info.params[kNetCodec].fixed);
    const char* names[64] = {};
    EXPECT_EQ(Q(GetCodec, get_Codec)(cam.camera, names), 0);
    EXPECT_EQ(names[0], nullptr);
    EXPECT_EQ(Q(PutPara, put_Para)(cam.camera, kNetCodec, 1), 0);
}

// The camera's link fails as a network does, told through the SDK's own entry
// point: another client holds it (the start fails busy), a frame arrives short or
// damaged (that one cannot be pulled, the next can), the stream stalls (the SDK
// gives the camera up as disconnected after its time-out) or the cable is pulled
// (disconnected at once); plugged in again, it streams as before.
TEST(Quorbel, TheLinkFailsAsANetworkDoes)
{
    using FaultFn = int (*)(const char*, int);
    // Fetched directly, because Q would put "Quorbel_" before the name and expect a matching
    // function type.
    const auto fault = Quorbel().entry<FaultFn>("QuorbelSim_Fault");
    ASSERT_TRUE(fault);
    EXPECT_LT(fault("quorbel:192.168.7.20", 99), 0) << "an unknown fault";
    EXPECT_LT(fault(nullptr, 1), 0);
    enum { Replug = 0, Unplug = 1, FrameTimeout = 2, Busy = 3, ShortFrame = 4, DamagedFrame = 5 };
    OpenCamera open("QNC200");
    ASSERT_TRUE(open.camera);
    QuorbelDeviceEntry list[kQuorbelMaxDevices];
    // The model set by OpenCamera is still in the environment, so exactly that one camera is
    // listed.
    ASSERT_EQ(Q(Enum, Enum)(list), 1u);
    // Points into the list, which therefore has to last as long as the id is used for faults and
    // for opening again.
    const char* id = list[0].id;
    ASSERT_STREQ(id, "quorbel:192.168.7.20");
    int w = 0, h = 0;
    ASSERT_EQ(Q(GetSize, get_Size)(open.camera, &w, &h), 0);
    std::vector<std::uint8_t> buffer(std::size_t((w * 3 + 3) / 4 * 4) * std::size_t(h));
    const auto pull = [&] {
        int pw = 0, ph = 0;
        return Q(PullImage, PullImage)(open.camera, buffer.data(), &pw, &ph);
    };

    ASSERT_EQ(fault(id, Busy), 0);
    Events events;
    // The HRESULT form of Win32 error 170 (0xAA), resource in use. The refused start leaves the
    // handle usable: the same one starts once the fault is cleared.
    EXPECT_EQ(Q(StartPullMode, StartPullMode)(open.camera, &Events::callback, &events), int(0x800700AAu));
    ASSERT_EQ(fault(id, Replug), 0);
    ASSERT_EQ(Q(StartPullMode, StartPullMode)(open.camera, &Events::callback, &events), 0);
    for (const int bad : {ShortFrame, DamagedFrame}) {
        SCOPED_TRACE(bad);
        ASSERT_EQ(fault(id, bad), 0);
        const int seen = events.images.load();
        // A bad frame raises an image event like a good one and only the pull tells them apart.
        // The pull has to follow quickly, before the next frame takes the bad one's place.
        ASSERT_TRUE(WaitUntil([&] { return events.images.load() > seen; }, 5000, WhileWaiting::Spin));
        EXPECT_LT(pull(), 0) << "the bad frame is pulled";
        const int next = events.images.load();
        ASSERT_TRUE(WaitUntil([&] { return events.images.load() > next; }, 5000, WhileWaiting::Spin));
        EXPECT_EQ(pull(), 0) << "the next frame is not";
    }

    // A stall: no frames, then the SDK's disconnection after its time-out.
    ASSERT_EQ(fault(id, FrameTimeout), 0);
    // Lets a frame that was already on its way arrive before the count is taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int stalled = events.images.load();
    const auto stalledAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(events.waitFor(kQuorbelEventDisconnected, 6000));
    // The lower bound tells a time-out from the immediate disconnection of a pulled cable.
    EXPECT_GE(std::chrono::steady_clock::now() - stalledAt, std::chrono::milliseconds(1500));
    EXPECT_LE(events.images.load(), stalled + 1) << "frames came while stalled";

    // Pulled out: a camera opened again cannot start until it is plugged in.
    Q(CloseCamera, CloseCamera)(std::exchange(open.camera, Q(OpenCamera, OpenCamera)(id)));
    ASSERT_TRUE(open.camera);
    // A new object, because the old one still remembers its disconnection and would satisfy the
    // wait below at once.
    Events again;
    ASSERT_EQ(Q(StartPullMode, StartPullMode)(open.camera, &Events::callback, &again), 0);
    ASSERT_TRUE(WaitUntil([&] { return again.images.load() > 0; }, 5000, WhileWaiting::Spin));
    ASSERT_EQ(fault(id, Unplug), 0);
    ASSERT_TRUE(again.waitFor(kQuorbelEventDisconnected, 2000));
    // The argument of std::exchange is evaluated first, so the new camera is open before the old
    // one is closed, and the member already holds the new handle by then.
    Q(CloseCamera, CloseCamera)(std::exchange(open.camera, Q(OpenCamera, OpenCamera)(id)));
    Events back;
    // The HRESULT form of Win32 error 1167 (0x48F), device not connected.
    EXPECT_EQ(Q(StartPullMode, StartPullMode)(open.camera, &Events::callback, &back), int(0x8007048Fu));
    ASSERT_EQ(fault(id, Replug), 0);
    ASSERT_EQ(Q(StartPullMode, StartPullMode)(open.camera, &Events::callback, &back), 0);
    EXPECT_TRUE(WaitUntil([&] { return back.images.load() > 2; }, 5000, WhileWaiting::Spin));
}
