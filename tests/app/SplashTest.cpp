// The splash picture file and the splash window.

#include "app/ScopeApp.h"
#include "core/SplashPicture.h"
#include "app/SplashWnd.h"
#include "tests/app/BrandFixtures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstring>

namespace {

// Checks the splash from its file bytes to its painted pixels. Pictures with a known byte pattern
// are packed by MakeSplashPicture and read back, and damaged copies must give no picture. The
// window tests then show such pictures and compare every pixel, or let a clock, a timer, a key or
// a click close the window. Tests on the application's splash share that one object, so the
// fixture gives it a settable clock before each test and closes it afterwards; two tests build a
// window of their own.
DibHandle SplashPicture(int width, int height, int bits)
{
    DibHandle picture(DibCreate(width, height, bits));
    // The fill runs over the whole stride, padding included, so whole buffers can be compared
    // later. Neighbouring bytes differ by 1 and rows by 7, modulo 256, so swapped rows or colours
    // show up: row 3, byte 12 holds 21 + 12 = 33.
    for (int y = 0; y < height; ++y)
        for (std::size_t i = 0; i < DibStride(picture.get()); ++i)
            DibRow(picture.get(), y)[i] = std::uint8_t(y * 7 + i);
    return picture;
}

// The application's splash, which its message filter closes.
class SplashWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        splash.SetClock([this] { return m_now; });
    }
    // The order matters: Close(true) does not wait for the minimum showing time, the posted
    // deletion is then carried out here because no event loop runs between tests, and the clock
    // goes last because its lambda points at this fixture, which is about to be destroyed.
    void TearDown() override
    {
        splash.Close(true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        splash.SetClock({});
    }
    SplashScreen& splash = theApp.Splash();
    // Milliseconds, moved only by hand, so a test can pass the 2000 ms limit without waiting.
    qint64 m_now = 1000;
};

TEST(SplashPictureTest, PictureSurvivesItsFile)
{
    for (int bits : {24, 32}) {
        SCOPED_TRACE(bits);
        // At 24 bits a row of 33 pixels takes 99 bytes, padded to 100; at 32 bits it takes 132 and
        // needs no padding.
        const DibHandle picture = SplashPicture(33, 7, bits);
        const QByteArray file = MakeSplashPicture(picture.get());
        ASSERT_GT(file.size(), kSplashHeaderSize);
        EXPECT_EQ(file.left(4), "NDIS");

        const DibHandle read = ParseSplashPicture(file);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->biSize, 40u);
        EXPECT_EQ(read->biWidth, 33);
        EXPECT_EQ(read->biHeight, 7);
        EXPECT_EQ(read->biBitCount, bits);
        EXPECT_EQ(read->biCompression, BI_RGB);
        EXPECT_EQ(DibBits(read.get()), reinterpret_cast<const std::uint8_t*>(read.get()) + 40) << "no colour table";
        EXPECT_EQ(std::memcmp(DibBits(read.get()), DibBits(picture.get()), DibStride(picture.get()) * 7), 0);
    }
    EXPECT_TRUE(MakeSplashPicture(SplashPicture(4, 4, 8).get()).isEmpty()) << "only 24 and 32 bits";
}

TEST(SplashPictureTest, DamagedFilesGiveNoPicture)
{
    const QByteArray good = MakeSplashPicture(SplashPicture(16, 16, 24).get());
    // Overwrites four little-endian bytes in a copy of the good file. The offsets used below are 4
    // for the version (low half) and bit count (high half), 8 for the width, 12 for the height and
    // 16 for the size of the rows.
    auto with = [&](int offset, std::uint32_t value) {
        QByteArray bytes = good;
        qToLittleEndian(value, bytes.data() + offset);
        return bytes;
    };
    // Each row spoils one thing in a valid 16 x 16 file. Its rows are 16 * 3 = 48 bytes without
    // padding, 768 in all, so a stated size of 769 must be refused.
    const struct
    {
        const char* what;
        QByteArray bytes;
    } rows[] = {
        {"empty", {}},
        {"shorter than its header", good.left(27)},
        {"header only", good.left(kSplashHeaderSize)},
        {"cut short", good.left(good.size() - 1)},
        {"trailing bytes", good + "x"},
        {"other magic", QByteArray("XDIS") + good.mid(4)},
        {"unknown version", with(4, 2 | (24u << 16))},
        {"16 bits", with(4, 1 | (16u << 16))},
        {"zero width", with(8, 0)},
        {"huge height", with(12, 100000)},
        {"row bytes that do not match the size", with(16, 16 * 48 + 1)},
        {"compressed rows claiming a larger picture", [&] {
             QByteArray b = good;
             // The compressed rows begin with their expanded size in big-endian order; this claims
             // 1 GiB where the header allows 768 bytes.
             qToBigEndian<quint32>(1u << 30, b.data() + kSplashHeaderSize);
             return b;
         }()},
        {"damaged compressed rows", [&] {
             QByteArray b = good;
             // The four size bytes and the two after them stay as they were, so the refusal has to
             // come from the compressed data itself.
             for (int i = kSplashHeaderSize + 6; i < b.size(); ++i)
                 b[i] = char(b[i] ^ 0x5A);
             return b;
         }()},
    };
    for (const auto& row : rows)
        EXPECT_FALSE(ParseSplashPicture(row.bytes)) << row.what;
}

TEST_F(SplashWindowTest, NoPictureNoSplash)
{
    splash.Show();
    EXPECT_EQ(splash.Window(), nullptr) << "no splash file beside the program";
    QTemporaryDir dir;
    EXPECT_FALSE(ReadSplashFile(dir.filePath("none.dis")));
    ASSERT_TRUE(WriteFileBytes(dir.filePath("short.dis"), MakeSplashPicture(SplashPicture(4, 4, 24).get()).left(27)));
    DibHandle picture = ReadSplashFile(dir.filePath("short.dis"));
    EXPECT_FALSE(picture) << "a file shorter than the header";
    // An empty handle is a valid argument and opens no window.
    splash.ShowPicture(std::move(picture));
    EXPECT_EQ(splash.Window(), nullptr);
    EXPECT_FALSE(PrepareSplashFile(dir.filePath("short.dis")).picture);
    EXPECT_TRUE(PrepareSplashFile(dir.filePath("short.dis")).stored.isEmpty());
    // A whole file in the same folder does load, so the failures above come from the contents and
    // not from the path.
    ASSERT_TRUE(WriteFileBytes(dir.filePath("good.dis"), MakeSplashPicture(SplashPicture(4, 4, 24).get())));
    EXPECT_TRUE(ReadSplashFile(dir.filePath("good.dis")));
}

TEST_F(SplashWindowTest, ShowsItsPictureAndClosesWhenItHasShownLongEnough)
{
    splash.ShowPicture(SplashPicture(120, 80, 24));
    ASSERT_NE(splash.Window(), nullptr);
    CSplashWnd* first = splash.Window();
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->size(), QSize(120, 80));
    splash.ShowPicture(SplashPicture(120, 80, 24));
    EXPECT_EQ(splash.Window(), first) << "never two splash windows";

    // Shown at 1000, the window is 1999 ms old at 2999 and stays; at 3000 it is exactly 2000 ms
    // old and may close.
    m_now += 1999;
    splash.Close(false);
    EXPECT_EQ(splash.Window(), first) << "kept before 2000 ms";
    m_now += 1;
    // Close clears Window() at once but leaves the object to a deferred deletion, so only a
    // guarded pointer can tell when it is really gone.
    QPointer<CSplashWnd> closing(first);
    splash.Close(false);
    EXPECT_EQ(splash.Window(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());
}

TEST_F(SplashWindowTest, DrawsThePictureTopRowFirstInItsColours)
{
    // Odd widths: 24-bit rows carry padding.
    for (const int bits : {24, 32}) {
        SCOPED_TRACE(bits);
        DibHandle picture = SplashPicture(7, 5, bits);
        // ShowPicture takes the picture over, so the expected pixels need a copy of their own.
        const DibHandle copy(DibCreate(7, 5, bits));
        std::memcpy(DibBits(copy.get()), DibBits(picture.get()), DibStride(picture.get()) * 5);
        splash.ShowPicture(std::move(picture));
        ASSERT_NE(splash.Window(), nullptr);
        const QImage shown = splash.Window()->grab().toImage();
        ASSERT_EQ(shown.size(), QSize(7, 5));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                // Rows are stored bottom row first, pixels blue, green, red.
                const std::uint8_t* pixel = DibRow(copy.get(), y) + x * (bits / 8);
                // For example, at 24 bits the pixel x 2, y 1 starts at byte 6 and holds 13, 14,
                // 15, which is red 15, green 14, blue 13.
                EXPECT_EQ(shown.pixel(x, y), qRgb(pixel[2], pixel[1], pixel[0])) << x << "," << y;
            }
        // Without this the next round's ShowPicture would keep the 24-bit window.
        splash.Close(true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A splash read from its file lets go of its image once painted and draws the
// same pixels at every later paint.
TEST_F(SplashWindowTest, DrawsItsFileAgainAtEveryPaint)
{
    QTemporaryDir dir;
    DibHandle picture = SplashPicture(9, 6, 24);
    ASSERT_TRUE(WriteFileBytes(dir.filePath("splash.dis"), MakeSplashPicture(picture.get())));
    PreparedSplash read = PrepareSplashFile(dir.filePath("splash.dis"));
    ASSERT_TRUE(read.picture);
    EXPECT_FALSE(read.stored.isEmpty());
    CSplashWnd splash(std::move(read), 0);
    splash.show();
    // Lets the first paint happen, so that the grabs below are later paints, drawn from the stored
    // file bytes.
    QApplication::processEvents();
    for (int paint = 0; paint < 3; ++paint) {
        SCOPED_TRACE(paint);
        const QImage shown = splash.grab().toImage();
        ASSERT_EQ(shown.size(), QSize(9, 6));
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 9; ++x) {
                const std::uint8_t* pixel = DibRow(picture.get(), y) + x * 3;
                EXPECT_EQ(shown.pixel(x, y), qRgb(pixel[2], pixel[1], pixel[0])) << x << "," << y;
            }
    }
}

// The program installs its style and palette while the splash shows: the splash,
// which draws only its picture, is not painted again for them (a paint expands
// the file's bytes again, on the UI thread, just before the main window's first).
TEST_F(SplashWindowTest, StyleAndPaletteOfTheApplicationDoNotRepaintIt)
{
    struct PaintCounter : QObject
    {
        int paints = 0;
        // Returning false passes each event on, so counting does not change how the window
        // behaves.
        bool eventFilter(QObject*, QEvent* e) override
        {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    QTemporaryDir dir;
    DibHandle picture = SplashPicture(9, 6, 24);
    ASSERT_TRUE(WriteFileBytes(dir.filePath("splash.dis"), MakeSplashPicture(picture.get())));
    CSplashWnd splash(PrepareSplashFile(dir.filePath("splash.dis")), 0);
    splash.show();
    QApplication::processEvents();
    // Installed only after the first paint, which must not be counted.
    splash.installEventFilter(&counter);
    const QPalette before = QApplication::palette();
    QApplication::setPalette(QPalette(Qt::darkRed));
    QApplication::processEvents();
    // The palette belongs to the whole process, so it is put back for later tests; the events are
    // run after each change so that a repaint caused by either would be counted.
    QApplication::setPalette(before);
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
    splash.removeEventFilter(&counter);
    const QImage shown = splash.grab().toImage();
    // Pixel 4 starts at byte 12. In row 3 bytes 12 to 14 hold 33, 34, 35, so the expected colour
    // is red 35, green 34, blue 33.
    EXPECT_EQ(shown.pixel(4, 3), qRgb(DibRow(picture.get(), 3)[14], DibRow(picture.get(), 3)[13],
                                      DibRow(picture.get(), 3)[12]));
}

TEST_F(SplashWindowTest, ArmedTimerClosesIt)
{
    splash.ShowPicture(SplashPicture(10, 10, 32));
    ASSERT_NE(splash.Window(), nullptr);
    splash.Arm();
    EXPECT_TRUE(splash.Window()->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    QPointer<CSplashWnd> window(splash.Window());
    splash.Window()->StartCloseTimer(1); // the same timer, without waiting its 2000 ms
    // Waiting runs the event loop, which both fires the timer and deletes the window. The
    // fixture's clock stays at 1000, so this close does not depend on it reaching the 2000 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 5000));
    EXPECT_EQ(splash.Window(), nullptr);
}

// The application's filter closes the splash on a key, and the key still reaches the
// window it was meant for.
TEST_F(SplashWindowTest, KeyClosesTheSplashAndStillReachesItsWindow)
{
    splash.ShowPicture(SplashPicture(10, 10, 24));
    ASSERT_NE(splash.Window(), nullptr);
    QLineEdit edit;
    edit.show();
    // The clock has not moved since the splash was shown: a key closes it without regard to the
    // minimum time.
    QTest::keyClick(&edit, Qt::Key_A);
    EXPECT_EQ(splash.Window(), nullptr);
    EXPECT_EQ(edit.text(), "a");

    // A click on the splash itself closes it and goes no further.
    splash.ShowPicture(SplashPicture(10, 10, 24));
    ASSERT_NE(splash.Window(), nullptr) << "shown again only because the test asks";
    QTest::mouseClick(splash.Window(), Qt::LeftButton);
    EXPECT_EQ(splash.Window(), nullptr);
}

} // namespace
