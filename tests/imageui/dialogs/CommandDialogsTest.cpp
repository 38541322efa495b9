// The range, binary and rotate dialogs on the view's image: histograms, typed limits, the band drag,
// Reset, Best Fit, Invert, OK and Cancel, read back from the pixels and undo rows; and what the
// Image and Process commands make of their dialogs' answers.

#include "tests/view/ViewFixtures.h"

#include "measure/objects/MeasureSettings.h"
#include "imaging/DibGeometry.h"
#include "imaging/DibLevels.h"
#include "imageui/commands/ImageCommandDialogs.h"
#include "imageui/commands/ImageCommands.h"
#include "imageui/dialogs/AdjustDialogs.h"
#include "imageui/dialogs/ChannelDlg.h"
#include "imageui/dialogs/ChoiceDialogs.h"
#include "imageui/dialogs/Curve3Dlg.h"
#include "imageui/dialogs/FilterDialogs.h"
#include "imageui/dialogs/FilterSheet.h"
#include "imageui/dialogs/ImageDialogs.h"
#include "imageui/dialogs/PseudoColorDlg.h"
#include "imageui/dialogs/RangeDlg.h"
#include "imageui/dialogs/RotateDlg.h"
#include "imageui/dialogs/ScaleDlg.h"
#include "imageui/commands/ProcessingSettings.h"
#include "imaging/DibGeometry.h"
#include "imageui/dialogs/ThresholdDlg.h"
#include "libs/ostimar/ostimar.h"
#include "libs/parlo/parlo.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/support/TestEnvironment.h"
#include "ui/Texts.h"
#include "view/ImageFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/UndoHistory.h"
#include "view/ViewLoader.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include "ui/ColorButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <functional>
#include <tuple>
#include <type_traits>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the whole block, header and colour table included, so a comparison also catches a changed
// size, depth or table. The copy stays valid when the view replaces its image.
Bytes BlockOf(const PackedDib* dib)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(dib);
    return {p, p + DibComputeSize(dib)};
}

// Must be called before the command that opens the dialog, because that command does not return
// until the dialog closes. The action therefore has to accept or reject the dialog, and whatever
// it captures by reference must live until the command returns. The identity type keeps the
// compiler from deducing D from the argument, so a plain lambda can be passed.
template <class D = CRangeDlg>
void OnDialog(std::type_identity_t<std::function<void(D*)>> act)
{
    // The zero timer fires in the dialog's own event loop. The action is captured by value, as
    // OnDialog has returned by then.
    QTimer::singleShot(0, [act] {
        D* dialog = nullptr;
        // Looks for the dialog up to 200 times, 10 ms apart, about two seconds in all. A modal
        // widget of another class does not count.
        for (int i = 0; i < 200 && !dialog; ++i) {
            dialog = dynamic_cast<D*>(QApplication::activeModalWidget());
            if (!dialog)
                QTest::qWait(10);
        }
        // A failure here leaves only the timer's function; the test itself goes on.
        ASSERT_NE(dialog, nullptr);
        act(dialog);
    });
}

QLineEdit* Edit(CRangeDlg* dialog, int id)
{
    return dialog->Item<QLineEdit>(id);
}

// The whole value at once, as a paste does (every keystroke would be a value of its own).
void Type(CRangeDlg* dialog, int id, const QString& text)
{
    Edit(dialog, id)->setText(text);
}

void Click(CRangeDlg* dialog, int id)
{
    QTest::mouseClick(dialog->Item<QPushButton>(id), Qt::LeftButton);
}

class CommandDialogsTest : public ::testing::Test
{
protected:
    // The commands the dialogs register, which the views made get.
    ImageCommandTable commands;

    // The pictures are made once for all tests of the suite: the same built-in picture in full
    // colour, in 8-bit grey and with a 64-colour palette, so format rules can be compared on one
    // motif.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        const QString dir = s_dir->path();
        for (const QStringList& args :
             {QStringList{"rose:", dir + "/rose.png"},
              QStringList{"rose:", "-colorspace", "Gray", "-depth", "8", "PNG8:" + dir + "/grey.png"},
              QStringList{"rose:", "-colors", "64", "-type", "Palette", "PNG8:" + dir + "/palette.png"}})
            ASSERT_EQ(QProcess::execute(QStringLiteral("convert"), args), 0) << args.join(' ').toStdString();
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        InstallImageDialogs(commands);
        InstallImageCommands(commands);
    }
    // The key's path is global, so it is closed here for the tests that opened it; the next test
    // then starts with the built-in defaults.
    void TearDown() override
    {
        RemoveImageCommands();
        g_zentilKey.path.clear();
    }
    CScopeView* Open(const char* name)
    {
        auto* frame = new CImageFrame(main.settings);
        main.Add(frame);
        EXPECT_TRUE(frame->View()->Loader().LoadFile(s_dir->filePath(QLatin1String(name)))) << name;
        return frame->View();
    }
    // An 8-bit grey ramp made in memory, in a window of its own and not marked
    // modified.
    CScopeView* OpenGreyRamp()
    {
        DibHandle grey(DibCreate(40, 30, 8));
        // The values rise by 6 per column and 1 per row. The largest sum, 39 * 6 + 29 = 263, wraps
        // to 7 in a byte, so the ramp breaks off in the last corner.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                DibRow(grey.get(), y)[x] = std::uint8_t(x * 6 + y);
        auto* frame = new CImageFrame(main.settings);
        main.Add(frame);
        frame->View()->SetImage(std::move(grey), CScopeView::UpdateGeometry, 0);
        // Clearing the flag lets a test see whether the command it runs sets it.
        frame->View()->Document()->SetImageModifiedFlag(false);
        return frame->View();
    }
    static bool Modified(const CScopeView* view) { return view->Flags() & CScopeView::FlagImageModified; }
    // Returns copies, so a list taken before a command can be compared with the one after it. An
    // image just opened has one row, which the expected counts include.
    static std::vector<QString> Labels(const CScopeView* view)
    {
        std::vector<QString> labels;
        for (const UndoEntry& e : view->Document()->Undo().Entries())
            labels.push_back(e.label);
        return labels;
    }
    // The image as it was, with the range applied.
    static Bytes Ranged(const Bytes& original, int low, int high)
    {
        // The expected bytes are worked out from the untouched original, never from a preview. The
        // limits are passed by address, but these are this function's own copies.
        DibHandle copy(DibAllocate(original.size()));
        std::memcpy(copy.get(), original.data(), original.size());
        DibApplyRange(copy.get(), &low, &high);
        return BlockOf(copy.get());
    }

    static QTemporaryDir* s_dir;
    TestMainWindow main;
};

QTemporaryDir* CommandDialogsTest::s_dir = nullptr;

TEST_F(CommandDialogsTest, ColourShowsFourHistogramsAndGreyOne)
{
    // The mode is the number of histograms: four for the colour picture, one for the grey one.
    for (auto [name, mode] : {std::pair{"rose.png", 4}, std::pair{"grey.png", 1}}) {
        CScopeView* view = Open(name);
        OnDialog([wanted = mode](CRangeDlg* dialog) {
            EXPECT_EQ(dialog->Control()->Mode(), wanted);
            EXPECT_EQ(Edit(dialog, CRangeDlg::kLowEdit)->text(), QStringLiteral("0"));
            EXPECT_EQ(Edit(dialog, CRangeDlg::kHighEdit)->text(), QStringLiteral("255"));
            EXPECT_EQ(Edit(dialog, CRangeDlg::kLowEdit)->maxLength(), 3);
            dialog->reject();
        });
        EXPECT_TRUE(view->RunCommand(ID_PROCESS_RANGE)) << name;
        // The copy that the dialog saved for its previews must be gone after Cancel too.
        EXPECT_EQ(UndoCallbacks().SavedImage, nullptr);
    }
}

TEST_F(CommandDialogsTest, TypedLimitsPreviewAndCancelGivesTheImageBack)
{
    CScopeView* view = Open("rose.png");
    const Bytes original = BlockOf(view->Document()->Image());
    const std::vector<QString> rows = Labels(view);
    OnDialog([&](CRangeDlg* dialog) {
        // Reset at 0-255 does nothing.
        Click(dialog, CRangeDlg::kReset);
        EXPECT_EQ(BlockOf(view->Document()->Image()), original);
        Type(dialog, CRangeDlg::kHighEdit, QStringLiteral("200"));
        EXPECT_EQ(BlockOf(view->Document()->Image()), Ranged(original, 0, 200));
        // 300 puts the previous value back.
        Type(dialog, CRangeDlg::kHighEdit, QStringLiteral("300"));
        EXPECT_EQ(Edit(dialog, CRangeDlg::kHighEdit)->text(), QStringLiteral("200"));
        EXPECT_EQ(dialog->Control()->High(), 200);
        // A low above the high swaps them; the preview starts from the saved image.
        Type(dialog, CRangeDlg::kLowEdit, QStringLiteral("250"));
        EXPECT_EQ(dialog->Control()->Low(), 200);
        EXPECT_EQ(dialog->Control()->High(), 250);
        EXPECT_EQ(Edit(dialog, CRangeDlg::kLowEdit)->text(), QStringLiteral("200"));
        EXPECT_EQ(Edit(dialog, CRangeDlg::kHighEdit)->text(), QStringLiteral("250"));
        EXPECT_EQ(BlockOf(view->Document()->Image()), Ranged(original, 200, 250));
        dialog->reject();
    });
    EXPECT_TRUE(view->RunCommand(ID_PROCESS_RANGE));
    // Cancel must restore every byte and leave no undo row, although three previews changed the
    // image.
    EXPECT_EQ(BlockOf(view->Document()->Image()), original);
    EXPECT_EQ(Labels(view), rows);
    EXPECT_EQ(UndoCallbacks().SavedImage, nullptr);
}

TEST_F(CommandDialogsTest, OkAppliesTheRangeToTheSavedImage)
{
    // In the Invert round the expected image is the range 50-255 alone: the inversion seen in the
    // dialog is not part of what OK applies.
    enum Step { Invert, BestFit };
    for (const Step step : {Invert, BestFit}) {
        CScopeView* view = Open("rose.png");
        const Bytes original = BlockOf(view->Document()->Image());
        int low = 50, high = 255;
        if (step == BestFit) {
            // The expected limits are measured on a copy of the image before the dialog opens, and
            // they replace the 50 and 255 set above.
            DibHandle copy(DibDuplicate(view->Document()->Image()));
            DibAutoRange(copy.get(), &low, &high);
        }
        OnDialog([&](CRangeDlg* dialog) {
            // A preview at 50 is on the view when Best Fit is pressed. The limits must still match
            // those of the untouched image, so they have to be taken from the saved copy.
            Type(dialog, CRangeDlg::kLowEdit, QStringLiteral("50"));
            Click(dialog, step == Invert ? CRangeDlg::kInvert : CRangeDlg::kBestFit);
            if (step == BestFit) {
                EXPECT_EQ(Edit(dialog, CRangeDlg::kLowEdit)->text(), QString::number(low));
                EXPECT_EQ(dialog->Control()->High(), high);
            }
            dialog->accept();
        });
        EXPECT_TRUE(view->RunCommand(ID_PROCESS_RANGE));
        EXPECT_EQ(BlockOf(view->Document()->Image()), Ranged(original, low, high)) << step;
        EXPECT_EQ(Labels(view).back(), QStringLiteral("%1: %2 %3").arg(Text(u"ids_pdrange")).arg(low).arg(high));
    }
}

TEST_F(CommandDialogsTest, BandPushedAgainstAnEndNarrowsByAtMostOneLevel)
{
    CScopeView* view = Open("rose.png");
    OnDialog([&](CRangeDlg* dialog) {
        CRangeCtrl* control = dialog->Control();
        for (const bool right : {true, false}) {
            Type(dialog, CRangeDlg::kLowEdit, QStringLiteral("100"));
            Type(dialog, CRangeDlg::kHighEdit, QStringLiteral("200"));
            const LevelPlot plot = control->Plot();
            // The press falls at level 150, in the middle of the band from 100 to 200, so the drag
            // moves the whole band and not one of its ends.
            const QPoint press(plot.LevelX(150), (plot.Plot().top + plot.Plot().bottom) / 2);
            QTest::mousePress(control, Qt::LeftButton, {}, press);
            // The move goes 500 pixels past the control while the release lies just inside it, so
            // the band must be held at the end by the control itself.
            QTest::mouseMove(control, QPoint(right ? control->width() + 500 : -500, press.y()));
            QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(right ? control->width() - 1 : 0, press.y()));
            if (right)
                EXPECT_EQ(control->High(), 255);
            else
                EXPECT_EQ(control->Low(), 0);
            // The band starts 100 levels wide, so at least 99 must be left after it is pushed to
            // either end.
            EXPECT_GE(control->High() - control->Low(), 99) << right;
            EXPECT_EQ(Edit(dialog, CRangeDlg::kLowEdit)->text(), QString::number(control->Low()));
        }
        dialog->reject();
    });
    EXPECT_TRUE(view->RunCommand(ID_PROCESS_RANGE));
}

TEST_F(CommandDialogsTest, BinaryOpensAtTheAutomaticLevelAndKeepsTheLastPreview)
{
    for (const int answer : {IDCANCEL, IDOK}) {
        CScopeView* view = Open("rose.png");
        const Bytes original = BlockOf(view->Document()->Image());
        const std::vector<QString> rows = Labels(view);
        // Measured before the dialog opens, because its first preview already turns the image into
        // one of 1 bit.
        const int automatic = DibAutoThreshold(view->Document()->Image());
        auto thresholded = [&](int level) {
            DibHandle copy(DibAllocate(original.size()));
            std::memcpy(copy.get(), original.data(), original.size());
            // Thresholding takes the address of the pointer and can put another block in its
            // place. The handle gives up the block first and a new handle takes whatever comes
            // back, so nothing is freed twice.
            PackedDib* block = copy.release();
            DibThreshold(&block, level);
            DibHandle result(block);
            return BlockOf(result.get());
        };
        OnDialog<CThresholdDlg>([&](CThresholdDlg* dialog) {
            EXPECT_EQ(dialog->Control()->Level(), automatic);
            EXPECT_EQ(dialog->Control()->Mode(), 4);
            // The preview is there as soon as the dialog opens, before any edit.
            EXPECT_EQ(BlockOf(view->Document()->Image()), thresholded(automatic));
            auto* edit = dialog->Item<QLineEdit>(CThresholdDlg::kLevelEdit);
            EXPECT_EQ(edit->text(), QString::number(automatic));
            // A level above 255 is refused, and the automatic level comes back into the edit.
            edit->setText(QStringLiteral("300"));
            EXPECT_EQ(edit->text(), QString::number(automatic));
            // Two levels in a row show that each preview starts from the saved colours:
            // thresholding the black and white result of 60 again at 90 could not give the same
            // image.
            edit->setText(QStringLiteral("60"));
            edit->setText(QStringLiteral("90"));
            EXPECT_EQ(BlockOf(view->Document()->Image()), thresholded(90));
            EXPECT_EQ(view->Document()->Image()->biBitCount, 1);
            if (answer == IDOK)
                dialog->accept();
            else
                dialog->reject();
        });
        EXPECT_TRUE(view->RunCommand(ID_PROCESS_BINARY));
        // The saved copy is released whether the dialog was accepted or not.
        EXPECT_EQ(UndoCallbacks().SavedImage, nullptr);
        if (answer == IDOK) {
            EXPECT_EQ(BlockOf(view->Document()->Image()), thresholded(90));
            EXPECT_EQ(Labels(view).back(), QStringLiteral("%1: 90").arg(Text(u"ids_pdbinary")));
        } else {
            EXPECT_EQ(BlockOf(view->Document()->Image()), original);
            EXPECT_EQ(Labels(view), rows);
        }
    }
}

// The Surface Plot command hands a 24-bit image to the plot, which says here that
// it cannot draw (no OpenGL offscreen); other images do not reach it.
TEST_F(CommandDialogsTest, TheSurfacePlotCommandReachesThePlotWithTwentyFourBitImagesOnly)
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        GTEST_SKIP() << "the plot would open on this display";
    MessageBoxRecorder boxes(IDOK);
    // The command reports itself as handled for the grey picture too, even though nothing is
    // shown.
    EXPECT_TRUE(Open("grey.png")->RunCommand(ID_PROCESS_SURFACE_PLOT));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_TRUE(Open("rose.png")->RunCommand(ID_PROCESS_SURFACE_PLOT));
    EXPECT_EQ(boxes.Texts(), QStringList{Text(u"ids_3dnoopengl")});
}

TEST_F(CommandDialogsTest, BinaryPreviewWithoutMemoryKeepsTheImage)
{
    CScopeView* view = Open("grey.png");
    MessageBoxRecorder boxes(IDOK);
    OnDialog<CThresholdDlg>([&](CThresholdDlg* dialog) {
        EXPECT_EQ(dialog->Control()->Mode(), 1);
        // These bytes are the opening preview, not the loaded picture, since the dialog has
        // already applied the automatic level.
        const Bytes shown = BlockOf(view->Document()->Image());
        // The next allocation fails: the out-of-memory box, and the image stays whole.
        DibFailNextAllocation();
        dialog->Item<QLineEdit>(CThresholdDlg::kLevelEdit)->setText(QStringLiteral("10"));
        EXPECT_EQ(BlockOf(view->Document()->Image()), shown);
        dialog->reject();
    });
    EXPECT_TRUE(view->RunCommand(ID_PROCESS_BINARY));
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST_F(CommandDialogsTest, RotateWaitsForADirectionOrAngleAndKeepsTheMethod)
{
    // The key has to be open for OK to store the method. A value from an earlier run is deleted so
    // that the dialog starts from the default method.
    g_zentilKey.path = QStringLiteral("zentil");
    AppUserStore().DeleteValue(QStringLiteral("zentil\\Rotate"), QStringLiteral("Quality"));
    CScopeView* view = Open("rose.png");
    DibHandle expected(DibDuplicate(view->Document()->Image()));
    PackedDib* block = expected.release();
    // The expected picture is made with method 1 and a negative angle, which stands for
    // counter-clockwise. The handle lets go of the block for the call, as the turn can replace it.
    ASSERT_TRUE(DibRotate(&block, 1, -30.0f));
    expected.reset(block);
    OnDialog<CRotateDlg>([&](CRotateDlg* dialog) {
        EXPECT_FALSE(dialog->OkButton()->isEnabled());
        dialog->Item<QComboBox>(CRotateDlg::kMethod)->setCurrentIndex(1);
        EXPECT_FALSE(dialog->OkButton()->isEnabled()); // a method alone does not do
        dialog->Item<QRadioButton>(CRotateDlg::kCounterClockwise)->click();
        EXPECT_TRUE(dialog->OkButton()->isEnabled());
        auto* angle = dialog->Item<QLineEdit>(CRotateDlg::kAngle);
        // Selecting everything first makes the typed 30 replace the text already in the edit
        // instead of being added to it.
        angle->selectAll();
        QTest::keyClicks(angle, QStringLiteral("30"));
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    });
    EXPECT_TRUE(view->RunCommand(ID_IMAGE_ROTATE_ARBITRARY));
    EXPECT_EQ(BlockOf(view->Document()->Image()), BlockOf(expected.get()));
    EXPECT_EQ(Labels(view).back(), Text(u"ids_pdrotateccw") + QStringLiteral(": 30.00") + Text(u"ids_anglesym1"));
    // The fallback 7 is a value the dialog cannot store, so a missing entry would not pass for the
    // expected 1.
    EXPECT_EQ(ReadProcessingDword(QStringLiteral("Rotate"), QStringLiteral("Quality"), 7), 1u);

    // An angle edit alone enables OK too.
    OnDialog<CRotateDlg>([&](CRotateDlg* dialog) {
        QTest::keyClicks(dialog->Item<QLineEdit>(CRotateDlg::kAngle), QStringLiteral("5"));
        EXPECT_TRUE(dialog->OkButton()->isEnabled());
        dialog->reject();
    });
    EXPECT_TRUE(view->RunCommand(ID_IMAGE_ROTATE_ARBITRARY));
}

TEST_F(CommandDialogsTest, RotateReadsAndLabelsTheAngleInADecimalCommaLocale)
{
    // Two global settings matter here: the default locale for reading the typed angle and the
    // program's own separator for the label. Both are remembered so that they can be put back.
    const QLocale before;
    const QChar separator = MeasureOptions().decimalSeparator;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    MeasureOptions().decimalSeparator = QLatin1Char(',');
    CScopeView* view = Open("rose.png");
    DibHandle expected(DibDuplicate(view->Document()->Image()));
    PackedDib* block = expected.release();
    ASSERT_TRUE(DibRotate(&block, 0, 12.5f));
    expected.reset(block);
    OnDialog<CRotateDlg>([&](CRotateDlg* dialog) {
        // The method is chosen explicitly, so the result does not depend on one stored by another
        // test.
        dialog->Item<QComboBox>(CRotateDlg::kMethod)->setCurrentIndex(0);
        auto* angle = dialog->Item<QLineEdit>(CRotateDlg::kAngle);
        angle->selectAll();
        QTest::keyClicks(angle, QStringLiteral("12,5"));
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    });
    EXPECT_TRUE(view->RunCommand(ID_IMAGE_ROTATE_ARBITRARY));
    // Both settings are restored as soon as the command has run. The undo row already holds its
    // text, so the comma is still there to be checked.
    QLocale::setDefault(before);
    MeasureOptions().decimalSeparator = separator;
    EXPECT_EQ(BlockOf(view->Document()->Image()), BlockOf(expected.get()));
    EXPECT_EQ(Labels(view).back(), Text(u"ids_pdrotatecw") + QStringLiteral(": 12,50") + Text(u"ids_anglesym1"));
}

TEST_F(CommandDialogsTest, ImageSizeKeepsProportionsAndRefusesBadSizes)
{
    MessageBoxRecorder boxes(IDOK);
    // The dialog is shown without a modal loop, so the test drives it directly and needs no timer.
    CScaleDlg dialog(4000, 3000, 0);
    dialog.show();
    auto* width = dialog.Item<QLineEdit>(CScaleDlg::kWidth);
    auto* height = dialog.Item<QLineEdit>(CScaleDlg::kHeight);
    // Types key by key, as a user does, which makes the other edit follow. With proportions on,
    // 1000 brings the height to 1000 * 3000 / 4000 = 750.
    auto type = [](QLineEdit* edit, const char* text) {
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(text));
    };
    EXPECT_EQ(width->maxLength(), 5);
    // OK stays off until the size differs from the one the dialog opened with, and Reset turns it
    // off again.
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    type(width, "1000");
    EXPECT_EQ(height->text(), QStringLiteral("750"));
    EXPECT_TRUE(dialog.OkButton()->isEnabled());

    // Proportions off, a width of its own; on again: the height follows the width and
    // the width that height.
    dialog.Item<QCheckBox>(CScaleDlg::kProportions)->click();
    type(width, "1001");
    EXPECT_EQ(height->text(), QStringLiteral("750"));
    // Turning proportions on recalculates both edits with whole numbers: 1001 * 3 / 4 = 750.75 is
    // cut to 750, and 750 * 4 / 3 gives 1000, so the typed 1001 is lost.
    dialog.Item<QCheckBox>(CScaleDlg::kProportions)->click();
    EXPECT_EQ(height->text(), QStringLiteral("750"));
    EXPECT_EQ(width->text(), QStringLiteral("1000"));

    QTest::mouseClick(dialog.Item<QPushButton>(CScaleDlg::kReset), Qt::LeftButton);
    EXPECT_EQ(width->text(), QStringLiteral("4000"));
    EXPECT_EQ(height->text(), QStringLiteral("3000"));
    EXPECT_FALSE(dialog.OkButton()->isEnabled());

    // The height is read first; a refused value keeps the dialog open on that edit.
    for (const char* refused : {"0", "65535", "x"}) {
        boxes.Clear();
        height->setText(QString::fromLatin1(refused));
        width->setText(QStringLiteral("0"));
        dialog.accept();
        ASSERT_EQ(boxes.Texts(), QStringList{Text(u"ids_pdinvalidheight")}) << refused;
        EXPECT_EQ(dialog.focusWidget(), height) << refused;
        EXPECT_TRUE(dialog.isVisible());
    }
    // 65534 is the largest size accepted. The width is still 0 from the loop, so this time the
    // refusal moves the focus there.
    height->setText(QStringLiteral("65534"));
    boxes.Clear();
    dialog.accept();
    EXPECT_EQ(dialog.focusWidget(), width);
    // Setting the text from code does not make the other edit follow as typing does, so a square
    // size stands although the picture is 4000 by 3000.
    width->setText(QStringLiteral("65534"));
    boxes.Clear();
    dialog.accept();
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.NewWidth(), 65534);
    EXPECT_EQ(dialog.NewHeight(), 65534);
}

TEST_F(CommandDialogsTest, ImageSizeResizesPushesAndKeepsTheMethod)
{
    g_zentilKey.path = QStringLiteral("zentil");
    AppUserStore().DeleteValue(QStringLiteral("zentil\\ImageScale"), QStringLiteral("Method"));
    CScopeView* view = Open("rose.png");
    const Bytes original = BlockOf(view->Document()->Image());
    const std::size_t rows = Labels(view).size();

    // An unchanged size, even with OK, pushes nothing.
    OnDialog<CScaleDlg>([](CScaleDlg* dialog) { dialog->accept(); });
    view->RunCommand(ID_IMAGE_SIZE);
    EXPECT_EQ(BlockOf(view->Document()->Image()), original);
    EXPECT_EQ(Labels(view).size(), rows);

    DibHandle expected(DibDuplicate(view->Document()->Image()));
    PackedDib* block = expected.release();
    // The second entry of the method box stands for mode 2 of the resize call, while the stored
    // setting keeps the entry's index, 1.
    ASSERT_TRUE(DibResize(&block, 35, 23, 2, &ostimar_resize));
    expected.reset(block);
    OnDialog<CScaleDlg>([](CScaleDlg* dialog) {
        dialog->Item<QComboBox>(CScaleDlg::kMethod)->setCurrentIndex(1);
        auto* width = dialog->Item<QLineEdit>(CScaleDlg::kWidth);
        width->selectAll();
        QTest::keyClicks(width, QStringLiteral("35"));
        // The picture is 70 by 46, so a width of 35 gives 35 * 46 / 70 = 23.
        EXPECT_EQ(dialog->Item<QLineEdit>(CScaleDlg::kHeight)->text(), QStringLiteral("23"));
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    });
    EXPECT_TRUE(view->RunCommand(ID_IMAGE_SIZE));
    EXPECT_EQ(BlockOf(view->Document()->Image()), BlockOf(expected.get()));
    EXPECT_EQ(Labels(view).back(), Text(u"ids_pdimagescale") + QStringLiteral(": 35 ") + Text(u"ids_mul") +
                                       QStringLiteral(" 23"));
    EXPECT_EQ(ReadProcessingDword(QStringLiteral("ImageScale"), QStringLiteral("Method"), 7), 1u);
}

// Mouse positions of a level pair: a press reads the input level one to the left.
QPoint PressAt(int input, int output) { return {input + 1, 255 - output}; }
// A move or release reads the input level straight from x. The y axis points down, so output 255
// lies at y = 0.
QPoint DragAt(int input, int output) { return {input, 255 - output}; }

TEST(CurveControlTest, PressesMoveInsertAndDeletePoints)
{
    CurveRecord record;
    ASSERT_TRUE(InitCurveRecord(record));
    int previews = 0;
    // The preview is a plain function pointer, so its lambda cannot capture the counter and
    // reaches it through a static pointer.
    static int* s_previews;
    s_previews = &previews;
    record.preview = [](CurveRecord*) { ++*s_previews; };
    // The first point is moved to input 20 to make room on its left for the first press.
    record.points[0][0] = {20, 0};
    CCurve3Ctrl control(&record);
    control.show();
    // Reads the count again at every call, because presses and drags add and remove points.
    auto points = [&] { return std::vector<CurvePoint>(record.points[0], record.points[0] + record.counts[0]); };

    // Left of the first point: the first point moves there.
    QTest::mousePress(&control, Qt::LeftButton, {}, PressAt(5, 30));
    QTest::mouseRelease(&control, Qt::LeftButton, {}, PressAt(5, 30));
    EXPECT_EQ(points(), (std::vector<CurvePoint>{{5, 30}, {255, 255}}));
    // Near a point's x but far from its y: neither inserted nor selected.
    QTest::mousePress(&control, Qt::LeftButton, {}, PressAt(8, 100));
    EXPECT_EQ(control.Selected(), -1);
    EXPECT_EQ(record.counts[0], 2);
    QTest::mouseRelease(&control, Qt::LeftButton, {}, PressAt(8, 100));

    // Only the first press and release changed the curve, so the ignored press must not have run a
    // preview.
    EXPECT_EQ(previews, 1);
    previews = 0;
    // Inserted, then dragged onto the last point's neighbourhood: deleted with three points.
    QTest::mousePress(&control, Qt::LeftButton, {}, PressAt(128, 100));
    EXPECT_EQ(control.Selected(), 1);
    EXPECT_EQ(record.counts[0], 3);
    QTest::mouseMove(&control, DragAt(250, 100));
    EXPECT_EQ(points(), (std::vector<CurvePoint>{{5, 30}, {255, 255}}));
    QTest::mouseRelease(&control, Qt::LeftButton, {}, DragAt(250, 100));
    EXPECT_EQ(previews, 1);

    // With two points the dragged point stays.
    QTest::mousePress(&control, Qt::LeftButton, {}, PressAt(255, 255));
    EXPECT_EQ(control.Selected(), 1);
    QTest::mouseMove(&control, DragAt(10, 255));
    QTest::mouseRelease(&control, Qt::LeftButton, {}, DragAt(10, 255));
    EXPECT_EQ(points(), (std::vector<CurvePoint>{{5, 30}, {255, 255}}));

    // A fit that fails runs no preview and keeps the tables.
    previews = 0;
    control.RunPreview();
    EXPECT_EQ(previews, 1);
    // The four tables of 256 entries lie one after another, so one range of 1024 covers them all.
    const std::vector<std::int32_t> before(&record.curves[0][0], &record.curves[0][0] + 1024);
    // The bad point is put in another channel than the one edited. If a single channel cannot be
    // fitted, all four tables must stay as they were.
    record.points[2][1] = {kMaxCurveChain + 10, 0};
    control.RunPreview();
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(std::vector<std::int32_t>(&record.curves[0][0], &record.curves[0][0] + 1024), before);
    // The point arrays come from InitCurveRecord and are freed by the owner of the record, which
    // here is the test.
    for (CurvePoint* p : record.points)
        std::free(p);
}

TEST_F(CommandDialogsTest, CurveGreyKeepsTheMasterAndResetFollowsTheMode)
{
    CScopeView* view = Open("grey.png");
    const Bytes original = BlockOf(view->Document()->Image());
    const std::size_t rows = Labels(view).size();
    OnDialog<CCurve3Dlg>([&](CCurve3Dlg* dialog) {
        CurveRecord* record = dialog->Record();
        // A grey picture has only the master curve, so the click on red is turned down: the
        // channel stays 0 and the buttons show it again.
        dialog->Item<QPushButton>(CCurve3Dlg::kChannelRed)->click();
        EXPECT_EQ(record->channel, 0);
        EXPECT_TRUE(dialog->Item<QPushButton>(CCurve3Dlg::kChannelAll)->isChecked());
        EXPECT_FALSE(dialog->Item<QPushButton>(CCurve3Dlg::kChannelRed)->isChecked());
        EXPECT_EQ(BlockOf(view->Document()->Image()), original);

        // A point in points mode, then a free-hand stroke without gaps.
        CCurve3Ctrl* control = dialog->Control();
        QTest::mousePress(control, Qt::LeftButton, {}, PressAt(128, 200));
        QTest::mouseRelease(control, Qt::LeftButton, {}, PressAt(128, 200));
        EXPECT_EQ(record->counts[0], 3);
        dialog->Item<QPushButton>(CCurve3Dlg::kFreeHand)->click();
        EXPECT_EQ(record->mode, 1);
        // The stroke is two mouse events 40 levels apart; the entries between must be filled along
        // the straight line. It rises 80 over 40 levels, so input 30 gets 10 + 2 * 20 = 50.
        QTest::mousePress(control, Qt::LeftButton, {}, PressAt(10, 10));
        QTest::mouseMove(control, DragAt(50, 90));
        QTest::mouseRelease(control, Qt::LeftButton, {}, DragAt(50, 90));
        for (int x = 11; x <= 50; ++x)
            EXPECT_EQ(record->freeHand[0][x], 10 + 2 * (x - 10)) << x;
        EXPECT_NE(BlockOf(view->Document()->Image()), original);

        // Free-hand Reset: every table back to the identity, the points stay.
        dialog->Item<QPushButton>(CCurve3Dlg::kReset)->click();
        for (int c = 0; c < 4; ++c)
            for (int x = 0; x < 256; ++x)
                ASSERT_TRUE(record->freeHand[c][x] == x && record->curves[c][x] == x) << c << ' ' << x;
        EXPECT_EQ(record->counts[0], 3);
        // Points Reset: only the points.
        QTest::mousePress(control, Qt::LeftButton, {}, DragAt(10, 10));
        QTest::mouseMove(control, DragAt(20, 30));
        QTest::mouseRelease(control, Qt::LeftButton, {}, DragAt(20, 30));
        // The mode has to be switched before Reset is pressed, since the mode decides which data
        // Reset clears. The inserted point goes and the two end points remain.
        dialog->Item<QPushButton>(CCurve3Dlg::kPoints)->click();
        dialog->Item<QPushButton>(CCurve3Dlg::kReset)->click();
        EXPECT_EQ(record->counts[0], 2);
        EXPECT_EQ(record->freeHand[0][20], 30);
        dialog->Item<QPushButton>(CCurve3Dlg::kCancel)->click();
    });
    view->RunCommand(ID_IMAGE_CURVE);
    EXPECT_EQ(BlockOf(view->Document()->Image()), original);
    EXPECT_EQ(Labels(view).size(), rows);
    EXPECT_EQ(UndoCallbacks().SavedImage, nullptr);
}

TEST_F(CommandDialogsTest, CurveApplyTwiceAndOkPushThreeRows)
{
    CScopeView* view = Open("rose.png");
    const Bytes original = BlockOf(view->Document()->Image());
    const std::size_t rows = Labels(view).size();
    std::vector<std::int32_t> curves;
    OnDialog<CCurve3Dlg>([&](CCurve3Dlg* dialog) {
        EXPECT_TRUE(dialog->Item<QPushButton>(CCurve3Dlg::kApply)->isVisible());
        dialog->Item<QPushButton>(CCurve3Dlg::kChannelRed)->click();
        EXPECT_EQ(dialog->Record()->channel, 1);
        // The press inserts a point at output 60 and the drag takes it down to 40, which is the
        // value the red table must hold at input 100.
        QTest::mousePress(dialog->Control(), Qt::LeftButton, {}, PressAt(100, 60));
        QTest::mouseMove(dialog->Control(), DragAt(100, 40));
        QTest::mouseRelease(dialog->Control(), Qt::LeftButton, {}, DragAt(100, 40));
        // Each Apply pushes a row of its own even when nothing changed since the last one, and OK
        // adds the third.
        dialog->Item<QPushButton>(CCurve3Dlg::kApply)->click();
        dialog->Item<QPushButton>(CCurve3Dlg::kApply)->click();
        const auto* c = &dialog->Record()->curves[0][0];
        // The tables are copied while the dialog is open, because its record is gone once the
        // command returns.
        curves.assign(c, c + 4 * 256);
        dialog->Item<QPushButton>(CCurve3Dlg::kOk)->click();
    });
    EXPECT_TRUE(view->RunCommand(ID_IMAGE_CURVE));
    const std::vector<QString> labels = Labels(view);
    ASSERT_EQ(labels.size(), rows + 3);
    for (std::size_t i = rows; i < labels.size(); ++i)
        EXPECT_EQ(labels[i], Text(u"ids_pdcurve"));
    ASSERT_EQ(curves.size(), 1024u);
    // The tables follow each other with 256 entries each, so red, channel 1, starts at 256. The
    // fitted curve has to pass through the dragged point.
    EXPECT_EQ(curves[1 * 256 + 100], 40);
    DibHandle expected(DibAllocate(original.size()));
    std::memcpy(expected.get(), original.data(), original.size());
    // The curves are applied once to the original, and this must equal the result of two Applies
    // and OK: each step starts from the saved picture, so the curves do not add up.
    DibApplyCurves(expected.get(), curves.data());
    EXPECT_EQ(BlockOf(view->Document()->Image()), BlockOf(expected.get()));
    EXPECT_NE(BlockOf(view->Document()->Image()), original);
}

TEST(ChannelDialogTest, OkNeedsATickedBox)
{
    CChannelDlg dialog;
    dialog.show();
    const int ids[4] = {CChannelDlg::kRed, CChannelDlg::kGreen, CChannelDlg::kBlue, CChannelDlg::kBrightness};
    // All four boxes start ticked. OK is checked before each click, so it must be on with four,
    // three, two and one box ticked, and off only after the last click.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(dialog.OkButton()->isEnabled()) << i;
        dialog.Item<QCheckBox>(ids[i])->click();
    }
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    dialog.Item<QCheckBox>(CChannelDlg::kBlue)->click();
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    dialog.accept();
    EXPECT_EQ(dialog.Channels(), (std::array<bool, 4>{false, false, true, false}));
}

TEST(RefGraphTest, PaintsOneColumnPerLevelInItsChannelColour)
{
    // The mask picks the colour parts that rise with the level: red alone for channel 1, all
    // three, and so grey, for channel 0.
    for (auto [channel, mask] : {std::pair{1, qRgb(1, 0, 0)}, std::pair{0, qRgb(1, 1, 1)}}) {
        CRefGraph graph;
        graph.SetChannel(channel);
        // 256 level columns and a border of one pixel on each side make 258, so level k is drawn
        // at x = 1 + k. Rows 1 and 18 are the first and last inside the border.
        graph.resize(258, 20);
        const QImage image = graph.grab().toImage();
        ASSERT_EQ(image.width(), 258);
        for (int k = 0; k < 256; ++k) {
            const QRgb expected = qRgb(qRed(mask) * k, qGreen(mask) * k, qBlue(mask) * k);
            ASSERT_EQ(image.pixel(1 + k, 1), expected) << channel << ' ' << k;
            ASSERT_EQ(image.pixel(1 + k, 18), expected) << channel << ' ' << k;
        }
        // Column 1 is level 0 and therefore black in both channels, so this shows that the border
        // is drawn in a different colour.
        EXPECT_NE(image.pixel(0, 5), image.pixel(1, 5));
    }
}

TEST_F(CommandDialogsTest, PseudoColourGradesTheGreyTableAndCancelGivesItBack)
{
    CScopeView* view = Open("grey.png");
    ASSERT_EQ(view->Document()->Image()->biBitCount, 8);
    const Bytes original = BlockOf(view->Document()->Image());
    const std::size_t rows = Labels(view).size();
    // Finds the table anew at each call, right behind the header, because the view's image block
    // may have been replaced since the last look.
    auto table = [view] {
        return reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const std::uint8_t*>(view->Document()->Image()) +
                                                view->Document()->Image()->biSize);
    };
    auto rgb = [](const RGBQUAD& q) { return qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue); };
    // The steps accumulate in float through hue, lightness and saturation: the last
    // entry may land one level short of the end colour.
    auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1 &&
               std::abs(qBlue(a) - qBlue(b)) <= 1;
    };
    OnDialog<CPseudoColorDlg>([&](CPseudoColorDlg* dialog) {
        // The dialog opens with a preview from red to (255, 128, 64). The first entry is exact, as
        // no step has been added to it yet.
        EXPECT_EQ(rgb(table()[0]), qRgb(255, 0, 0));
        EXPECT_TRUE(near(rgb(table()[255]), qRgb(255, 128, 64)));
        EXPECT_NE(rgb(table()[128]), rgb(table()[0]));
        // The signal is sent by hand after the colour is set, and it is what makes the dialog read
        // the new end colour. The start colour must not change with it.
        dialog->EndButton()->SetColor(RGB(0, 0, 255));
        emit dialog->EndButton()->clicked();
        EXPECT_TRUE(near(rgb(table()[255]), qRgb(0, 0, 255)));
        EXPECT_EQ(rgb(table()[0]), qRgb(255, 0, 0));
        dialog->reject();
    });
    view->RunCommand(ID_PROCESS_PSEUDO_COLOR);
    EXPECT_EQ(BlockOf(view->Document()->Image()), original);
    EXPECT_EQ(Labels(view).size(), rows);

    OnDialog<CPseudoColorDlg>([](CPseudoColorDlg* dialog) { dialog->accept(); });
    view->RunCommand(ID_PROCESS_PSEUDO_COLOR);
    EXPECT_TRUE(near(rgb(table()[255]), qRgb(255, 128, 64)));
    EXPECT_EQ(Labels(view).back(), Text(u"ids_pdpseudocolor"));

    // No memory for the saved copy: a box, and the image stays.
    const Bytes coloured = BlockOf(view->Document()->Image());
    MessageBoxRecorder boxes(IDOK);
    // Set up before the command, so the copy saved for Cancel is the allocation that fails. No
    // action is queued because no dialog may open.
    DibFailNextAllocation();
    view->RunCommand(ID_PROCESS_PSEUDO_COLOR);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(BlockOf(view->Document()->Image()), coloured);
}


TEST_F(CommandDialogsTest, PseudoColourGradesAsManyEntriesAsTheTableHolds)
{
    // A 4-bit image, and an 8-bit one whose header counts 100 colours.
    for (const auto& [bits, used, entries] : {std::tuple{4, 0u, 16u}, std::tuple{8, 100u, 100u}}) {
        auto* frame = new CImageFrame(main.settings);
        main.Add(frame);
        DibHandle image(DibCreate(40, 30, bits, used));
        ASSERT_TRUE(image);
        ASSERT_EQ(DibColorTableSize(image.get()), entries);
        frame->View()->SetImage(std::move(image), CScopeView::UpdateGeometry, 0);
        CScopeView* view = frame->View();
        // The size must be the same afterwards: the table is graded in place and not extended to
        // 256 entries.
        const std::size_t size = DibComputeSize(view->Document()->Image());
        OnDialog<CPseudoColorDlg>([](CPseudoColorDlg* dialog) { dialog->accept(); });
        view->RunCommand(ID_PROCESS_PSEUDO_COLOR);
        const PackedDib* result = view->Document()->Image();
        ASSERT_EQ(DibComputeSize(result), size) << bits;
        const RGBQUAD* table = DibColorTable(result);
        EXPECT_EQ(qRgb(table[0].rgbRed, table[0].rgbGreen, table[0].rgbBlue), qRgb(255, 0, 0)) << bits;
        // The end colour has to land on the last entry that exists. With steps made for 256
        // entries, entry 99 would be only part of the way there.
        const RGBQUAD& last = table[entries - 1];
        EXPECT_NEAR(last.rgbRed, 255, 1) << bits;
        EXPECT_NEAR(last.rgbGreen, 128, 1) << bits;
        EXPECT_NEAR(last.rgbBlue, 64, 1) << bits;
        EXPECT_EQ(Labels(view).back(), Text(u"ids_pdpseudocolor")) << bits;
    }
}

// --- What the commands make of their dialogs' answers ---------------------------------

TEST_F(CommandDialogsTest, DialogCommandsPushOnOkAndLeaveTheImageOnCancel)
{
    // Each dialog as the user works it: a change that previews, then OK or Cancel.
    using Work = std::function<void(int answer)>;
    // The slider counts in tenths: 10 is gamma 1.0, and four steps to the right make 14, which is
    // 1.4.
    const auto gamma = [](int answer) {
        OnDialog<CAdjustGammaDlg>([answer](CAdjustGammaDlg* dialog) {
            auto* slider = dialog->Item<QSlider>(CAdjustGammaDlg::kSlider);
            EXPECT_EQ(slider->value(), 10);
            EXPECT_EQ(dialog->Gamma(), 1.0);
            // Key events move the slider as a user would, so the dialog hears of each step.
            slider->setFocus();
            for (int i = 0; i < 4; ++i)
                QTest::keyClick(slider, Qt::Key_Right);
            EXPECT_DOUBLE_EQ(dialog->Gamma(), 1.4);
            answer == IDOK ? dialog->OkButton()->click() : dialog->reject();
        });
    };
    // Returns the work for one channel, so the extract and filter commands share it. Red is ticked
    // first, so both cases pick another channel to show that the choice is used.
    const auto channel = [](int id) {
        return [id](int answer) {
            OnDialog<CColorDlg>([id, answer](CColorDlg* dialog) {
                EXPECT_TRUE(dialog->Item<QRadioButton>(CColorDlg::kRed)->isChecked()) << "red comes first";
                dialog->Item<QRadioButton>(id)->click();
                answer == IDOK ? dialog->accept() : dialog->reject();
            });
        };
    };
    const auto pseudo = [](int answer) {
        OnDialog<CPseudoColorDlg>([answer](CPseudoColorDlg* dialog) {
            answer == IDOK ? dialog->accept() : dialog->reject();
        });
    };
    const auto bm3d = [](int answer) {
        OnDialog<CFilterDialog>([answer](CFilterDialog* dialog) {
            // The preview can be delayed by a timer. The test waits up to 5 seconds for it to run
            // out, so that the dialog is not closed with a preview still due.
            if (dialog->PreviewTimer()) {
                EXPECT_TRUE(QTest::qWaitFor([dialog] { return !dialog->PreviewTimer()->isActive(); }, 5000));
            }
            answer == IDOK ? dialog->accept() : dialog->reject();
        });
    };
    struct Case
    {
        const char* file;
        UINT id;
        Work work;
        QString label;
        int bitsAfter;
    };
    // Extracting a channel leaves an 8-bit picture, while filtering keeps 24 bits. The label for
    // gamma 1.4 is expected to show 1.
    const Case cases[] = {
        {"rose.png", ID_PROCESS_GAMMA, gamma, Text(u"ids_pdgammaadj") + QStringLiteral(": 1"), 24},
        {"rose.png", ID_IMAGE_EXTRACT_COLOR, channel(CColorDlg::kGreen),
         Text(u"ids_pdextractcolor") + ": " + Text(u"ids_green"), 8},
        {"rose.png", ID_IMAGE_FILTER_COLOR, channel(CColorDlg::kBlue),
         Text(u"ids_pdfiltercolor") + ": " + Text(u"ids_blue"), 24},
        {"grey", ID_PROCESS_PSEUDO_COLOR, pseudo, Text(u"ids_pdpseudocolor"), 8},
        {"grey", ID_PROCESS_BM3D, bm3d, QStringLiteral("BM3D"), 8},
    };
    for (const Case& c : cases) {
        for (const int answer : {IDCANCEL, IDOK}) {
            // A new window for each answer keeps the undo rows of one run out of the next: one row
            // after opening, and two after OK.
            CScopeView* view = QLatin1String(c.file) == QLatin1String("grey") ? OpenGreyRamp() : Open(c.file);
            const Bytes opened = BlockOf(view->Document()->Image());
            // Queued before the command runs, since the command blocks until its dialog is closed.
            c.work(answer);
            ASSERT_TRUE(view->RunCommand(c.id)) << c.id;
            if (answer == IDOK) {
                EXPECT_EQ(Labels(view).back(), c.label) << c.id;
                EXPECT_EQ(Labels(view).size(), 2u) << c.id;
                EXPECT_EQ(view->Document()->Image()->biBitCount, c.bitsAfter) << c.id;
                EXPECT_TRUE(Modified(view)) << c.id;
            } else {
                EXPECT_EQ(Labels(view).size(), 1u) << c.id;
                EXPECT_EQ(BlockOf(view->Document()->Image()), opened) << c.id;
            }
        }
    }
}

TEST_F(CommandDialogsTest, Bm3dAcceptsOnlyGrey8AndTheSheetMarksWhenApplied)
{
    MessageBoxRecorder boxes(IDOK);
    CScopeView* rose = Open("rose.png");
    CommandUi ui(ID_PROCESS_BM3D);
    // The command is enabled for a 24-bit picture although it cannot process one; the refusal
    // comes as a box when it is run.
    rose->RunUpdate(ui);
    EXPECT_TRUE(ui.IsEnabled());
    ASSERT_TRUE(rose->RunCommand(ID_PROCESS_BM3D));
    EXPECT_EQ(boxes.Texts(), QStringList{Text(u"ids_unsupportformat")});
    CScopeView* palette = Open("palette.png");
    ASSERT_EQ(palette->Document()->Image()->biBitCount, 8);
    ASSERT_TRUE(palette->RunCommand(ID_PROCESS_BM3D));
    // The count is still the one box from the colour picture, so the palette picture added none.
    EXPECT_EQ(boxes.Boxes().size(), 1u) << "silent on a false-colour table";

    // The surface plot draws a copy: the picture stays as it was and gains no step.
    // This platform has no OpenGL, so the real plot says so instead of opening (on
    // an X display its picture is tested in SurfaceDlgTest); an 8-bit picture is
    // not plotted at all.
    boxes.Clear();
    const Bytes before = BlockOf(rose->Document()->Image());
    const std::size_t rows = Labels(rose).size();
    ASSERT_TRUE(rose->RunCommand(ID_PROCESS_SURFACE_PLOT));
    EXPECT_EQ(boxes.Texts(), QStringList{Text(u"ids_3dnoopengl")});
    EXPECT_EQ(BlockOf(rose->Document()->Image()), before);
    EXPECT_EQ(Labels(rose).size(), rows);
    EXPECT_FALSE(Modified(rose));
    ASSERT_TRUE(palette->RunCommand(ID_PROCESS_SURFACE_PLOT));
    EXPECT_EQ(boxes.Boxes().size(), 1u);

    // The sheet marks the window when a step was applied, whether by Apply before
    // Cancel or by OK; Cancel with nothing applied leaves it unmarked.
    struct Case
    {
        bool apply;
        int answer;
        bool marked;
    };
    // OK applies the step by itself even without Apply, and Cancel does not take back a step that
    // Apply has made.
    for (const Case c : {Case{false, IDOK, true}, Case{true, IDCANCEL, true}, Case{false, IDCANCEL, false}}) {
        CScopeView* view = Open("rose.png");
        OnDialog<CFilterSheet>([c](CFilterSheet* sheet) {
            EXPECT_EQ(sheet->windowTitle(), Text(u"ids_pdfilters"));
            if (c.apply)
                sheet->ApplyButton()->click();
            c.answer == IDOK ? sheet->accept() : sheet->reject();
        });
        ASSERT_TRUE(view->RunCommand(ID_PROCESS_FILTER));
        EXPECT_EQ(Modified(view), c.marked) << c.answer << " " << c.apply;
    }
}

TEST_F(CommandDialogsTest, RotateArbitraryTakesTheStoredMethodAndLabelsByTheDecimalSeparator)
{
    g_zentilKey.path = QStringLiteral("zentil");
    // 7 is not a valid method. It is stored to show that the command holds the value to the range
    // before the dialog gets it.
    AppUserStore().SetValue(QStringLiteral("zentil\\Rotate"), QStringLiteral("Quality"), RegValue::FromDword(7));
    CScopeView* view = Open("rose.png");
    // Turned by nothing: no step.
    OnDialog<CRotateDlg>([](CRotateDlg* dialog) {
        EXPECT_EQ(dialog->Item<QComboBox>(CRotateDlg::kMethod)->currentIndex(), 1)
            << "a stored 7 reaches the dialog as 1";
        dialog->Item<QRadioButton>(CRotateDlg::kClockwise)->click();
        dialog->Item<QLineEdit>(CRotateDlg::kAngle)->setText(QStringLiteral("0"));
        dialog->accept();
    });
    // Calls the command function directly to see its answer: 0 when the picture was not turned, 1
    // when it was. At angle 0 it must not push a row, even though the dialog was accepted.
    EXPECT_EQ(RunRotateCommand(view->Document()->ImageSlot(), view, 50, &RunRotateDialog), 0);
    EXPECT_EQ(Labels(view).size(), 1u);

    const auto turn = [](int radio, const char* angle) {
        OnDialog<CRotateDlg>([radio, angle](CRotateDlg* dialog) {
            dialog->Item<QRadioButton>(radio)->click();
            dialog->Item<QLineEdit>(CRotateDlg::kAngle)->setText(QString::fromLatin1(angle));
            dialog->accept();
        });
    };
    const QChar separator = MeasureOptions().decimalSeparator;
    // The angle is typed without a separator, so it reads the same in both rounds and only the
    // label differs: 90.00 and then 90,00.
    for (const QChar decimal : {QLatin1Char('.'), QLatin1Char(',')}) {
        MeasureOptions().decimalSeparator = decimal;
        turn(CRotateDlg::kClockwise, "90");
        ASSERT_EQ(RunRotateCommand(view->Document()->ImageSlot(), view, 50, &RunRotateDialog), 1);
        EXPECT_EQ(Labels(view).back(), Text(u"ids_pdrotatecw") + ": 90" + decimal + "00" + Text(u"ids_anglesym1"));
    }
    // Put back before the last turn, whose label is expected with a point.
    MeasureOptions().decimalSeparator = separator;
    // Counter-clockwise takes the arbitrary path: the turned picture on a canvas of its own.
    const int width = view->Document()->Image()->biWidth;
    const int height = view->Document()->Image()->biHeight;
    turn(CRotateDlg::kCounterClockwise, "90");
    ASSERT_EQ(RunRotateCommand(view->Document()->ImageSlot(), view, 50, &RunRotateDialog), 1);
    // One row from opening, two from the clockwise turns and one from this turn; the turn by 0
    // left none.
    EXPECT_EQ(Labels(view).size(), 4u);
    EXPECT_EQ(Labels(view).back(), Text(u"ids_pdrotateccw") + ": 90.00" + Text(u"ids_anglesym1"));
    EXPECT_EQ(view->Document()->Image()->biWidth, height);
    EXPECT_EQ(view->Document()->Image()->biHeight, width);
    // The stored 7 is removed so that later tests find no method left over from this one.
    AppUserStore().DeleteValue(QStringLiteral("zentil\\Rotate"), QStringLiteral("Quality"));
}

} // namespace
