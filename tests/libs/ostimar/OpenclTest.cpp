// The OpenCL switch: without a device it stays off; with one, the filters that run
// through it give the pixels they give without it.

#include "FilterImages.h"
#include "libs/ostimar/olvo.h"
#include "tests/support/SkipOrFail.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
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
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}

TEST(OstimarOpencl, DeviceGivesThePixelsOfTheProcessor)
{
    if (!olvo_has_opencl())
        SkipOrFailWithoutTool("no OpenCL device");
    const OlvoOpenclDevice* devices = olvo_opencl_enum_device();
    ASSERT_NE(devices[0].name, nullptr);
    int count = 0;
    while (devices[count].name)
        ++count;
    EXPECT_GE(count, 1);
    olvo_opencl_set_device(devices[0].id);
    olvo_set_opencl(1);
    EXPECT_EQ(olvo_use_opencl(), 1);

    const cv::Mat scene = WithNoise(SmoothScene(96, 64, 3), 10.0);
    for (auto filter : {+[](PackedDib* d) { return olvo_clahe(d, 40); },
                        +[](PackedDib* d) { return olvo_bilateral(d, 5, 20); }}) {
        DibHandle withDevice = Pack(scene);
        DibHandle without = Pack(scene);
        olvo_set_opencl(1);
        ASSERT_GE(filter(withDevice.get()), 0);
        olvo_set_opencl(0);
        ASSERT_GE(filter(without.get()), 0);
        EXPECT_LE(cv::norm(Unpack(withDevice.get()), Unpack(without.get()), cv::NORM_INF), 1.0);
    }
    olvo_set_opencl(0);
}

} // namespace
