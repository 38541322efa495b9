// The image loader without a window: which reader each edition gives a name, and
// what every road hands back, the image with its record and measurement block or a
// typed reason why there is none.

#include "libs/parlo/parlo.h"
#include "libs/tessaro/Tessaro.h"
#include "tests/support/MsmBlocks.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WindowOffersSamples.h"
#include "view/ImageLoader.h"
#include "view/LoadFailureMessages.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

namespace {

// The offers of a window of the telescope program, or of the microscopy program.
WindowOffers OffersOf(bool telescope) { return telescope ? TelescopeWindowOffers() : WindowOffers{}; }

DibHandle ImageLoaderPicture(int width, int height)
{
    DibHandle image(DibCreate(width, height, 24));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = DibRow(image.get(), y) + 3 * x;
            p[0] = std::uint8_t(x * 5);
            p[1] = std::uint8_t(y * 7);
            p[2] = std::uint8_t(x + y);
        }
    return image;
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The SER and FITS readers stand in for the ones the application installs; they
// record what they were asked and answer as the test says.
struct FakeReaders
{
    static FakeReaders*& Current()
    {
        static FakeReaders* current = nullptr;
        return current;
    }

    int headerResult = 0;
    bool frameReadable = true;
    bool fitsReadable = false;
    QStringList asked;
    std::weak_ptr<void> movie;   // expires when the loader lets the movie go

    ImageFileReaders Readers()
    {
        Current() = this;
        ImageFileReaders services;
        services.readSerHeader = [](const QString& path, SerState* state) {
            FakeReaders* self = Current();
            self->asked << "ser " + path;
            auto file = std::make_shared<int>(1);
            self->movie = file;
            state->file = file;
            state->frameCount = 7;
            return self->headerResult;
        };
        services.readSerFrame = [](SerState*, int) -> PackedDib* {
            return Current()->frameReadable ? DibCreate(9, 5, 24) : nullptr;
        };
        services.readFitsImage = [](const QString& path) -> PackedDib* {
            Current()->asked << "fits " + path;
            return Current()->fitsReadable ? DibCreate(11, 3, 24) : nullptr;
        };
        return services;
    }
};

class ImageLoaderTest : public testing::Test
{
protected:
    void SetUp() override { parlo_init(BinDir() + "/../parlo", "en"); }

    // The picture written by the library under `name`, with a measurement block for
    // the formats that carry one.
    QString Save(const QString& name, const QByteArray& block = QByteArray(), int tftVariant = 0)
    {
        const QString path = m_dir.filePath(name);
        ImageFileInfo info;
        ClearImageFileInfo(info);
        info.TftCompress = tftVariant;
        info.TftCompressRatio = 100;
        QByteArray copy = block;
        info.ExtraData = copy.isEmpty() ? nullptr : copy.data();
        info.ExtraSize = std::uint32_t(copy.size());
        EXPECT_EQ(Tessaro_Save(path, m_picture.get(), &info), 1) << info.Error().toStdString();
        return path;
    }
    QString WriteBytes(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir m_dir;
    DibHandle m_picture = ImageLoaderPicture(40, 30);
    FakeReaders m_readers;
    ImageFileReaders m_services = m_readers.Readers();
    MessageBoxRecorder m_boxes;
};

// Each edition reads its own kinds of file with its own readers; everything else,
// and a URL whatever its name, goes to the library. Names match without regard
// to case.
TEST_F(ImageLoaderTest, TheEditionAndTheNameChooseTheReader)
{
    const QString png = Save("picture.png");
    const QString tft = Save("picture.tft");
    // Files of the other edition's kinds that the library reads.
    const QString fits = m_dir.filePath("library.FITS");
    const QString ser = m_dir.filePath("library.ser");
    ASSERT_TRUE(QFile::copy(png, fits) && QFile::copy(png, ser));
    const QString tftForLibrary = m_dir.filePath("library-read.tft");
    ASSERT_TRUE(QFile::copy(tft, tftForLibrary));

    QStringList fetched;
    auto fetch = [&](const QString& url) {
        fetched << url;
        return UrlDownload{UrlDownload::Outcome::Received, FileBytes(png), {}};
    };
    const QString url = "http://127.0.0.1:9/picture.tft?x=1";

    const struct
    {
        bool telescope;
        QString path;
        bool fitsReadable;
        ImageSource source;
        QString asked;
    } rows[] = {
        {false, png, false, ImageSource::Library, {}},
        {false, tft, false, ImageSource::Tft, {}},
        {false, ser, false, ImageSource::Library, {}},
        {false, fits, true, ImageSource::Library, {}},
        {false, url, false, ImageSource::Library, {}},
        {true, ser.toUpper(), false, ImageSource::Ser, "ser " + ser.toUpper()},
        {true, fits, true, ImageSource::Fits, "fits " + fits},
        // A FITS file the FITS reader refuses is still tried by the library.
        {true, fits, false, ImageSource::Library, "fits " + fits},
        // The astronomy edition has no reader of its own for ".tft".
        {true, tftForLibrary, false, ImageSource::Library, {}},
        {true, url, false, ImageSource::Library, {}},
    };
    for (const auto& r : rows) {
        m_readers.asked.clear();
        m_readers.fitsReadable = r.fitsReadable;
        fetched.clear();
        const LoadedImage loaded = ImageLoader(OffersOf(r.telescope), m_services, fetch).Load(r.path);
        const std::string name = r.path.toStdString() + (r.telescope ? " (telescope)" : "");
        EXPECT_TRUE(loaded.image) << name << ": " << loaded.error.reason.toStdString();
        EXPECT_FALSE(loaded.error) << name;
        EXPECT_EQ(loaded.source, r.source) << name;
        EXPECT_EQ(m_readers.asked, r.asked.isEmpty() ? QStringList() : QStringList{r.asked}) << name;
        EXPECT_EQ(fetched, r.path == url ? QStringList{url} : QStringList()) << name;
    }
}

// The library road hands back the record the library filled, with the embedded
// block as bytes and nothing of the library's left attached; only the ordinary
// edition asks for the block.
TEST_F(ImageLoaderTest, TheLibraryRoadReturnsTheRecordAndTheEmbeddedBlock)
{
    const QByteArray block = MsmBlock(4.5, 2);
    const QString path = Save("measured.tif", block);
    const QByteArray bytes = FileBytes(path);
    const struct
    {
        const char* name;
        bool telescope;
        bool fromBytes;
        bool blockAskedFor;
    } rows[] = {
        {"file", false, false, true},
        {"bytes", false, true, true},
        {"file, astronomy", true, false, false},
        {"bytes, astronomy", true, true, false},
    };
    for (const auto& r : rows) {
        const ImageLoader loader(OffersOf(r.telescope), m_services);
        const LoadedImage loaded = r.fromBytes ? loader.LoadBytes(bytes) : loader.Load(path);
        ASSERT_TRUE(loaded.image) << r.name;
        EXPECT_EQ(loaded.source, ImageSource::Library);
        EXPECT_EQ(loaded.image->biWidth, 40);
        EXPECT_EQ(loaded.image->biHeight, 30);
        EXPECT_EQ(loaded.fileInfo.format, int(TESSARO_FMT_TIFF)) << r.name;
        EXPECT_EQ(loaded.fileInfo.ExtraData, nullptr) << r.name;
        EXPECT_EQ(loaded.fileInfo.ExtraSize, 0u) << r.name;
        EXPECT_EQ(loaded.measurements, r.blockAskedFor ? block : QByteArray()) << r.name;
        EXPECT_EQ(loaded.measurementState,
                  r.blockAskedFor ? MeasurementBlockState::Read : MeasurementBlockState::Absent)
            << r.name;
    }
}

TEST_F(ImageLoaderTest, WhatTheLibraryCannotReadFailsWithItsReason)
{
    const QByteArray broken = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(40, 'x');
    const ImageLoader loader(WindowOffers{}, m_services);
    const struct
    {
        const char* name;
        LoadedImage loaded;
    } rows[] = {
        {"corrupt file", loader.Load(WriteBytes("broken.png", broken))},
        {"missing file", loader.Load(m_dir.filePath("gone.png"))},
        {"corrupt bytes", loader.LoadBytes(broken)},
    };
    for (const auto& r : rows) {
        EXPECT_FALSE(r.loaded.image) << r.name;
        EXPECT_EQ(r.loaded.error.failure, LoadFailure::LibraryRefused) << r.name;
        EXPECT_FALSE(r.loaded.error.reason.isEmpty()) << r.name;
        EXPECT_EQ(r.loaded.error.reason, r.loaded.fileInfo.Error()) << r.name;
        EXPECT_TRUE(r.loaded.measurements.isEmpty()) << r.name;
    }
    EXPECT_EQ(loader.LoadBytes(QByteArray()).error.failure, LoadFailure::NoData);
}

// The three forms of the program's own file, each with its block as stored: the
// layers above check it.
TEST_F(ImageLoaderTest, TheProgramsOwnFileInEachFormComesWithItsBlock)
{
    const QByteArray block = MsmBlock(12.5, 1);
    const ImageLoader loader(WindowOffers{}, m_services);
    for (int variant : {0, 1, 2}) {
        const LoadedImage loaded = loader.Load(Save(QStringLiteral("v%1.tft").arg(variant), block, variant));
        ASSERT_TRUE(loaded.image) << variant << ": " << loaded.error.reason.toStdString();
        EXPECT_EQ(loaded.source, ImageSource::Tft);
        EXPECT_EQ(loaded.tftVariant, variant);
        EXPECT_EQ(loaded.image->biWidth, 40);
        EXPECT_EQ(loaded.measurementState, MeasurementBlockState::Read) << variant;
        EXPECT_EQ(loaded.measurements, block) << variant;
        // The record starts cleared: nothing of an earlier image travels on.
        EXPECT_EQ(loaded.fileInfo.format, 0);
        EXPECT_EQ(loaded.fileInfo.resolution, 0.0);
    }
    // Without its block a plain file still opens; the block is reported damaged.
    const LoadedImage bare = loader.Load(Save("bare.tft"));
    ASSERT_TRUE(bare.image);
    EXPECT_EQ(bare.measurementState, MeasurementBlockState::Damaged);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << "the loader says nothing itself";
}

TEST_F(ImageLoaderTest, AProgramFileThatCannotBeReadIsRefusedWithTheReadersText)
{
    const QByteArray good = FileBytes(Save("good.tft", MsmBlock(1.0)));
    QByteArray sixteenBits = good;
    sixteenBits[28] = 16;
    // The JPEG's length now reaches past the end of the file: refused without a text.
    QByteArray jpeg = FileBytes(Save("jpeg.tft", MsmBlock(1.0), 2));
    const std::uint32_t length = std::uint32_t(jpeg.size());
    std::memcpy(jpeg.data() + 10, &length, 4);

    const ImageLoader loader(WindowOffers{}, m_services);
    const struct
    {
        const char* name;
        QString path;
        QString reason;
        int variant;
    } rows[] = {
        {"16-bit bitmap", WriteBytes("sixteen.tft", sixteenBits), "BitCount not supported", 0},
        {"too short", WriteBytes("short.tft", good.left(10)), "Failed to read file", 0},
        {"missing", m_dir.filePath("gone.tft"), "Error code: 2", 0},
        {"not bzip2", WriteBytes("noise.tft", QByteArray(200, 'n')), "Failed to read file", 1},
        {"broken JPEG", WriteBytes("broken.tft", jpeg), "", 2},
    };
    for (const auto& r : rows) {
        const LoadedImage loaded = loader.Load(r.path);
        EXPECT_FALSE(loaded.image) << r.name;
        EXPECT_EQ(loaded.source, ImageSource::Tft) << r.name;
        EXPECT_EQ(loaded.error.failure, LoadFailure::TftRefused) << r.name;
        EXPECT_EQ(loaded.error.reason, r.reason) << r.name;
        EXPECT_EQ(loaded.tftVariant, r.variant) << r.name;
    }
}

// The SER reader's answers become typed failures; a movie that fails is let go,
// one that opens travels with its first frame.
TEST_F(ImageLoaderTest, ASerMovieOpensWithItsFirstFrameOrSaysWhyNot)
{
    const QString path = m_dir.filePath("movie.ser");
    const struct
    {
        int headerResult;
        bool frameReadable;
        LoadFailure failure;
    } rows[] = {
        {0, true, LoadFailure::None},
        {-1, true, LoadFailure::SerUnopenable},
        {-2, true, LoadFailure::SerDamaged},
        {-3, true, LoadFailure::SerUnsupportedFormat},
        {-7, true, LoadFailure::SerUnopenable},
        {0, false, LoadFailure::SerFrameUnreadable},
    };
    const ImageLoader loader(TelescopeWindowOffers(), m_services);
    for (const auto& r : rows) {
        m_readers.headerResult = r.headerResult;
        m_readers.frameReadable = r.frameReadable;
        LoadedImage loaded = loader.Load(path);
        const std::string name = std::to_string(r.headerResult) + (r.frameReadable ? "" : ", no frame");
        EXPECT_EQ(loaded.source, ImageSource::Ser) << name;
        EXPECT_EQ(loaded.error.failure, r.failure) << name;
        EXPECT_EQ(bool(loaded.image), r.failure == LoadFailure::None) << name;
        EXPECT_EQ(loaded.ser.file != nullptr, r.failure == LoadFailure::None) << name;
        EXPECT_EQ(loaded.ser.frameCount, r.failure == LoadFailure::None ? 7 : 0) << name;
        loaded = LoadedImage();
        EXPECT_TRUE(m_readers.movie.expired()) << name << ": the movie is closed with its result";
    }
    // Without a SER reader the file cannot be opened.
    const ImageFileReaders none;
    EXPECT_EQ(ImageLoader(TelescopeWindowOffers(), none).Load(path).error.failure, LoadFailure::SerUnopenable);
}

// A URL's bytes are fetched by whoever the window gives the job to; how the fetch
// ended is the load's answer.
TEST_F(ImageLoaderTest, AUrlIsFetchedThenReadOrFailsAsTheFetchDid)
{
    const QByteArray png = FileBytes(Save("served.png"));
    const QString url = "https://example.invalid/served.png";
    const struct
    {
        const char* name;
        UrlDownload download;
        LoadFailure failure;
        QString reason;
    } rows[] = {
        {"received", {UrlDownload::Outcome::Received, png, {}}, LoadFailure::None, {}},
        {"empty body", {UrlDownload::Outcome::Received, {}, {}}, LoadFailure::NoData, {}},
        {"not an image", {UrlDownload::Outcome::Received, "<html>", {}}, LoadFailure::LibraryRefused, "*"},
        {"failed", {UrlDownload::Outcome::Failed, {}, "Couldn't connect"}, LoadFailure::DownloadFailed,
         "Couldn't connect"},
        {"cancelled", {UrlDownload::Outcome::Cancelled, {}, "Aborted"}, LoadFailure::DownloadCancelled, {}},
    };
    for (const auto& r : rows) {
        const LoadedImage loaded =
            ImageLoader(WindowOffers{}, m_services, [&](const QString&) { return r.download; }).Load(url);
        EXPECT_EQ(loaded.error.failure, r.failure) << r.name;
        EXPECT_EQ(bool(loaded.image), r.failure == LoadFailure::None) << r.name;
        if (r.reason == "*") {
            EXPECT_FALSE(loaded.error.reason.isEmpty()) << r.name;
        } else {
            EXPECT_EQ(loaded.error.reason, r.reason) << r.name;
        }
    }
    // A window that cannot fetch cannot open a URL.
    EXPECT_EQ(ImageLoader(WindowOffers{}, m_services).Load(url).error.failure, LoadFailure::DownloadFailed);
}

// The window's boxes for each failure, in order: each names the file, and the
// reason where one is known.
TEST_F(ImageLoaderTest, EachFailureHasItsMessages)
{
    const QString path = "/img/x.png";
    const QString cannotOpen = parlo_string("ids_erropenfile");
    const struct
    {
        LoadFailure failure;
        QString reason;
        QStringList messages;
    } rows[] = {
        {LoadFailure::None, {}, {}},
        {LoadFailure::LibraryRefused, "bad header", {cannotOpen + "\nbad header\n" + path}},
        {LoadFailure::LibraryRefused, {}, {cannotOpen + '\n' + path}},
        {LoadFailure::NoData, {}, {cannotOpen + '\n' + path}},
        {LoadFailure::DownloadFailed, "Timeout was reached", {cannotOpen + "\nTimeout was reached\n" + path}},
        {LoadFailure::DownloadCancelled, {}, {cannotOpen + '\n' + path}},
        {LoadFailure::SerUnopenable, {}, {cannotOpen + '\n' + path}},
        {LoadFailure::SerDamaged, {}, {cannotOpen + '\n' + parlo_string("ids_errorfile") + '\n' + path}},
        {LoadFailure::SerUnsupportedFormat, {}, {cannotOpen + '\n' + parlo_string("ids_unsupportformat") + '\n' + path}},
        {LoadFailure::SerFrameUnreadable, {}, {cannotOpen + '\n' + path}},
        {LoadFailure::TftRefused, "Invalid file size", {cannotOpen + "\nInvalid file size\n" + path}},
        {LoadFailure::TftRefused, {}, {cannotOpen + '\n' + path}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(LoadFailureMessages(ImageLoadError{r.failure, r.reason}, path), r.messages) << int(r.failure);
}

} // namespace
