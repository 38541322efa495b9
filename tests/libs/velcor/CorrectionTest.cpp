// Dark-field and flat-field correction by the library: capture with progress,
// switching, and the files.

#include "tests/libs/velcor/VelcorTestSupport.h"

#include "libs/velcor/correction/FieldCorrection.h"
#include "platform/Messages.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace velcor_test;

namespace {

// Drives dark-field and flat-field correction from capture to file and back. Two tests open a
// simulated camera through the library's C calls and follow it by its notices: capture progress
// arrives in the `frame` log, new frames and camera or bridge events in the `view` log. The last
// test works on FieldCorrection directly with small hand-made pictures. The opening helper returns
// its handle even when the start fails or the wait runs out, so a null check proves only that the
// device was created. Whoever gets the handle must free it.
HVELCOR CorrectionOpenSimulated(NoticeLog& frame, NoticeLog& view, const char16_t* key)
{
    std::u16string path = std::u16string(u"sim:vid_5a50&pid_0100#") + key, name = u"sim";
    VelcorSourceDesc desc{path.data(), name.data(), VELCOR_KIND_VIDEO_CLASS, 0, nullptr};
    HVELCOR h = velcor_device(&frame, &view, &desc);
    if (h && velcor_start(h, nullptr) == 0)
        WaitUntil([&] { return velcor_fsource(h) != 0; });
    return h;
}

// Averages every byte of the bitmap, row padding included, so it suits 8-bit samples. The height
// must be positive: zero would divide by zero, and a negative one would turn into a huge count.
double MeanSample(const PackedDib* dib)
{
    const std::uint8_t* bits = DibBits(dib);
    double sum = 0;
    const std::size_t n = DibStride(dib) * std::size_t(dib->biHeight);
    for (std::size_t i = 0; i < n; ++i)
        sum += bits[i];
    return sum / double(n);
}

TEST(Correction, DarkFieldCapturesWithProgressCorrectsAndTravelsAsBitmap)
{
    QTemporaryDir dir;
    NoticeLog frame, view;
    HVELCOR h = CorrectionOpenSimulated(frame, view, u"uvc");
    ASSERT_TRUE(h);
    EXPECT_FALSE(velcor_has_dfc(h));
    EXPECT_LT(velcor_dfc_enable(h, 1), 0); // nothing to switch on yet

    // The pattern itself is the "dark" frame here, so the corrected video is
    // almost black.
    ASSERT_EQ(velcor_dfc_once(h, 3), 0);
    // A notice with lParam 0 ends the capture; until then lParam carries the number of frames
    // asked for.
    ASSERT_TRUE(WaitUntil([&] {
        const Notice* n = frame.Last(wm::CaptureDarkFieldProgress);
        return n && n->lParam == 0;
    }));
    std::vector<std::pair<WPARAM, LPARAM>> progress;
    for (const Notice& n : frame.notices)
        if (n.id == wm::CaptureDarkFieldProgress)
            progress.emplace_back(n.wParam, n.lParam);
    // wParam counts the frames taken. The whole list is compared, so a repeated or lost notice
    // fails as well.
    const std::vector<std::pair<WPARAM, LPARAM>> expected{{1, 3}, {2, 3}, {3, 3}, {3, 0}};
    EXPECT_EQ(progress, expected);
    ASSERT_TRUE(WaitUntil([&] { return view.Last(wm::CaptureCameraEvent) != nullptr; }));
    EXPECT_EQ(view.Last(wm::CaptureCameraEvent)->wParam, WPARAM(VELCOR_EVENT_DARK_FIELD));
    EXPECT_TRUE(velcor_has_dfc(h));
    EXPECT_TRUE(velcor_is_dfc(h));

    const int shown = int(view.Count(wm::CaptureNewFrame));
    // Two further frames are awaited, since the first may have been under way before the
    // correction came on: with 5 shown, the wait ends at 7.
    ASSERT_TRUE(WaitUntil([&] { return view.Count(wm::CaptureNewFrame) > shown + 1; }));
    DibHandle corrected = Grab(h);
    ASSERT_TRUE(corrected);
    EXPECT_LT(MeanSample(corrected.get()), 12.0);
    // Switching off keeps the captured field, which the export below still needs.
    ASSERT_EQ(velcor_dfc_enable(h, 0), 0);
    EXPECT_FALSE(velcor_is_dfc(h));
    EXPECT_TRUE(velcor_has_dfc(h));

    const QString bmp = dir.filePath("dark.bmp");
    const std::u16string bmpPath = bmp.toStdU16String();
    ASSERT_EQ(velcor_dfc_export(h, bmpPath.c_str()), 0);
    QFile exported(bmp);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QByteArray head = exported.read(54);
    EXPECT_TRUE(head.startsWith("BM"));
    // 54 bytes of headers, then 1920 bytes a row times 480 rows: 921654 in all.
    EXPECT_EQ(exported.size(), 54 + DibStride(640, 24) * 480);
    EXPECT_EQ(velcor_dfc_import(h, bmpPath.c_str()), 0);
    velcor_free(h);

    // Another camera of another size refuses that file as not fitting.
    NoticeLog frame2, view2;
    HVELCOR other = CorrectionOpenSimulated(frame2, view2, u"fbs");
    ASSERT_TRUE(other);
    ASSERT_EQ(velcor_put_esize(other, 1, 0, nullptr), 0); // 1280 x 720
    ASSERT_TRUE(WaitUntil([&] {
        int w = 0, hh = 0;
        return velcor_video_size(other, &w, &hh) && w == 1280 && view2.Count(wm::CaptureNewFrame) > 0 &&
               velcor_can_grab(other, 0);
    }));
    // The reported size can change before the frames do, so a grabbed picture must show the new
    // width too.
    ASSERT_TRUE(WaitUntil([&] {
        DibHandle d = Grab(other);
        return d && d->biWidth == 1280;
    }));
    EXPECT_EQ(velcor_dfc_import(other, bmpPath.c_str()), E_INVALIDARG);
    const std::u16string missing = dir.filePath("missing.bmp").toStdU16String();
    // A missing file fails with a different code, which lets a caller tell it from a field of the
    // wrong size.
    EXPECT_LT(velcor_dfc_import(other, missing.c_str()), 0);
    EXPECT_NE(velcor_dfc_import(other, missing.c_str()), E_INVALIDARG);
    velcor_free(other);
}

TEST(Correction, SamBridgeFlatFieldRunsThroughItsStateWord)
{
    QTemporaryDir dir;
    NoticeLog frame, view;
    HVELCOR h = CorrectionOpenSimulated(frame, view, u"sam");
    ASSERT_TRUE(h);
    std::int32_t state = -1;
    ASSERT_EQ(velcor_get_sam(h, 23, &state), 0);
    EXPECT_EQ(state & 0xFF, 0);
    ASSERT_EQ(velcor_put_sam(h, 23, std::int32_t(4u | 0xFF000000u)), 0);
    ASSERT_EQ(velcor_put_sam(h, 24, 1), 0);
    // Done means low byte 1 and an upper half of zero: 0x00000001 ends the wait, 0x00020001 does
    // not.
    ASSERT_TRUE(WaitUntil([&] {
        std::int32_t s = 0;
        velcor_get_sam(h, 23, &s);
        return (s & 0xFF) == 1 && (s >> 16) == 0;
    }));
    EXPECT_TRUE(velcor_has_ffc(h));
    ASSERT_TRUE(WaitUntil([&] {
        const Notice* n = frame.Last(wm::CaptureFlatFieldProgress);
        return n && n->lParam == 0;
    }));
    ASSERT_TRUE(WaitUntil([&] { return view.Count(wm::CaptureBridgeNotify) > 0; }));
    EXPECT_EQ(view.Last(wm::CaptureBridgeNotify)->wParam & 0x2, 0x2u);
    ASSERT_EQ(velcor_put_sam(h, 23, 0), 0);
    velcor_get_sam(h, 23, &state);
    // Off with a field held reads 2, unlike the 0 read before the capture.
    EXPECT_EQ(state & 0xFF, 2);

    // The ".ffc" file goes out and back; a damaged one is refused.
    const QString ffc = dir.filePath("flat.ffc");
    const std::u16string path = ffc.toStdU16String();
    ASSERT_EQ(velcor_ffc_export(h, path.c_str()), 0);
    ASSERT_EQ(velcor_ffc_import(h, path.c_str()), 0);
    QFile file(ffc);
    // ReadWrite keeps the contents; WriteOnly alone would empty the file, and the import would
    // then fail for another reason.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(100);
    file.write("damage");
    file.close();
    EXPECT_LT(velcor_ffc_import(h, path.c_str()), 0);
    // The refused import leaves the earlier field in place.
    EXPECT_TRUE(velcor_has_ffc(h));
    velcor_free(h);
}

TEST(Correction, FlatFieldEvensOutAnUnevenBackground)
{
    velcor::FieldCorrection flat(velcor::FieldCorrection::Kind::Flat);
    velcor::Picture uneven(4, 2, 8);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 3; ++c)
                uneven.Row(y)[x * 3 + c] = std::uint8_t(x < 2 ? 100 : 200);
    flat.BeginCapture(1);
    EXPECT_TRUE(flat.Accumulate(uneven).finished);
    velcor::Picture sample(4, 2, 8);
    std::memcpy(sample.Data(), uneven.Data(), uneven.Bytes());
    // Each sample is scaled by mean over background: 100 * 150 / 100 and 200 * 150 / 200 both give
    // 150.
    flat.Apply(sample);
    // The mean of the background is 150 everywhere after correction.
    for (int x = 0; x < 4; ++x)
        EXPECT_NEAR(sample.Row(0)[x * 3], 150, 1) << "x " << x;
    // Data of another size is kept but not applied.
    velcor::Picture other(2, 2, 8);
    std::memset(other.Data(), 77, other.Bytes());
    flat.Apply(other);
    // Had the field been applied, 77 would have become about 115.
    EXPECT_EQ(other.Row(0)[0], 77);
}

} // namespace
