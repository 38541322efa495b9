// The adjustment, choice and histogram dialogs opened through the Image commands on
// images written by ImageMagick: sliders moved with mouse and keys, the view's image
// and undo rows read back, message boxes recorded.

#include "tests/view/ViewFixtures.h"

#include "imaging/DibConvert.h"
#include "imageui/commands/ImageCommandDialogs.h"
#include "imageui/commands/ImageCommands.h"
#include "imageui/commands/ProcessingSettings.h"
#include "imageui/dialogs/AdjustDialogs.h"
#include "imageui/dialogs/AutoClippingDlg.h"
#include "imageui/dialogs/ChoiceDialogs.h"
#include "imageui/dialogs/HisDlg.h"
#include "imageui/dialogs/ImageDialogs.h"
#include "imageui/dialogs/ZentilGradient.h"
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
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

using ImageDialogsBytes = std::vector<std::uint8_t>;

// Copies header, colour table and pixels into a vector, so a state can be kept and compared byte
// for byte after a dialog has changed or replaced the image.
ImageDialogsBytes ImageDialogsBlockOf(const PackedDib* dib)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(dib);
    return {p, p + DibComputeSize(dib)};
}

// Counts the refresh callback's calls around the real one (handed to a dialog in
// its context).
int g_refreshes = 0;
void CountingRefresh(CScopeView* view)
{
    ++g_refreshes;
    RefreshViewImage(view);
}

// Runs `act` on the next modal dialog of type D once it is shown.
template <class D>
void OnNextModal(std::function<void(D*)> act)
{
    // Call this before opening the dialog: the modal call blocks, and the timer fires only inside
    // its event loop. The action must close the dialog, or that call never returns. Locals it
    // captures by reference stay alive because the test is still waiting in the call.
    QTimer::singleShot(0, [act] {
        D* dialog = nullptr;
        // Tries for about two seconds, 200 times 10 ms, and passes over a modal window of another
        // type. The wait handles events, so the dialog can finish opening.
        for (int i = 0; i < 200 && !dialog; ++i) {
            dialog = dynamic_cast<D*>(QApplication::activeModalWidget());
            if (!dialog)
                QTest::qWait(10);
        }
        ASSERT_NE(dialog, nullptr);
        act(dialog);
    });
}

// initStyleOption is protected: a derived class may name it, and the member
// pointer it forms calls it on any slider (a cast of the slider to the derived
// class would be undefined).
struct SliderAccess : QSlider
{
    static void InitStyleOption(const QSlider* slider, QStyleOptionSlider* option)
    {
        (slider->*&SliderAccess::initStyleOption)(option);
    }
};

// Asks the style where it draws the handle for the slider's present size and value, so call it
// after the last resize.
QPoint ThumbCentre(QSlider* slider)
{
    QStyleOptionSlider option;
    SliderAccess::InitStyleOption(slider, &option);
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
}

// The dialogs name their controls by the decimal form of the id. The result is null if no child
// has that name or if it has another type.
template <class T = QWidget>
T* Item(QWidget* dialog, int id)
{
    return dialog->findChild<T*>(QString::number(id));
}

// Dialogs are mostly opened through view->RunCommand, as the menu would do it. A test that counts
// refreshes builds the dialog itself with CountingContext instead.
class ImageDialogsTest : public ::testing::Test
{
protected:
    // The commands the dialogs register, which the views made get.
    ImageCommandTable commands;

    // The images are made once for the whole suite. The exclamation mark forces 120 x 90 pixels
    // whatever the proportions, which is the 10800 the histogram test expects. The second file has
    // 16 bits per channel.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        const QString dir = s_dir->path();
        Convert({"rose:", "-resize", "120x90!", dir + "/rose.png"});
        Convert({"rose:", "-resize", "120x90!", "-depth", "16", "PNG48:" + dir + "/deep.png"});
    }
    // Deleting the directory object also removes the files in it.
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    // Returns nothing because ASSERT needs a void function. A failure leaves only this function,
    // so the caller carries on.
    static void Convert(const QStringList& args)
    {
        ASSERT_EQ(QProcess::execute(QStringLiteral("convert"), args), 0) << args.join(' ').toStdString();
    }

    void SetUp() override
    {
        // The texts must be loaded before a dialog or an undo label is made, since the tests
        // compare labels with Text().
        parlo_init(SourceDir() + "/res/parlo", "en");
        InstallImageDialogs(commands);
        InstallImageCommands(commands);
        // The counter is global because the callback is a plain function pointer, so each test
        // starts it at 0.
        g_refreshes = 0;
    }
    void TearDown() override
    {
        RemoveImageCommands();
        // One test points this at its own key; clearing it keeps that from reaching the next test.
        g_zentilKey.path.clear();
    }
    // The dialog's context as the Image command makes it, with a refresh that counts
    // its calls; the image's state before the dialog is saved as the command saves it.
    static ImageDialogContext CountingContext(CScopeView* view)
    {
        view->Document()->Undo().SaveOriginal(view->Document()->Image());
        return {view->Document()->ImageSlot(), &CountingRefresh, view};
    }

    // A failed load is reported but does not stop the test; the view comes back either way.
    CScopeView* Open(const char* name)
    {
        auto* frame = new CImageFrame(main.settings);
        main.Add(frame);
        EXPECT_TRUE(frame->View()->Loader().LoadFile(s_dir->filePath(QLatin1String(name)))) << name;
        return frame->View();
    }
    // For images built in memory. The view takes over the bitmap, so the caller's handle is empty
    // afterwards.
    CScopeView* OpenImage(DibHandle image)
    {
        auto* frame = new CImageFrame(main.settings);
        main.Add(frame);
        frame->View()->SetImage(std::move(image), CScopeView::UpdateGeometry, 0);
        return frame->View();
    }
    // Compared before and after a dialog, these show whether it added an undo row and under which
    // label.
    static std::vector<QString> Labels(const CScopeView* view)
    {
        std::vector<QString> labels;
        for (const UndoEntry& e : view->Document()->Undo().Entries())
            labels.push_back(e.label);
        return labels;
    }
    // The current undo entry may hold no image of its own; its state is then the one in the
    // document.
    static ImageDialogsBytes Current(const CScopeView* view)
    {
        const UndoHistory& h = view->Document()->Undo();
        const UndoEntry& e = h.Entries()[std::size_t(h.Current())];
        return ImageDialogsBlockOf(e.image ? e.image.get() : view->Document()->Image());
    }

    static QTemporaryDir* s_dir;
    TestMainWindow main;
};

QTemporaryDir* ImageDialogsTest::s_dir = nullptr;

TEST_F(ImageDialogsTest, BrightnessPreviewsOnReleaseAndCancelGivesTheImageBack)
{
    CScopeView* view = Open("rose.png");
    const ImageDialogsBytes original = ImageDialogsBlockOf(view->Document()->Image());
    const std::vector<QString> rows = Labels(view);
    bool checked = false;
    OnNextModal<CAdjustBCDlg>([&](CAdjustBCDlg* dialog) {
        auto* slider = Item<QSlider>(dialog, CAdjustBCDlg::kBrightnessSlider);
        EXPECT_EQ(slider->value(), 0);
        EXPECT_EQ(Item<QSlider>(dialog, CAdjustBCDlg::kContrastSlider)->value(), 0);
        EXPECT_EQ(Item<QSlider>(dialog, CAdjustBCDlg::kContrastSlider)->minimum(), -150);
        EXPECT_FALSE(dialog->OkButton()->isEnabled());
        // Wide enough that every value has a pixel of its own.
        slider->setFixedWidth(420);
        // Lets the slider take its new width before the handle is measured; the old position would
        // miss it.
        QApplication::processEvents();
        const QPoint start = ThumbCentre(slider);
        QTest::mousePress(slider, Qt::LeftButton, {}, start);
        int x = start.x();
        // Goes one pixel at a time, so no value is skipped. The check against the width ends the
        // loop if 50 is never reached.
        while (slider->sliderPosition() < 50 && x < slider->width()) {
            QTest::mouseMove(slider, QPoint(++x, start.y()));
        }
        EXPECT_EQ(slider->sliderPosition(), 50);
        // While the button is down only the thumb moves: no refresh, and the image stays as it
        // was. The release brings the one preview.
        EXPECT_EQ(g_refreshes, 0);
        EXPECT_EQ(ImageDialogsBlockOf(view->Document()->Image()), original);
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(x, start.y()));
        EXPECT_EQ(dialog->Brightness(), 50);
        EXPECT_EQ(g_refreshes, 1);
        EXPECT_NE(ImageDialogsBlockOf(view->Document()->Image()), original);
        EXPECT_TRUE(dialog->OkButton()->isEnabled());
        EXPECT_EQ(Item<QLabel>(dialog, CAdjustBCDlg::kBrightnessText)->text(), QStringLiteral("50"));
        checked = true;
        dialog->reject();
    });
    {
        // Built directly rather than through the command, so that its context carries the counting
        // refresh. The block destroys the dialog before the image is checked.
        CAdjustBCDlg dialog(CountingContext(view));
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    // Without this the test could pass although the steps inside the dialog never ran.
    ASSERT_TRUE(checked);
    EXPECT_EQ(ImageDialogsBlockOf(view->Document()->Image()), original);
    EXPECT_EQ(Labels(view), rows);

    // Keys move it too; OK pushes the entry.
    OnNextModal<CAdjustBCDlg>([&](CAdjustBCDlg* dialog) {
        auto* contrast = Item<QSlider>(dialog, CAdjustBCDlg::kContrastSlider);
        contrast->setFocus();
        QTest::keyClick(contrast, Qt::Key_PageUp);
        EXPECT_EQ(dialog->Contrast(), contrast->pageStep());
        dialog->OkButton()->click();
    });
    view->RunCommand(ID_IMAGE_ADJUST_BRIGHTNESS_CONTRAST);
    EXPECT_EQ(Labels(view).back(), Text(u"ids_pdbcadj"));
    EXPECT_NE(ImageDialogsBlockOf(view->Document()->Image()), original);
    // The newest undo row and the document must agree after OK, otherwise undo and redo would lead
    // to another picture.
    EXPECT_EQ(Current(view), ImageDialogsBlockOf(view->Document()->Image()));
}

TEST_F(ImageDialogsTest, PreviewDialogsOpenedAndCancelledChangeNothing)
{
    CScopeView* view = Open("rose.png");
    const ImageDialogsBytes original = ImageDialogsBlockOf(view->Document()->Image());
    const std::vector<QString> rows = Labels(view);
    // The four dialogs share the base class that OnNextModal looks for, so one action serves them
    // all.
    const UINT commands[] = {ID_IMAGE_ADJUST_COLOR, ID_IMAGE_ADJUST_HMS, ID_IMAGE_ADJUST_BRIGHTNESS_CONTRAST,
                             ID_PROCESS_GAMMA};
    for (UINT id : commands) {
        OnNextModal<CAdjustPreviewDialog>([](CAdjustPreviewDialog* dialog) {
            // OK stays disabled until a slider has moved, so a dialog just opened can only be
            // cancelled.
            EXPECT_FALSE(dialog->OkButton()->isEnabled());
            dialog->reject();
        });
        EXPECT_TRUE(view->RunCommand(id)) << id;
        EXPECT_EQ(ImageDialogsBlockOf(view->Document()->Image()), original) << id;
        EXPECT_EQ(Labels(view), rows) << id;
        // Nothing was previewed: the window is not marked modified.
        EXPECT_FALSE(view->Flags() & CScopeView::FlagImageModified) << id;
    }
}

TEST_F(ImageDialogsTest, GammaAtTenIsTheImageBeforeAndOkAtFourteenPushesItsLabel)
{
    CScopeView* view = Open("rose.png");
    const ImageDialogsBytes original = ImageDialogsBlockOf(view->Document()->Image());
    OnNextModal<CAdjustGammaDlg>([&](CAdjustGammaDlg* dialog) {
        auto* slider = Item<QSlider>(dialog, CAdjustGammaDlg::kSlider);
        auto* text = Item<QLabel>(dialog, CAdjustGammaDlg::kText);
        // The slider counts tenths: 10 stands for gamma 1.0 and 14 for 1.4.
        EXPECT_EQ(slider->value(), 10);
        EXPECT_EQ(text->text(), QStringLiteral("1.0"));
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key_Right);
        EXPECT_NE(ImageDialogsBlockOf(view->Document()->Image()), original);
        // Back at 10 the image must equal the original byte for byte. Previews therefore start
        // from the saved image and not from the last preview, which would have lost levels on the
        // way.
        QTest::keyClick(slider, Qt::Key_Left);
        EXPECT_EQ(ImageDialogsBlockOf(view->Document()->Image()), original);
        // Gamma 1 changed nothing: no refresh for it.
        EXPECT_EQ(g_refreshes, 1);
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(slider, Qt::Key_Right);
        EXPECT_EQ(text->text(), QStringLiteral("1.4"));
        EXPECT_DOUBLE_EQ(dialog->Gamma(), 1.4);
        dialog->reject();
    });
    {
        // Starts at slider position 10 and gamma 1.0, with the refresh that counts.
        CAdjustGammaDlg dialog(CountingContext(view), 10, 1.0);
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    EXPECT_EQ(ImageDialogsBlockOf(view->Document()->Image()), original);

    // Through the command, OK at 1.4 keeps the image and pushes its label.
    OnNextModal<CAdjustGammaDlg>([](CAdjustGammaDlg* dialog) {
        auto* slider = Item<QSlider>(dialog, CAdjustGammaDlg::kSlider);
        slider->setFocus();
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(slider, Qt::Key_Right);
        EXPECT_DOUBLE_EQ(dialog->Gamma(), 1.4);
        dialog->OkButton()->click();
    });
    EXPECT_TRUE(view->RunCommand(ID_PROCESS_GAMMA));
    EXPECT_EQ(Labels(view).back(), Text(u"ids_pdgammaadj") + QStringLiteral(": 1"));
    EXPECT_NE(ImageDialogsBlockOf(view->Document()->Image()), original);
}

TEST_F(ImageDialogsTest, MidtoneAndShadowOfThirtyGiveTheSameImage)
{
    std::vector<ImageDialogsBytes> results;
    // Each slider gets its own window with a freshly loaded image, so the second run does not
    // build on the first.
    for (int id : {CAdjustHmsDlg::kMidtoneSlider, CAdjustHmsDlg::kShadowSlider}) {
        CScopeView* view = Open("rose.png");
        OnNextModal<CAdjustHmsDlg>([id](CAdjustHmsDlg* dialog) {
            auto* slider = Item<QSlider>(dialog, id);
            slider->setFocus();
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(slider, Qt::Key_PageUp);
            // Three page steps of 10 make 30. The slider left alone is at 0, so the sum checks
            // whichever of the two was moved.
            EXPECT_EQ(dialog->Midtone() + dialog->Shadow(), 30);
            dialog->OkButton()->click();
        });
        view->RunCommand(ID_IMAGE_ADJUST_HMS);
        EXPECT_EQ(Labels(view).back(), Text(u"ids_pdhmsadj"));
        results.push_back(ImageDialogsBlockOf(view->Document()->Image()));
    }
    EXPECT_EQ(results[0], results[1]);
}

TEST_F(ImageDialogsTest, ColorModelsSetTheirRangesAndKeepTheLastPreviewUntilASliderMoves)
{
    CScopeView* view = Open("rose.png");
    const ImageDialogsBytes original = ImageDialogsBlockOf(view->Document()->Image());
    OnNextModal<CAdjustColorDlg>([&](CAdjustColorDlg* dialog) {
        auto* top = Item<QSlider>(dialog, CAdjustColorDlg::kTopSlider);
        EXPECT_EQ(top->minimum(), -100);
        EXPECT_EQ(Item<QLabel>(dialog, CAdjustColorDlg::kTopLetter)->text(), QStringLiteral("R"));
        top->setFocus();
        QTest::keyClick(top, Qt::Key_PageUp);
        // Kept to show that changing the model alone does not touch the picture.
        const ImageDialogsBytes rgbPreview = ImageDialogsBlockOf(view->Document()->Image());
        EXPECT_NE(rgbPreview, original);
        EXPECT_TRUE(dialog->OkButton()->isEnabled());

        // Changing the model gives the sliders new ranges, letters and the value 0, and disables
        // OK again. The RGB preview stays visible until a slider of the new model moves.
        Item<QRadioButton>(dialog, CAdjustColorDlg::kHsiButton)->click();
        const int ids[3] = {CAdjustColorDlg::kTopSlider, CAdjustColorDlg::kMiddleSlider,
                            CAdjustColorDlg::kBottomSlider};
        const int ranges[3] = {180, 275, 442};
        const char* letters[3] = {"H", "S", "I"};
        const int letterIds[3] = {CAdjustColorDlg::kTopLetter, CAdjustColorDlg::kMiddleLetter,
                                  CAdjustColorDlg::kBottomLetter};
        for (int i = 0; i < 3; ++i) {
            auto* s = Item<QSlider>(dialog, ids[i]);
            EXPECT_EQ(s->minimum(), -ranges[i]);
            EXPECT_EQ(s->maximum(), ranges[i]);
            EXPECT_EQ(s->value(), 0);
            EXPECT_EQ(s->tickInterval(), 20);
            EXPECT_EQ(Item<QLabel>(dialog, letterIds[i])->text(), QLatin1String(letters[i]));
        }
        EXPECT_EQ(dialog->Values(), (std::array<int, 3>{0, 0, 0}));
        EXPECT_FALSE(dialog->OkButton()->isEnabled());
        EXPECT_EQ(ImageDialogsBlockOf(view->Document()->Image()), rgbPreview);

        // A slider of the new model starts again from the saved image.
        auto* bottom = Item<QSlider>(dialog, CAdjustColorDlg::kBottomSlider);
        bottom->setFocus();
        QTest::keyClick(bottom, Qt::Key_PageUp);
        EXPECT_NE(ImageDialogsBlockOf(view->Document()->Image()), rgbPreview);
        // Model 2 is HSI, the one chosen by the button above.
        EXPECT_EQ(dialog->Model(), 2);
        Item<QRadioButton>(dialog, CAdjustColorDlg::kHlsButton)->click();
        EXPECT_EQ(Item<QSlider>(dialog, CAdjustColorDlg::kMiddleSlider)->tickInterval(), 10);
        dialog->reject();
    });
    view->RunCommand(ID_IMAGE_ADJUST_COLOR);
    // Cancel goes back to the saved state even after previews in two models.
    EXPECT_EQ(ImageDialogsBlockOf(view->Document()->Image()), Current(view));
    EXPECT_EQ(ImageDialogsBlockOf(view->Document()->Image()), original);
}

TEST_F(ImageDialogsTest, ExtractColorAndColorQuantize)
{
    CScopeView* rose = Open("rose.png");
    OnNextModal<CColorDlg>([](CColorDlg* dialog) {
        EXPECT_TRUE(Item<QRadioButton>(dialog, CColorDlg::kRed)->isChecked());
        Item<QRadioButton>(dialog, CColorDlg::kGreen)->click();
        dialog->accept();
    });
    rose->RunCommand(ID_IMAGE_EXTRACT_COLOR);
    // A single channel is kept as an 8-bit image, and the undo label names the colour that was
    // chosen.
    EXPECT_EQ(rose->Document()->Image()->biBitCount, 8);
    EXPECT_EQ(Labels(rose).back(), Text(u"ids_pdextractcolor") + ": " + Text(u"ids_green"));

    // A 4-bit image opens on "24 bits".
    CScopeView* four = OpenImage(DibHandle(DibCreate(16, 8, 4, 16)));
    OnNextModal<CClrQuantDlg>([](CClrQuantDlg* dialog) {
        // Four bits is not among the choices, so the dialog falls back to 24. Cancelling leaves
        // the image at its depth.
        EXPECT_TRUE(Item<QRadioButton>(dialog, CClrQuantDlg::k24Bits)->isChecked());
        EXPECT_EQ(dialog->Bits(), 24);
        dialog->reject();
    });
    four->RunCommand(ID_IMAGE_COLOR_QUANTIZE);
    EXPECT_EQ(four->Document()->Image()->biBitCount, 4);

    // The last field tells whether a new undo row is expected: choosing the depth the image
    // already has adds none.
    struct Case
    {
        const char* file;
        int button; // 0: the preset
        int bits;
        bool pushed;
    };
    const Case cases[] = {
        {"rose.png", CClrQuantDlg::k8Bits, 8, true},
        {"rose.png", 0, 24, false}, // the current depth again
        {"deep.png", 0, 24, true},
    };
    for (const Case& c : cases) {
        CScopeView* view = Open(c.file);
        // Made before the command runs, because afterwards the view no longer holds the 16-bit
        // image. Only the deep.png case needs it; the handle is empty in the others.
        DibHandle converted(c.bits == 24 && c.pushed ? HighDepthTo24Bit(view->Document()->Image()) : nullptr);
        const std::size_t rows = Labels(view).size();
        OnNextModal<CClrQuantDlg>([&c](CClrQuantDlg* dialog) {
            if (c.button)
                Item<QRadioButton>(dialog, c.button)->click();
            dialog->accept();
        });
        view->RunCommand(ID_IMAGE_COLOR_QUANTIZE);
        EXPECT_EQ(view->Document()->Image()->biBitCount, c.bits) << c.file;
        if (!c.pushed) {
            EXPECT_EQ(Labels(view).size(), rows) << c.file;
            continue;
        }
        // The text holds a %d for the depth, filled in here in the way the pushed label shows it.
        QString label = Text(u"ids_pdcolorquantize");
        label.replace(QLatin1String("%d"), QString::number(c.bits));
        EXPECT_EQ(Labels(view).back(), label) << c.file;
        if (converted) {
            EXPECT_EQ(ImageDialogsBlockOf(view->Document()->Image()), ImageDialogsBlockOf(converted.get()));
        }
    }
}

TEST_F(ImageDialogsTest, ColorBitsSelectsOnlyTheDepthsItOffers)
{
    // A depth of 4 has no button, so none is checked until 8 is clicked. A depth of 1 checks its
    // button although that button is disabled, and OK hands 1 back.
    for (int bits : {1, 8, 24, 4}) {
        CColorBitsDlg dialog(bits);
        OnNextModal<CColorBitsDlg>([bits](CColorBitsDlg* d) {
            EXPECT_FALSE(Item<QRadioButton>(d, CColorBitsDlg::k1Bit)->isEnabled());
            const std::pair<int, int> buttons[] = {
                {CColorBitsDlg::k24Bits, 24}, {CColorBitsDlg::k8Bits, 8}, {CColorBitsDlg::k1Bit, 1}};
            for (const auto& [id, value] : buttons)
                EXPECT_EQ(Item<QRadioButton>(d, id)->isChecked(), value == bits) << bits;
            if (bits == 4)
                Item<QRadioButton>(d, CColorBitsDlg::k8Bits)->click();
            d->accept();
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.Bits(), bits == 4 ? 8 : bits);
    }
}

TEST_F(ImageDialogsTest, AutoCorrectionEditsTheStoredClipFractions)
{
    g_zentilKey.path = QStringLiteral("zentil");
    const QString key = QStringLiteral("zentil\\Adjust");
    // The store counts in ten-thousandths, so 50 is shown as 0.005. The value for high_level is
    // removed, and its field then starts at 0.005 as well.
    AppUserStore().SetValue(key, QStringLiteral("low_level"), RegValue::FromDword(50));
    AppUserStore().DeleteValue(key, QStringLiteral("high_level"));
    MessageBoxRecorder boxes(IDOK);
    OnNextModal<CAutoClippingDlg>([](CAutoClippingDlg* dialog) {
        EXPECT_EQ(dialog->Edit(0)->text(), QStringLiteral("0.005"));
        EXPECT_EQ(dialog->Edit(1)->GetValue(), 0.005f);
        EXPECT_FALSE(dialog->OkButton()->isEnabled());
        // A spin click changes the field by one step.
        dialog->Spin(2)->Step(1);
        EXPECT_EQ(dialog->Edit(2)->text(), QStringLiteral("0.0051"));
        EXPECT_TRUE(dialog->OkButton()->isEnabled());
        // These end up as 100 and 122: 0.0123 is cut off on the way to a whole number, not rounded
        // to 123. The field moved by the spin button goes from 50 to 51, and the untouched one is
        // written as 50.
        dialog->Edit(0)->setText(QStringLiteral("0.01"));
        dialog->Edit(1)->setText(QStringLiteral("0.0123"));
        dialog->OkButton()->click();
    });
    RunAutoClippingDialog(nullptr);
    const std::pair<const char*, std::uint32_t> stored[] = {
        {"low_level", 100}, {"high_level", 122}, {"low_contrast", 51}, {"high_contrast", 50}};
    for (const auto& [name, value] : stored) {
        const auto v = AppUserStore().Value(key, QLatin1String(name));
        ASSERT_TRUE(v) << name;
        EXPECT_EQ(v->dword, value) << name;
    }
    EXPECT_TRUE(boxes.Boxes().empty());

    // Out of range: the message, and the dialog stays until cancelled.
    bool stayed = false;
    OnNextModal<CAutoClippingDlg>([&](CAutoClippingDlg* dialog) {
        dialog->Edit(3)->setText(QStringLiteral("0.2"));
        // The value 0.2 is above the limit of 0.0999, so OK shows the message and leaves the
        // dialog open. The reject below is needed to end the modal call.
        dialog->OkButton()->click();
        stayed = dialog->isVisible();
        dialog->reject();
    });
    RunAutoClippingDialog(nullptr);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(boxes.Texts(), QStringList{Text(u"ids_parserealrange").arg(QStringLiteral("0"), QStringLiteral("0.0999"))});
    // The refused value did not reach the store; the 50 of the first run is still there.
    EXPECT_EQ(AppUserStore().Value(key, QStringLiteral("high_contrast"))->dword, 50u);
}

// --- The histogram dialog --------------------------------------------------------------------

// The pointer over a widget with no button down.
void Hover(QWidget* widget, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// Counts pure black only, so the height of a bar can be read from a grabbed picture.
int BlackRowsInColumn(const QImage& picture, int x)
{
    int rows = 0;
    for (int y = 0; y < picture.height(); ++y)
        rows += picture.pixelColor(x, y) == Qt::black ? 1 : 0;
    return rows;
}

TEST_F(ImageDialogsTest, HistogramReadsOffLevelsAndRanges)
{
    CScopeView* view = Open("rose.png");
    HistogramTables expected;
    // Worked out from the image apart from the dialog, so the labels are checked against numbers
    // the dialog did not supply.
    expected.Compute(view->Document()->Image());
    bool checked = false;
    OnNextModal<CHisDlg>([&](CHisDlg* dialog) {
        auto text = [dialog](const char* name) { return dialog->findChild<QLabel*>(QLatin1String(name))->text(); };
        EXPECT_EQ(text("pixelsValue"), QStringLiteral("10800"));
        CHisGraph* graph = dialog->Graph();
        const int y = graph->height() / 2;
        // The drag runs from right to left on purpose: the label must still put the lower level
        // first, 100...200. The press alone already selects a range of one level.
        const QPoint from(graph->XOfLevel(200), y);
        const QPoint to(graph->XOfLevel(100), y);
        QTest::mousePress(graph, Qt::LeftButton, {}, from);
        EXPECT_EQ(text("levelValue"), QStringLiteral("200...200"));
        QTest::mouseMove(graph, to);
        // Index 0 is the channel the list opens on, luminosity. Both ends of the range are
        // counted.
        const std::int32_t count = expected.RangeCount(0, 100, 200);
        EXPECT_EQ(text("levelValue"), QStringLiteral("100...200"));
        EXPECT_EQ(text("countValue"), QString::number(count));
        EXPECT_EQ(text("percentValue"), QString::asprintf("%.2f %%", count * 100.0 / 10800));
        // Taken while the button is down, so the selection band is in the picture.
        const QImage dragged = graph->grab().toImage();
        QTest::mouseRelease(graph, Qt::LeftButton, {}, to);
        EXPECT_TRUE(text("levelValue").isEmpty());
        EXPECT_TRUE(text("countValue").isEmpty());
        EXPECT_TRUE(text("percentValue").isEmpty());
        // The band is gone with the release.
        EXPECT_NE(graph->grab().toImage(), dragged);

        // The pointer alone reads one level; outside the graph it clears.
        Hover(graph, QPoint(graph->XOfLevel(50), y));
        EXPECT_EQ(text("levelValue"), QStringLiteral("50"));
        EXPECT_EQ(text("countValue"), QString::number(expected.counts[0][50]));
        // A point near the dialog's corner lies outside the graph, so the reading has to go away.
        Hover(dialog, QPoint(2, 2));
        EXPECT_TRUE(text("levelValue").isEmpty());

        const QImage luminosity = graph->grab().toImage();
        auto* list = dialog->findChild<QComboBox*>(QStringLiteral("channelList"));
        EXPECT_EQ(list->itemText(0), Text(u"ids_pdluminosity"));
        list->setCurrentIndex(1);
        EXPECT_EQ(dialog->Channel(), 1);
        EXPECT_NE(graph->grab().toImage(), luminosity);
        checked = true;
        dialog->reject();
    });
    view->RunCommand(ID_IMAGE_HISTOGRAM);
    EXPECT_TRUE(checked);
}

TEST_F(ImageDialogsTest, HistogramOfABlackImageAndOfAnImageWithoutPixels)
{
    DibHandle black(DibCreate(8, 8, 24));
    // A bare header with width and height 0: a valid pointer, but an image without a single pixel.
    BITMAPINFOHEADER empty{};
    empty.biSize = 40;
    empty.biPlanes = 1;
    empty.biBitCount = 24;
    for (const PackedDib* image : {static_cast<const PackedDib*>(black.get()), static_cast<const PackedDib*>(&empty)}) {
        CHisDlg dialog(image);
        // Shown without a modal loop, so the test can look at the dialog directly and needs no
        // timer.
        dialog.show();
        QApplication::processEvents();
        CHisGraph* graph = dialog.Graph();
        const QImage picture = graph->grab().toImage();
        const int h = graph->InnerHeight();
        const bool pixels = image == black.get();
        // With 64 pixels at level 0 that bar is the tallest and fills the inner height. Without
        // pixels there is no bar. Level 128 is empty in both images.
        EXPECT_EQ(BlackRowsInColumn(picture, 1), pixels ? h : 0);
        EXPECT_EQ(BlackRowsInColumn(picture, graph->XOfLevel(128)), 0);
        Hover(graph, QPoint(graph->XOfLevel(0), 10));
        // The share is 64 of 64 for the black image. A total of 0 must show 0.00 % rather than
        // divide by it.
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("percentValue"))->text(),
                  pixels ? QStringLiteral("100.00 %") : QStringLiteral("0.00 %"));
        dialog.reject();
    }
}

TEST_F(ImageDialogsTest, GradientPaintsOneColumnPerPixel)
{
    CZentilGradient gradient;
    gradient.SetColors(QColor(255, 0, 0), QColor(0, 0, 255));
    // Red to blue runs from hue 0 to hue 240, so 241 columns give one degree each and column 120
    // is pure green.
    gradient.resize(241, 10);
    const QImage picture = gradient.grab().toImage();
    const std::vector<GradientColor> colors = GradientColors({255, 0, 0}, {0, 0, 255}, 241);
    for (int x : {0, 60, 120, 240}) {
        const GradientColor& c = colors[std::size_t(x)];
        EXPECT_EQ(picture.pixelColor(x, 5), QColor(c.red, c.green, c.blue)) << x;
    }
    EXPECT_EQ(picture.pixelColor(120, 0), QColor(0, 255, 0));
    // A palette of two holds just the end colours, red first and blue second.
    const std::vector<RGBQUAD> table = gradient.MakePalette(2);
    EXPECT_EQ(table[0].rgbRed, 255);
    EXPECT_EQ(table[1].rgbBlue, 255);
}

} // namespace
