// Packed images in drag and drop: what the writing half puts into the data is what
// the reading half takes out.

#include "ui/DibMimeData.h"

#include <gtest/gtest.h>

#include <QMimeData>

#include <cstring>

namespace {

TEST(DibMimeDataTest, AWrittenImageReadsBackAsTheSameBlockBehindABmpFileHeader)
{
    DibHandle image(DibCreate(3, 2, 8));
    DibRow(image.get(), 1)[2] = 200;
    QMimeData data;
    ASSERT_TRUE(SetDibMimeData(&data, image.get()));
    ASSERT_TRUE(HasDibMimeData(&data));

    const QByteArray file = data.data(kDibMimeType);
    const std::size_t size = DibComputeSize(image.get());
    ASSERT_EQ(std::size_t(file.size()), 14 + size);
    EXPECT_TRUE(file.startsWith("BM"));
    std::uint32_t fileSize = 0, bitsOffset = 0;
    std::memcpy(&fileSize, file.constData() + 2, 4);
    std::memcpy(&bitsOffset, file.constData() + 10, 4);
    EXPECT_EQ(fileSize, 14 + size);
    EXPECT_EQ(bitsOffset, 14 + DibPixelOffset(image.get())); // after the colour table

    const QByteArray block = DibBytesFromMimeData(&data);
    ASSERT_EQ(std::size_t(block.size()), size);
    EXPECT_EQ(std::memcmp(block.constData(), image.get(), size), 0);
}

TEST(DibMimeDataTest, ABrokenImageIsNotWritten)
{
    DibHandle image(DibCreate(3, 2, 24));
    image->biBitCount = 7; // no such depth
    QMimeData data;
    EXPECT_FALSE(SetDibMimeData(&data, image.get()));
    EXPECT_FALSE(HasDibMimeData(&data));
    EXPECT_FALSE(SetDibMimeData(&data, nullptr));
}

} // namespace
