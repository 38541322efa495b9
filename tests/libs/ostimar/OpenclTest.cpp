// The OpenCL switch: without a device it stays off; with one, the filters that run
// through it give the pixels they give without it.

#include "FilterImages.h"
#include "libs/ostimar/olvo.h"
#include "tests/support/SkipOrFail.h"
#include "tests/support/EventLoop.h"

#include <gtest/gtest.h>

#include <opencv2/core/ocl.hpp>
#include <opencv2/imgproc.hpp>

#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

using namespace ostimartest;

namespace {

constexpr const char* kChildVariable = "NORVANE_OSTIMAR_NO_DEVICE_CHILD";

// Runs in a child process whose OpenCL loader sees no vendor at all.
TEST(OstimarOpencl, NoDeviceChild)
{
    if (!std::getenv(kChildVariable))
        GTEST_SKIP() << "runs only as the child of SwitchStaysOffWithoutADevice";
    EXPECT_EQ(olvo_has_opencl(), 0);
    const OlvoOpenclDevice* devices = olvo_opencl_enum_device();
    ASSERT_NE(devices, nullptr);
    EXPECT_EQ(devices[0].name, nullptr);
    olvo_set_opencl(1);
    EXPECT_EQ(olvo_use_opencl(), 0);
    // The filters still work on the processor.
    DibHandle dib = RandomImage(16, 16, 24);
    EXPECT_GE(olvo_bilateral(dib.get(), 5, 20), 0);
}

TEST(OstimarOpencl, SwitchStaysOffWithoutADevice)
{
    QTemporaryDir noVendors;
    ASSERT_TRUE(noVendors.isValid());
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OCL_ICD_VENDORS"), noVendors.path());
    environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QString::fromLocal8Bit(self), {QStringLiteral("--gtest_filter=OstimarOpencl.NoDeviceChild")});
    ASSERT_TRUE(child.waitForFinished(60000 * kSlowBuildFactor));
    const QByteArray output = child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}

// Switched on with no device chosen, the filters run on a device: OpenCV's own
// default looks for GPUs only, so with a processor's OpenCL alone (pocl) the switch
// used to say on while every filter ran without OpenCL.
TEST(OstimarOpencl, SwitchWithoutAChosenDeviceRunsOnOne)
{
    if (!olvo_has_opencl())
        SkipOrFailWithoutTool("no OpenCL device");
    olvo_set_opencl(1);
    EXPECT_EQ(olvo_use_opencl(), 1);
    EXPECT_TRUE(cv::ocl::useOpenCL());
    EXPECT_TRUE(cv::ocl::Device::getDefault().available());
    olvo_set_opencl(0);
    EXPECT_EQ(olvo_use_opencl(), 0);
}

// Every device offered can be chosen and gives the processor's pixels. OpenCV's
// OpenCL kernels work in single precision and round their interpolations in another
// order than its processor code, so a level may differ by one (OpenCV's own accuracy
// tests of these kernels allow one). CLAHE on a colour picture equalises the luma and
// scales the three samples by new luma / old luma: a luma one level apart moves a
// sample by sample / old luma levels, and its rounding by one more.
TEST(OstimarOpencl, EveryDeviceGivesThePixelsOfTheProcessor)
{
    if (!olvo_has_opencl())
        SkipOrFailWithoutTool("no OpenCL device");
    const OlvoOpenclDevice* listed = olvo_opencl_enum_device();
    ASSERT_NE(listed[0].name, nullptr);
    std::vector<std::string> ids;
    for (int i = 0; listed[i].name; ++i)
        ids.emplace_back(listed[i].id);

    struct Case
    {
        const char* name;
        int channels;
        int (*filter)(PackedDib*);
        bool lumaScaled;
    };
    const Case cases[] = {
        {"CLAHE, grey", 1, [](PackedDib* d) { return olvo_clahe(d, 40); }, false},
        {"CLAHE, colour", 3, [](PackedDib* d) { return olvo_clahe(d, 40); }, true},
        {"bilateral, grey", 1, [](PackedDib* d) { return olvo_bilateral(d, 5, 20); }, false},
        {"bilateral, colour", 3, [](PackedDib* d) { return olvo_bilateral(d, 5, 20); }, false},
    };
    for (const std::string& id : ids) {
        olvo_opencl_set_device(id.c_str());
        for (const Case& c : cases) {
            SCOPED_TRACE(id + ", " + c.name);
            const cv::Mat scene = WithNoise(SmoothScene(96, 64, c.channels), 10.0);
            cv::Mat oldLuma = scene;
            if (c.channels == 3)
                cv::cvtColor(scene, oldLuma, cv::COLOR_BGR2GRAY);
            DibHandle withDevice = Pack(scene);
            DibHandle without = Pack(scene);
            olvo_set_opencl(1);
            ASSERT_EQ(olvo_use_opencl(), 1);
            ASSERT_GE(c.filter(withDevice.get()), 0);
            olvo_set_opencl(0);
            ASSERT_GE(c.filter(without.get()), 0);

            const cv::Mat a = Unpack(withDevice.get());
            const cv::Mat b = Unpack(without.get());
            for (int y = 0; y < scene.rows; ++y) {
                for (int x = 0; x < scene.cols * c.channels; ++x) {
                    const int sample = scene.ptr<std::uint8_t>(y)[x];
                    const int luma = std::max<int>(oldLuma.ptr<std::uint8_t>(y)[x / c.channels], 1);
                    const double allowed = c.lumaScaled ? 1.0 + double(sample) / luma : 1.0;
                    const int difference = std::abs(a.ptr<std::uint8_t>(y)[x] - b.ptr<std::uint8_t>(y)[x]);
                    ASSERT_LE(difference, allowed) << "at " << x / c.channels << ", " << y;
                }
            }
        }
    }
    olvo_set_opencl(0);
}

} // namespace
