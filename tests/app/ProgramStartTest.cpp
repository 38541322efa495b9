// The program as its own start-up brings it up, in each edition: the brand file
// beside the program decides the edition, the simulated cameras are listed, and an
// image file opens in a window through the program's own road.

#include "core/BrandInfo.h"
#include "core/CaptureDeviceList.h"
#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "libs/velcor/velcor.h"
#include "res/CommandIds.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WindowOffersSamples.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ViewTools.h"

#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

class ProgramStartTest : public ProgramTest
{
};

TEST_P(ProgramStartTest, ComesUpAsTheEditionOfItsBrandFileWithTheSimulatedCameras)
{
    EXPECT_EQ(Program::App().ProgramEdition(), GetParam());
    EXPECT_EQ(Program::MainFrame().GetEdition(), GetParam());
    // The windows get what the tests that make them without the program give them,
    // and the main window's live frame.
    WindowOffers offers = Program::MainFrame().Offers();
    EXPECT_EQ(offers.liveFrame.get(), &Program::MainFrame().LiveFrame());
    offers.liveFrame = nullptr;
    EXPECT_TRUE(offers == (GetParam() == Edition::Astronomy ? TelescopeWindowOffers() : WindowOffers{}));
    EXPECT_TRUE(Program::MainFrame().isVisible());
    ASSERT_TRUE(theApp.Devices().List().has_value());
    EXPECT_NE(Program::DeviceCommand(VELCOR_KIND_CAMERA_SDK), 0u);
    EXPECT_TRUE(Program::IsEnabled(ID_FILE_OPEN));
}

TEST_P(ProgramStartTest, OpensAnImageFileInAWindowOfItsOwn)
{
    const QString path = TestHome() + "/gradient.png";
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, 128));
    ASSERT_TRUE(image.save(path));

    CScopeFrame* frame = Program::OpenImage(path);
    ASSERT_TRUE(frame);
    ASSERT_TRUE(frame->View());
    EXPECT_TRUE(frame->View()->HasImage());
    EXPECT_EQ(Program::MainFrame().MdiClient()->subWindowList().size(), 1);
    // A tool chosen in one window draws in the next: the views share the program's
    // choice, which its tools fill.
    EXPECT_EQ(&frame->View()->Tools(), &Program::App().Tools());
}

INSTANTIATE_PROGRAM_TEST(ProgramStartTest);

} // namespace
