// The image document without a window (the test runs on a QCoreApplication, where
// no widget can exist): loading through the image loader, the modified flags with
// their signals and caption, saving and a failed save, and a worker that still
// holds a document whose window has closed; the document's undo history, stepped
// through with no window at all.

#include "libs/parlo/parlo.h"
#include "libs/tessaro/Tessaro.h"
#include "tests/support/MsmBlocks.h"
#include "tests/support/TestEnvironment.h"
#include "view/DocumentSaver.h"
#include "view/ImageDocument.h"
#include "view/ImageLoader.h"
#include "view/LoadedImage.h"
#include "view/UndoHistory.h"
#include "view/UndoList.h"
#include "view/UntitledNumbers.h"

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
        QObject::connect(&document, &ImageDocument::pixelsChanged, [this] { ++pixels; });
        QObject::connect(&document, &ImageDocument::titleChanged, [this] { ++title; });
        QObject::connect(&document, &ImageDocument::modifiedChanged, [this](bool m) { modified.push_back(m); });
        QObject::connect(&document, &ImageDocument::saved, [this](const QString& p) { saved << p; });
        QObject::connect(&document, &ImageDocument::closing, [this] { ++closing; });
    }
    int image = 0;
    int pixels = 0;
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
        LoadedImage loaded = ImageLoader(WindowOffers{}, m_services).Load(path);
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
    UntitledNumbers numbers;
    numbers.Next();
    document->NameNewImage(QString(), numbers);
    EXPECT_EQ(document->UntitledNumber(), 2u) << "the number after the last one given";
    const QString untitled = QString::asprintf("%04u", document->UntitledNumber());
    EXPECT_EQ(numbers.Last(), document->UntitledNumber());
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

// Pixels changed in place are the document's news, not news of another image: an
// edit counts as unsaved where the document counts image changes; a redraw (a
// preview drawn into the pixels) never does.
TEST_F(ImageDocumentTest, PixelsChangedInPlaceAreAnnouncedAndEditsCountAsUnsaved)
{
    struct Case
    {
        bool marksImageChanges;
        bool edit;
        bool modified;
    };
    for (const Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        auto document = ImageDocument::Create(c.marksImageChanges);
        document->SetImage(Picture(8, 8));
        const PackedDib* block = document->Image();
        Signals said(*document);
        if (c.edit)
            document->NotifyPixelsChanged();
        else
            document->NotifyPixelsRedrawn();
        EXPECT_EQ(said.pixels, 1) << c.marksImageChanges << c.edit;
        EXPECT_EQ(said.image, 0) << c.marksImageChanges << c.edit;
        EXPECT_EQ(document->Image(), block);
        EXPECT_EQ(document->IsImageModified(), c.modified) << c.marksImageChanges << c.edit;
    }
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
    UntitledNumbers numbers;
    untitled->NameNewImage(QString(), numbers);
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
    UntitledNumbers numbers;
    document->NameNewImage("held.png", numbers);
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

// --- Undo on a document without a window -------------------------------------------

// Remembers which rows the pane's list would show and which of them are selected.
class RowsList : public IUndoList
{
public:
    void InsertRow(int row, int, const QString& label) override { labels.insert(row, label); }
    void DeleteRow(int row) override { labels.removeAt(row); }
    void DeleteAllRows() override { labels.clear(); }
    int RowCount() const override { return int(labels.size()); }
    void SetMarks(int row) override { marked = row; }
    void SetSingleSelection(bool) override {}
    void Renumber() override {}
    std::vector<int> SelectedRows() const override { return selected; }

    QStringList labels;
    int marked = -1;
    std::vector<int> selected;
};

// A document that took an image and started its history as a window starts it,
// with the document's own callbacks: each state is a picture told apart by its
// first byte (the seed).
class ImageDocumentUndoTest : public testing::Test
{
protected:
    void SetUp() override
    {
        UntitledNumbers numbers;
        m_document->NameNewImage("undo.png", numbers);
        m_document->SetImage(Picture(8, 6, 0));
        History().Start(m_document->Path(), m_document->ImageUndoCallbacks());
        ASSERT_EQ(History().Push("open", m_document->Image(), UndoImageState, 0), 1);
    }

    UndoHistory& History() { return m_document->Undo(); }
    // A processing step as the commands make one: the opened state is saved, the
    // image changes, the new state is pushed.
    void Step(int seed)
    {
        History().SaveOriginal(m_document->Image());
        m_document->SetImage(Picture(8, 6, seed));
        ASSERT_EQ(History().Push(QStringLiteral("step %1").arg(seed), m_document->Image(), UndoImageState, 0), 1);
    }
    int Seed() const { return DibRow(m_document->Image(), 0)[0]; }

    std::shared_ptr<ImageDocument> m_document = ImageDocument::Create(true);
};

TEST_F(ImageDocumentUndoTest, UndoRedoAndJumpsPutTheStatesBackIntoTheDocument)
{
    for (int seed : {1, 2, 3})
        Step(seed);
    m_document->SetImageModifiedFlag(false);
    Signals said(*m_document);

    enum class Do { Back, Forward, Jump };
    struct Case
    {
        Do action;
        int row; // for a jump
        int current;
        int seed;
        bool canUndo;
        bool canRedo;
    };
    const Case cases[] = {
        {Do::Back, 0, 2, 2, true, true},    {Do::Back, 0, 1, 1, true, true},
        {Do::Forward, 0, 2, 2, true, true}, {Do::Jump, 0, 0, 0, false, true},
        {Do::Back, 0, 0, 0, false, true},   {Do::Jump, 3, 3, 3, true, false},
        {Do::Forward, 0, 3, 3, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "to " << c.current);
        if (c.action == Do::Back)
            History().StepBack();
        else if (c.action == Do::Forward)
            History().StepForward();
        else
            History().JumpTo(c.row);
        EXPECT_EQ(History().Current(), c.current);
        EXPECT_EQ(Seed(), c.seed);
        EXPECT_EQ(History().CanUndo(), c.canUndo);
        EXPECT_EQ(History().CanRedo(), c.canRedo);
    }
    EXPECT_EQ(said.image, 5) << "every state put back tells the document's followers; a step at an end does not";
    EXPECT_TRUE(m_document->IsImageModified());
    EXPECT_EQ(History().Entries().size(), 4u);
}

TEST_F(ImageDocumentUndoTest, ANewStepDropsTheUndoneStates)
{
    for (int seed : {1, 2, 3})
        Step(seed);
    History().JumpTo(1);
    Step(9);
    ASSERT_EQ(History().Entries().size(), 3u);
    EXPECT_EQ(History().Entries().back().label, "step 9");
    EXPECT_FALSE(History().CanRedo());
    History().StepBack();
    EXPECT_EQ(Seed(), 1);
}

// The memory rules: the opened state is held once (by the document) until the
// first change saves it; every later state keeps its own copy, and nothing bounds
// the number of states. Labels keep their first 79 characters.
TEST_F(ImageDocumentUndoTest, TheOpenedStateIsCopiedAtTheFirstChangeAndNothingBoundsTheHistory)
{
    EXPECT_FALSE(History().Entries()[0].image) << "an unchanged image is in memory once";
    EXPECT_EQ(History().SaveOriginal(nullptr), 0);
    Step(1);
    ASSERT_TRUE(History().Entries()[0].image);
    EXPECT_EQ(DibRow(History().Entries()[0].image.get(), 0)[0], 0);
    EXPECT_NE(History().Entries()[1].image.get(), m_document->Image()) << "a state is a copy of its own";
    EXPECT_EQ(History().SaveOriginal(m_document->Image()), 0) << "only the single opened state is saved";

    for (int seed = 10; seed < 210; ++seed)
        Step(seed);
    EXPECT_EQ(History().Entries().size(), 202u);
    History().JumpTo(0);
    EXPECT_EQ(Seed(), 0) << "the oldest state is still there";

    const QString label(100, u'x');
    ASSERT_EQ(History().Push(label, m_document->Image(), UndoImageState, 0), 1);
    EXPECT_EQ(History().Entries().back().label, label.left(kUndoLabelLength));
    EXPECT_EQ(History().Push("no picture", nullptr, UndoImageState, 0), 0);
}

TEST_F(ImageDocumentUndoTest, EveryStateKeepsWhereTheImageLay)
{
    m_document->SetImageOrigin(QPoint(5, 7)); // as a crop moves it
    Step(1);
    m_document->SetImageOrigin(QPoint(0, 0));
    History().StepBack();
    EXPECT_EQ(m_document->ImageOrigin(), QPoint(0, 0)) << "the opened state lay at the corner";
    History().StepForward();
    EXPECT_EQ(m_document->ImageOrigin(), QPoint(5, 7));
}

TEST_F(ImageDocumentUndoTest, DeletedStatesGoAndTheCurrentOneComesBack)
{
    for (int seed : {1, 2, 3})
        Step(seed);
    // Dropping the newest state while it is current puts the one before back.
    History().RemoveLast();
    EXPECT_EQ(History().Entries().size(), 3u);
    EXPECT_EQ(Seed(), 2);

    // The pane's delete: row 0 always stays; the current state deleted, the one
    // before it comes back.
    RowsList list;
    UndoPaneLink pane;
    pane.SetList(&list);
    pane.Show(&History());
    EXPECT_EQ(list.labels, (QStringList{"open", "step 1", "step 2"}));
    list.selected = {0, 2};
    ASSERT_TRUE(History().CanDeleteRows(2));
    History().DeleteSelected();
    EXPECT_EQ(list.labels, (QStringList{"open", "step 1"}));
    EXPECT_EQ(History().Entries().size(), 2u);
    EXPECT_EQ(History().Current(), 1);
    EXPECT_EQ(list.marked, 1);
    EXPECT_EQ(Seed(), 1);
    EXPECT_FALSE(History().CanDeleteRows(0));
}

TEST_F(ImageDocumentUndoTest, APreviewIsDroppedByRestoringTheCurrentState)
{
    Step(1);
    DibRow(m_document->Image(), 0)[0] = 77; // a preview changed the pixels in place
    EXPECT_EQ(History().RestoreCurrent(), 1);
    EXPECT_EQ(Seed(), 1);
}

TEST_F(ImageDocumentUndoTest, ClosingFreesTheStatesAndEmptiesThePane)
{
    Step(1);
    RowsList list;
    UndoPaneLink pane;
    pane.SetList(&list);
    pane.Show(&History());
    ASSERT_EQ(list.RowCount(), 2);

    m_document->Close();
    EXPECT_TRUE(History().Entries().empty());
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_EQ(pane.Shown(), nullptr);
    EXPECT_EQ(History().Push("late", m_document->Image(), UndoImageState, 0), 0) << "a closed document records nothing";
}

// Two documents, two histories: a step in one is not a state of the other.
TEST_F(ImageDocumentUndoTest, EachDocumentHasAHistoryOfItsOwn)
{
    auto other = ImageDocument::Create(true);
    other->SetImage(Picture(8, 6, 50));
    other->Undo().Start(QString(), other->ImageUndoCallbacks());
    ASSERT_EQ(other->Undo().Push("open", other->Image(), UndoImageState, 0), 1);

    Step(1);
    EXPECT_EQ(other->Undo().Entries().size(), 1u);
    other->Undo().StepBack();
    EXPECT_EQ(DibRow(other->Image(), 0)[0], 50);
    History().StepBack();
    EXPECT_EQ(Seed(), 0);
}

} // namespace
