// The drag source's parts: the data object's pairs, the format enumerator, the
// drop source's decisions and the BMP file form of a packed image.

#include "ui/DibMimeData.h"
#include "ui/DragSource.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <cstring>

namespace {

// "image/bmp" is set twice: it is listed once, at its first place, and the later value does not
// replace the earlier one.
TEST(DragSource, TheFirstPairOfAFormatAnswersAndFormatsKeepTheirOrder)
{
    CIDataObject data;
    data.SetData("image/bmp", "first");
    data.SetData("text/plain", "text");
    data.SetData("image/bmp", "second");
    EXPECT_EQ(data.formats(), (QStringList{"image/bmp", "text/plain"}));
    EXPECT_EQ(data.data("image/bmp"), "first");
    EXPECT_TRUE(data.hasFormat("text/plain"));
    EXPECT_FALSE(data.hasFormat("image/png"));
    EXPECT_TRUE(data.data("image/png").isEmpty());

    std::unique_ptr<CIEnumFORMATETC> formats = data.EnumFormatEtc();
    QStringList all;
    int fetched = 0;
    // Asking for 5 of 2 still delivers both; S_FALSE says only that the request was not met in
    // full.
    EXPECT_EQ(formats->Next(5, &all, &fetched), S_FALSE) << "fewer than asked";
    EXPECT_EQ(fetched, 2);
    EXPECT_EQ(all, data.formats());
}

// Walks through the limits of the enumerator: reading at the end, refused arguments, skipping too
// far and cloning midway.
TEST(DragSource, EnumeratorOverOneFormat)
{
    CIEnumFORMATETC formats({"image/bmp"});
    QStringList out;
    EXPECT_EQ(formats.Next(1, &out, nullptr), S_OK);
    EXPECT_EQ(out, QStringList{"image/bmp"});
    // Starts at -1 so that the check shows Next writing a 0 even when nothing is left.
    int fetched = -1;
    EXPECT_EQ(formats.Next(1, &out, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0);

    // Back at the start a format is available again, so the three refusals below are due to their
    // arguments and not to the end of the list. The position of 0 shows that they consumed
    // nothing.
    formats.Reset();
    EXPECT_EQ(formats.Next(2, &out, nullptr), S_FALSE) << "more than one needs a count of fetched";
    EXPECT_EQ(formats.Next(0, &out, &fetched), S_FALSE);
    EXPECT_EQ(formats.Next(1, nullptr, &fetched), S_FALSE);
    EXPECT_EQ(formats.Position(), 0);

    // Skipping 2 of 1 fails and leaves the position where it was, instead of stopping at the end.
    EXPECT_EQ(formats.Skip(2), S_FALSE);
    EXPECT_EQ(formats.Position(), 0);
    std::unique_ptr<CIEnumFORMATETC> clone = formats.Clone();
    EXPECT_EQ(formats.Skip(1), S_OK);
    EXPECT_EQ(formats.Position(), 1);
    EXPECT_EQ(clone->Position(), 0) << "a clone moves on its own";
    // A clone takes over the current position; it does not start again from 0.
    EXPECT_EQ(formats.Clone()->Position(), 1);
    // Skipping nothing succeeds even at the end, unlike Next with a count of 0.
    EXPECT_EQ(formats.Skip(0), S_OK);
}

TEST(DragSource, EscapeCancelsAndReleasingTheButtonsDrops)
{
    struct Case
    {
        bool escape;
        Qt::MouseButtons buttons;
        DragContinuation answer;
        bool dropped;
    };
    // Escape wins over the buttons. Only the left and right buttons keep a drag going, so the
    // middle button alone counts as released.
    const Case cases[] = {
        {true, Qt::NoButton, DragContinuation::Cancel, false},
        {true, Qt::LeftButton, DragContinuation::Cancel, false},
        {false, Qt::LeftButton, DragContinuation::Continue, false},
        {false, Qt::RightButton, DragContinuation::Continue, false},
        {false, Qt::MiddleButton, DragContinuation::Drop, true},
        {false, Qt::NoButton, DragContinuation::Drop, true},
    };
    for (const Case& c : cases) {
        // A new source for each case, so that a drop in one cannot leave its flag set for the
        // next.
        CIDropSource source;
        EXPECT_EQ(source.QueryContinueDrag(c.escape, c.buttons), c.answer) << int(c.buttons) << c.escape;
        EXPECT_EQ(source.Dropped(), c.dropped);
    }
}

TEST(DragSource, TheDroppedFlagFollowsWhatTheDragReports)
{
    for (Qt::DropAction action : {Qt::CopyAction, Qt::IgnoreAction}) {
        // The function passed in takes the place of a real drag and returns its result at once, so
        // no mouse input is needed.
        CIDropSource source([action](QWidget*, CIDataObject*, const QPixmap&, const QPoint&) { return action; });
        EXPECT_EQ(source.DoDragDrop(nullptr, new CIDataObject, QPixmap(), QPoint()), action == Qt::CopyAction);
        EXPECT_EQ(source.Dropped(), action == Qt::CopyAction);
    }
}

TEST(DragSource, TheDragImageIsTheWindowAtThePointAndOptional)
{
    QLabel window("drag");
    window.resize(40, 20);
    std::unique_ptr<CDragImageHelper> helper = CreateDragSourceHelper();
    ASSERT_TRUE(helper);
    EXPECT_EQ(InitDragImageFromWindow(helper.get(), &window, QPoint(3, 4)), S_OK);
    // The picture is measured in device pixels: at a ratio of 2 it is 80 x 40, while the hot spot
    // stays as given.
    EXPECT_EQ(helper->image.size(), QSize(40, 20) * helper->image.devicePixelRatio());
    EXPECT_EQ(helper->hotSpot, QPoint(3, 4));
    EXPECT_EQ(InitDragImageFromWindow(nullptr, &window, QPoint()), E_FAIL);
}

TEST(DragSource, APackedImageTravelsAsABmpFileWithItsOwnBitCount)
{
    for (int bits : {8, 24, 48}) {
        // Covers a depth with a colour table and two without one.
        DibHandle dib(DibCreate(5, 3, bits, bits == 8 ? 256 : 0));
        // Marks each row with its own value, such as 24, 25 and 26 at 24 bits, so rows in the
        // wrong order would be noticed.
        for (int y = 0; y < 3; ++y)
            DibRow(dib.get(), y)[1] = std::uint8_t(y + bits);
        const QByteArray bytes = DibFileBytes(dib.get());
        const auto size = qsizetype(DibBlockSize(dib.get()));
        // A BMP file puts a 14-byte file header before the packed image.
        ASSERT_EQ(bytes.size(), 14 + size) << bits;
        EXPECT_TRUE(bytes.startsWith("BM"));
        std::uint32_t fileSize = 0;
        std::uint32_t pixelOffset = 0;
        // The size lies at offset 2 and the pixel offset at 10 of the file header; memcpy avoids
        // reading through a misaligned pointer.
        std::memcpy(&fileSize, bytes.constData() + 2, 4);
        std::memcpy(&pixelOffset, bytes.constData() + 10, 4);
        EXPECT_EQ(fileSize, std::uint32_t(bytes.size()));
        // With 256 colours this is 14 + 40 + 1024 = 1078, without a table 14 + 40 = 54.
        EXPECT_EQ(pixelOffset, 14 + DibPixelOffset(dib.get()));
        EXPECT_EQ(bytes.mid(14), QByteArray(reinterpret_cast<const char*>(dib.get()), size));

        // The program's own reading half takes it back byte for byte.
        CIDataObject data;
        data.SetData(kDibMimeType, bytes);
        EXPECT_EQ(DibBytesFromMimeData(&data), bytes.mid(14));
    }
    EXPECT_TRUE(DibFileBytes(nullptr).isEmpty());
}

} // namespace
