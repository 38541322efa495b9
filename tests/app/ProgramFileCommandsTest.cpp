// File > Open as the program wires it: disabled while a live picture fills the
// screen, and its dialog's last filter in the user's language.

#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "res/CommandIds.h"
#include "tests/support/ProgramFixture.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

namespace {

class FileOpenTest : public OrdinaryProgramTest
{
};

TEST_F(FileOpenTest, IsDisabledInFullScreen)
{
    CVideoFrame* live = Program::OpenCamera(VELCOR_KIND_CAMERA_SDK);
    ASSERT_TRUE(live);
    ASSERT_TRUE(Program::IsEnabled(ID_FILE_OPEN));
    ASSERT_TRUE(Program::RunCommand(ID_VIEW_FULLSCREEN));
    Program::ProcessEvents();
    ASSERT_TRUE(live->View()->IsFullScreen());
    EXPECT_FALSE(Program::IsEnabled(ID_FILE_OPEN));
    EXPECT_FALSE(Program::RunCommand(ID_FILE_OPEN) && QApplication::activeModalWidget());
    live->View()->ToggleFullScreen();
    Program::ProcessEvents();
    EXPECT_TRUE(Program::IsEnabled(ID_FILE_OPEN));
}

class OpenDialogTest : public ProgramTest
{
};

TEST_P(OpenDialogTest, OffersAllFilesInTheTranslationsText)
{
    QStringList filters;
    QTimer::singleShot(0, [&filters] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            filters = dialog->nameFilters();
            dialog->reject();
        }
    });
    ASSERT_TRUE(Program::Trigger(ID_FILE_OPEN));
    ASSERT_FALSE(filters.isEmpty()) << "File > Open shows no dialog";
    EXPECT_TRUE(filters.last().startsWith(parlo_string(QStringLiteral("ids_allfiles")) + QStringLiteral(" (*.*)")))
        << qPrintable(filters.last());
}

INSTANTIATE_PROGRAM_TEST(OpenDialogTest);

} // namespace
