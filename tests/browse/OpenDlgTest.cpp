// File > Open's preview panel, offscreen: the fields and the picture of the file
// under the cursor, the "Preview" switch and its memory, folder changes, and the
// reader each edition uses.

#include "core/BrandInfo.h"
#include "browse/BitmapPreview.h"
#include "imagefiles/fits/FitsWriter.h"
#include "browse/OpenDlg.h"
#include "libs/parlo/parlo.h"
#include "libs/tessaro/Tessaro.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

// A picture of one colour (B, G, R).
DibHandle Plain(int width, int height, std::uint8_t b, std::uint8_t g, std::uint8_t r)
{
    // With 24 bits a pixel each pixel takes three bytes, which is why the loop below steps by 3 *
    // x: pixel 5 starts at byte 15 of its row.
    DibHandle image(DibCreate(width, height, 24));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = DibRow(image.get(), y) + 3 * x;
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
    return image;
}

QColor CentreOf(QWidget* widget)
{
    // Samples what the widget really paints, not the image it holds, so an empty panel can be
    // checked too. The indexes come from the widget's logical size, which matches the grabbed
    // pixels at a device pixel ratio of 1.
    return widget->grab().toImage().pixelColor(widget->width() / 2, widget->height() / 2);
}

bool Near(const QColor& c, int r, int g, int b)
{
    // JPEG coding and scaling shift colours slightly, so each channel may be off by 8: an expected
    // 200 accepts 192 to 208. The order here is R, G, B, the reverse of Plain.
    return std::abs(c.red() - r) <= 8 && std::abs(c.green() - g) <= 8 && std::abs(c.blue() - b) <= 8;
}

class OpenDlgTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        // The switch is kept in the profile and one test turns it off, so each test starts from a
        // stored 1 whatever ran before it.
        AppProfile().WriteInt("Settings", "Preview", 1);
        ASSERT_TRUE(dir.isValid());
        jpeg = dir.filePath("wide.jpg");
        ImageFileInfo info;
        ClearImageFileInfo(info);
        // Red, as the bytes go B, G, R. The 4:3 shape matters to the pixel checks, which expect
        // bars above and below the picture.
        DibHandle picture = Plain(1024, 768, 0, 0, 200);
        ASSERT_EQ(Tessaro_Save(jpeg, picture.get(), &info), 1);
        text = dir.filePath("notes.txt");
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no picture");
    }

    QTemporaryDir dir;
    QString jpeg;
    QString text;
};

TEST_F(OpenDlgTest, ShowsTheFileUnderTheCursorOrTheCross)
{
    COpenDlg dlg(false);
    dlg.setDirectory(dir.path());
    dlg.show();
    EXPECT_TRUE(dlg.PreviewEnabled());
    auto* check = dlg.findChild<QCheckBox*>(QString::number(COpenDlg::kPreviewCheckId));
    ASSERT_TRUE(check);
    EXPECT_EQ(check->text(), "Preview");
    EXPECT_TRUE(check->isChecked());

    // Calls the handler directly instead of moving the cursor in the file list, so the outcome
    // doesn't depend on when the list has read the folder.
    dlg.OnFileNameChange(jpeg);
    EXPECT_EQ(dlg.CurrentFileText(), jpeg);
    EXPECT_EQ(dlg.WidthText(), "1024");
    EXPECT_EQ(dlg.HeightText(), "768");
    ASSERT_NE(dlg.Preview()->Image(), nullptr);
    const QImage shot = dlg.Preview()->grab().toImage();
    const int cw = shot.width();
    const int ch = shot.height();
    EXPECT_TRUE(Near(shot.pixelColor(cw / 2, ch / 2), 200, 0, 0));
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::black));            // the frame
    // Row 1 and column 1 lie just inside the black frame. White at the top and red at the left
    // mean the picture was fitted to the width: a panel 200 wide would need only 150 rows for it.
    EXPECT_TRUE(Near(shot.pixelColor(cw / 2, 1), 255, 255, 255));    // above a wide picture: white
    EXPECT_TRUE(Near(shot.pixelColor(1, ch / 2), 200, 0, 0));        // it spans the width

    for (const QString& path : {text, dir.path(), QString()}) {
        // The picture is loaded again in every round; otherwise the second and third paths would
        // pass on a panel that the first had already cleared.
        dlg.OnFileNameChange(jpeg);
        dlg.OnFileNameChange(path);
        EXPECT_EQ(dlg.Preview()->Image(), nullptr) << path.toStdString();
        EXPECT_EQ(dlg.CurrentFileText(), "");
        EXPECT_EQ(dlg.WidthText(), "");
        EXPECT_EQ(dlg.HeightText(), "");
        EXPECT_TRUE(Near(CentreOf(dlg.Preview()), 0, 0, 255)) << path.toStdString();
    }

    // Entering another folder clears the panel.
    dlg.OnFileNameChange(jpeg);
    QTemporaryDir other;
    dlg.setDirectory(other.path());
    emit dlg.directoryEntered(other.path());   // what a double click on a folder sends
    EXPECT_EQ(dlg.Preview()->Image(), nullptr);
    EXPECT_EQ(dlg.WidthText(), "");
}

TEST_F(OpenDlgTest, TheSwitchClearsAtOnceAndIsRemembered)
{
    {
        // This dialog is destroyed at the end of the block, so the next one can learn the switch's
        // state from the profile only.
        COpenDlg dlg(false);
        dlg.show();
        dlg.OnFileNameChange(jpeg);
        ASSERT_EQ(dlg.WidthText(), "1024");
        auto* check = dlg.findChild<QCheckBox*>(QString::number(COpenDlg::kPreviewCheckId));
        check->click();
        EXPECT_FALSE(dlg.PreviewEnabled());
        EXPECT_EQ(dlg.Preview()->Image(), nullptr);
        EXPECT_EQ(dlg.WidthText(), "");
        // The default passed here is 1, the opposite of the expected value, so an entry that was
        // never written fails the check.
        EXPECT_EQ(AppProfile().GetInt("Settings", "Preview", 1), 0);
    }
    COpenDlg dlg(false);
    dlg.show();
    EXPECT_FALSE(dlg.PreviewEnabled());
    EXPECT_FALSE(dlg.findChild<QCheckBox*>(QString::number(COpenDlg::kPreviewCheckId))->isChecked());
    // With the switch off no image is loaded, but the path is kept: the click further down shows
    // 1024 without another OnFileNameChange.
    dlg.OnFileNameChange(jpeg);
    EXPECT_EQ(dlg.Preview()->Image(), nullptr);
    // Switched on again, the file under the cursor shows at once.
    dlg.findChild<QCheckBox*>(QString::number(COpenDlg::kPreviewCheckId))->click();
    EXPECT_EQ(dlg.WidthText(), "1024");
    EXPECT_EQ(AppProfile().GetInt("Settings", "Preview", 0), 1);
}

TEST_F(OpenDlgTest, EachEditionPicksItsReader)
{
    // A JPEG in disguise: only the image-file library reads it.
    const QString ser = dir.filePath("video.ser");
    ASSERT_TRUE(QFile::copy(jpeg, ser));
    const QString fits = dir.filePath("sky.fits");
    DibHandle sky = Plain(300, 200, 0, 180, 0);
    FitsWriteOptions options;
    options.cameraModel = options.observationDate = options.fileDate = options.objectName = "";
    options.sensorTemperature = options.sensorSetPoint = options.imageType = "";
    options.binning = 1;
    ASSERT_EQ(WriteFitsImage(fits, sky.get(), options), 0);

    struct Case
    {
        bool astronomy;
        QString path;
        QString width;
    };
    const Case cases[] = {
        {false, ser, "1024"},
        {true, ser, ""},   // the SER reader's first frame; no SER reader yet
        {true, fits, "300"},
    };
    // The edition is fixed by the constructor, so each case needs its own dialog, which also
    // starts with an empty panel.
    for (const Case& c : cases) {
        COpenDlg dlg(c.astronomy);
        dlg.show();
        dlg.OnFileNameChange(c.path);
        EXPECT_EQ(dlg.WidthText(), c.width) << c.astronomy << " " << c.path.toStdString();
    }
    COpenDlg dlg(true);
    dlg.show();
    dlg.OnFileNameChange(fits);
    EXPECT_EQ(dlg.HeightText(), "200");
    EXPECT_TRUE(Near(CentreOf(dlg.Preview()), 0, 180, 0));
}

} // namespace
