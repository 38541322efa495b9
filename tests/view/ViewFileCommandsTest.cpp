#include "ViewFixtures.h"

#include "platform/CommandRouter.h"
#include "platform/Dpi.h"
#include "platform/ShellOpen.h"
#include "res/CommandIds.h"
#include "view/CameraRoi.h"
#include "view/ImageFrame.h"
#include "view/ScopeView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>

namespace {

class ViewFileCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetScreenDpi(96, 96);
        frame = new CImageFrame;
        main.Add(frame, QSize(520, 420));
        view = frame->View();
        saved = SetShellOpenHandler([this](const QString& path) {
            opened.push_back(path);
            return true;
        });
    }
    void TearDown() override { SetShellOpenHandler(saved); }
    bool Enabled(UINT id)
    {
        CommandUi ui(id);
        view->RunUpdate(ui);
        return ui.IsEnabled();
    }

    TestMainWindow main;
    CImageFrame* frame = nullptr;
    CScopeView* view = nullptr;
    ShellOpenHandler saved;
    std::vector<QString> opened;
};

} // namespace

TEST_F(ViewFileCommandsTest, CopyPathAndOpenFolderActOnTheImageFile)
{
    view->InitImage(PatternImage(16, 8), {}, 2, 1, QStringLiteral("/data/run 1/cells.tif"), nullptr, false, 0);
    ProcessEvents();
    EXPECT_TRUE(Enabled(ID_FILE_COPY_FULL_PATH));
    EXPECT_TRUE(Enabled(ID_FILE_OPEN_FOLDER));
    view->RunCommand(ID_FILE_COPY_FULL_PATH);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("/data/run 1/cells.tif"));
    view->RunCommand(ID_FILE_OPEN_FOLDER);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QStringLiteral("/data/run 1"));

    // The status panes of the same image.
    const ViewStatusTexts texts = view->StatusTexts();
    EXPECT_EQ(texts.file, QStringLiteral("/data/run 1/cells.tif"));
    EXPECT_TRUE(texts.zoom.endsWith(QStringLiteral(": 50%")));
    EXPECT_TRUE(texts.size.startsWith(QStringLiteral("16 ")));
    EXPECT_TRUE(texts.bits.endsWith(QStringLiteral(": 24")));
}

TEST_F(ViewFileCommandsTest, UntitledImageDisablesThem)
{
    view->InitImage(PatternImage(16, 8), {}, 1, 1, QString(), nullptr, false, 0);
    ProcessEvents();
    EXPECT_FALSE(Enabled(ID_FILE_COPY_FULL_PATH));
    EXPECT_FALSE(Enabled(ID_FILE_OPEN_FOLDER));
    view->RunCommand(ID_FILE_OPEN_FOLDER);
    EXPECT_TRUE(opened.empty());
}
