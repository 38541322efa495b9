// The image loader's URL road as the program runs it: the application's download
// (the progress dialog and libcurl) fetching from a local HTTP server, and every
// way that ends, typed.

#include "libs/parlo/parlo.h"
#include "libs/tessaro/Tessaro.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/MsmBlocks.h"
#include "tests/support/TestEnvironment.h"
#include "view/ImageLoader.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

namespace {

class ImageLoaderUrlTest : public testing::Test
{
protected:
    void SetUp() override { parlo_init(BinDir() + "/../parlo", "en"); }

    // Loads the URL through the download the application installs for its views.
    static LoadedImage Load(const QString& url)
    {
        const ViewServices& services = ViewServicesTable();
        EXPECT_TRUE(services.downloadUrl) << "the application installs the views' download";
        if (!services.downloadUrl)
            return LoadedImage();
        const ImageLoader loader(WindowOffers{}, ImageFileReaders::Files(),
                                 [&services](const QString& u) { return services.downloadUrl(u, nullptr); });
        return loader.Load(url);
    }

    QTemporaryDir m_dir;
};

// A URL named like the program's own file still goes to the library, which finds
// the block embedded in what was served.
TEST_F(ImageLoaderUrlTest, AServedImageOpensWithItsEmbeddedBlock)
{
    DibHandle image(DibCreate(33, 22, 24));
    const QByteArray block = MsmBlock(7.5, 3);
    const QString path = m_dir.filePath("served.tif");
    ImageFileInfo info;
    ClearImageFileInfo(info);
    QByteArray copy = block;
    info.ExtraData = copy.data();
    info.ExtraSize = std::uint32_t(copy.size());
    ASSERT_EQ(Tessaro_Save(path, image.get(), &info), 1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    LocalHttpServer server(file.readAll(), false);
    ASSERT_TRUE(server.IsListening());

    const LoadedImage loaded = Load(server.Url("measured.tft?version=2"));
    ASSERT_TRUE(loaded.image) << loaded.error.reason.toStdString();
    EXPECT_EQ(loaded.source, ImageSource::Library);
    EXPECT_EQ(loaded.image->biWidth, 33);
    EXPECT_EQ(loaded.fileInfo.format, int(TESSARO_FMT_TIFF));
    EXPECT_EQ(loaded.measurements, block);
    EXPECT_EQ(server.Requests(), 1);
}

TEST_F(ImageLoaderUrlTest, EveryWayADownloadFailsIsTyped)
{
    LocalHttpServer garbage(QByteArray("<html>not an image</html>"), false);
    LocalHttpServer empty(QByteArray(), false);
    ASSERT_TRUE(garbage.IsListening() && empty.IsListening());
    QString closed;
    {
        LocalHttpServer gone(QByteArray(), false);
        closed = gone.Url("gone.png");
    }
    const struct
    {
        const char* name;
        QString url;
        LoadFailure failure;
        bool reasonGiven;
    } rows[] = {
        {"not an image", garbage.Url("page.png"), LoadFailure::LibraryRefused, true},
        {"empty body", empty.Url("empty.png"), LoadFailure::NoData, false},
        {"nobody listening", closed, LoadFailure::DownloadFailed, true},
    };
    for (const auto& r : rows) {
        const LoadedImage loaded = Load(r.url);
        EXPECT_FALSE(loaded.image) << r.name;
        EXPECT_EQ(loaded.error.failure, r.failure) << r.name;
        EXPECT_EQ(!loaded.error.reason.isEmpty(), r.reasonGiven) << r.name << ": " << loaded.error.reason.toStdString();
    }
}

TEST_F(ImageLoaderUrlTest, ADownloadTheUserCancelsIsCancelled)
{
    // The server sends half the body, then nothing: only the user ends this one.
    LocalHttpServer stalled(QByteArray(1 << 20, 'x'), true);
    ASSERT_TRUE(stalled.IsListening());
    QTimer cancelWhenShown;
    cancelWhenShown.setInterval(10);
    QObject::connect(&cancelWhenShown, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            cancelWhenShown.stop();
            dialog->reject();
        }
    });
    cancelWhenShown.start();
    const LoadedImage loaded = Load(stalled.Url("slow.png"));
    EXPECT_FALSE(loaded.image);
    EXPECT_EQ(loaded.error.failure, LoadFailure::DownloadCancelled);
}

} // namespace
