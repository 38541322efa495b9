// The image document without a window (the test runs on a QCoreApplication, where
// no widget can exist): loading through the image loader, the modified flags with
// their signals and caption, saving and a failed save, and a worker that still
// holds a document whose window has closed.

#include "libs/parlo/parlo.h"
#include "libs/tessaro/Tessaro.h"
#include "tests/support/MsmBlocks.h"
#include "tests/support/TestEnvironment.h"
#include "view/DocumentSaver.h"
#include "view/ImageDocument.h"
#include "view/ImageLoader.h"
#include "view/LoadedImage.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

DibHandle Picture(int width, int height, int seed = 0)
{
    DibHandle image(DibCreate(width, height, 24));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = DibRow(image.get(), y) + 3 * x;
            p[0] = std::uint8_t(x * 5 + seed);
            p[1] = std::uint8_t(y * 7);
            p[2] = std::uint8_t(x + y);
        }
    return image;
}

bool SamePixels(const PackedDib* a, const PackedDib* b)
{
    if (!a || !b || a->biWidth != b->biWidth || std::abs(a->biHeight) != std::abs(b->biHeight))
        return false;
    for (int y = 0; y < std::abs(a->biHeight); ++y)
        if (std::memcmp(DibRow(a, y), DibRow(b, y), std::size_t(a->biWidth) * 3) != 0)
            return false;
    return true;
}

// Counts what a document says.
struct Signals
{
    explicit Signals(ImageDocument& document)
    {
        QObject::connect(&document, &ImageDocument::imageChanged, [this] { ++image; });
        QObject::connect(&document, &ImageDocument::titleChanged, [this] { ++title; });
        QObject::connect(&document, &ImageDocument::modifiedChanged, [this](bool m) { modified.push_back(m); });
        QObject::connect(&document, &ImageDocument::saved, [this](const QString& p) { saved << p; });
        QObject::connect(&document, &ImageDocument::closing, [this] { ++closing; });
    }
    int image = 0;
    int title = 0;
    std::vector<bool> modified;
    QStringList saved;
    int closing = 0;
};

class ImageDocumentTest : public testing::Test
{
protected:
    void SetUp() override { parlo_init(BinDir() + "/../parlo", "en"); }

    QString Write(const QString& name, const QByteArray& block = QByteArray())
    {
        const QString path = m_dir.filePath(name);
        ImageFileInfo info;
        ClearImageFileInfo(info);
        info.TftCompressRatio = 100;
        QByteArray copy = block;
        info.ExtraData = copy.isEmpty() ? nullptr : copy.data();
        info.ExtraSize = std::uint32_t(copy.size());
        EXPECT_EQ(Tessaro_Save(path, m_picture.get(), &info), 1) << info.Error().toStdString();
        return path;
    }

    // Loads as an image window does: the name first, then the image, then the
    // layers. The second step's answer (false: a damaged block).
    bool Load(ImageDocument& document, const QString& path)
    {
        document.BeginLoad(path);
        LoadedImage loaded = ImageLoader(ImageLoader::Edition::Ordinary, m_services).Load(path);
        EXPECT_TRUE(loaded.image) << path.toStdString();
        document.TakeLoadedImage(loaded);
        return document.TakeLoadedContent(loaded);
    }

    QTemporaryDir m_dir;
    DibHandle m_picture = Picture(40, 30);
    ImageFileReaders m_services;
    MessageBoxRecorder m_boxes;
};

// A file's picture, record, measurement block and name arrive in the document;
// a missing block where one belongs costs the layers, never the image.
TEST_F(ImageDocumentTest, LoadsAFileWithItsLayersAndName)
{
    const struct
    {
        const char* name;
        QByteArray block;
        bool sound;
        int layers;
        double resolution;
        bool loadedFromFile;
    } cases[] = {
        {"photo.png", QByteArray(), true, 0, 0.0, true},
        {"measured.tft", MsmBlock(2.5, 2), true, 2, 2.5, false},
        {"bare.tft", QByteArray(), false, 0, 0.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Write(c.name, c.block);
        auto document = ImageDocument::Create(true);
        Signals said(*document);
        EXPECT_EQ(Load(*document, path), c.sound);
        EXPECT_TRUE(SamePixels(document->Image(), m_picture.get()));
        EXPECT_EQ(document->Path(), path);
        EXPECT_TRUE(document->HasFileExtension());
        EXPECT_EQ(document->Caption(), QString::fromLatin1(c.name));
        EXPECT_EQ(LayerSetLayerCount(&document->Layers()), c.layers);
        EXPECT_DOUBLE_EQ(document->Resolution(), c.resolution);
        EXPECT_EQ(document->IsLoadedFromFile(), c.loadedFromFile);
        EXPECT_FALSE(document->IsModified());
        EXPECT_GE(said.title, 1);
        EXPECT_GE(said.image, 1);
    }
}

// A new document is free of jobs and knows when it was made; a load keeps both,
// as a job's bits stay until the job lets go.
TEST_F(ImageDocumentTest, KeepsItsJobLocksAndCreationTime)
{
    const QDateTime before = QDateTime::currentDateTime();
    auto document = ImageDocument::Create(true);
    EXPECT_EQ(document->Locked(), 0);
    EXPECT_GE(document->CreatedAt(), before);
    EXPECT_LE(document->CreatedAt(), QDateTime::currentDateTime());
    const QDateTime created = document->CreatedAt();
    document->SetLocked(document->Locked() | 1);
    ASSERT_TRUE(Load(*document, Write("locked.png")));
    EXPECT_EQ(document->Locked(), 1);
    EXPECT_EQ(document->CreatedAt(), created);
    document->SetLocked(document->Locked() & ~1);
    EXPECT_EQ(document->Locked(), 0);
}

// Each change of the flags says whether the document is now modified and gives
// the caption its '*' exactly while something is unsaved; a document of SER
// frames or live pictures never counts image changes.
TEST_F(ImageDocumentTest, ModifiedFlagsSignalAndCaption)
{
    auto document = ImageDocument::Create(true);
    Signals said(*document);
    document->NameNewImage(QString());
    const QString untitled = QString::asprintf("%04u", document->UntitledNumber());
    EXPECT_EQ(UntitledCounter, document->UntitledNumber());
    EXPECT_EQ(document->Caption(), untitled);
    document->SetImage(Picture(8, 8));

    document->MarkImageChanged();
    document->MarkImageChanged(); // already modified: nothing more to say
    EXPECT_EQ(said.modified, std::vector<bool>{true});
    EXPECT_EQ(document->Caption(), untitled + "*");

    document->SetLayersModifiedFlag(true);
    document->SetImageModifiedFlag(false);
    EXPECT_EQ(said.modified, std::vector<bool>{true}) << "the layers keep it modified";
    EXPECT_EQ(document->Caption(), untitled + "*");

    // A title (the database key) makes an untitled document saved and names it.
    const int titles = said.title;
    document->SetTitle("DB-17");
    EXPECT_EQ(said.modified, (std::vector<bool>{true, false}));
    EXPECT_EQ(document->Caption(), "DB-17");
    EXPECT_GT(said.title, titles);

    auto frames = ImageDocument::Create(false);
    Signals framesSaid(*frames);
    frames->SetImage(Picture(8, 8));
    frames->MarkImageChanged();
    EXPECT_FALSE(frames->IsModified());
    EXPECT_TRUE(framesSaid.modified.empty());
}

// File > Save writes the image with its layers to the document's own file, clears
// the flags and says where; the file reads back the same.
TEST_F(ImageDocumentTest, SavesToItsOwnFile)
{
    const QString path = Write("photo.tft", MsmBlock(1.5));
    auto document = ImageDocument::Create(true);
    ASSERT_TRUE(Load(*document, path));
    Signals said(*document);
    DibHandle changed = Picture(40, 30, 99);
    document->SetImage(Picture(40, 30, 99));
    document->MarkImageChanged();
    LayerSetSetResolution(&document->Layers(), 4.0);
    document->SetLayersModifiedFlag(true);

    EXPECT_EQ(DocumentSaver(document).Save(), DocumentSaver::Outcome::Saved);
    EXPECT_EQ(said.saved, QStringList{path});
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(said.modified, (std::vector<bool>{true, false}));
    EXPECT_EQ(document->Caption(), "photo.tft");
    EXPECT_TRUE(m_boxes.Texts().isEmpty()) << m_boxes.Texts().join('\n').toStdString();

    auto reread = ImageDocument::Create(true);
    ASSERT_TRUE(Load(*reread, path));
    EXPECT_TRUE(SamePixels(reread->Image(), changed.get()));
    EXPECT_DOUBLE_EQ(reread->Resolution(), 4.0);

    // An untitled document has no file of its own: the caller asks for one.
    auto untitled = ImageDocument::Create(true);
    untitled->NameNewImage(QString());
    untitled->SetImage(Picture(8, 8));
    EXPECT_EQ(DocumentSaver(untitled).Save(), DocumentSaver::Outcome::NeedsSaveAs);
}

// A save that cannot write says so, keeps the document modified, announces no
// save and leaves the good file as it was.
TEST_F(ImageDocumentTest, AFailedSaveKeepsTheFlagsAndTheFile)
{
    const QString path = Write("kept.tft", MsmBlock(1.5));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    auto document = ImageDocument::Create(true);
    ASSERT_TRUE(Load(*document, path));
    document->SetImage(Picture(40, 30, 7));
    document->MarkImageChanged();
    Signals said(*document);
    // The folder becomes a file: nothing can be written beside the picture now.
    const QString blocked = m_dir.filePath("blocked");
    {
        QFile plug(blocked);
        ASSERT_TRUE(plug.open(QIODevice::WriteOnly));
    }
    document->TakeFileName(blocked + "/kept.tft");
    said.title = 0;

    EXPECT_EQ(DocumentSaver(document).Save(), DocumentSaver::Outcome::Failed);
    EXPECT_FALSE(m_boxes.Texts().isEmpty()) << "a failure is told";
    EXPECT_TRUE(document->IsImageModified());
    EXPECT_TRUE(said.saved.isEmpty());
    EXPECT_TRUE(said.modified.empty());
    EXPECT_TRUE(document->Caption().endsWith('*'));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_FALSE(QFileInfo::exists(blocked + "/kept.tft"));
}

// The window closes while a worker still reads its document: the document says
// it is closing and leaves the program's layer list, but what the worker reads
// stays whole until it lets go, and the document then goes on its own thread.
TEST_F(ImageDocumentTest, AWorkerHoldsAClosedDocument)
{
    auto document = ImageDocument::Create(true);
    document->NameNewImage("held.png");
    document->SetImage(Picture(64, 48, 3));
    Signals said(*document);
    bool destroyed = false;
    QThread* destroyedOn = nullptr;
    QObject::connect(document.get(), &QObject::destroyed, [&] {
        destroyed = true;
        destroyedOn = QThread::currentThread();
    });

    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
    bool readWhole = false;
    QString readPath;
    std::thread worker([held = document, &mutex, &changed, &closed, &readWhole, &readPath]() mutable {
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return closed; });
        }
        // The window is gone; the worker finishes its reading.
        const DibHandle expected = Picture(64, 48, 3);
        readWhole = SamePixels(held->Image(), expected.get());
        readPath = held->Path();
        held.reset(); // the last reference, off the document's thread
    });

    LayerSet* layers = &document->Layers();
    document->Close();
    EXPECT_EQ(said.closing, 1);
    EXPECT_TRUE(document->IsClosed());
    const auto& list = LayerSetList();
    EXPECT_EQ(std::find(list.begin(), list.end(), layers), list.end());
    document.reset(); // the window's reference
    EXPECT_FALSE(destroyed) << "the worker still holds it";
    {
        std::lock_guard lock(mutex);
        closed = true;
    }
    changed.notify_one();
    worker.join();

    EXPECT_TRUE(readWhole);
    EXPECT_EQ(readPath, "held.png");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(destroyedOn, QCoreApplication::instance()->thread());
}

} // namespace
