// The file commands of image and live windows in the program as start-up
// assembles it: Browse Folder and the file's properties act on the file a window
// shows, so an untitled image has neither and of the live windows only one that
// plays a video file shows that file's properties.
// (An image window's file: ViewProgramTest.BrowseAndPropertiesActOnTheImageFile.)

#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "browse/BrowseFrame.h"
#include "browse/BrowsePropertiesBox.h"
#include "libs/velcor/velcor.h"
#include "platform/CommandRouter.h"
#include "platform/ShellOpen.h"
#include "platform/ooxml/OoxmlPackage.h"
#include "platform/ooxml/OpenWithDesktop.h"
#include "res/CommandIds.h"
#include "tests/libs/velcor/VelcorTestSupport.h"
#include "tests/support/ProgramFixture.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/VideoFrame.h"
#include "view/LiveViewPart.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

namespace {

class ViewFileCommandsProgramTest : public OrdinaryProgramTest
{
protected:
    static bool Enabled(CScopeView* view, UINT id)
    {
        CommandUi ui(id);
        view->RunUpdate(ui);
        return ui.IsEnabled();
    }
    static QList<CBrowsePropertiesBox*> PropertiesBoxes()
    {
        QList<CBrowsePropertiesBox*> boxes;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<CBrowsePropertiesBox*>(widget); box && box->isVisible())
                boxes << box;
        return boxes;
    }
    static void CloseBoxes()
    {
        for (CBrowsePropertiesBox* box : PropertiesBoxes())
            box->close();
        ProcessEvents();
    }
    static bool Browsing()
    {
        for (QMdiSubWindow* child : Program::MainFrame().MdiClient()->subWindowList())
            if (qobject_cast<CBrowseFrame*>(child->widget()))
                return true;
        return false;
    }
    static CScopeView* ActiveView()
    {
        QMdiSubWindow* active = Program::MainFrame().MdiClient()->activeSubWindow();
        auto* frame = active ? qobject_cast<CScopeFrame*>(active->widget()) : nullptr;
        return frame ? frame->View() : nullptr;
    }
};

TEST_F(ViewFileCommandsProgramTest, AnUntitledImageHasNoFolderNorProperties)
{
    QImage picture(16, 8, QImage::Format_RGB888);
    picture.fill(Qt::darkCyan);
    QApplication::clipboard()->setImage(picture);
    ASSERT_TRUE(Program::Trigger(ID_FILE_PASTE_AS_NEW));
    ProcessEvents();
    CScopeView* view = ActiveView();
    ASSERT_TRUE(view && view->Document()->Image());
    ASSERT_GT(view->Document()->UntitledNumber(), 0u) << view->Document()->Path().toStdString();

    EXPECT_FALSE(Enabled(view, ID_FILE_BROWSE_FOLDER));
    EXPECT_FALSE(Enabled(view, ID_IMAGE_FILE_PROPERTIES));
    view->RunCommand(ID_FILE_BROWSE_FOLDER);
    view->RunCommand(ID_IMAGE_FILE_PROPERTIES);
    ProcessEvents(50);
    EXPECT_FALSE(Browsing()) << "a browse window for an untitled image";
    EXPECT_TRUE(PropertiesBoxes().isEmpty());
}

TEST_F(ViewFileCommandsProgramTest, OfTheLiveWindowsOnlyOnePlayingAVideoFileShowsItsProperties)
{
    // A camera: no file, no folder, no properties.
    CVideoFrame* camera = Program::OpenCamera(VELCOR_KIND_CAMERA_SDK);
    ASSERT_TRUE(camera);
    for (UINT id : {ID_IMAGE_FILE_PROPERTIES, ID_FILE_BROWSE_FOLDER})
        EXPECT_FALSE(Enabled(camera->View(), id)) << id;
    camera->View()->RunCommand(ID_IMAGE_FILE_PROPERTIES);
    camera->View()->RunCommand(ID_FILE_BROWSE_FOLDER);
    ProcessEvents(50);
    EXPECT_TRUE(PropertiesBoxes().isEmpty());
    EXPECT_FALSE(Browsing());
    Program::CloseAllWindows();
    ASSERT_TRUE(WaitUntil([] { return Program::LiveWindow() == nullptr; }));

    // A video file, opened through File > Open Video as a user does.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("run.avi"));
    ASSERT_TRUE(velcor_test::MakePatternVideo(path, 160, 120, 20, 10, {"-c:v", "ffv1"}));
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    ASSERT_TRUE(Program::Trigger(ID_FILE_OPEN_VIDEO));
    ASSERT_TRUE(Program::WaitForLiveVideo());
    CVideoFrame* video = Program::LiveWindow();
    ASSERT_TRUE(video);
    CScopeView* view = video->View();
    EXPECT_TRUE(Enabled(view, ID_IMAGE_FILE_PROPERTIES));
    // Browsing goes by the view's own path, which a live window has not.
    EXPECT_FALSE(Enabled(view, ID_FILE_BROWSE_FOLDER));
    view->RunCommand(ID_FILE_BROWSE_FOLDER);
    view->RunCommand(ID_IMAGE_FILE_PROPERTIES);
    ProcessEvents(50);
    EXPECT_FALSE(Browsing());
    const QList<CBrowsePropertiesBox*> boxes = PropertiesBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->windowTitle(), QStringLiteral("run.avi"));
    auto* shownFolder = boxes[0]->findChild<QLabel*>(QStringLiteral("folder"));
    ASSERT_TRUE(shownFolder);
    EXPECT_EQ(QFileInfo(shownFolder->text()).canonicalFilePath(), QFileInfo(folder.path()).canonicalFilePath());
    CloseBoxes();
}

// File > Current Report on the live camera: offered while the camera gives frames,
// and the report it fills holds the live picture.
TEST_F(ViewFileCommandsProgramTest, ACurrentReportOfTheLiveCameraHoldsItsPicture)
{
    QStringList opened;
    const ShellOpenHandler previousOpen = SetShellOpenHandler([&opened](const QString& path) {
        opened << path;
        return true;
    });
    const MimeDefaultQuery previousQuery =
        SetMimeDefaultQuery([](const QString&) { return QStringLiteral("office.desktop"); });
    const auto restore = qScopeGuard([&] {
        SetShellOpenHandler(previousOpen);
        SetMimeDefaultQuery(previousQuery);
        for (const QString& path : opened)
            QFile::remove(path);
    });

    CVideoFrame* camera = Program::OpenCamera(VELCOR_KIND_CAMERA_SDK);
    ASSERT_TRUE(camera);
    ASSERT_TRUE(WaitUntil([] { return Program::IsEnabled(ID_MEASURE_REPORT); }));
    ASSERT_TRUE(Program::Trigger(ID_MEASURE_REPORT));
    ASSERT_EQ(opened.size(), 1);
    OoxmlPackage report;
    ASSERT_TRUE(report.Open(opened.front()));
    const std::optional<QByteArray> png = report.ReadPart(QStringLiteral("word/media/report1.png"));
    ASSERT_TRUE(png);
    const QImage picture = QImage::fromData(*png, "PNG").convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(picture.size(), QSize(LivePicture().ImageWidth(), LivePicture().ImageHeight()));

    // The picture is the live frame: the scene stands still, so a frame grabbed
    // now shows the same picture. The automatic exposure may still move the level
    // between the two, so the two are compared by their correlation, which a
    // change of brightness leaves alone and a wrong or empty picture does not.
    DibHandle frame(camera->GrabLiveFrame(false, 0, nullptr, nullptr, false));
    ASSERT_TRUE(frame);
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0, n = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const uchar* shown = picture.constScanLine(y);
        const std::uint8_t* grabbed = DibRow(frame.get(), y);
        for (int x = 0; x < picture.width(); ++x)
            for (int c = 0; c < 3; ++c) { // RGB against B, G, R
                const double a = shown[3 * x + c], b = grabbed[3 * x + 2 - c];
                sa += a, sb += b, saa += a * a, sbb += b * b, sab += a * b, n += 1;
            }
    }
    const double covariance = sab / n - (sa / n) * (sb / n);
    const double spread = std::sqrt((saa / n - (sa / n) * (sa / n)) * (sbb / n - (sb / n) * (sb / n)));
    ASSERT_GT(spread, 0.0) << "one of the pictures is flat";
    EXPECT_GT(covariance / spread, 0.95);

    // The templates of File > Report are offered as well.
    EXPECT_TRUE(Program::IsEnabled(ID_FILE_REPORT_FIRST));
}

} // namespace
