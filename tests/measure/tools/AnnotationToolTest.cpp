// The text tool and the scale-bar command in a real image view: the text's box
// from two clicks and its text from the dialog, and the bar the command places
// on an uncalibrated and a calibrated image.

#include "measure/tools/DrawingTools.h"

#include "core/BrandInfo.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/AnnotationDialogs.h"
#include "measure/objects/LabelFonts.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasurementHooks.h"
#include "measure/objects/Scalebar.h"
#include "measure/objects/ShapeSelection.h"
#include "measure/objects/Text.h"
#include "measure/settings/MeasurementModule.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/Dpi.h"
#include "platform/MessageBox.h"
#include "platform/WinTypes.h"
#include "res/CommandIds.h"
#include "tests/measure/tools/ToolViewFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/view/ViewFixtures.h"
#include "view/ImageFrame.h"
#include "view/MouseMode.h"
#include "view/ScopeView.h"
#include "view/ViewMetrics.h"
#include "view/ViewOverlays.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <functional>

namespace {

// Drives the text and scale-bar commands through their modal dialogs and checks the shapes left on
// the layer. A click or command that opens a dialog does not return until the dialog closes, so
// each test first queues the dialog's answer with OnNextModal and then triggers it. Item finds the
// controls to fill in or press. The current unit is a global that the tests change and the fixture
// resets.
constexpr int kMicrometre = 4;
constexpr int kMillimetre = 3;

// Call this before the step that opens the dialog: the zero timer fires inside the dialog's own
// event loop. It looks for an active modal widget of type D up to 200 times, 10 ms apart, so for
// about two seconds. The assertion leaves just the lambda on failure, not the test that queued it.
template <class D>
void OnNextModal(std::function<void(D*)> act)
{
    QTimer::singleShot(0, [act] {
        D* dialog = nullptr;
        for (int i = 0; i < 200 && !dialog; ++i) {
            dialog = dynamic_cast<D*>(QApplication::activeModalWidget());
            if (!dialog)
                QTest::qWait(10);
        }
        ASSERT_NE(dialog, nullptr);
        act(dialog);
    });
}

// Controls carry their numeric id, written in decimal, as object name. The result is null when no
// child has that name and type.
template <class T = QWidget>
T* Item(QWidget* dialog, int id)
{
    return dialog->findChild<T*>(QString::number(id));
}

class AnnotationToolTest : public ToolViewFixture
{
protected:
    void SetUp() override
    {
        PrepareTools();
        MeasureOptions().unitSpace = true;
        OpenView(ToolViewPicture(200, 150));
    }
    void TearDown() override
    {
        // The base tears down first; the unit goes back to 0 so that a later test does not start
        // in micrometres or millimetres.
        ToolViewFixture::TearDown();
        CurrentLengthUnit = 0;
    }
};

TEST_F(AnnotationToolTest, TwoClicksAndTheDialogMakeAText)
{
    struct Case
    {
        const char* typed; // null: Cancel
        bool kept;
    };
    // Only accepted, non-empty text leaves a shape: Cancel and OK on an empty field must both drop
    // it.
    const Case cases[] = {{"Sample", true}, {nullptr, false}, {"", false}};
    for (const Case& c : cases) {
        // Without this the text kept by the first case would be counted in the next two.
        if (set->currentLayer)
            set->currentLayer->Clear();
        ASSERT_TRUE(view->RunCommand(ID_MEASURE_TEXT));
        ClickAt(20, 20);
        ASSERT_NE(DrawingWindow, nullptr);
        // Queued between the clicks because the second click is the one that opens the dialog. The
        // case is captured by value, as the callback runs later from the event loop.
        OnNextModal<CTextDlg>([c](CTextDlg* dialog) {
            if (!c.typed) {
                Item<QPushButton>(dialog, IDCANCEL)->click();
                return;
            }
            Item<QPlainTextEdit>(dialog, kIdcTextEdit)->setPlainText(QString::fromUtf8(c.typed));
            Item<QPushButton>(dialog, IDOK)->click();
        });
        ClickAt(120, 60);
        // Checked for all three cases: a cancelled or empty text must also end the drawing and
        // leave nothing pending.
        EXPECT_EQ(DrawingWindow, nullptr);
        EXPECT_EQ(tools->text.pending, nullptr);
        const auto shapes = Shapes();
        ASSERT_EQ(shapes.size(), c.kept ? 1u : 0u) << (c.typed ? c.typed : "cancel");
        if (!c.kept)
            continue;
        auto* text = dynamic_cast<Text*>(shapes[0]);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text, QStringLiteral("Sample"));
        // The box's corners are the two clicked points, (20, 20) and (120, 60).
        EXPECT_EQ(text->bounds, (ShapeRect{20, 20, 120, 60}));
    }
}

TEST_F(AnnotationToolTest, ScaleBarOnAnUncalibratedImageCountsPixels)
{
    OnNextModal<CScalebarpxdlg>([](CScalebarpxdlg* dialog) {
        EXPECT_EQ(Item<QLineEdit>(dialog, kIdcScalebarLength)->text(), QStringLiteral("100"));
        Item<QPushButton>(dialog, IDOK)->click();
    });
    ASSERT_TRUE(view->RunCommand(ID_MEASURE_SCALE_BAR));
    const auto shapes = Shapes();
    ASSERT_EQ(shapes.size(), 1u);
    auto* bar = dynamic_cast<Scalebar*>(shapes[0]);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->pixelLength, 100);
    EXPECT_EQ(bar->FormatText(), QStringLiteral("100 ") + LengthUnitTable[0].abbreviation);
    // The new bar becomes the sole selection and the tool changes to select, so it can be moved at
    // once.
    EXPECT_EQ(set->selection->selected, std::vector<Shape*>{bar});
    EXPECT_EQ(choice.Kind(), kShapeKindSelect);
}

TEST_F(AnnotationToolTest, ScaleBarOnACalibratedImageAsksTheCurrentUnit)
{
    // With a resolution and a length unit set, the same command opens CScalebarlenDlg instead of
    // the pixel dialog.
    LayerSetSetResolution(set, 1000000.0);
    CurrentLengthUnit = kMicrometre;
    OnNextModal<CScalebarlenDlg>([](CScalebarlenDlg* dialog) {
        // The list leaves out the pixel, so unit 4 stands at index 3.
        EXPECT_EQ(Item<QComboBox>(dialog, kIdcScalebarUnit)->currentIndex(), kMicrometre - 1);
        Item<QLineEdit>(dialog, kIdcScalebarLength)->setText(QStringLiteral("50"));
        Item<QPushButton>(dialog, IDOK)->click();
    });
    ASSERT_TRUE(view->RunCommand(ID_MEASURE_SCALE_BAR));
    const auto shapes = Shapes();
    ASSERT_EQ(shapes.size(), 1u);
    auto* bar = dynamic_cast<Scalebar*>(shapes[0]);
    ASSERT_NE(bar, nullptr);
    int a = 0;
    ASSERT_TRUE(bar->BarLength(a));
    EXPECT_EQ(a, 50);
    EXPECT_EQ(bar->FormatText(), QStringLiteral("50 ") + LengthUnitTable[kMicrometre].abbreviation);
    CurrentLengthUnit = kMillimetre;
    // The bar keeps its real length and is formatted in whatever unit is current: 50 micrometres
    // read as 0.05 millimetres.
    EXPECT_EQ(bar->FormatText(), QStringLiteral("0.05 ") + LengthUnitTable[kMillimetre].abbreviation);

    // Cancel adds nothing.
    OnNextModal<CScalebarlenDlg>([](CScalebarlenDlg* dialog) { Item<QPushButton>(dialog, IDCANCEL)->click(); });
    ASSERT_TRUE(view->RunCommand(ID_MEASURE_SCALE_BAR));
    // The one shape is the bar from the first run of the command.
    EXPECT_EQ(Shapes().size(), 1u);
}

} // namespace
