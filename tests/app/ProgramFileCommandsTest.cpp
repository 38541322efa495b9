// File > Open as the program wires it: disabled while a live picture fills the
// screen, its dialog's last filter in the user's language, and the files it
// opens (only those) at the top of the File menu's recent-file list.

#include "app/RecentFileList.h"
#include "app/ScopeApp.h"
#include "imaging/PackedDib.h"
#include "imaging/TftBitmap.h"
#include "libs/parlo/parlo.h"
#include "libs/tessaro/Tessaro.h"
#include "platform/MessageBox.h"
#include "libs/velcor/velcor.h"
#include "res/CommandIds.h"
#include "tests/support/MsmBlocks.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestEnvironment.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"
#include "view/ViewFullScreen.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QFileDialog>
#include <QTimer>

namespace {

// Drives the open command and the recent-file list through the Program helpers, using small files
// written under TestHome(). The first two fixtures look at the command itself: whether it is
// enabled, and what its modal dialog offers. The last one skips the dialog and opens paths
// directly, then compares the head of the list after each group of opens. Those checks build on
// one another, so the order of the opens is part of the expected result.
class FileOpenTest : public OrdinaryProgramTest
{
};

TEST_F(FileOpenTest, IsDisabledInFullScreen)
{
    CVideoFrame* live = Program::OpenCamera(VELCOR_KIND_CAMERA_SDK);
    ASSERT_TRUE(live);
    ASSERT_TRUE(Program::IsEnabled(ID_FILE_OPEN));
    ASSERT_TRUE(Program::RunCommand(ID_VIEW_FULLSCREEN));
    ProcessEvents();
    ASSERT_TRUE(live->View()->FullScreen().IsOn());
    EXPECT_FALSE(Program::IsEnabled(ID_FILE_OPEN));
    // Passes if the command is refused, or if it runs but leaves no modal dialog up; the widget is
    // looked up only when RunCommand returns true.
    EXPECT_FALSE(Program::RunCommand(ID_FILE_OPEN) && QApplication::activeModalWidget());
    live->View()->FullScreen().Toggle();
    ProcessEvents();
    EXPECT_TRUE(Program::IsEnabled(ID_FILE_OPEN));
}

class OpenDialogTest : public ProgramTest
{
};

TEST_P(OpenDialogTest, OffersAllFilesInTheTranslationsText)
{
    QStringList filters;
    // Queued before the command is triggered, because the modal dialog holds up Trigger until it
    // closes. The timer fires while the dialog is up, copies the filters and rejects it. If no
    // file dialog is active, the list stays empty and the check below reports that.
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

class RecentFilesTest : public OrdinaryProgramTest
{
protected:
    static QString WriteBytes(const QString& name, const QByteArray& bytes)
    {
        const QString path = TestHome() + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // A list shorter than count gives fewer entries, so the comparison fails instead of reading
    // past the end.
    static QStringList Recent(qsizetype count)
    {
        return Program::App().RecentFileList()->Entries().mid(0, count);
    }
};

TEST_F(RecentFilesTest, OpenedFilesGoToTheTopOfTheListAndFailedOnesDoNot)
{
    ASSERT_TRUE(Program::App().RecentFileList());
    // The last check compares four entries, so the list must have room for them.
    ASSERT_GE(Program::App().RecentFileList()->GetVisibleCount(), 4);
    MessageBoxRecorder boxes;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(qRgb(10, 80, 160));
    const QString first = TestHome() + "/first.png";
    const QString second = TestHome() + "/second.png";
    ASSERT_TRUE(picture.save(first) && picture.save(second));
    ASSERT_TRUE(Program::OpenImage(first));
    ASSERT_TRUE(Program::OpenImage(second));
    EXPECT_EQ(Recent(2), (QStringList{second, first}));

    // A file the image library cannot read stays off the list.
    const QString broken = WriteBytes("broken.png", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(40, 'x'));
    EXPECT_FALSE(Program::OpenImage(broken));
    // The recorder has been in place since before the first open, so a count of one also shows
    // that the two good pictures raised no box.
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(Recent(2), (QStringList{second, first}));

    // The program's own file with its measurements, and one whose block is
    // missing: its picture opens, and so it is listed.
    DibHandle image(DibCreate(40, 30, 24));
    ImageFileInfo info;
    ClearImageFileInfo(info);
    info.TftCompress = 1;
    QByteArray block = MsmBlock(12.5, 1);
    // Only a pointer into block is stored, so block must stay alive and unchanged until the save
    // returns.
    info.ExtraData = block.data();
    info.ExtraSize = std::uint32_t(block.size());
    const QString measured = TestHome() + "/measured.tft";
    ASSERT_EQ(Tessaro_Save(measured, image.get(), &info), 1);
    ASSERT_TRUE(Program::OpenImage(measured));
    EXPECT_EQ(Recent(1), QStringList{measured});
    const std::vector<std::uint8_t> bitmap = TftBitmapBytes(image.get());
    const QString bare =
        WriteBytes("bare.tft", QByteArray(reinterpret_cast<const char*>(bitmap.data()), qsizetype(bitmap.size())));
    ASSERT_TRUE(Program::OpenImage(bare));
    // Newest first: the successful opens ran first, second, measured, bare, and read back
    // reversed, with broken.png absent.
    EXPECT_EQ(Recent(4), (QStringList{bare, measured, second, first}));
}

} // namespace
