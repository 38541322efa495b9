// The watermark dialog over a simulated video-class camera: what it hands to the
// capture library, what it refuses and what it stores.

#include "ViewFixtures.h"

#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "ui/ThemedControls.h"
#include "view/LiveViewPart.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"
#include "view/WatermarkDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

const QString kSection = QStringLiteral("Water");
// The tests read the stored transparency back through this section and entry, so both must match,
// letter for letter, what the dialog writes.
const QString kEntry = QStringLiteral("Transparnet");

// Gives each test a live frame on a started camera, a temporary directory for its files and a
// message handler that records texts instead of showing boxes.
class WatermarkDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        live = new CVideoFrame(main.settings);
        main.Add(live, QSize(640, 480));
        // The descriptor holds bare pointers into these two strings, so they have to live at least
        // until velcor_device has returned.
        std::u16string path = u"sim:vid_5a50&pid_0100#his60", name = u"sim";
        VelcorSourceDesc desc{path.data(), name.data(), VELCOR_KIND_VIDEO_CLASS, 0, nullptr};
        HVELCOR capture = velcor_device(&sink, &sink, &desc);
        ASSERT_TRUE(capture);
        ASSERT_EQ(velcor_start(capture, nullptr), 0);
        live->SetCaptureHandle(capture);
        live->SetLiveSource(VELCOR_KIND_VIDEO_CLASS, 0, 0);
        std::int32_t width = 0, height = 0;
        velcor_video_size(capture, &width, &height);
        // The size the library reports is copied into the live geometry before the view is told to
        // update from it.
        live->View()->Live()->Geometry().videoWidth = width;
        live->View()->Live()->Geometry().videoHeight = height;
        live->View()->UpdateAfterImageChange(CScopeView::UpdateGeometry);
        ProcessEvents();
        // Answering at once keeps a refusal from blocking the test in a modal box.
        previous = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            boxes.push_back(request.text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it must be gone before the fixture is.
        SetMessageBoxHandler(previous);
        // The profile outlasts a single test; putting 50 back keeps a value stored by one test
        // from reaching the next.
        AppProfile().WriteInt(kSection, kEntry, 50);
    }
    HVELCOR Capture() const { return live->CaptureHandle(); }
    QSize Picture() const { return live->View()->Live()->PictureSize(); }

    // Writes a bitmap file of one colour (24 bits) and returns its path.
    // With a key colour the top-left pixel takes it.
    QString WriteBitmap(const QString& name, int width, int height, QRgb colour, QRgb key = 0xFFFFFFFF)
    {
        QImage image(width, height, QImage::Format_RGB888);
        image.fill(colour);
        // Opaque white, the default, stands for no key colour, so white itself cannot be asked for
        // as the key.
        if (key != 0xFFFFFFFF)
            image.setPixel(0, 0, key);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "BMP"));
        return path;
    }
    // Runs OK with the file and transparency; the dialog's end code (0 while open).
    int RunOk(CWatermarkDlg& dialog, const QString& file, const QString& transparency)
    {
        dialog.show();
        dialog.FileBox()->Edit()->setText(file);
        dialog.TransparencyEdit()->setText(transparency);
        dialog.accept();
        // Read before hide(): afterwards a dialog that refused OK would look the same as one that
        // closed. It was shown first for the same reason.
        const int code = dialog.isVisible() ? 0 : dialog.result();
        dialog.hide();
        return code;
    }
    // The live picture with its overlays at the centre of the displayed image.
    QRgb CentrePixel() const
    {
        const QSize picture = Picture();
        const int w = picture.width(), h = picture.height();
        QImage target(w, h, QImage::Format_RGB32);
        // Magenta marks a pixel that nothing was drawn on; if no picture arrives in time, the
        // caller gets this colour and its comparison with red fails.
        target.fill(Qt::magenta);
        QPainter painter(&target);
        const VelcorRect rect{0, 0, w, h};
        const VelcorDrawRecord record{&rect, &rect, nullptr, w, h, 1, 1, 1};
        // The first frame may still be on its way.
        QElapsedTimer waited;
        waited.start();
        // A return of 1 means try again; events are processed between tries, for five seconds at
        // most.
        while (velcor_draw_gdi(Capture(), &painter, &record) == 1 && waited.elapsed() < 5000)
            ProcessEvents();
        painter.end();
        return target.pixel(w / 2, h / 2);
    }
    QString ErrorText(const QString& name) const
    {
        return parlo_string(QStringLiteral("ids_erropenfile")) + QStringLiteral(": ") + name;
    }

    QTemporaryDir dir;
    TestMainWindow main;
    // Serves as both of the first two arguments of velcor_device.
    QObject sink;
    CVideoFrame* live = nullptr;
    MessageBoxHandler previous;
    // Box texts in the order they came. Comparing the whole vector also proves that no further box
    // appeared.
    std::vector<QString> boxes;
};

TEST_F(WatermarkDlgTest, ABitmapReachesTheFramesAndAnEmptyNameClearsIt)
{
    CommandUi ui(ID_SETUP_VIDEO_WATERMARK);
    ASSERT_TRUE(live->RunUpdate(ui));
    EXPECT_TRUE(ui.IsEnabled());

    // The corner is black so that it differs from the red expected at the centre.
    const QString path = WriteBitmap(QStringLiteral("red.bmp"), 64, 48, qRgb(255, 0, 0), qRgb(0, 0, 0));
    CWatermarkDlg dialog(Capture(), Picture(), CWatermarkDlg::StoredTransparency(), &main);
    // The blanks around the path must not keep the file from being found. With transparency 0 the
    // bitmap covers the picture fully, so the centre is pure red rather than a blend.
    EXPECT_EQ(RunOk(dialog, QStringLiteral("  ") + path + QStringLiteral(" "), QStringLiteral("0")), IDOK);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(velcor_water_can(Capture()));
    EXPECT_EQ(CentrePixel(), qRgb(255, 0, 0));
    // The default of -1 tells a missing entry from a stored 0.
    EXPECT_EQ(AppProfile().GetInt(kSection, kEntry, -1), 0);

    // An empty name is no error: the watermark goes, the dialog closes and the new transparency,
    // 20, is stored all the same.
    CWatermarkDlg clear(Capture(), Picture(), 0, &main);
    EXPECT_EQ(RunOk(clear, QString(), QStringLiteral("20")), IDOK);
    EXPECT_FALSE(velcor_water_can(Capture()));
    EXPECT_EQ(AppProfile().GetInt(kSection, kEntry, -1), 20);
}

TEST_F(WatermarkDlgTest, DrawingsGoByNameAndARefusedOneStillClosesTheDialog)
{
    const QString dxf = dir.filePath(QStringLiteral("cross.dxf"));
    QFile file(dxf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The smallest useful drawing, as pairs of group code and value: one line on layer 0 from (0,
    // 0) to (10, 0).
    file.write("0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n0\n0\nENDSEC\n0\nEOF\n");
    file.close();
    CWatermarkDlg dialog(Capture(), Picture(), 50, &main);
    EXPECT_EQ(RunOk(dialog, dxf, QStringLiteral("50")), IDOK);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(velcor_water_can(Capture()));

    // This file is never created. Unlike a missing bitmap, which keeps the dialog open, a drawing
    // that fails gives the same error text but still ends with IDOK and stores the 33.
    const QString dwg = dir.filePath(QStringLiteral("plan.dwg"));
    CWatermarkDlg refused(Capture(), Picture(), 50, &main);
    EXPECT_EQ(RunOk(refused, dwg, QStringLiteral("33")), IDOK);
    EXPECT_EQ(boxes, std::vector<QString>{ErrorText(dwg)});
    EXPECT_EQ(AppProfile().GetInt(kSection, kEntry, -1), 33);
}

TEST_F(WatermarkDlgTest, RefusalsKeepTheDialogOpenOnTheFieldAtFault)
{
    // Saved with a palette, this becomes an 8-bit bitmap: it can be read, but does not have the 24
    // bits the dialog asks for.
    QImage gray(8, 8, QImage::Format_Indexed8);
    gray.setColorCount(256);
    for (int i = 0; i < 256; ++i)
        gray.setColor(i, qRgb(i, i, i));
    gray.fill(7);
    const QString eight = dir.filePath(QStringLiteral("gray.bmp"));
    ASSERT_TRUE(gray.save(eight, "BMP"));
    // A usable bitmap, so that in the rows using it the transparency is the only thing to refuse.
    const QString good = WriteBitmap(QStringLiteral("good.bmp"), 4, 4, qRgb(1, 2, 3));
    const QString missing = dir.filePath(QStringLiteral("missing.bmp"));

    const struct
    {
        QString file;
        QString transparency;
        QString message;
        // The control expected to have the focus after the refusal; 0 leaves the focus unchecked.
        int focus;
    } cases[] = {
        {good, QStringLiteral("x"), parlo_string(QStringLiteral("ids_outofrange")), CWatermarkDlg::kTransparencyId},
        {good, QStringLiteral("-1"), parlo_string(QStringLiteral("ids_outofrange")), CWatermarkDlg::kTransparencyId},
        {eight, QStringLiteral("50"), parlo_string(QStringLiteral("ids_watermarkdlg24bit")), 0},
        {missing, QStringLiteral("50"), ErrorText(missing), CWatermarkDlg::kFileId},
    };
    for (const auto& c : cases) {
        // Cleared for each row, so the comparison below sees this row's box alone.
        boxes.clear();
        CWatermarkDlg dialog(Capture(), Picture(), 50, &main);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        dialog.FileBox()->Edit()->setText(c.file);
        dialog.TransparencyEdit()->setText(c.transparency);
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible()) << c.transparency.toStdString();
        EXPECT_EQ(boxes, std::vector<QString>{c.message});
        QWidget* focus = dialog.focusWidget();
        if (c.focus == CWatermarkDlg::kTransparencyId) {
            EXPECT_EQ(focus, dialog.TransparencyEdit());
        } else if (c.focus == CWatermarkDlg::kFileId) {
            EXPECT_EQ(focus, dialog.FileBox()->Edit());
        }
        dialog.hide();
    }
    // None of the refused rows may have left a watermark on the camera.
    EXPECT_FALSE(velcor_water_can(Capture()));
}

TEST_F(WatermarkDlgTest, AStoredValueAbove99OpensAt99)
{
    // 150 has three digits and the field takes two, so the value has to be brought down to 99
    // before it is shown, not cut to 15.
    AppProfile().WriteInt(kSection, kEntry, 150);
    CWatermarkDlg dialog(Capture(), Picture(), CWatermarkDlg::StoredTransparency(), &main);
    dialog.show();
    EXPECT_EQ(dialog.TransparencyEdit()->text(), QStringLiteral("99"));
    EXPECT_EQ(dialog.TransparencyEdit()->maxLength(), 2);
    dialog.hide();
}

} // namespace
