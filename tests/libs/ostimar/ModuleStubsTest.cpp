// The library as the program links it: stubs that open the module
// (libnorvane_ostimar.so) on the first call and pass every call on; without the
// module every call fails as the library reports failures, and standard error
// names the file once. Each case runs in a process of its own, which starts without
// the module, as the program does.

#include "imaging/PackedDib.h"
#include "libs/ostimar/Preload.h"
#include "libs/ostimar/olvo.h"
#include "libs/ostimar/ostimar.h"
#include "tests/support/EventLoop.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <link.h>
#include <unistd.h>

namespace {

constexpr const char* kChildVariable = "NORVANE_OSTIMAR_MODULE_CHILD";

bool IsChild()
{
    return std::getenv(kChildVariable) != nullptr;
}

// Whether a library whose file name contains `name` is in the process.
bool Loaded(const char* name)
{
    return ::dl_iterate_phdr(
               [](dl_phdr_info* info, std::size_t, void* wanted) {
                   return info->dlpi_name && std::strstr(info->dlpi_name, static_cast<const char*>(wanted)) ? 1 : 0;
               },
               const_cast<char*>(name))
           != 0;
}

constexpr const char* kModule = "libnorvane_ostimar.so";

struct ChildRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    bool Passed() const { return exitCode == 0 && out.contains("[  PASSED  ] 1 test"); }
};

// Runs one child case in a new process of this program; binDir empty keeps the
// build's folder of programs, where the module is.
ChildRun RunChild(const char* test, const QString& binDir = {})
{
    char self[4096] = {};
    ChildRun run;
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    if (!binDir.isEmpty())
        environment.insert(QStringLiteral("NORVANE_BIN_DIR"), binDir);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QString::fromLocal8Bit(self), {QStringLiteral("--gtest_filter=") + QLatin1String(test)});
    if (!child.waitForFinished(60000 * kSlowBuildFactor))
        return run;
    run.exitCode = child.exitCode();
    run.out = child.readAllStandardOutput();
    run.err = child.readAllStandardError();
    return run;
}

void NoCallback(void*) {}
void NoError(void*, std::int32_t) {}

// --- Child cases: each runs only in a process of its own -----------------------

TEST(OstimarModuleChild, EveryCallFailsWithoutTheModule)
{
    if (!IsChild())
        GTEST_SKIP() << "runs only as the child of OstimarModuleTest";
    const OlvoFeedTable feeds = olvo_init([](std::size_t bytes) { return std::malloc(bytes); });
    ASSERT_NE(feeds.stitch, nullptr);
    ASSERT_NE(feeds.edf, nullptr);
    olvo_preload();
    EXPECT_FALSE(Loaded(kModule));

    const DibHandle image(DibCreate(16, 8, 24));
    ASSERT_TRUE(image);
    const std::vector<std::pair<const char*, std::int32_t>> results = {
        {"olvo_clahe", olvo_clahe(image.get(), 5)},
        {"olvo_bilateral", olvo_bilateral(image.get(), 5, 20)},
        {"ostimar_resize", ostimar_resize(image.get(), image.get(), 0)},
        {"ostimar_edf_start", ostimar_edf_start(reinterpret_cast<OstimarEdf>(1))},
        {"olvo_entropy", olvo_entropy(nullptr, 0, 16, 8)},
        {"the stitching feed", feeds.stitch(nullptr, 0, 16, 8, 8, 0)},
        {"the focus stacking feed", feeds.edf(nullptr, 0, 16, 8, 8, 0)},
    };
    for (const auto& [call, result] : results)
        EXPECT_EQ(result, OSTIMAR_E_ARGUMENT) << call;

    // Nothing to hand out: no device, handle, image or object block.
    EXPECT_EQ(olvo_has_opencl(), 0);
    EXPECT_EQ(olvo_use_opencl(), 0);
    const OlvoOpenclDevice* devices = olvo_opencl_enum_device();
    ASSERT_NE(devices, nullptr);
    EXPECT_EQ(devices->name, nullptr);
    EXPECT_EQ(ostimar_edf_new(0, &NoCallback, &NoError, nullptr), nullptr);
    EXPECT_EQ(olvo_segm_init(image.get(), SegmSettings{}), 0);
    std::int32_t status = 0;
    EXPECT_EQ(olvo_decolor(image.get(), &status), nullptr);
    EXPECT_EQ(status, OSTIMAR_E_ARGUMENT);
    CountObject stale{};
    CountObject* objects = &stale;
    EXPECT_LE(olvo_segm_result(1, nullptr, &objects), 0);
    EXPECT_EQ(objects, nullptr);
    std::int32_t c0 = -1, c1 = -1, c2 = -1;
    EXPECT_EQ(olvo_segm_pos(1, 1, 0, 0, 0, &c0, &c1, &c2), 0);
    EXPECT_EQ(c0, -1);
    // Calls without a result do nothing.
    ostimar_edf_delete(reinterpret_cast<OstimarEdf>(1));
    olvo_segm_fini(1);
    olvo_set_opencl(1);
    EXPECT_FALSE(Loaded(kModule));
}

std::atomic<int> g_allocations{0};

void* CountingAllocator(std::size_t bytes)
{
    ++g_allocations;
    return std::malloc(bytes);
}

TEST(OstimarModuleChild, TheFirstCallOpensTheModuleWithTheAllocatorGivenAtTheStart)
{
    if (!IsChild())
        GTEST_SKIP() << "runs only as the child of OstimarModuleTest";
    // The program's side of the library brings none of OpenCV's processing modules.
    for (const char* library : {kModule, "libopencv_photo.so", "libopencv_stitching.so", "libopencv_calib3d.so",
                                "libopencv_features2d.so", "libopencv_flann.so"})
        EXPECT_FALSE(Loaded(library)) << library;
    const OlvoFeedTable feeds = olvo_init(&CountingAllocator);
    EXPECT_FALSE(Loaded(kModule)) << "olvo_init opened the module";

    // Several threads make their first call at once: one opens the module, all are
    // served, and the images come from the allocator olvo_init was given.
    const DibHandle image(DibCreate(16, 8, 24));
    ASSERT_TRUE(image);
    constexpr int kThreads = 8;
    std::vector<BITMAPINFOHEADER*> results(kThreads, nullptr);
    std::vector<std::int32_t> statuses(kThreads, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] { results[i] = olvo_decolor(image.get(), &statuses[i]); });
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kThreads; ++i) {
        ASSERT_NE(results[i], nullptr) << "thread " << i << ", status " << statuses[i];
        EXPECT_EQ(results[i]->biBitCount, 8);
        std::free(results[i]);
    }
    EXPECT_EQ(g_allocations, kThreads);
    EXPECT_TRUE(Loaded(kModule));

    // The feeds start-up was handed reach the module's live objects.
    OstimarEdf stacker = ostimar_edf_new(0, &NoCallback, &NoError, nullptr);
    ASSERT_NE(stacker, nullptr);
    ASSERT_GE(ostimar_edf_start(stacker), 0);
    std::vector<std::uint8_t> frame(32 * 3 * 16, 0x40);
    EXPECT_EQ(feeds.edf(stacker, reinterpret_cast<std::uintptr_t>(frame.data()), 32, 16, 8, 0), 0);
    EXPECT_EQ(feeds.edf(nullptr, reinterpret_cast<std::uintptr_t>(frame.data()), 32, 16, 8, 0), OSTIMAR_E_ARGUMENT);
    ostimar_edf_stop(stacker);
    ostimar_edf_delete(stacker);
}

TEST(OstimarModuleChild, ThePreloadOpensTheModuleAndWhatItLoadsLate)
{
    if (!IsChild())
        GTEST_SKIP() << "runs only as the child of OstimarModuleTest";
    EXPECT_FALSE(Loaded(kModule));
    EXPECT_FALSE(Loaded("libopencv_video.so"));
    olvo_preload();
    EXPECT_TRUE(Loaded(kModule));
    EXPECT_TRUE(Loaded("libopencv_video.so"));
}

// --- The cases, each running its child ------------------------------------------

TEST(OstimarModuleTest, WithoutTheModuleEveryCallFailsAndStandardErrorNamesTheFileOnce)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const ChildRun run = RunChild("OstimarModuleChild.EveryCallFailsWithoutTheModule", elsewhere.path());
    EXPECT_TRUE(run.Passed()) << run.out.constData() << run.err.constData();
    EXPECT_EQ(run.err.count(kModule), 1) << run.err.constData();
    EXPECT_TRUE(run.err.contains(elsewhere.path().toLocal8Bit())) << run.err.constData();
}

TEST(OstimarModuleTest, AModuleThatDoesNotLoadIsNamedWithTheLoadersReason)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    QFile damaged(elsewhere.filePath(QLatin1String(kModule)));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a library");
    damaged.close();
    const ChildRun run = RunChild("OstimarModuleChild.EveryCallFailsWithoutTheModule", elsewhere.path());
    EXPECT_TRUE(run.Passed()) << run.out.constData() << run.err.constData();
    EXPECT_TRUE(run.err.contains(damaged.fileName().toLocal8Bit() + " does not load")) << run.err.constData();
}

TEST(OstimarModuleTest, TheFirstCallOpensTheModuleWithTheAllocatorGivenAtTheStart)
{
    const ChildRun run = RunChild("OstimarModuleChild.TheFirstCallOpensTheModuleWithTheAllocatorGivenAtTheStart");
    EXPECT_TRUE(run.Passed()) << run.out.constData() << run.err.constData();
}

TEST(OstimarModuleTest, ThePreloadOpensTheModuleAndWhatItLoadsLate)
{
    const ChildRun run = RunChild("OstimarModuleChild.ThePreloadOpensTheModuleAndWhatItLoadsLate");
    EXPECT_TRUE(run.Passed()) << run.out.constData() << run.err.constData();
}

} // namespace
