// Everything around the picture: enumeration, presets, the settings export, the
// serial port, the guide port, the private flags and the default exposure limits.

#include "tests/libs/wrenlox/CameraHarness.h"
#include "tests/support/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

using namespace camsdk;

TEST(WrenloxSdk, EntryPointsByName)
{
    ASSERT_TRUE(Wrenlox().loaded()) << Wrenlox().error();
    // The prefix is asked from the library and joined to each name with an underscore, so the test
    // holds whatever prefix the library reports, as long as it exports names to match.
    auto prefix = Wrenlox().entry<WrenloxDllPrefixFn>("DllPrefix");
    ASSERT_NE(prefix, nullptr);
    const std::string p = prefix();
    for (const char* name : {"deBayerV2", "write_UART", "read_UART"})
        EXPECT_NE(Wrenlox().entry<void*>((p + "_" + name).c_str()), nullptr) << name;
    for (const char* name : {"DllputPrivateFlag", "DllgetPrivateFlag", "DllGetDefAE", "DllAwbOnce",
                             "Wrenlox_EnumV2", "Wrenlox_Open"})
        EXPECT_NE(Wrenlox().entry<void*>(name), nullptr) << name;
    // Nothing of the inside leaks out.
    EXPECT_EQ(Wrenlox().entry<void*>("_ZN7wrenlox9SimCamera7ReleaseEv"), nullptr);

    unsigned exposure = 0;
    unsigned short gain = 0;
    ASSERT_EQ(Wrenlox().entry<WrenloxGetDefAEFn>("DllGetDefAE")(&exposure, &gain), S_OK);
    EXPECT_EQ(exposure, 350000u);
    EXPECT_EQ(gain, 500);

    // The first argument holds the new bits and the second says which bits may change. Writing
    // 0xFFFF under the mask 0x4000 sets that one bit and keeps 0x2000 from the call before, giving
    // 0x6000; writing 0 under 0x2000 then leaves 0x4000.
    auto put = Wrenlox().entry<WrenloxPutPrivateFlagFn>("DllputPrivateFlag");
    auto get = Wrenlox().entry<WrenloxGetPrivateFlagFn>("DllgetPrivateFlag");
    put(0x2000, 0x2000);
    put(0xFFFF, 0x4000);
    EXPECT_EQ(get() & 0x6000, 0x6000u);
    put(0, 0x2000);
    EXPECT_EQ(get() & 0x6000, 0x4000u);
    put(0x12345, 0xFFFFFFFF);
    EXPECT_EQ(get(), 0x2345u) << "sixteen bits";
    // The flags are set without naming a camera, so they would outlast this test. Clearing all
    // sixteen bits keeps them from reaching a later one.
    put(0, 0xFFFF);
}

TEST(WrenloxSdk, EnumeratesTheChosenModelsOnly)
{
    auto enumerate = Wrenlox().entry<WrenloxEnumV2Fn>("Wrenlox_EnumV2");
    WrenloxDeviceEntry list[kWrenloxMaxDevices];
    // The default list is what this checks, so a choice made by an earlier test or by the user's
    // environment has to go first.
    unsetenv("WRENLOX_MODELS");
    ASSERT_EQ(enumerate(list), 1u) << "one ordinary colour camera by default";
    EXPECT_FALSE(list[0].model->flags & kModelFlagMono);
    EXPECT_EQ(list[0].model->stillCount, 0u);

    // The unknown name is passed over without spoiling the rest: three names give two entries, in
    // the order they were asked for.
    SelectModels("SCM2000T,SCM5000S,NoSuchModel");
    ASSERT_EQ(enumerate(list), 2u);
    // Device types 8 and 13: trigger models without and with still resolutions.
    EXPECT_TRUE(list[0].model->flags & kModelFlagsTrigger);
    EXPECT_EQ(list[0].model->stillCount, 0u);
    EXPECT_EQ(list[1].model->stillCount, 3u);
    EXPECT_STREQ(list[1].id, "wrenlox:SCM5000S");

    auto open = Wrenlox().entry<WrenloxOpenFn>("Wrenlox_Open");
    EXPECT_EQ(open("wrenlox:NoSuchModel"), nullptr);
    ICameraDevice* cam = open(list[1].id);
    ASSERT_NE(cam, nullptr);
    CameraRef<ICameraStillResolution> still;
    ASSERT_EQ(cam->QueryInterface(kIidCameraStillResolution, still.out()), S_OK);
    EXPECT_EQ(still->GetStillResolutionCount(), 3);
    ASSERT_EQ(cam->SetName("Bench scope"), S_OK);
    // A name given through the open camera has to show in a fresh enumeration, so the list is
    // filled again before it is read.
    ASSERT_EQ(enumerate(list), 2u);
    EXPECT_EQ(list[1].displayName[0], u'B');
    // The extra interface holds its own reference on the camera. It has to go first, or the
    // Release below would not be the last one and could not return 0.
    still.reset();
    EXPECT_EQ(cam->Release(), 0u);

    SelectModels("SCM2000T");
    cam = open(nullptr);
    ASSERT_NE(cam, nullptr);
    // Starts as null so that the check after the refused query catches a pointer written in spite
    // of the refusal.
    void* none = nullptr;
    EXPECT_EQ(cam->QueryInterface(kIidCameraStillResolution, &none), kE_NoInterface);
    EXPECT_EQ(none, nullptr);
    cam->Release();
}

TEST(WrenloxSdk, FocusMotorOrAutofocusByOption37)
{
    CameraHarness motor("MCMOTOR");
    CameraHarness autofocus("MCAF4K");
    int v = 0;
    EXPECT_EQ(motor->GetOption(kOptionFocusMode, &v), E_NOTIMPL);
    EXPECT_EQ(autofocus->GetOption(kOptionFocusMode, &v), S_OK);
    FocusRange range{};
    ASSERT_EQ(motor->GetFocusRange(&range), S_OK);
    EXPECT_EQ(range.greatest, 400);
    // 401 is one past the greatest position just read, so it has to be refused and not pulled back
    // to 400.
    EXPECT_EQ(motor->SetOption(kOptionFocusPosition, 401), E_INVALIDARG);
}

// Mean square of the green Laplacian over the centre of a 24-bit frame, on 4 x 4
// block means so that the sensor's noise does not swamp the scene's detail.
double CentreSharpness(const PulledFrame& f)
{
    // Rows are padded to a multiple of four bytes. A width of 642 gives 1926 bytes of pixels and a
    // stride of 1928; without the padding each further row would be read two bytes more out of
    // place.
    const std::size_t stride = std::size_t((f.width * 3 + 3) / 4 * 4);
    // Takes block coordinates, not pixels: g(x, y) is the mean of the 16 green samples whose first
    // pixel is (4x, 4y). The + 1 picks green out of three bytes a pixel.
    auto g = [&](int x, int y) {
        double sum = 0;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                sum += f.bytes[std::size_t(4 * y + j) * stride + std::size_t(4 * x + i) * 3 + 1];
        return sum / 16;
    };
    double sum = 0;
    int n = 0;
    // The bounds count blocks, so a sixteenth to three sixteenths of the height in blocks is the
    // middle half in pixels: for 960 rows, blocks 60 to 179 are rows 240 to 719. The frame must be
    // at least 16 pixels each way, or the neighbour at x - 1 or y - 1 would fall outside it.
    for (int y = f.height / 16; y < f.height * 3 / 16; ++y)
        for (int x = f.width / 16; x < f.width * 3 / 16; ++x, ++n) {
            const double l = 4 * g(x, y) - g(x - 1, y) - g(x + 1, y) - g(x, y - 1) - g(x, y + 1);
            sum += l * l;
        }
    return sum / n;
}

TEST(WrenloxSdk, AutofocusWalksToTheSharpFactoryPosition)
{
    CameraHarness cam("MCAF4K");
    ASSERT_EQ(cam->SetOption(kOptionFocusMode, 0), S_OK);
    // With a fixed exposure the brightness stays put between the frames, so a change in the
    // measure comes from the focus.
    ASSERT_EQ(cam->SetAutoExposure(0), S_OK);
    ASSERT_TRUE(cam.start());
    PulledFrame frame;
    ASSERT_TRUE(cam.freshFrame(frame, 24));
    const double sharp = CentreSharpness(frame);
    ASSERT_EQ(cam->SetOption(kOptionFocusPosition, 400), S_OK);
    ASSERT_TRUE(cam.freshFrame(frame, 24));
    const double blurred = CentreSharpness(frame);
    EXPECT_GT(sharp, 1.2 * blurred);

    ASSERT_EQ(cam->SetOption(kOptionFocusMode, 1), S_OK);
    int position = -1;
    // The walk runs while frames are made, so the position is polled. The loop also ends when the
    // option cannot be read or after 15 seconds; the check after it then fails with the last
    // position seen instead of hanging.
    const auto until = DeadlineIn(std::chrono::seconds(15));
    while (cam->GetOption(kOptionFocusPosition, &position) == S_OK && position != 500
           && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(position, 500);
    ASSERT_TRUE(cam.freshFrame(frame, 24));
    EXPECT_GT(CentreSharpness(frame), 1.2 * blurred);
}

TEST(WrenloxSdk, PresetsSaveLoadAndRefuseBadNames)
{
    CameraHarness cam("SCM1200C");
    CameraRef<ICameraPresets> presets;
    ASSERT_EQ(cam->QueryInterface(kIidCameraPresets, presets.out()), S_OK);
    ASSERT_EQ(cam->SetExposureTime(12345), S_OK);
    ASSERT_EQ(cam->SetHue(30), S_OK);
    EXPECT_EQ(presets->SavePreset(u"Blue stain"), S_OK);
    // A name already taken gives -3 and an empty one -2. Neither adds an entry, which is why the
    // count below is still 1.
    EXPECT_EQ(presets->SavePreset(u"Blue stain"), -3);
    EXPECT_EQ(presets->SavePreset(u""), -2);
    ASSERT_EQ(presets->GetCount(), 1);

    std::vector<std::uint8_t> record(kCameraPresetSize);
    ASSERT_EQ(presets->GetPreset(0, record.data()), S_OK);
    // The record opens with the name in 16-bit units, low byte first, so 'B' is followed by a zero
    // byte.
    EXPECT_EQ(record[0], 'B');
    EXPECT_EQ(record[1], 0);

    // Index -1 stands for the factory settings and takes no place in the list. The hue variable
    // starts at 1 so that a getter that wrote nothing could not pass for the expected 0.
    ASSERT_EQ(presets->LoadPreset(-1), S_OK);
    int hue = 1;
    ASSERT_EQ(cam->GetHue(&hue), S_OK);
    EXPECT_EQ(hue, 0) << "factory settings";
    ASSERT_EQ(presets->LoadPreset(0), S_OK);
    unsigned us = 0;
    ASSERT_EQ(cam->GetExposureTime(&us), S_OK);
    EXPECT_EQ(us, 12345u);
    ASSERT_EQ(cam->GetHue(&hue), S_OK);
    EXPECT_EQ(hue, 30);

    // The list goes back whole, as the preset manager hands it over.
    ASSERT_EQ(presets->SetPresets(record.data(), 1), S_OK);
    ASSERT_EQ(presets->SetPresets(nullptr, 0), S_OK);
    EXPECT_EQ(presets->GetCount(), 0);
    EXPECT_EQ(presets->LoadPreset(0), E_INVALIDARG);
    char16_t model[64];
    ASSERT_EQ(presets->GetModelName(model), S_OK);
    EXPECT_EQ(std::u16string(model), u"SCM1200C");
}

TEST(WrenloxSdk, ExportsSettingsAsIniJsonOrIntoTheCamera)
{
    CameraHarness cam("SCM1200C");
    ASSERT_EQ(cam->SetExposureTime(4321), S_OK);
    const QString dir = TestHome();
    // The ending of the path picks the format. Both strings are kept in variables because utf16()
    // points into them and must stay valid through the calls.
    const QString json = dir + "/camera.json", ini = dir + "/camera.ini";
    ASSERT_EQ(cam->ExportSettings(reinterpret_cast<const char16_t*>(json.utf16())), S_OK);
    ASSERT_EQ(cam->ExportSettings(reinterpret_cast<const char16_t*>(ini.utf16())), S_OK);
    QFile jf(json), inf(ini);
    ASSERT_TRUE(jf.open(QIODevice::ReadOnly));
    const auto doc = QJsonDocument::fromJson(jf.readAll());
    EXPECT_EQ(doc.object().value("Model").toString(), "SCM1200C");
    EXPECT_EQ(doc.object().value("ExposureTime").toInt(), 4321);
    ASSERT_TRUE(inf.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(inf.readAll());
    EXPECT_TRUE(text.startsWith("[Camera]\nModel=SCM1200C\n"));
    EXPECT_TRUE(text.contains("\nExposureTime=4321\n"));
    // No partly written file may be left beside the finished ones.
    EXPECT_EQ(QDir(dir).entryList(QStringList("*.part*")).size(), 0);

    const QString missing = dir + "/no/such/folder/camera.ini";
    EXPECT_LT(cam->ExportSettings(reinterpret_cast<const char16_t*>(missing.utf16())), 0);

    ASSERT_EQ(cam->ExportSettings(u"*"), S_OK);
    std::uint8_t byte = 0;
    EXPECT_EQ(cam->ReadBytes(0, &byte, 1), 1);
}

TEST(WrenloxSdk, UartEchoesThroughTheSerialPort)
{
    CameraHarness cam("SCM2000T");
    auto write = Wrenlox().entry<WrenloxWriteUartFn>("Wrenlox_write_UART");
    auto read = Wrenlox().entry<WrenloxReadUartFn>("Wrenlox_read_UART");
    const unsigned char out[2] = {0x41, 0x7F};
    EXPECT_LT(write(cam.get(), out, 2), 0) << "the port is off until enabled";
    // The same two bytes that were refused above are accepted after this call, so it is what turns
    // the port on.
    ASSERT_EQ(cam->IoControl(0, 42, 1, nullptr), S_OK);
    ASSERT_EQ(write(cam.get(), out, 2), 2);
    unsigned char in[4] = {};
    // Asking for four bytes when two are waiting gives the two. With nothing left the next read
    // returns 0, which is not an error.
    ASSERT_EQ(read(cam.get(), in, 4), 2);
    EXPECT_EQ(in[0], 0x41);
    EXPECT_EQ(in[1], 0x7F);
    EXPECT_EQ(read(cam.get(), in, 4), 0);

    CameraHarness other("SCM1200C");
    int v = 0;
    EXPECT_EQ(other->GetOption(kOptionSequencer, &v), E_NOTIMPL);
    EXPECT_EQ(write(other.get(), out, 1), E_NOTIMPL);
}

TEST(WrenloxSdk, GuidePortPulsesThenIdles)
{
    CameraHarness cam("ATR3CMOS08300KPA");
    CameraRef<ICameraSt4> st4;
    ASSERT_EQ(cam->QueryInterface(kIidCameraSt4, st4.out()), S_OK);
    EXPECT_EQ(st4->IsIdle(), 1);
    // A pulse long enough for a busy machine to look at it while it lasts; the
    // exact end is CameraPorts' to show, on a clock the test moves.
    ASSERT_EQ(st4->Pulse(2, 1000), S_OK);
    EXPECT_EQ(st4->IsIdle(), 0);
    const auto until = DeadlineIn(std::chrono::seconds(20));
    while (st4->IsIdle() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(st4->IsIdle(), 1);
    // The five-second pulse is cut short by direction 4 with no time, so the port is idle at once.
    ASSERT_EQ(st4->Pulse(1, 5000), S_OK);
    ASSERT_EQ(st4->Pulse(4, 0), S_OK);
    EXPECT_EQ(st4->IsIdle(), 1);
    EXPECT_EQ(st4->Pulse(5, 100), E_INVALIDARG);
}

TEST(WrenloxSdk, DarkFieldFilesRoundTripAndMustFit)
{
    CameraHarness cam("SCM1200M");
    ASSERT_EQ(cam->SetResolution(1), S_OK);
    const QString file = TestHome() + "/dark.dfc";
    const auto* path = reinterpret_cast<const char16_t*>(file.utf16());
    EXPECT_EQ(cam->ExportDarkField(path), E_FAIL) << "nothing captured yet";
    ASSERT_TRUE(cam.start());
    // The top byte marks the value as a frame count, here 2. It has to be set before the capture
    // starts; the cast is needed because the option takes a signed int.
    ASSERT_EQ(cam->SetOption(kOptionDarkField, int(0xFF000000u | 2u)), S_OK);
    ASSERT_EQ(cam->CaptureDarkField(), S_OK);
    int state = 0;
    // The low byte of the state stays 0 until a finished field is there, while the higher bytes
    // already move during the capture; hence the mask. The wait is bounded at 1000 rounds of 10
    // ms, about ten seconds.
    for (int i = 0; i < 1000 && (state & 0xFF) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        cam->GetOption(kOptionDarkField, &state);
    }
    ASSERT_EQ(cam->ExportDarkField(path), S_OK);
    ASSERT_EQ(cam->ImportDarkField(path), S_OK);
    ASSERT_EQ(cam->SetResolution(0), S_OK);
    EXPECT_EQ(cam->ImportDarkField(path), E_INVALIDARG) << "taken at another size";
    const QString junk = TestHome() + "/junk.dfc";
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a dark field");
    // Closing writes the buffered text out, so the import below meets the junk and not an empty
    // file.
    f.close();
    EXPECT_EQ(cam->ImportDarkField(reinterpret_cast<const char16_t*>(junk.utf16())), E_INVALIDARG);
    EXPECT_LT(cam->ImportDarkField(u"/no/such/file.dfc"), 0);
}
