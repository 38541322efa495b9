/*
 * Drives the group base dialog through a small subclass that counts its set-up and layout calls.
 * The subclass creates its controls and registers an anchor per control id; InitCameraDialog then
 * records the rectangles those controls have at that moment, and later width changes are laid out
 * against that record. The sequence of construction, initialisation and resizing is therefore what
 * the layout tests vary. The last two tests cover keys and focus when the dialog sits inside
 * another widget.
 */
#include "camera/CameraBaseDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// A group with a stretching edit, a right-edge button and a centred button.
class TestGroup : public CCameraBaseDlg
{
public:
    TestGroup() : CCameraBaseDlg(CameraState())
    {
        resize(200, 60);
        auto* edit = new QLineEdit(this);
        edit->setObjectName("1170");
        edit->setGeometry(10, 5, 120, 20);
        auto* button = new QPushButton(this);
        button->setObjectName("1180");
        button->setGeometry(140, 5, 50, 20);
        // Anchor 1 stretches a control's width and 2 moves it sideways. No child widget is named
        // 1999, which gives the tests a registered id without a control.
        AddLayoutItems({{1170, 1}, {1180, 2}, {1999, 2}});
    }
    int TemplateId() const override { return 1; }
    QString TemplateName() const override { return "IDD_TEST"; }
    void SetupFromCamera() override { ++setups; }
    void RelayoutControls() override
    {
        ++relayouts;
        CCameraBaseDlg::RelayoutControls();
    }
    int setups = 0;
    int relayouts = 0;
};

QWidget* CameraBaseDlgItem(QWidget* dialog, int id)
{
    return dialog->findChild<QWidget*>(QString::number(id));
}

TEST(CameraBaseDlg, RecordsTheRectanglesOnceInitialisedAndSetsUpFromTheCamera)
{
    TestGroup group;
    EXPECT_TRUE(group.FindLayoutItem(1170).rect.isNull());
    group.InitCameraDialog(group.TemplateName());
    EXPECT_TRUE(group.IsInitialised());
    EXPECT_EQ(group.setups, 1);
    EXPECT_EQ(group.FindLayoutItem(1170).rect, QRect(10, 5, 120, 20));
    EXPECT_EQ(group.FindLayoutItem(1180).anchor, 2);
    // A control the group lacks keeps an empty rectangle; an unknown id answers zeros.
    EXPECT_TRUE(group.FindLayoutItem(1999).rect.isNull());
    EXPECT_EQ(group.FindLayoutItem(1999).anchor, 2);
    const CameraLayoutItem none = group.FindLayoutItem(4711);
    EXPECT_EQ(none.controlId, 0);
    EXPECT_EQ(none.anchor, 0);
}

TEST(CameraBaseDlg, FollowsAWidthChangeOnlyAfterInitialisation)
{
    TestGroup group;
    group.show();
    group.resize(260, 60); // before initialisation: nothing moves
    EXPECT_EQ(group.relayouts, 0);
    EXPECT_EQ(CameraBaseDlgItem(&group, 1180)->x(), 140);

    // The width goes back to 200 first, because initialisation takes the current size as the
    // reference. At 230 the difference is 30: the edit grows from 120 to 150 and the button moves
    // from 140 to 170.
    group.resize(200, 60);
    group.InitCameraDialog(group.TemplateName());
    group.resize(230, 60);
    EXPECT_EQ(group.relayouts, 1);
    EXPECT_EQ(CameraBaseDlgItem(&group, 1170)->geometry(), QRect(10, 5, 150, 20));
    EXPECT_EQ(CameraBaseDlgItem(&group, 1180)->geometry(), QRect(170, 5, 50, 20));
    // Only the height changes: no layout pass.
    group.resize(230, 90);
    EXPECT_EQ(group.relayouts, 1);
    // Back to the first width: the recorded places again.
    group.resize(200, 90);
    EXPECT_EQ(CameraBaseDlgItem(&group, 1180)->geometry(), QRect(140, 5, 50, 20));
}

TEST(CameraBaseDlg, ReturnAndEscapeCloseNothing)
{
    QWidget pane;
    auto* group = new TestGroup;
    // Without window flags, setParent turns the dialog into a child widget of the pane, which then
    // also deletes it.
    group->setParent(&pane);
    pane.show();
    group->show();
    QSignalSpy finished(group, &QDialog::finished);
    auto* edit = static_cast<QLineEdit*>(CameraBaseDlgItem(group, 1170));
    edit->setFocus();
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
        QTest::keyClick(edit, Qt::Key(key));
    QTest::keyClick(group, Qt::Key_Escape);
    EXPECT_TRUE(group->isVisible());
    EXPECT_EQ(finished.count(), 0);
}

TEST(CameraBaseDlg, HidingTheGroupDropsTheFocusOfItsControls)
{
    QWidget pane;
    auto* body = new QWidget(&pane);
    auto* group = new TestGroup;
    group->setParent(body);
    // Qt normally hands the focus of a hidden widget to the next one in the tab chain. This edit
    // is such a candidate, so a null focus widget shows that the focus was dropped.
    auto* outside = new QLineEdit(&pane);
    pane.show();
    pane.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));
    CameraBaseDlgItem(group, 1170)->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), CameraBaseDlgItem(group, 1170));

    // Collapsing hides the group's parent, as a task group does.
    body->hide();
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
    EXPECT_FALSE(outside->hasFocus());
}

} // namespace
