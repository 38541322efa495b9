// Resizable dialogs: anchored controls follow the size, the opening size is the
// smallest, the grip hides while maximised, and child dialogs have neither.

#include "ui/ResizableDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QSizeGrip>
#include <QVBoxLayout>

namespace {

// A dialog built like the magnification dialog: a list that stretches, OK at the
// top right and a button at the bottom right that only moves.
class AnchoredDialog : public CResizableDialog
{
public:
    // The controls are children of the dialog, which deletes them. Their initialisers run before
    // the constructor body, so they exist when it places them.
    QListWidget* list = new QListWidget(this);
    QPushButton* ok = new QPushButton("OK", this);
    QPushButton* import = new QPushButton("Import", this);

    AnchoredDialog()
    {
        // The controls are placed for this size, so the distances to the edges that the anchors
        // keep are measured against 300 by 200.
        resize(300, 200);
        list->setGeometry(10, 10, 200, 180);
        ok->setGeometry(220, 10, 70, 24);
        import->setGeometry(220, 166, 70, 24);
    }

protected:
    // With two different corners the list stretches between them; with one corner a control keeps
    // its size and only moves.
    void OnInitDialog() override
    {
        AnchorControl(list, kAnchorTopLeft, kAnchorBottomRight);
        AnchorControl(ok, kAnchorTopRight);
        AnchorControl(import, kAnchorBottomRight);
    }
};

// Handles the waiting events before returning, so that the geometry read afterwards is the settled
// one.
void ResizeAndSettle(QWidget& w, int width, int height)
{
    w.resize(width, height);
    QApplication::processEvents();
}

TEST(ResizableDialog, AnchoredControlsFollowAndTheOpeningSizeIsTheMinimum)
{
    AnchoredDialog dialog;
    dialog.show();
    EXPECT_EQ(dialog.MinTrackSize(), QSize(300, 200));
    EXPECT_EQ(dialog.AnchorCount(), 3);

    // The dialog grows by 100 and 60. The list gains both, from 200 by 180 to 300 by 240; OK moves
    // right by 100; Import moves by both, from (220, 166) to (320, 226).
    ResizeAndSettle(dialog, 400, 260);
    EXPECT_EQ(dialog.list->geometry(), QRect(10, 10, 300, 240));
    EXPECT_EQ(dialog.ok->geometry(), QRect(320, 10, 70, 24));
    EXPECT_EQ(dialog.import->geometry(), QRect(320, 226, 70, 24));
    EXPECT_EQ(dialog.SizeGrip()->geometry().bottomRight(), dialog.rect().bottomRight());

    // The request is below the minimum, so the dialog stops at 300 by 200 and the list is back at
    // its first geometry.
    ResizeAndSettle(dialog, 120, 80);
    EXPECT_EQ(dialog.size(), QSize(300, 200));
    EXPECT_EQ(dialog.list->geometry(), QRect(10, 10, 200, 180));
}

TEST(ResizableDialog, MaximisingHidesTheGripAndRestoringShowsItAgain)
{
    AnchoredDialog dialog;
    dialog.show();
    EXPECT_TRUE(dialog.IsGripVisible());
    EXPECT_TRUE(dialog.SizeGrip()->isVisible());

    // The second round shows that the first left no state that keeps the grip from following
    // again.
    for (int round = 0; round < 2; ++round) {
        dialog.showMaximized();
        QApplication::processEvents();
        EXPECT_FALSE(dialog.IsGripVisible()) << round;
        EXPECT_FALSE(dialog.SizeGrip()->isVisible()) << round;
        dialog.showNormal();
        QApplication::processEvents();
        EXPECT_TRUE(dialog.IsGripVisible()) << round;
        EXPECT_TRUE(dialog.SizeGrip()->isVisible()) << round;
    }
    // Minimising and restoring leaves the controls where the anchors put them.
    dialog.showMinimized();
    dialog.showNormal();
    QApplication::processEvents();
    // The list is 100 narrower and 20 lower than the dialog from the start, so the check holds for
    // whatever size the window comes back with.
    EXPECT_EQ(dialog.list->geometry().size(), dialog.size() - QSize(100, 20));
}

TEST(ResizableDialog, AChildDialogHasNoMinimumAndNoGrip)
{
    QWidget host;
    host.resize(500, 400);
    auto* child = new AnchoredDialog;
    // Qt::Widget turns the dialog into an embedded widget instead of a window. This is done before
    // it is first shown, and the host then owns and deletes it.
    child->setParent(&host, Qt::Widget);
    child->move(0, 0);
    host.show();
    child->show();
    EXPECT_FALSE(child->isWindow());
    EXPECT_TRUE(child->MinTrackSize().isEmpty());
    EXPECT_EQ(child->minimumSize(), QSize(0, 0));
    EXPECT_FALSE(child->IsGripVisible());
    EXPECT_FALSE(child->SizeGrip()->isVisible());

    // Its controls still follow its size.
    child->resize(200, 150);
    QApplication::processEvents();
    EXPECT_EQ(child->list->geometry(), QRect(10, 10, 100, 130));
}

// A layout brings a minimum of its own, but the size at opening, 420 by 310, is the one that must
// hold.
TEST(ResizableDialog, ADialogWithAQtLayoutKeepsItsOpeningSizeAsMinimum)
{
    CResizableDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QListWidget);
    layout->addWidget(new QPushButton("Close"));
    dialog.resize(420, 310);
    dialog.show();
    EXPECT_EQ(dialog.MinTrackSize(), QSize(420, 310));
    ResizeAndSettle(dialog, 100, 100);
    EXPECT_EQ(dialog.size(), QSize(420, 310));
}

TEST(ResizableDialog, PlacementIsKeptOnlyWhenADialogAsksForIt)
{
    {
        CResizableDialog dialog;
        dialog.EnableSaveRestore("ResizableDialogTest");
        dialog.resize(333, 222);
        dialog.show();
        // The size differs from the one set before showing, so the second dialog can tell a
        // restored size from its own.
        ResizeAndSettle(dialog, 444, 333);
        dialog.hide();
    }
    CResizableDialog again;
    again.EnableSaveRestore("ResizableDialogTest");
    again.resize(333, 222);
    again.show();
    EXPECT_EQ(again.size(), QSize(444, 333));
    // The minimum stays at the size set before showing, not at the larger restored one, so the
    // user can still make the dialog smaller again.
    EXPECT_EQ(again.MinTrackSize(), QSize(333, 222));

    CResizableDialog plain; // the program's dialogs: the opening size every time
    plain.resize(333, 222);
    plain.show();
    EXPECT_EQ(plain.size(), QSize(333, 222));
}

} // namespace
