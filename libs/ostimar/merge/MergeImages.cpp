/*
 * Turns a set of packed images into OpenCV matrices for a merge and packs the merged matrix into a
 * new image. ReadForm first checks the whole set and settles one shared MergeForm; LoadInputs and
 * ReadInputs then load each image to suit it, the first as working copies, the second as views of
 * the stored rows where the type already fits. On the way out, NewBlankImage allocates and
 * describes the block, and NewImage adds the pixels. The form filled in on reading has to be
 * passed on unchanged to packing, since it decides the bit count and table of the result.
 */
#include "libs/ostimar/merge/MergeImages.h"

#include "libs/ostimar/Allocator.h"

#include <opencv2/imgproc.hpp>

#include <cstring>

namespace ostimar::merge {

namespace {

std::uint32_t ReadU32(const void* block, std::size_t offset)
{
    // Copying the bytes works at any alignment, which a cast to a 32-bit pointer would not.
    std::uint32_t v = 0;
    std::memcpy(&v, static_cast<const unsigned char*>(block) + offset, 4);
    return v;
}

bool Mergeable(PixelForm form)
{
    return form == PixelForm::Grey8 || form == PixelForm::Palette8 || form == PixelForm::Rgb24 ||
           form == PixelForm::Deep;
}

// The colours of an 8-bit image with any table; indices past the table are black.
cv::Mat ThroughTable(const void* block, const PixelLayout& layout, const cv::Mat& indices)
{
    const std::size_t headerSize = ReadU32(block, 0);
    // The table fills the gap between header and pixels, four bytes an entry: a 40-byte header
    // with pixels at 1064 gives 1024 / 4 = 256 entries.
    const std::size_t entries = (layout.pixelOffset - headerSize) / 4;
    const auto* table = static_cast<const unsigned char*>(block) + headerSize;
    cv::Vec3b lookup[256] = {};
    // The fourth byte of an entry is dropped and the order of the other three is kept. Stopping at
    // 256 keeps a longer gap from overrunning the lookup.
    for (std::size_t i = 0; i < entries && i < 256; ++i)
        lookup[i] = cv::Vec3b(table[4 * i], table[4 * i + 1], table[4 * i + 2]);
    cv::Mat colours(indices.size(), CV_8UC3);
    for (int y = 0; y < indices.rows; ++y) {
        const std::uint8_t* s = indices.ptr<std::uint8_t>(y);
        auto* d = colours.ptr<cv::Vec3b>(y);
        for (int x = 0; x < indices.cols; ++x)
            d[x] = lookup[s[x]];
    }
    return colours;
}

// The layouts of a set of merge inputs and the form they share; false for fewer
// than two images, an image of another form, or mixed bit counts.
bool ReadForm(BITMAPINFOHEADER* const* images, std::int32_t count, std::vector<PixelLayout>& layouts,
              MergeForm& form)
{
    if (!images || count < 2)
        return false;
    layouts.assign(static_cast<std::size_t>(count), PixelLayout{});
    bool allGrey = true;
    for (std::int32_t i = 0; i < count; ++i) {
        PixelLayout& layout = layouts[std::size_t(i)];
        // The first image is compared with itself, so its own layout must be read before the bit
        // count test; the order of the conditions ensures that.
        if (!ReadLayout(images[i], layout) || !Mergeable(layout.form) || layout.bitCount != layouts[0].bitCount)
            return false;
        allGrey = allGrey && layout.form == PixelForm::Grey8;
    }
    // One 8-bit image without the grey table turns the whole set to colour: grey plus palette
    // gives 24 bits, all grey stays at 8, and other bit counts pass through.
    form.bitCount = layouts[0].bitCount == 8 && !allGrey ? 24 : layouts[0].bitCount;
    form.grey = allGrey;
    form.maxLevel = layouts[0].maxLevel;
    return true;
}

// A working copy of one input, top row first: its stored pixels, read through
// its table or widened to colour where the set asks for it.
cv::Mat LoadInput(const void* image, const PixelLayout& layout, const MergeForm& form)
{
    cv::Mat m = LoadPixels(image, layout);
    if (m.empty())
        return m;
    if (layout.form == PixelForm::Palette8)
        m = ThroughTable(image, layout, m);
    else if (layout.form == PixelForm::Grey8 && !form.grey)
        cv::cvtColor(m, m, cv::COLOR_GRAY2BGR);
    return m;
}

} // namespace

bool LoadInputs(BITMAPINFOHEADER* const* images, std::int32_t count, std::vector<cv::Mat>& pixels,
                MergeForm& form)
{
    std::vector<PixelLayout> layouts;
    if (!ReadForm(images, count, layouts, form))
        return false;
    // Reached only once the form is accepted, so a refused set leaves the caller's vector as it
    // was. A load that fails later leaves the inputs before it in place.
    pixels.clear();
    for (std::int32_t i = 0; i < count; ++i) {
        cv::Mat m = LoadInput(images[i], layouts[std::size_t(i)], form);
        if (m.empty())
            return false;
        pixels.push_back(std::move(m));
    }
    return true;
}

bool ReadInputs(BITMAPINFOHEADER* const* images, std::int32_t count, std::vector<InputRows>& inputs,
                MergeForm& form)
{
    std::vector<PixelLayout> layouts;
    if (!ReadForm(images, count, layouts, form))
        return false;
    inputs.clear();
    for (std::int32_t i = 0; i < count; ++i) {
        const PixelLayout& layout = layouts[std::size_t(i)];
        InputRows input;
        // -1 marks an input that needs converting. The test below is for >= 0 because CV_8UC1 is
        // itself 0.
        const int stored = layout.form == PixelForm::Rgb24 ? CV_8UC3
                           : layout.form == PixelForm::Deep ? CV_16UC3
                           : layout.form == PixelForm::Grey8 && form.grey ? CV_8UC1
                                                                           : -1;
        if (stored >= 0) {
            // This matrix only points into the image and owns nothing, so the image must outlive
            // it. Passing the stride makes OpenCV step over the row padding.
            input.pixels = cv::Mat(layout.height, layout.width, stored,
                                   reinterpret_cast<unsigned char*>(images[i]) + layout.pixelOffset, layout.stride);
            input.bottomRowFirst = true;
        } else {
            // LoadInput gives the top row first, so bottomRowFirst keeps its default of false.
            input.pixels = LoadInput(images[i], layout, form);
            if (input.pixels.empty())
                return false;
        }
        inputs.push_back(std::move(input));
    }
    return true;
}

unsigned char* NewBlankImage(const void* firstInput, int width, int height, const MergeForm& form, PixelLayout& layout)
{
    const std::uint16_t bitCount = form.grey ? 8 : form.bitCount;
    // Any bit count other than 8 and 24 takes 48 bits of storage a pixel, while the header still
    // records the form's own bit count.
    const std::size_t storageBits = bitCount == 8 ? 8 : bitCount == 24 ? 24 : 48;
    const std::size_t rowBytes = std::size_t(width) * storageBits / 8;
    // Rows are rounded up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
    // = 4 words, so 16 bytes with one of padding.
    const std::size_t stride = ((std::size_t(width) * storageBits + 31) / 32) * 4;
    const std::size_t pixelBytes = stride * std::size_t(height);
    const std::size_t tableBytes = bitCount == 8 ? 1024 : 0;
    // Keeps header, table and pixels together within 32 bits, so the narrowing of pixelBytes to
    // the header's size field loses nothing.
    if (pixelBytes > 0xFFFFFFFFu - 40 - tableBytes)
        return nullptr;
    auto* block = static_cast<unsigned char*>(AllocateImage(40 + tableBytes + pixelBytes));
    if (!block)
        return nullptr;
    // The first input's header keeps its resolution; the rest describes the result.
    std::memcpy(block, firstInput, 40);
    const std::uint32_t headerSize = 40, compression = 0, imageSize = std::uint32_t(pixelBytes),
                        colours = bitCount == 8 ? 256 : 0;
    const std::uint16_t planes = 1;
    std::memcpy(block + 0, &headerSize, 4);
    std::memcpy(block + 4, &width, 4);
    std::memcpy(block + 8, &height, 4);
    std::memcpy(block + 12, &planes, 2);
    std::memcpy(block + 14, &bitCount, 2);
    std::memcpy(block + 16, &compression, 4);
    std::memcpy(block + 20, &imageSize, 4);
    std::memcpy(block + 32, &colours, 4);
    std::memcpy(block + 36, &colours, 4);
    for (std::uint32_t i = 0; i < colours; ++i) {
        unsigned char* e = block + 40 + 4 * i;
        e[0] = e[1] = e[2] = std::uint8_t(i);
        e[3] = 0;
    }
    // Must follow the header and table writes, because the layout is read back from them. It gives
    // the caller the pixel offset and stride.
    const bool readable = ReadLayout(block, layout);
    CV_Assert(readable);
    // Only the row padding is cleared: the pixels are all written by the caller.
    if (stride > rowBytes)
        for (int y = 0; y < height; ++y)
            std::memset(block + layout.pixelOffset + stride * std::size_t(y) + rowBytes, 0, stride - rowBytes);
    return block;
}

BITMAPINFOHEADER* NewImage(const void* firstInput, const cv::Mat& pixels, const MergeForm& form)
{
    PixelLayout layout;
    unsigned char* block = NewBlankImage(firstInput, pixels.cols, pixels.rows, form, layout);
    if (!block)
        return nullptr;
    // Relies on the matrix type matching the form, as the layout was made from the form and only
    // the size came from the matrix.
    StorePixels(pixels, block, layout);
    return reinterpret_cast<BITMAPINFOHEADER*>(block);
}

} // namespace ostimar::merge
