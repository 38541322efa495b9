// Opening a large file holds the decoded picture and a band, not the picture
// twice: the file's pages go back to the system as they are read, and nothing is
// made whole beside the picture. Each open runs in a probe process of its own and
// reports its peak resident memory.

#include "TestImages.h"

#include "libs/tessaro/RowBands.h"
#include "libs/tessaro/Tessaro.h"
#include "tests/support/EventLoop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define NORVANE_PEAK_UNMEASURABLE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define NORVANE_PEAK_UNMEASURABLE 1
#endif
#endif

TEST(OpenPeak, APictureAndABandNotTwoPictures)
{
#if defined(NORVANE_PEAK_UNMEASURABLE) || defined(NORVANE_THREAD_SANITIZER)
    GTEST_SKIP() << "a sanitizer's own memory hides the open's";
#endif
    const QString probe = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tessaro_open_peak_probe"));
    ASSERT_TRUE(QFileInfo::exists(probe)) << probe.toStdString();
    QTemporaryDir dir;
    struct Road
    {
        const char* name;
        Fixture fixture;
        int option;
    };
    // 3000 x 2000: 18 MB at 24 bits, 36 MB at 48; the files are about as large
    // (plain TIFF) or a good part of it (PNG at level 1).
    const Road roads[] = {
        {"plain.tif", Fixture::Rgb24, 0},
        {"plain.tif", Fixture::Rgb48, 0},
        {"lzw.tif", Fixture::Rgb48, 1},
        {"fast.png", Fixture::Rgb48, 1},
    };
    for (const Road& road : roads) {
        const DibHandle image = MakeFixture(road.fixture, 3000, 2000);
        const QString path = dir.filePath(QString::fromLatin1(road.name));
        ImageFileInfo info{};
        info.format = Tessaro_GetExtFmt(path.section(QLatin1Char('.'), -1));
        info.options = tesopt_get_default(info.format);
        info.options.option = road.option;
        ASSERT_EQ(Tessaro_Save(path, image.get(), &info), 1) << info.Error().toStdString();

        QProcess process;
        process.start(probe, {path});
        ASSERT_TRUE(process.waitForFinished(30000 * kSlowBuildFactor)) << road.name;
        ASSERT_EQ(process.exitCode(), 0) << road.name;
        const QList<QByteArray> figures = process.readAllStandardOutput().simplified().split(' ');
        ASSERT_EQ(figures.size(), 2) << road.name;
        const double peak = figures[0].toDouble();
        const double decoded = figures[1].toDouble();
        const double file = double(QFileInfo(path).size());
        EXPECT_EQ(decoded, double(DibStride(image.get()) * 2000)) << road.name;
        // A band: the libraries' own tables and some rows, and a megabyte of file
        // in flight for each core the open may use (the probe inherits ours).
        const double band = 5e6 + 1e6 * tessaro::BandThreads();
        EXPECT_LE(peak, decoded + band) << road.name << ": peak " << peak / 1e6 << " MB, picture " << decoded / 1e6
                                        << " MB, file " << file / 1e6 << " MB";
    }
}

} // namespace
