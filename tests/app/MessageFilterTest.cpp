// The application's message filter, installed by the application object.

#include "core/BrandInfo.h"
#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "measure/objects/MeasurementHooks.h"
#include "res/CommandIds.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QToolBar>

namespace {

// A main frame with two image windows; its zoom box is a combo box on its toolbar.
class FrameWithZoomBox : public CMainFrame
{
public:
    FrameWithZoomBox() : CMainFrame(theApp.Sdks(), theApp.ProgramEdition(), theApp.Settings())
    {
        m_toolBar = addToolBar("main");
        auto* combo = new QComboBox;
        combo->setEditable(true);
        combo->addItems({"50%", "100%"});
        // addWidget returns the action that stands for the combo in the toolbar. The command id
        // goes onto that action, not onto the combo, and both are in place before SetToolBar takes
        // the toolbar.
        m_toolBar->addWidget(combo)->setData(ID_TOOLBAR_ZOOM);
        ToolbarBoxes().SetToolBar(m_toolBar, 0);
    }
    // The cast holds as long as ZoomBox() returns the combo made in the constructor, the one
    // widget put on this toolbar.
    QComboBox* Combo() const { return static_cast<QComboBox*>(ToolbarBoxes().ZoomBox()); }
};

class MessageFilterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        theApp.SetMainWindow(&m_frame);
        for (int i = 0; i < 2; ++i) {
            auto* child = m_frame.MdiClient()->addSubWindow(new QLineEdit);
            // Closing has to delete the sub-window, because the tests recognise a close by its
            // QPointer in m_children turning null.
            child->setAttribute(Qt::WA_DeleteOnClose);
            child->show();
            m_children << child;
        }
        m_frame.resize(800, 600);
        m_frame.show();
        m_frame.activateWindow();
        // Focus and shortcuts depend on an active window, so a frame that does not become active
        // fails here and the test body is not run.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_frame));
    }
    void TearDown() override
    {
        // DrawingWindow is global and may point to an editor inside m_frame. It is cleared before
        // the fixture's members are destroyed, so the next test starts neither with a drawing in
        // progress nor with a dangling pointer.
        DrawingWindow = nullptr;
        theApp.SetMainWindow(nullptr);
    }
    QWidget* Editor(int i) const { return m_children.at(i)->widget(); }

    FrameWithZoomBox m_frame;
    QList<QPointer<QMdiSubWindow>> m_children;
};

TEST_F(MessageFilterTest, DoubleClickOnTheTabStripClosesTheActiveWindow)
{
    QTabBar* tabs = m_frame.MdiClient()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    m_frame.MdiClient()->setActiveSubWindow(m_children[0]);
    // Child 0 was added first and so owns tab 0. The clicked tab and the active window are
    // therefore the same one here.
    QTest::mouseDClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_children[0].isNull(); }, 2000));
    EXPECT_FALSE(m_children[1].isNull());
}

TEST_F(MessageFilterTest, WithoutTabsDoubleClickOnTheEmptyAreaClosesTheActiveWindow)
{
    QMdiArea* mdi = m_frame.MdiClient();
    mdi->setViewMode(QMdiArea::SubWindowView);
    // Both children shrink into the top left 100 by 80 pixels, so the click at (500, 400) in the
    // 800 by 600 frame lands on bare viewport.
    for (const auto& child : m_children)
        child->setGeometry(0, 0, 100, 80);
    mdi->setActiveSubWindow(m_children[1]);
    QTest::mouseDClick(mdi->viewport(), Qt::LeftButton, {}, QPoint(500, 400));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_children[1].isNull(); }, 2000));
    EXPECT_FALSE(m_children[0].isNull());
}

TEST_F(MessageFilterTest, WhileDrawingOnlyTheDrawingWindowAndTheZoomBoxGetInput)
{
    QLineEdit* drawing = static_cast<QLineEdit*>(Editor(0));
    QLineEdit* other = static_cast<QLineEdit*>(Editor(1));
    DrawingWindow = drawing;

    // QTest hands the keys to the named widget whatever has the focus, so missing text cannot be
    // put down to focus being elsewhere.
    QTest::keyClicks(other, "xy");
    EXPECT_EQ(other->text(), "") << "keys to another window are dropped";
    QTest::keyClicks(drawing, "ab");
    EXPECT_EQ(drawing->text(), "ab") << "the drawing window gets its keys";
    // The combo starts out showing its first item, 50%, which has to go for the text to read
    // exactly 75.
    m_frame.Combo()->lineEdit()->clear();
    QTest::keyClicks(m_frame.Combo()->lineEdit(), "75");
    EXPECT_EQ(m_frame.Combo()->currentText(), "75") << "typing into the zoom box works";

    int presses = 0;
    class PressCounter : public QObject
    {
    public:
        explicit PressCounter(int& n) : m_n(n) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            m_n += e->type() == QEvent::MouseButtonPress;
            return false;
        }
        int& m_n;
    } counter(presses);
    // Qt runs filters on the application object before those on the receiver, so a press dropped
    // there never reaches this counter.
    other->installEventFilter(&counter);
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_EQ(presses, 0) << "a click on another window does nothing";

    DrawingWindow = nullptr;
    QTest::mouseClick(other, Qt::LeftButton);
    QTest::keyClicks(other, "zw");
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(other->text(), "zw") << "nothing is shut out once the drawing ends";
}

TEST_F(MessageFilterTest, ShortcutsDoNotActOnKeysOfTheDrawingWindow)
{
    int fired = 0;
    auto* action = new QAction(&m_frame);
    action->setShortcut(Qt::Key_Delete);
    action->setShortcutContext(Qt::ApplicationShortcut);
    m_frame.addAction(action);
    QObject::connect(action, &QAction::triggered, [&] { ++fired; });

    QWidget* drawing = Editor(0);
    m_frame.MdiClient()->setActiveSubWindow(m_children[0]);
    drawing->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawing->hasFocus(); }, 2000));
    QTest::keyClick(&m_frame, Qt::Key_Delete);
    EXPECT_EQ(fired, 1) << "without a drawing the shortcut acts";

    DrawingWindow = drawing;
    // The same key is sent the same way as before and only DrawingWindow differs, so the count has
    // to stay at 1.
    QTest::keyClick(&m_frame, Qt::Key_Delete);
    EXPECT_EQ(fired, 1) << "the key goes to the drawing window instead";
}

} // namespace
