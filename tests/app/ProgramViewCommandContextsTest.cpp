// Commands that more than one part of the program adds to an image window, picked
// from the main menu of the program as start-up assembles it. View > Grids > Merge
// to Image is offered by the view's grid and carried out by the image commands, a
// layer above the view. A part that registers a second handler for a command it
// handles already is refused and the command keeps its handler; a later part's
// handler does not take the command over from an earlier one.

#include "imaging/PackedDib.h"
#include "res/CommandIds.h"
#include "tests/support/ProgramFixture.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ViewCommandContext.h"
#include "view/ViewGrid.h"

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class ViewCommandContextsProgramTest : public OrdinaryProgramTest
{
protected:
    // A white colour picture in a window of its own.
    CScopeView* OpenWhitePicture()
    {
        QImage image(240, 120, QImage::Format_RGB888);
        image.fill(Qt::white);
        const QString path = m_dir.filePath(QStringLiteral("white.png"));
        EXPECT_TRUE(image.save(path));
        CScopeFrame* frame = Program::OpenImage(path);
        EXPECT_TRUE(frame);
        return frame ? frame->View() : nullptr;
    }
    // The picture's bytes, to tell whether a command changed it.
    static std::vector<unsigned char> Pixels(const CScopeView* view)
    {
        const PackedDib* image = view->Document()->Image();
        const auto* bytes = reinterpret_cast<const unsigned char*>(image);
        return {bytes, bytes + DibBlockSize(image)};
    }

private:
    QTemporaryDir m_dir;
};

TEST_F(ViewCommandContextsProgramTest, GridMergeIsOfferedByTheViewAndCarriedOutByTheImageCommands)
{
    CScopeView* view = OpenWhitePicture();
    ASSERT_TRUE(view);
    ASSERT_TRUE(Program::MenuAction(ID_GRID_MERGE_TO_IMAGE));
    ASSERT_TRUE(Program::Trigger(ID_GRID_NONE));
    EXPECT_FALSE(Program::IsEnabled(ID_GRID_MERGE_TO_IMAGE)) << "without a grid there is nothing to merge";

    ASSERT_TRUE(Program::Trigger(ID_GRID_AUTO));
    ASSERT_EQ(view->Grid().GridStyle(), 1);
    const std::vector<unsigned char> before = Pixels(view);
    ASSERT_TRUE(Program::Trigger(ID_GRID_MERGE_TO_IMAGE)) << "the view's grid offers the command";
    EXPECT_NE(Pixels(view), before) << "the image commands burn the grid into the picture";
    EXPECT_TRUE(view->Flags() & CScopeView::FlagImageModified);
    ASSERT_EQ(view->Document()->Undo().Entries().size(), 2u);
    EXPECT_EQ(view->Document()->Undo().Entries()[1].label, QStringLiteral("Merge to Image"));
}

TEST_F(ViewCommandContextsProgramTest, ASecondHandlerIsRefusedAndALaterPartDoesNotTakeACommandOver)
{
    CScopeView* view = OpenWhitePicture();
    ASSERT_TRUE(view);
    ASSERT_TRUE(Program::Trigger(ID_GRID_AUTO));
    int strayRuns = 0;
    const auto stray = [&strayRuns] { ++strayRuns; };

    // The image commands hold the command on this view already.
    EXPECT_FALSE(view->OnCommand(ViewCommandContext::Imaging, ID_GRID_MERGE_TO_IMAGE, stray));
    // A part above them may add one, but theirs stays the one that runs.
    EXPECT_TRUE(view->OnCommand(ViewCommandContext::Browse, ID_GRID_MERGE_TO_IMAGE, stray));
    // So does the grid's own update handler, ahead of a later part's.
    EXPECT_TRUE(view->OnUpdateCommand(ViewCommandContext::Browse, ID_GRID_MERGE_TO_IMAGE,
                                      [](CommandUi& ui) { ui.Enable(false); }));
    EXPECT_FALSE(view->OnUpdateCommand(ViewCommandContext::View, ID_GRID_MERGE_TO_IMAGE,
                                       [](CommandUi& ui) { ui.Enable(false); }));

    const std::vector<unsigned char> before = Pixels(view);
    ASSERT_TRUE(Program::Trigger(ID_GRID_MERGE_TO_IMAGE));
    EXPECT_EQ(strayRuns, 0);
    EXPECT_NE(Pixels(view), before) << "the image commands' handler ran";
}

} // namespace
