// The checks the layout tests run over the program's windows, each shown to fail
// on a window made wrong on purpose and to pass on the same window made right;
// and the wheel rule of scrolling panes.

#include "tests/support/WidgetChecks.h"
#include "ui/FocusedWheel.h"
#include "ui/ToolBarEx.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// Places a new child at a fixed rectangle without a layout, so sizes and overlaps are exactly
// those written in the case. The parent owns the widget, and the returned pointer is only for
// further setup.
template <class T>
T* At(QWidget* parent, const QRect& r)
{
    auto* w = new T(parent);
    w->setGeometry(r);
    return w;
}

// A filled pixmap gives a button a real icon without needing a resource file.
QIcon Swatch()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkBlue);
    return QIcon(pixmap);
}

struct Case
{
    const char* name;
    // Null where there is no faulty counterpart; such a case only guards against a false alarm,
    // and its problem text is null too.
    std::function<void(QWidget*)> wrong;
    std::function<void(QWidget*)> right;
    const char* problem; // part of each of the wrong window's problems
};

TEST(WidgetChecksTest, EachCheckFailsOnItsFaultAndPassesWithoutIt)
{
    const Case cases[] = {
        {"overlapping controls",
         [](QWidget* w) {
             // The check box covers x 10 to 129 and y 10 to 29, the button x 60 to 139 and y 12 to
             // 35, so they share an area of 70 by 18 pixels. In the right window the button starts
             // at y 40, below the check box.
             At<QCheckBox>(w, {10, 10, 120, 20})->setText("Auto Exposure");
             At<QPushButton>(w, {60, 12, 80, 24})->setText("Defaults");
         },
         [](QWidget* w) {
             At<QCheckBox>(w, {10, 10, 120, 20})->setText("Auto Exposure");
             At<QPushButton>(w, {10, 40, 80, 24})->setText("Defaults");
         },
         "overlaps QWidget/QPushButton"},
        {"a group box is a frame, not an overlap", nullptr,
         [](QWidget* w) {
             // The check box is a sibling of the group box, not its child, and lies wholly inside
             // it: geometrically an overlap, but one the check has to accept.
             At<QGroupBox>(w, {5, 5, 200, 80})->setTitle("Exposure");
             At<QCheckBox>(w, {15, 30, 120, 20})->setText("Auto");
         },
         nullptr},
        {"cut label",
         [](QWidget* w) { At<QLabel>(w, {10, 10, 30, 20})->setText("Bits per pixel: 24"); },
         [](QWidget* w) { At<QLabel>(w, {10, 10, 200, 20})->setText("Bits per pixel: 24"); }, "does not fit"},
        {"a label that elides shows the whole text as its tooltip", nullptr,
         [](QWidget* w) {
             QLabel* label = At<QLabel>(w, {10, 10, 30, 20});
             label->setText("C:/samples/a very long path/name.tif");
             label->setToolTip(label->text());
         },
         nullptr},
        {"cut button",
         [](QWidget* w) { At<QPushButton>(w, {10, 10, 30, 24})->setText("Management..."); },
         [](QWidget* w) { At<QPushButton>(w, {10, 10, 160, 24})->setText("Management..."); }, "does not fit"},
        {"cut tab",
         [](QWidget* w) {
             // Five tabs in 90 pixels, without scroll buttons and with eliding on, so their texts
             // have to be shortened.
             auto* tabs = At<QTabWidget>(w, {0, 0, 90, 100});
             tabs->tabBar()->setElideMode(Qt::ElideRight);
             tabs->tabBar()->setUsesScrollButtons(false);
             for (const char* t : {"Camera", "Folders", "Undo/Redo", "Layers", "Measurements"})
                 tabs->addTab(new QWidget, t);
         },
         [](QWidget* w) {
             auto* tabs = At<QTabWidget>(w, {0, 0, 600, 100});
             for (const char* t : {"Camera", "Folders", "Undo/Redo", "Layers", "Measurements"})
                 tabs->addTab(new QWidget, t);
         },
         "tab \""},
        {"blank button",
         [](QWidget* w) { At<QPushButton>(w, {10, 10, 30, 24}); },
         [](QWidget* w) { At<QPushButton>(w, {10, 10, 30, 24})->setText("..."); }, "neither icon nor text"},
        {"toolbar button without tooltip",
         [](QWidget* w) {
             auto* bar = At<CMFCToolBarEx>(w, {0, 0, 200, 30});
             // An action without a tooltip of its own shows its text as one, so the empty text
             // leaves the button with none, while "Pause" below is enough to satisfy the check.
             bar->addAction(Swatch(), QString());
         },
         [](QWidget* w) {
             auto* bar = At<CMFCToolBarEx>(w, {0, 0, 200, 30});
             bar->addAction(Swatch(), "Pause");
         },
         "without tooltip"},
        {"unlabelled slider",
         [](QWidget* w) { At<QSlider>(w, {10, 40, 150, 20}); },
         [](QWidget* w) {
             // The label ends at y 29 and the slider starts at y 32 with the same left edge, so
             // its position alone names the slider; no buddy is set.
             At<QLabel>(w, {10, 10, 150, 20})->setText("Gain:");
             At<QSlider>(w, {10, 32, 150, 20});
         },
         "without a label"},
        {"a buddy names a spin box wherever it is", nullptr,
         [](QWidget* w) {
             At<QLabel>(w, {200, 100, 60, 20})->setText("&Size:");
             // The label lies far below and to the right of the spin box, so only the buddy link
             // can connect them.
             w->findChild<QLabel*>()->setBuddy(At<QSpinBox>(w, {10, 10, 60, 24}));
         },
         nullptr},
        {"the label of a control of parts names the edit it hands its focus to",
         [](QWidget* w) {
             // The label stands right beside the composite control, yet the edit inside counts as
             // unlabelled: nothing links the composite to its edit.
             At<QLabel>(w, {10, 10, 60, 20})->setText("Folder:");
             auto* browse = At<QWidget>(w, {80, 8, 200, 24});
             At<QLineEdit>(browse, {0, 0, 170, 24});
             At<QPushButton>(browse, {170, 0, 30, 24})->setText("...");
         },
         [](QWidget* w) {
             auto* label = At<QLabel>(w, {10, 60, 60, 20});
             label->setText("Folder:");
             auto* browse = At<QWidget>(w, {80, 8, 200, 24});
             // The focus proxy completes the chain from label to buddy to edit. The label is moved
             // below the control here, so its position cannot be what satisfies the check.
             browse->setFocusProxy(At<QLineEdit>(browse, {0, 0, 170, 24}));
             At<QPushButton>(browse, {170, 0, 30, 24})->setText("...");
             label->setBuddy(browse);
         },
         "without a label"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool wrong : {true, false}) {
            const auto& make = wrong ? c.wrong : c.right;
            if (!make)
                continue;
            // A new window for each half, so no widget of the wrong version is left when the right
            // one is checked.
            QWidget window;
            window.resize(640, 200);
            make(&window);
            window.show();
            QCoreApplication::processEvents();
            const QStringList problems = CheckWidgetTree(&window);
            if (wrong) {
                // An empty list would let the loop below pass without checking anything. The loop
                // then requires the expected text in each problem, so an unrelated complaint about
                // the same window fails the case too.
                ASSERT_FALSE(problems.isEmpty());
                for (const QString& problem : problems)
                    EXPECT_TRUE(problem.contains(QString::fromLatin1(c.problem))) << qPrintable(problem);
            } else {
                EXPECT_EQ(problems, QStringList());
            }
        }
    }
}

// The same blank button is checked twice. An allowance naming the button silences its problem; one
// naming another object leaves exactly that one problem standing.
TEST(WidgetChecksTest, AnAllowanceLetsItsProblemThrough)
{
    QWidget window;
    window.resize(300, 100);
    At<QPushButton>(&window, {10, 10, 30, 24})->setObjectName("swatch");
    window.show();
    EXPECT_EQ(CheckWidgetTree(&window, {{"#swatch$", "neither icon nor text", "paints a colour"}}), QStringList());
    EXPECT_EQ(CheckWidgetTree(&window, {{"#other$", "neither icon nor text", "paints a colour"}}).size(), 1);
}

// In a scrolling pane the wheel scrolls past a control without focus and turns
// it once it has the focus.
TEST(FocusedWheelTest, ControlsInScrollingPanesTurnOnlyWithTheFocus)
{
    InstallFocusedWheelRule(qApp);
    QScrollArea area;
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 100);
    slider->setValue(50);
    auto* spin = new QSpinBox;
    spin->setValue(5);
    for (QWidget* w : {static_cast<QWidget*>(slider), static_cast<QWidget*>(spin)}) {
        layout->addWidget(w);
        // The gaps make the content much taller than the 200 pixel pane, so there is room for both
        // scrolls tested below.
        layout->addSpacing(800);
    }
    area.setWidget(content);
    area.resize(300, 200);
    area.show();
    QCoreApplication::processEvents();
    area.activateWindow();
    // The pane itself holds the focus, as after a click on its background.
    area.setFocus();

    // One step is 120 units of angle delta, the usual notch of a wheel; negative steps scroll
    // down. The event goes straight to the widget and is handled before the call returns, so
    // values can be read at once, even for the spin box outside the visible part.
    const auto wheel = [](QWidget* w, int steps) {
        const QPoint at = w->rect().center();
        QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    };
    // With Qt::WheelFocus the first notch would hand over the focus and later ones would change
    // the value, defeating the rule.
    for (QWidget* w : {static_cast<QWidget*>(slider), static_cast<QWidget*>(spin)})
        EXPECT_EQ(w->focusPolicy(), Qt::StrongFocus) << "the wheel alone gives no focus";

    area.verticalScrollBar()->setValue(0);
    wheel(slider, -1);
    EXPECT_EQ(slider->value(), 50);
    EXPECT_GT(area.verticalScrollBar()->value(), 0) << "the pane scrolled instead";
    // The bar has already moved, so the second check needs this position, not 0, to show that the
    // spin box passed its wheel event on as well.
    const int scrolled = area.verticalScrollBar()->value();
    wheel(spin, -1);
    EXPECT_EQ(spin->value(), 5);
    EXPECT_GT(area.verticalScrollBar()->value(), scrolled);

    // With the focus the same kind of event reaches the control: one step up takes 5 to 6.
    spin->setFocus();
    wheel(spin, 1);
    EXPECT_EQ(spin->value(), 6);
}

} // namespace
