// The shared error boxes, and the program's main window with the messages of its
// worker threads and of second instances.

#include "core/ErrorBoxes.h"
#include "app/MainFrame.h"
#include "libs/parlo/parlo.h"
#include "platform/Messages.h"
#include "platform/SingleInstance.h"
#include "tests/app/BrandFixtures.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cerrno>

namespace {

// Checks which text and which icon an error ends in, with the boxes recorded by a
// MessageBoxRecorder in place of being shown. ErrorBoxesTest calls the box functions directly with
// the English texts loaded. MainWindowErrorsTest sends worker codes to the main window, and
// SecondInstanceRecordsTest sends it the records of a second copy, once per edition. The recorder
// keeps its boxes for the whole test, so the checks look at the newest one or compare counts
// before and after.
class ErrorBoxesTest : public testing::Test
{
protected:
    // The program's English texts.
    void SetUp() override { parlo_init(BinDir() + "/../parlo", "en"); }
    // One test points the texts at a temporary folder that is gone when it ends, so the program's
    // own are loaded again.
    void TearDown() override { parlo_init(BinDir() + "/../parlo", "en"); }

    MessageBoxRecorder m_boxes;
};

TEST_F(ErrorBoxesTest, CodeBoxShowsTheSystemsTextOrTheGenericTextWithTheCode)
{
    // Codes with a known text show it alone. The others show the generic text with the code as
    // eight lower-case hex digits: 4000 is 0xfa0 and shows as 0x00000fa0.
    const struct
    {
        std::uint32_t code;
        QString text;
    } rows[] = {
        {EACCES, "Permission denied"},
        {0x800700AA, "The requested resource is in use."},
        {0x80040216, "An object or name was not found."},
        {0x80004005, "An error occurred. 0x80004005"},
        {0x1234ABCD, "An error occurred. 0x1234abcd"},
        {4000, "An error occurred. 0x00000fa0"}, // an errno value the system has no text for
    };
    for (const auto& row : rows) {
        ShowErrorCodeBox(row.code);
        ASSERT_FALSE(m_boxes.Boxes().empty());
        EXPECT_EQ(m_boxes.Boxes().back().text, row.text);
        EXPECT_EQ(m_boxes.Boxes().back().type, MB_OK | MB_ICONEXCLAMATION);
    }
    // A null QString equals an empty one, so this asks only that there is no text.
    EXPECT_EQ(GetSystemErrorText(0x1234ABCD), QString());
}

TEST_F(ErrorBoxesTest, LastErrorBox)
{
    // errno is set directly before each call, since a library call in between could change it.
    // Zero gives the generic text without a code.
    errno = EACCES;
    ShowLastErrorBox();
    errno = 0;
    ShowLastErrorBox();
    EXPECT_EQ(m_boxes.Texts(), QStringList({"Permission denied", "An error occurred"}));
}

TEST_F(ErrorBoxesTest, OutOfMemoryFallsBackToTheShorterText)
{
    ShowOutOfMemoryBox();
    QTemporaryDir texts;
    // Here ids_memoryx86 is present but empty, and the box then shows ids_memory.
    ASSERT_TRUE(WriteFileBytes(texts.filePath("en.txt"), "[strings]\nids_memory = Out of memory.\nids_memoryx86 =\n"));
    parlo_init(texts.path(), "en");
    ShowOutOfMemoryBox();
    ASSERT_EQ(m_boxes.Texts().size(), 2);
    EXPECT_TRUE(m_boxes.Texts()[0].startsWith("There is not enough memory for this operation. Close"));
    EXPECT_EQ(m_boxes.Texts()[1], "Out of memory.");
}

// The program's main window: the errors its workers post, in the program's own
// English texts.
class MainWindowErrorsTest : public OrdinaryProgramTest
{
protected:
    MessageBoxRecorder m_boxes;
};

TEST_F(MainWindowErrorsTest, WorkerErrorsEndInTheirBoxes)
{
    CMainFrame& frame = Program::MainFrame();
    // A code of zero or above shows no box, even when a path comes with it. The path with %s%n
    // must appear letter for letter, so it may not be read as a format.
    const struct
    {
        int code;
        const char* path;
        QString text; // no box when null
        UINT type;
    } rows[] = {
        {5, "/ignored", {}, 0},
        {0, nullptr, {}, 0},
        {-3, nullptr, "There is not enough memory for this operation. Close some image windows and try again.",
         MB_OK | MB_ICONEXCLAMATION},
        {-4, nullptr, "The action was cancelled.", MB_OK | MB_ICONEXCLAMATION},
        {-8, "/data/a b.tif", "The file could not be opened: /data/a b.tif", MB_OK | MB_ICONINFORMATION},
        {-9, "/data/%s%n.tif", "The image /data/%s%n.tif does not have the size of the other images.", MB_OK},
        {-10, nullptr, "Watermarks can only be added to 24-bit colour images.", MB_OK | MB_ICONINFORMATION},
        {-11, nullptr, "At most 512 images can be stacked.", MB_OK},
        {-42, nullptr, "An error occurred", MB_OK | MB_ICONEXCLAMATION},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        const std::size_t before = m_boxes.Boxes().size();
        std::unique_ptr<MessageBlock> block = row.path ? MakeBlock(QString(row.path)) : nullptr;
        // The code is widened as a signed number first, so -3 keeps its upper bits set and can be
        // narrowed back to -3 by the receiver.
        EXPECT_EQ(SendMessage(&frame, wm::WorkerError, WPARAM(LPARAM(row.code)), 0, std::move(block)), 0);
        // Only a null text stands for "no box"; the rows without a box leave it default-made.
        if (row.text.isNull()) {
            EXPECT_EQ(m_boxes.Boxes().size(), before);
        } else {
            // This has to stop the test on failure, or the lines below would judge the box of an
            // earlier row.
            ASSERT_EQ(m_boxes.Boxes().size(), before + 1);
            EXPECT_EQ(m_boxes.Boxes().back().text, row.text);
            EXPECT_EQ(m_boxes.Boxes().back().type, row.type);
        }
    }
}

// WM_COPYDATA of a second instance, in each edition: only an "OPEN" record with a
// path counts, and the running edition decides whether the path opens (the second
// copy could not know it).
class SecondInstanceRecordsTest : public ProgramTest
{
protected:
    MessageBoxRecorder m_boxes;
};

TEST_P(SecondInstanceRecordsTest, OnlyOpenRecordsCountAndTheRunningEditionDecidesWhatOpens)
{
    // Packs the path as UTF-16, two bytes a unit, with a two-byte zero at the end. An empty path
    // gives a record without any data, not even the terminator.
    auto send = [](std::uintptr_t kind, const QString& path) {
        QByteArray data(reinterpret_cast<const char*>(path.utf16()), path.size() * 2);
        if (!path.isEmpty())
            data.append(2, '\0');
        return SendMessage(&Program::MainFrame(), WM_COPYDATA, 0, 0, MakeBlock(CopyData{kind, data}));
    };
    // A record of another kind and one without a path are both answered with 0, and neither raises
    // a box.
    EXPECT_EQ(send(0x12345678, "/none/a.png"), 0);
    EXPECT_EQ(send(COPYDATA_OPEN, ""), 0);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << "nothing opened";

    const bool astronomy = GetParam() == Edition::Astronomy;
    const struct
    {
        const char* path;
        bool opens; // tried, so that the missing file is reported
    } rows[] = {
        {"/none/a.png", true},
        {"/none/b.ser", astronomy},
        {"/none/c.fits", astronomy},
    };
    QStringList reported;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        // The answer 1 says only that the record was taken. Whether the path was tried shows in
        // the boxes: the files do not exist, so a path that is tried raises "not found" and a
        // refused one raises nothing.
        EXPECT_EQ(send(COPYDATA_OPEN, row.path), 1) << "taken, whether or not it opens";
        if (row.opens)
            reported << QStringLiteral("The file was not found:\n") + row.path;
    }
    EXPECT_EQ(m_boxes.Texts(), reported);
}

INSTANTIATE_PROGRAM_TEST(SecondInstanceRecordsTest);

} // namespace
