// The focus-stacking entry points and job thread, driven with a recording callback.

#include "compose/edf/EdfApi.h"
#include "compose/edf/EdfEngine.h"
#include "libs/tessaro/Tessaro.h"
#include "tests/compose/EdfRecorder.h"
#include "tests/compose/EdfTestImages.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A test picture that differs with the seed. For seed 1, the pixel at x 4, y 0 is {59, 4, 201}.
// The third value reaches 200 + seed, so seeds from 0 to 55 keep it within a byte.
Rows Scene(int width, int height, int seed)
{
    return MakeRows(width, height, [&](int x, int y) {
        return Rgb{(x * 7 + seed * 31) % 256, (y * 5 + x * seed) % 256, ((x / 4 + y / 4) % 2) * 200 + seed};
    });
}

// One set of parameters for all submitted jobs, so a difference between two results can't come
// from the settings.
EdfParams Gains()
{
    return EdfParams{{107, 125, 93, 0, 0, 10}};
}

class EdfApi : public ::testing::Test
{
protected:
    void SetUp() override { m_engine.Start(); }
    // Runs before the members are destroyed, so the job thread has stopped by the time the
    // temporary directory is deleted.
    void TearDown() override { m_engine.Shutdown(); }

    EdfJobRunner& Engine() { return m_engine; }

    EdfJobRunner m_engine;

    // Writes a 24-bit (or 8-bit grey) BMP file; returns its name as UTF-16.
    std::u16string Write(const QString& name, const Rows& rows, int width, int height, bool grey = false)
    {
        const QString path = m_dir.filePath(name);
        DibHandle dib = MakeDib(rows, width, height, grey);
        ImageFileInfo info{};
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_EQ(Tessaro_Save(path, dib.get(), &info), 1) << info.Error().toStdString();
        return path.toStdU16String();
    }

    // The pointers refer into the strings of the argument, so that vector must stay alive and
    // unchanged while they are in use.
    static std::vector<const char16_t*> Names(const std::vector<std::u16string>& files)
    {
        std::vector<const char16_t*> names;
        for (const auto& f : files)
            names.push_back(f.c_str());
        return names;
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(EdfApi, FileJobReportsInOrderAndReturnsAPackedImage)
{
    const int w = 90, h = 70;
    std::vector<Rows> scenes = {Scene(w, h, 1), Scene(w, h, 2), Scene(w, h, 3)};
    std::vector<std::u16string> files;
    for (int i = 0; i < 3; ++i)
        files.push_back(Write(QStringLiteral("f%1.bmp").arg(i), scenes[i], w, h));
    const auto names = Names(files);
    const EdfParams params = Gains();

    Recorder fromFiles;
    Engine().SubmitFiles(names.data(), 3, 0, &params, &Recorder::Callback, fromFiles.User());
    ASSERT_TRUE(fromFiles.WaitEnd());
    // The full sequence is compared, so a change to the progress steps has to be repeated here.
    // The last report but one asks the caller for a block, once the picture is otherwise finished.
    EXPECT_EQ(fromFiles.Statuses(), (std::vector<int>{1, 3, 4, 9, 14, 20, 20, 45, 70, 100, 1000, 0}));
    const std::vector<Event> events = fromFiles.Events();
    const Event& ask = events[events.size() - 2];
    EXPECT_EQ(ask.image, 0u);
    EXPECT_EQ(ask.width, w);
    EXPECT_EQ(ask.height, h);
    const Event& done = events.back();
    // The final report hands back the address of the caller's own block, while the request before
    // it carries only the picture size.
    EXPECT_EQ(done.image, reinterpret_cast<std::uintptr_t>(fromFiles.Block().data()));
    EXPECT_EQ(done.width, w);
    EXPECT_EQ(done.height, h);
    for (std::size_t i = 0; i + 2 < events.size(); ++i)
        EXPECT_EQ(events[i].image, 0u);

    // The block: the first file's header, then the same pixels as a job on the opened
    // images.
    std::vector<DibHandle> opened;
    // These point into the images held by the vector above, which therefore has to live until the
    // second job has ended.
    std::vector<const std::uint8_t*> pixels;
    for (const auto& f : files) {
        ImageFileInfo info{};
        opened.emplace_back(Tessaro_Open(QString::fromStdU16String(f), &info));
        ASSERT_TRUE(opened.back());
        pixels.push_back(reinterpret_cast<const std::uint8_t*>(opened.back().get()) + DibPixelOffset(opened.back().get()));
    }
    const std::vector<std::uint8_t>& block = fromFiles.Block();
    // A row of 90 pixels is 270 bytes, padded to 272, so the block holds 40 + 272 x 70 = 19080
    // bytes.
    ASSERT_EQ(block.size(), 40 + RowBytes(w) * h);
    EXPECT_EQ(std::memcmp(block.data(), opened[0].get(), 40), 0);

    // Filled with 0, unlike the block, so a byte that neither job wrote would show up as a
    // difference.
    Rows output(RowBytes(w) * h, 0);
    Recorder fromImages;
    Engine().SubmitImages(pixels.data(), 3, w, h, 0, &params, output.data(), &Recorder::Callback, fromImages.User());
    ASSERT_TRUE(fromImages.WaitEnd());
    EXPECT_EQ(fromImages.Statuses(),
              (std::vector<int>{2, 1001, 2, 1001, 7, 1001, 12, 20, 20, 45, 70, 100, 0}));
    const std::vector<Event> imageEvents = fromImages.Events();
    int stored = 0;
    // Stored images are numbered from 0 in the order given; how many such reports there are is
    // settled by the status list above.
    for (const Event& e : imageEvents) {
        if (e.status == EDF_IMAGE_STORED)
            EXPECT_EQ(e.image, std::uintptr_t(stored++));
    }
    EXPECT_EQ(imageEvents.back().image, reinterpret_cast<std::uintptr_t>(output.data()));
    // Row padding included: the block came filled with 0xEE.
    EXPECT_TRUE(std::equal(output.begin(), output.end(), block.begin() + 40));
}

TEST_F(EdfApi, BadFilesEndTheJobWithOneStatus)
{
    const int w = 40, h = 30;
    const std::u16string good0 = Write(QStringLiteral("a.bmp"), Scene(w, h, 1), w, h);
    const std::u16string good1 = Write(QStringLiteral("b.bmp"), Scene(w, h, 2), w, h);
    const std::u16string wider = Write(QStringLiteral("wide.bmp"), Scene(w + 2, h, 3), w + 2, h);
    const std::u16string grey = Write(QStringLiteral("grey.bmp"), Scene(w, h, 4), w, h, true);
    const std::u16string missing = m_dir.filePath(QStringLiteral("none.bmp")).toStdU16String();
    struct Case
    {
        std::vector<std::u16string> files;
        int status;
        // Position in the list of the file that is to blame, reported in the event's image field.
        std::uintptr_t index;
    } cases[] = {
        {{good0, wider, good1}, EDF_ERR_SIZE, 1},
        {{grey, good0, good1}, EDF_ERR_DEPTH, 0},
        {{good0, grey, good1}, EDF_ERR_DEPTH, 0},
        {{good0, good1, grey}, EDF_ERR_DEPTH, 0},
        {{good0, good1, missing}, EDF_ERR_OPEN, 2},
        {{missing, good1}, EDF_ERR_OPEN, 0},
    };
    const EdfParams params = Gains();
    for (const Case& c : cases) {
        const auto names = Names(c.files);
        Recorder r;
        Engine().SubmitFiles(names.data(), std::uint32_t(names.size()), 1, &params, &Recorder::Callback, r.User());
        ASSERT_TRUE(r.WaitEnd());
        Engine().Cancel();   // the job has ended: nothing more arrives
        const std::vector<Event> events = r.Events();
        EXPECT_EQ(r.Negatives(), std::vector<int>{c.status}) << c.status;
        EXPECT_EQ(events.back().status, c.status);
        EXPECT_EQ(events.back().image, c.index);
        // The caller must not be asked for a block that a failed job would never fill.
        for (const Event& e : events)
            EXPECT_NE(e.status, EDF_NEED_BLOCK);
    }
}

TEST_F(EdfApi, NoBlockEndsTheJobWithMemoryStatus)
{
    const int w = 30, h = 20;
    const std::u16string a = Write(QStringLiteral("a.bmp"), Scene(w, h, 1), w, h);
    const std::u16string b = Write(QStringLiteral("b.bmp"), Scene(w, h, 2), w, h);
    const std::vector<std::u16string> files = {a, b};
    const auto names = Names(files);
    const EdfParams params = Gains();
    Recorder r;
    // Set before the submit, because the callback can run on the job thread as soon as the job is
    // posted.
    r.giveBlock = false;
    Engine().SubmitFiles(names.data(), 2, 0, &params, &Recorder::Callback, r.User());
    ASSERT_TRUE(r.WaitEnd());
    Engine().Cancel();
    const std::vector<int> statuses = r.Statuses();
    ASSERT_GE(statuses.size(), 2u);
    // The job gets as far as asking, then ends with the memory status as its only negative one.
    EXPECT_EQ(statuses[statuses.size() - 2], EDF_NEED_BLOCK);
    EXPECT_EQ(r.Negatives(), std::vector<int>{EDF_ERR_MEMORY});
}

TEST_F(EdfApi, CancelStopsARunningJobAndTheEngineGoesOn)
{
    Engine().Cancel();   // idle: returns after the two empty jobs

    const int w = 400, h = 400;
    std::vector<Rows> stack;
    for (int i = 0; i < 8; ++i)
        stack.push_back(Scene(w, h, i));
    std::vector<const std::uint8_t*> images;
    // The 48 entries share 8 pictures, which makes the job long without holding 48 buffers of
    // 480000 bytes.
    for (int i = 0; i < 48; ++i)
        images.push_back(stack[i % 8].data());
    const EdfParams params = Gains();
    Rows output(RowBytes(w) * h, 0);
    Recorder longJob;
    Engine().SubmitImages(images.data(), 48, w, h, 0, &params, output.data(), &Recorder::Callback, longJob.User());
    // This wait has to return while the job is still running, otherwise the cancel would find
    // nothing to stop and the cancelled status would not come.
    ASSERT_TRUE(longJob.WaitEnd(1));
    Engine().Cancel();
    // Read without another wait, which relies on Cancel returning only after the job's last
    // report.
    EXPECT_EQ(longJob.Negatives(), std::vector<int>{EDF_ERR_CANCELLED});
    EXPECT_EQ(longJob.Ends(), 1);

    // A cancel must end one job only: the thread has to take the next one and finish it normally.
    Recorder next;
    Engine().SubmitImages(images.data(), 2, w, h, 1, &params, output.data(), &Recorder::Callback, next.User());
    ASSERT_TRUE(next.WaitEnd());
    EXPECT_TRUE(next.Negatives().empty());
    EXPECT_EQ(next.Statuses().back(), EDF_DONE);
}

TEST_F(EdfApi, SubmitWaitsForThePreviousJobAndShutdownStopsOne)
{
    const int w = 200, h = 160;
    const Rows a = Scene(w, h, 1), b = Scene(w, h, 2);
    std::vector<const std::uint8_t*> images;
    for (int i = 0; i < 16; ++i)
        images.push_back(i % 2 ? a.data() : b.data());
    const EdfParams params = Gains();
    // Each job has its own output and recorder, so the reports of the two can be told apart.
    Rows first(RowBytes(w) * h), second(RowBytes(w) * h);
    Recorder r1, r2;
    Engine().SubmitImages(images.data(), 16, w, h, 0, &params, first.data(), &Recorder::Callback, r1.User());
    Engine().SubmitImages(images.data(), 16, w, h, 0, &params, second.data(), &Recorder::Callback, r2.User());
    EXPECT_EQ(r1.Ends(), 1) << "the second submit returned before the first job ended";
    // Done and not cancelled: the second submit waits for the running job and doesn't stop it.
    EXPECT_EQ(r1.Statuses().back(), EDF_DONE);

    // Shutting down during the second job stops it, then the thread.
    ASSERT_TRUE(r2.WaitEnd(1));
    Engine().Shutdown();
    EXPECT_EQ(r2.Negatives(), std::vector<int>{EDF_ERR_CANCELLED});

    // Without a job thread every submit is answered at once; cancel returns.
    Recorder r3;
    Engine().SubmitImages(images.data(), 2, w, h, 0, &params, first.data(), &Recorder::Callback, r3.User());
    // There is no wait here, so the answer has to arrive before the submit call returns.
    EXPECT_EQ(r3.Statuses(), std::vector<int>{EDF_ERR_MEMORY});
    Engine().Cancel();
    Engine().Start();   // for the fixture's shutdown
}

TEST_F(EdfApi, OddCodesAndCountsAreAnsweredWithoutWork)
{
    const Rows a = Scene(16, 16, 1);
    // As many entries as the largest count tried, so the array is as long as the caller claims.
    std::vector<const std::uint8_t*> images(513, a.data());
    const EdfParams params = Gains();
    Rows output(RowBytes(16) * 16);
    for (std::uint32_t count : {0u, 513u}) {
        Recorder r;
        Engine().SubmitImages(images.data(), count, 16, 16, 0, &params, output.data(), &Recorder::Callback, r.User());
        // One status and nothing else: the count is refused before any progress is reported, and
        // before the submit returns.
        EXPECT_EQ(r.Statuses(), std::vector<int>{EDF_ERR_COUNT}) << count;
    }
    for (int code : {2, 255, 258, -1}) {
        Recorder odd;
        // Posted directly, to choose the code freely. The job is otherwise filled in, with a
        // callback, a picture and an output, so its silence can only come from the code.
        EdfJob job{};
        job.code = code;
        job.callback = &Recorder::Callback;
        job.user = odd.User();
        job.images[0] = a.data();
        job.count = 1;
        job.width = job.height = 16;
        job.output = output.data();
        Engine().PostJob(job);
        Recorder next;
        Engine().SubmitImages(images.data(), 1, 16, 16, 0, &params, output.data(), &Recorder::Callback, next.User());
        // Once this later job has ended, the thread has already passed the odd one. Without it, an
        // empty event list could just mean that the odd job had not been reached yet.
        ASSERT_TRUE(next.WaitEnd());
        EXPECT_TRUE(odd.Events().empty()) << code;
        EXPECT_EQ(next.Statuses().back(), EDF_DONE);
    }
}
