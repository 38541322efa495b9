// The capture library's contract record and its three callbacks.

#include "core/BrandInfo.h"
#include "app/CaptureContract.h"
#include "core/LiveFrameAccess.h"
#include "core/LiveFrameSlot.h"
#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "libs/ostimar/ostimar.h"
#include "libs/velcor/core/Library.h"
#include "platform/ProfileStore.h"
#include "platform/RegistryFile.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QScopeGuard>

#include <array>

namespace {

// A null pointer becomes an empty QString, so a text the record leaves unset shows up as a plain
// mismatch. Any other text is read up to its terminating zero.
QString FromWide(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

// The two camera switches have opposite values, so a record that swapped them would fail the
// comparison. The same brand later becomes the global Brand() from which the main frame sets up
// the library.
BrandInfo SampleBrand()
{
    BrandInfo brand;
    brand.makerName = "Drovetta";
    brand.productName = "Norvane";
    brand.versionLine = "Version 4.2 (20240101)";
    brand.wrenloxSdk = "libwrenlox.so";
    brand.quorbelSdk = "libquorbel.so";
    brand.uvcSampleValue = 0x1B17;
    brand.networkCameras = true;
    brand.videoClassCameras = false;
    return brand;
}

TEST(CaptureContractTest, TheRecordCarriesNamesNoticesSwitchesAndCallbacks)
{
    const BrandInfo brand = SampleBrand();
    QObject window;
    // The record holds bare pointers, mainWindow among them, so the brand and the window are
    // locals that outlive it.
    const VelcorInitRecord r = MakeCaptureContractRecord(brand, false, false, &window, false);
    EXPECT_EQ(r.registryRoot, 0x80000001u);
    EXPECT_EQ(FromWide(r.makerName), "Drovetta");
    EXPECT_EQ(FromWide(r.productName), "Norvane");
    EXPECT_EQ(FromWide(r.versionText), "Version 4.2 (20240101)");
    EXPECT_EQ(FromWide(r.cameraSdkFile), "libwrenlox.so");
    EXPECT_EQ(FromWide(r.networkSdkFile), "libquorbel.so");
    // Both arrays have to list the notices in the same order. Every number is an offset from
    // 0x400: the new-frame notice, for example, is 1024 + 1100 = 2124.
    const std::array<std::uint32_t, 10> notices = {r.msgCameraEvent, r.msgStreamStarted, r.msgCaptureState,
                                                   r.msgDarkProgress, r.msgFlatProgress, r.msgNewFrame,
                                                   r.msgDeviceCapture, r.msgBridgeNotify, r.msgCameraName,
                                                   r.msgEnumerate};
    const std::array<std::uint32_t, 10> expected = {0x400 + 104, 0x400 + 107, 0x400 + 102, 0x400 + 103,
                                                    0x400 + 113, 0x400 + 1100, 0x400 + 1101, 0x400 + 1114,
                                                    0x400 + 499, 0x400 + 140};
    EXPECT_EQ(notices, expected);
    EXPECT_EQ(r.astronomyEdition, 0u);
    EXPECT_EQ(r.networkCameras, 1u);
    EXPECT_EQ(r.videoClassCameras, 0u);
    EXPECT_EQ(r.mainWindow, &window);
    EXPECT_EQ(r.direct2d, 1u);
    EXPECT_EQ(r.rgbGain, 0u);
    EXPECT_EQ(r.uvcsam, 0x1B17u);
    EXPECT_EQ(r.triggeredCapture, &OnTriggeredCapture);
    EXPECT_EQ(r.waitDialog, &ShowWaitDialog);
    EXPECT_EQ(r.demosaic, nullptr) << "only with the hidden switch";

    // The second argument is the astronomy edition, the third asks for the RGB gain and the last
    // is the hidden switch. Here the third is false and rgbGain is still 1; in the call at the end
    // only the third is true, which is enough too.
    const VelcorInitRecord astro = MakeCaptureContractRecord(brand, true, false, &window, true);
    EXPECT_EQ(astro.astronomyEdition, 1u);
    EXPECT_EQ(astro.rgbGain, 1u) << "always in the astronomy edition";
    EXPECT_EQ(astro.demosaic, &DemosaicCallback);
    EXPECT_EQ(MakeCaptureContractRecord(brand, false, true, &window, false).rgbGain, 1u);
}

TEST(CaptureContractTest, MakingTheMainFrameInitialisesTheLibrary)
{
    // The hidden switch in the machine-wide store.
    const QString store = TestHome() + "/config/system.reg";
    // The switch and the brand are in place before the frame is made, because the library gets its
    // configuration while the frame is constructed and loaded.
    RegistryFile(store).SetValue("SYSTEM", "OpencvDemosaic", RegValue::FromDword(kHiddenSwitchValue));
    SetSystemStorePath(store);
    Brand() = SampleBrand();
    {
        CMainFrame frame(theApp.Sdks(), theApp.ProgramEdition(), theApp.Settings());
        theApp.SetMainWindow(&frame);
        ASSERT_TRUE(frame.LoadFrame(128));
        const velcor::LibraryConfig config = velcor::Library::Instance().Config();
        EXPECT_EQ(config.mainWindow, &frame);
        EXPECT_EQ(config.maker, "Drovetta");
        EXPECT_EQ(config.product, "Norvane");
        EXPECT_EQ(config.numbers.enumerate, 0x400u + 140);
        EXPECT_EQ(config.numbers.newFrame, 0x400u + 1100);
        EXPECT_EQ(config.uvcsam, 0x1B17u);
        EXPECT_EQ(config.demosaic, &DemosaicCallback);
        // The library's configuration points at the frame, so the library is shut down while the
        // frame still exists. The program's own pointer is cleared next, before the block ends and
        // destroys it.
        velcor_fini();
        theApp.SetMainWindow(nullptr);
    }
    // The entry still exists, with a number one too high, so this shows that the value is compared
    // and not merely looked for.
    RegistryFile(store).SetValue("SYSTEM", "OpencvDemosaic", RegValue::FromDword(kHiddenSwitchValue + 1));
    SetSystemStorePath(store);
    EXPECT_FALSE(DemosaicSwitchOn()) << "another value is not the switch";
    Brand() = BrandInfo();
}

// What the demosaicing entry was called with.
struct DemosaicCall
{
    // The members stand in the order of the entry's parameters, which the brace assignment in
    // RecordingEntry relies on.
    const void* raw;
    void* bgr;
    std::int32_t width, height;
    std::uint8_t bits;
    std::uint32_t pattern;
    std::int32_t reserved, method;
};
// RecordingEntry is a plain function and can't capture anything, so it leaves its arguments here.
// Only the latest call is kept; the count tells whether there was one at all.
DemosaicCall g_call;
int g_calls;

std::int32_t RecordingEntry(const void* raw, void* bgr, std::int32_t width, std::int32_t height, std::uint8_t bits,
                            std::uint32_t pattern, std::int32_t reserved, std::int32_t method)
{
    g_call = {raw, bgr, width, height, bits, pattern, reserved, method};
    ++g_calls;
    // 42 is neither zero nor the -1 of a refused call, so getting it back proves that the entry's
    // own result was passed on.
    return 42;
}

TEST(CaptureContractTest, TheDemosaicCallbackHandsItsArgumentsOnInTheLibrarysOrder)
{
    // Only the addresses matter: the recording entry never reads or writes through them, so one
    // int each will do for a 640 x 480 image.
    int raw = 0, bgr = 0;
    g_calls = 0;
    // The method goes in first and has to come out last, while the buffers move to the front. The
    // 0 expected in reserved is supplied by ForwardDemosaic, as no argument here carries it.
    EXPECT_EQ(ForwardDemosaic(&RecordingEntry, 2, 0x47425247, 640, 480, &raw, &bgr, 12, 48), 42);
    ASSERT_EQ(g_calls, 1);
    EXPECT_EQ(g_call.raw, &raw);
    EXPECT_EQ(g_call.bgr, &bgr);
    EXPECT_EQ(g_call.width, 640);
    EXPECT_EQ(g_call.height, 480);
    EXPECT_EQ(g_call.bits, 12);
    EXPECT_EQ(g_call.pattern, 0x47425247u);
    EXPECT_EQ(g_call.reserved, 0);
    EXPECT_EQ(g_call.method, 2);

    // The entry writes 24 bits a pixel for 8-bit samples and 48 above: a buffer of
    // another size is left to the library.
    EXPECT_EQ(ForwardDemosaic(&RecordingEntry, 0, 0x47425247, 640, 480, &raw, &bgr, 8, 24), 42);
    EXPECT_EQ(ForwardDemosaic(&RecordingEntry, 0, 0x47425247, 640, 480, &raw, &bgr, 12, 24), -1);
    EXPECT_EQ(ForwardDemosaic(&RecordingEntry, 0, 0x47425247, 640, 480, &raw, &bgr, 8, 48), -1);
    // Four calls were made, but the two refused ones must not have reached the entry.
    EXPECT_EQ(g_calls, 2);
}

TEST(CaptureContractTest, TheCamerasDemosaicOptionPicksTheMethod)
{
    struct Case
    {
        // No option, 0 and 3 all end at bilinear. Option 1 gives VNG at 8 bits only and falls back
        // to bilinear at 12, while 4 keeps the edge-aware method at both depths.
        std::optional<int> option;
        std::uint32_t bits;
        std::int32_t method;
    } cases[] = {
        {std::nullopt, 8, OSTIMAR_DEMOSAIC_BILINEAR},
        {0, 8, OSTIMAR_DEMOSAIC_BILINEAR},
        {4, 8, OSTIMAR_DEMOSAIC_EDGE_AWARE},
        {4, 12, OSTIMAR_DEMOSAIC_EDGE_AWARE},
        {1, 8, OSTIMAR_DEMOSAIC_VNG},
        {1, 12, OSTIMAR_DEMOSAIC_BILINEAR},
        {3, 8, OSTIMAR_DEMOSAIC_BILINEAR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.option ? *c.option : -1) << " at " << c.bits << " bits");
        EXPECT_EQ(DemosaicMethod(c.option, c.bits), c.method);
    }
}

TEST(CaptureContractTest, CallbacksReachTheLiveFrameOnlyWhileOneExists)
{
    // The hooks count in statics because their lambdas capture nothing. Statics outlive the test
    // body, so they are zeroed for a repeated run in the same process.
    static int triggered;
    static int option18Reads;
    triggered = 0;
    option18Reads = 0;
    LiveFrameAccess access;
    access.runTriggeredCapture = [](CScopeFrame*) { ++triggered; };
    // Each option is answered with 4, but only reads of option 18 are counted, so other reads
    // can't hide a missing one.
    access.readCameraOption = [](CScopeFrame*, int option, int& value) {
        option18Reads += option == 18;
        value = 4;
        return true;
    };
    std::uint8_t raw[16] = {};
    // A row of 4 pixels at 24 bits takes 12 bytes, already a multiple of four, so the image needs
    // no padding: 4 rows of 12 bytes.
    std::uint8_t bgr[4 * 12] = {};
    LiveFrameSlot slot;
    RunLiveTriggeredCapture(slot, access);
    EXPECT_EQ(DemosaicForLiveFrame(slot, access, 0x47425247, 4, 4, raw, bgr, 8, 24), 0);
    EXPECT_EQ(triggered, 0);
    EXPECT_EQ(option18Reads, 0);

    // The slot only has to be non-null: both hooks ignore the frame they are given. The guard
    // empties the slot again however the test ends.
    static int liveFrame;
    slot = reinterpret_cast<CScopeFrame*>(&liveFrame);
    const auto noLiveFrame = qScopeGuard([&slot] { slot = nullptr; });
    RunLiveTriggeredCapture(slot, access);
    EXPECT_EQ(triggered, 1);

    // A 4 x 4 mosaic demosaiced the way the live camera is set up.
    EXPECT_EQ(DemosaicForLiveFrame(slot, access, 0x47425247, 4, 4, raw, bgr, 8, 24), 0);
    EXPECT_EQ(option18Reads, 1);
}

} // namespace
