// The Image and Process commands on images opened from files written by
// ImageMagick, sent through the views' command routing: pixels, undo rows and
// flags read back.

#include "tests/view/ViewFixtures.h"

#include "core/BrandInfo.h"
#include "imaging/DibGeometry.h"
#include "imaging/DibTone.h"
#include "imageui/commands/ImageCommandDialogs.h"
#include "imageui/commands/ImageCommands.h"
#include "imageui/commands/ProcessingSettings.h"
#include "libs/ostimar/olvo.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/LayerSet.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/measure/objects/TestShapes.h"
#include "tests/support/TestEnvironment.h"
#include "ui/Texts.h"
#include "view/ImageFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/UndoHistory.h"
#include "view/ViewLoader.h"
#include "view/ViewSelection.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the whole packed block, header and palette included, so a comparison also catches a
// change of size, depth or palette, and the copy stays valid after a command has replaced the
// image.
Bytes BlockOf(const PackedDib* dib)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(dib);
    return {p, p + DibComputeSize(dib)};
}

struct Box
{
    QString text;
    UINT icon;
};

// Gives each test a fresh main window and an empty list of recorded message boxes. The image files
// are made once for the suite, because each one costs a run of ImageMagick. The commands must be
// installed before Open builds a view, which SetUp takes care of.
class ImageCommandsTest : public ::testing::Test
{
protected:
    // The commands the dialogs register, which the views made get.
    ImageCommandTable commands;

    static void SetUpTestSuite()
    {
        // The ! in the sizes below makes ImageMagick ignore the aspect ratio, so each file is
        // exactly 200 by 150, the numbers the crop and rotation tests rely on.
        s_dir = new QTemporaryDir;
        const QString dir = s_dir->path();
        // A photo, its 8-bit palette form and its 48-bit form.
        Convert({"rose:", "-resize", "200x150!", dir + "/rose.png"});
        Convert({"rose:", "-resize", "200x150!", "-colors", "64", "-type", "Palette", "PNG8:" + dir + "/palette.png"});
        Convert({"rose:", "-resize", "200x150!", "-depth", "16", "PNG48:" + dir + "/deep.png"});
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    static void Convert(const QStringList& args)
    {
        // QProcess::execute gives a negative value when the program cannot be started or crashes,
        // so a missing convert fails here too. The assertion leaves only this function; the caller
        // goes on with the next file.
        ASSERT_EQ(QProcess::execute(QStringLiteral("convert"), args), 0) << args.join(' ').toStdString();
    }

    void SetUp() override
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        // The library gets its memory from DibAllocate, so its result blocks come from the same
        // allocator as other image blocks.
        olvo_init([](std::size_t bytes) -> void* { return DibAllocate(bytes); });
        boxes.clear();
        // The handler records each box and answers OK at once, so no test waits for a user. It
        // captures this, so TearDown has to put the previous handler back before the fixture is
        // gone.
        previous = SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            boxes.push_back({r.text, r.type & MB_ICONMASK});
            return IDOK;
        });
        InstallImageCommands(commands);
    }
    void TearDown() override
    {
        RemoveImageCommands();
        SetMessageBoxHandler(previous);
        // One test sets this global path; left in place it would carry over into later tests.
        g_zentilKey.path.clear();
    }

    // Opens a file of the suite through the view's own open road (with the
    // commands as they are installed now).
    CScopeView* Open(const char* name)
    {
        auto* frame = new CImageFrame(main.settings);
        main.Add(frame);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this
        // function has one to return.
        EXPECT_TRUE(frame->View()->Loader().LoadFile(s_dir->filePath(QLatin1String(name)))) << name;
        return frame->View();
    }
    CScopeView* OpenImage(DibHandle image)
    {
        auto* frame = new CImageFrame(main.settings);
        main.Add(frame);
        frame->View()->SetImage(std::move(image), CScopeView::UpdateGeometry, 0);
        return frame->View();
    }
    static bool Run(CScopeView* view, UINT id) { return view->RunCommand(id); }
    static bool Enabled(CScopeView* view, UINT id)
    {
        CommandUi ui(id);
        view->RunUpdate(ui);
        return ui.IsEnabled();
    }
    static std::vector<QString> Labels(const CScopeView* view)
    {
        std::vector<QString> labels;
        for (const UndoEntry& e : view->Document()->Undo().Entries())
            labels.push_back(e.label);
        return labels;
    }
    // An entry without an image of its own stands for the one in the document, since an unchanged
    // image is held only once. The fallback therefore gives the current entry's pixels in that
    // case.
    static Bytes Current(const CScopeView* view)
    {
        const UndoHistory& h = view->Document()->Undo();
        const UndoEntry& e = h.Entries()[std::size_t(h.Current())];
        return BlockOf(e.image ? e.image.get() : view->Document()->Image());
    }
    static bool Modified(const CScopeView* view) { return view->Flags() & CScopeView::FlagImageModified; }

    static QTemporaryDir* s_dir;
    TestMainWindow main;
    std::vector<Box> boxes;
    MessageBoxHandler previous;
};

QTemporaryDir* ImageCommandsTest::s_dir = nullptr;

// Builds the undo label of a turn from the text tables, so 90 gives the rotate text, a colon, 90
// and the angle sign. Needs parlo_init to have run.
QString Turn(int degrees)
{
    return QStringLiteral("%1: %2%3").arg(Text(u"ids_rotate")).arg(degrees).arg(Text(u"ids_anglesym1"));
}

TEST_F(ImageCommandsTest, HalfTurnTwiceGivesTheImageBackAndTheOpeningEntryKeepsTheUntouchedImage)
{
    CScopeView* view = Open("rose.png");
    ASSERT_EQ(view->Document()->Image()->biBitCount, 24);
    const Bytes opened = BlockOf(view->Document()->Image());
    EXPECT_FALSE(view->Document()->Undo().Entries()[0].image) << "an unchanged image is in memory once";

    ASSERT_TRUE(Run(view, ID_IMAGE_ROTATE_180));
    EXPECT_NE(BlockOf(view->Document()->Image()), opened);
    // The second turn restores the pixels but is still an edit: it gets its own entry, which makes
    // three with the opening one.
    ASSERT_TRUE(Run(view, ID_IMAGE_ROTATE_180));
    EXPECT_EQ(BlockOf(view->Document()->Image()), opened);
    EXPECT_EQ(Labels(view), (std::vector<QString>{Text(u"ids_open"), Turn(180), Turn(180)}));

    view->Document()->Undo().JumpTo(0);
    EXPECT_EQ(BlockOf(view->Document()->Image()), opened);
    // The entry had no image at first; once commands changed the document it needs a copy of its
    // own to return to.
    ASSERT_TRUE(view->Document()->Undo().Entries()[0].image);
    EXPECT_EQ(BlockOf(view->Document()->Undo().Entries()[0].image.get()), opened);
}

TEST_F(ImageCommandsTest, QuarterTurnSwapsTheSizeAndRelaysTheView)
{
    CScopeView* view = Open("rose.png");
    const QSize before = view->ZoomedSize();
    EXPECT_FALSE(Modified(view));
    ASSERT_TRUE(Run(view, ID_IMAGE_ROTATE_90));
    EXPECT_EQ(view->Document()->Image()->biWidth, 150);
    EXPECT_EQ(view->Document()->Image()->biHeight, 200);
    EXPECT_EQ(view->ZoomedSize(), before.transposed());
    EXPECT_EQ(Labels(view).back(), Turn(90));
    EXPECT_TRUE(Modified(view));
    EXPECT_TRUE(view->Frame()->windowTitle().contains(QLatin1Char('*'))) << view->Frame()->windowTitle().toStdString();

    ASSERT_TRUE(Run(view, ID_IMAGE_ROTATE_270));
    EXPECT_EQ(view->Document()->Image()->biWidth, 200);
    EXPECT_EQ(Labels(view).back(), Turn(270));
}

TEST_F(ImageCommandsTest, CropKeepsTheRectangleMovesTheOriginAndTheObjects)
{
    CScopeView* view = Open("rose.png");
    DibHandle opened(DibDuplicate(view->Document()->Image()));
    ASSERT_TRUE(LayerSetAddLayer(&view->Document()->Layers()));
    // The raw pointer is kept to read the bounds later; the test does not delete the shape after
    // handing it to the layer.
    auto* line = new TestShape(ShapeKind::Line, {20, 20, 30, 30});
    LayerSetAddShape(&view->Document()->Layers(), line);

    view->Selection().Set(QRectF(QPointF(5, 5), QPointF(15, 15)));
    EXPECT_TRUE(Enabled(view, ID_IMAGE_CROP));
    ASSERT_TRUE(Run(view, ID_IMAGE_CROP));
    // The selection from 5 to 15 covers pixels 5 to 14, since DibCrop counts the right and bottom
    // pixel in, so the result is 10 by 10. DibCrop can replace the block through the pointer, so
    // the raw pointer is wrapped only afterwards.
    PackedDib* expected = DibDuplicate(opened.get());
    ASSERT_EQ(DibCrop(&expected, 5, 5, 14, 14), 1);
    DibHandle want(expected);
    EXPECT_EQ(BlockOf(view->Document()->Image()), BlockOf(want.get()));
    EXPECT_EQ(view->Document()->ImageOrigin(), QPoint(5, 5));
    EXPECT_EQ(view->Document()->Undo().Entries().back().originX, 5);
    EXPECT_EQ(view->Document()->Undo().Entries().back().originY, 5);
    EXPECT_EQ(Labels(view).back(), Text(u"ids_pdcrop"));
    // The shape moves with the new origin, 20 - 5 = 15, and so stays on the same detail of the
    // picture; undo below adds the 5 back.
    EXPECT_EQ(line->bounds.left, 15);
    EXPECT_EQ(line->bounds.top, 15);
    EXPECT_FALSE(view->Flags() & CScopeView::FlagSelection);
    EXPECT_FALSE(Enabled(view, ID_IMAGE_CROP)) << "no selection left";

    view->Document()->Undo().StepBack();
    EXPECT_EQ(line->bounds.left, 20);
    EXPECT_EQ(line->bounds.top, 20);
    EXPECT_EQ(view->Document()->ImageOrigin(), QPoint(0, 0));
}

TEST_F(ImageCommandsTest, CropOfASelectionPastAnEdge)
{
    struct Case
    {
        QRectF selection;
        int width; // 0: nothing changes
        int height;
    };
    // A selection starting left of or above the image crops nothing. The last one runs from column
    // 190 to 230 and row 140 to 170; on 200 by 150 pixels that leaves columns 190 to 199 and rows
    // 140 to 149.
    const Case cases[] = {
        {QRectF(QPointF(-3, 5), QPointF(10, 15)), 0, 0},
        {QRectF(QPointF(5, -3), QPointF(10, 15)), 0, 0},
        // Past the right or bottom edge only the part on the image is kept.
        {QRectF(QPointF(190, 140), QPointF(230, 170)), 10, 10},
    };
    for (const Case& c : cases) {
        CScopeView* view = Open("rose.png");
        const Bytes opened = BlockOf(view->Document()->Image());
        view->Selection().Set(c.selection);
        ASSERT_TRUE(Run(view, ID_IMAGE_CROP));
        EXPECT_FALSE(view->Flags() & CScopeView::FlagSelection);
        if (c.width == 0) {
            EXPECT_EQ(BlockOf(view->Document()->Image()), opened);
            EXPECT_EQ(Labels(view).size(), 1u);
            EXPECT_FALSE(Modified(view));
        } else {
            EXPECT_EQ(view->Document()->Image()->biWidth, c.width);
            EXPECT_EQ(view->Document()->Image()->biHeight, c.height);
            EXPECT_EQ(view->Document()->ImageOrigin(), QPoint(190, 140));
        }
    }
}

TEST_F(ImageCommandsTest, AutoContrastReadsItsClippingFromTheProcessingKey)
{
    g_zentilKey.path = QStringLiteral("zentil");
    const QString key = QStringLiteral("zentil\\Adjust");
    struct Case
    {
        RegValue low;
        RegValue high;
        double lower;
        double upper;
    };
    // The stored numbers are ten-thousandths: 500 gives 500 / 10000 = 0.05 at the low end and 1 -
    // 0.05 = 0.95 at the high end. A missing value, or one stored as a string, leaves the defaults
    // of 0.005 and 0.995.
    const Case cases[] = {
        {{}, {}, 0.005, 0.995},
        {RegValue::FromString(QStringLiteral("500")), {}, 0.005, 0.995},
        {RegValue::FromDword(500), RegValue::FromDword(500), 0.05, 0.95},
    };
    for (const Case& c : cases) {
        // The store outlives each pass, so the values of the previous case are removed first.
        AppUserStore().DeleteValue(key, QStringLiteral("low_contrast"));
        AppUserStore().DeleteValue(key, QStringLiteral("high_contrast"));
        // A DWORD of 0 in the table means that nothing is written; the type test lets the string
        // through whatever its dword holds.
        if (c.low.type != RegValue::Type::Dword || c.low.dword)
            AppUserStore().SetValue(key, QStringLiteral("low_contrast"), c.low);
        if (c.high.dword)
            AppUserStore().SetValue(key, QStringLiteral("high_contrast"), c.high);
        CScopeView* view = Open("rose.png");
        DibHandle want(DibDuplicate(view->Document()->Image()));
        ASSERT_EQ(DibAutoContrast(want.get(), c.lower, c.upper), 1);
        ASSERT_TRUE(Run(view, ID_IMAGE_AUTO_CONTRAST));
        EXPECT_EQ(BlockOf(view->Document()->Image()), BlockOf(want.get())) << c.lower;
        EXPECT_EQ(Labels(view).back(), Text(u"ids_pdautocontrast"));
    }
    AppUserStore().DeleteValue(key, QStringLiteral("low_contrast"));
    AppUserStore().DeleteValue(key, QStringLiteral("high_contrast"));
}

TEST_F(ImageCommandsTest, DirectCommandsPushTheirLabelAndMark)
{
    struct Case
    {
        UINT id;
        const char16_t* label;
        int bitsAfter;
    };
    const Case cases[] = {
        {ID_IMAGE_INVERT, u"ids_pdinvert", 24},        {ID_IMAGE_GRAY_SCALE, u"ids_pdgray", 8},
        {ID_IMAGE_AUTO_LEVEL, u"ids_pdautolevel", 24}, {ID_IMAGE_FLIP_HORIZONTAL, u"ids_pdfliphorz", 24},
        {ID_IMAGE_FLIP_VERTICAL, u"ids_pdflipvert", 24},
    };
    for (const Case& c : cases) {
        CScopeView* view = Open("rose.png");
        const Bytes opened = BlockOf(view->Document()->Image());
        ASSERT_TRUE(Run(view, c.id)) << c.id;
        EXPECT_EQ(view->Document()->Image()->biBitCount, c.bitsAfter) << c.id;
        EXPECT_NE(BlockOf(view->Document()->Image()), opened) << c.id;
        EXPECT_EQ(Labels(view), (std::vector<QString>{Text(u"ids_open"), Text(c.label)})) << c.id;
        EXPECT_EQ(Current(view), BlockOf(view->Document()->Image())) << c.id;
        EXPECT_TRUE(Modified(view)) << c.id;
    }
}

TEST_F(ImageCommandsTest, LibraryFiltersAndDecolorization)
{
    CScopeView* rose = Open("rose.png");
    EXPECT_TRUE(Enabled(rose, ID_PROCESS_ADAPTIVE_WIENER_FILTER));
    ASSERT_TRUE(Run(rose, ID_PROCESS_ADAPTIVE_WIENER_FILTER));
    EXPECT_EQ(Labels(rose).back(), Text(u"ids_den"));
    EXPECT_TRUE(Modified(rose));
    for (const UINT id : {ID_PROCESS_LAPLACIAN_SHARPEN, ID_PROCESS_AMSR, ID_PROCESS_DEINTERLACE})
        ASSERT_TRUE(Run(rose, id));
    EXPECT_EQ(Labels(rose).size(), 5u);
    EXPECT_TRUE(boxes.empty());

    ASSERT_TRUE(Run(rose, ID_IMAGE_DECOLORIZATION));
    EXPECT_EQ(rose->Document()->Image()->biBitCount, 8);
    EXPECT_TRUE(DibIsGrayPalette(rose->Document()->Image()));
    EXPECT_EQ(Labels(rose).back(), Text(u"ids_decolor"));

    CScopeView* palette = Open("palette.png");
    ASSERT_EQ(palette->Document()->Image()->biBitCount, 8);
    ASSERT_FALSE(DibIsGrayPalette(palette->Document()->Image()));
    EXPECT_TRUE(Enabled(palette, ID_PROCESS_ADAPTIVE_WIENER_FILTER)) << "U3 enables 8 bits";
    // Being enabled is not enough: the filter takes the command but refuses a colour palette with
    // an information box, and no entry is added.
    ASSERT_TRUE(Run(palette, ID_PROCESS_ADAPTIVE_WIENER_FILTER));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Text(u"ids_unsupportformat"));
    EXPECT_EQ(boxes[0].icon, MB_ICONINFORMATION);
    EXPECT_EQ(Labels(palette).size(), 1u);

    CScopeView* deep = Open("deep.png");
    ASSERT_EQ(deep->Document()->Image()->biBitCount, 48);
    // Decolorization leaves colour palette and 48-bit images as they are and stays silent, so the
    // one box from above is still the only one.
    for (CScopeView* view : {palette, deep}) {
        const Bytes before = BlockOf(view->Document()->Image());
        ASSERT_TRUE(Run(view, ID_IMAGE_DECOLORIZATION));
        EXPECT_EQ(BlockOf(view->Document()->Image()), before);
        EXPECT_EQ(Labels(view).size(), 1u);
    }
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(ImageCommandsTest, ALibraryFailureShowsItsBoxAndLeavesTheCurrentEntry)
{
    CScopeView* view = Open("rose.png");
    // Inverting first makes the current entry differ from the opening one, so a failure that fell
    // back to the wrong entry would be noticed.
    ASSERT_TRUE(Run(view, ID_IMAGE_INVERT));
    olvo_test_fail_next_allocation();
    ASSERT_TRUE(Run(view, ID_PROCESS_LAPLACIAN_SHARPEN));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Text(u"ids_memoryx86"));
    EXPECT_EQ(boxes[0].icon, MB_ICONEXCLAMATION);
    EXPECT_EQ(Labels(view).size(), 2u);
    EXPECT_EQ(BlockOf(view->Document()->Image()), Current(view));

    // A header the library refuses.
    view->Document()->Image()->biPlanes = 2;
    // biPlanes was changed in the document's own image, so finding 1 again after the failure shows
    // that the image was put back from the undo entry and not merely left alone.
    ASSERT_TRUE(Run(view, ID_PROCESS_AMSR));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, Text(u"ids_actionfailed"));
    EXPECT_EQ(boxes[1].icon, MB_ICONEXCLAMATION);
    EXPECT_EQ(Labels(view).size(), 2u);
    EXPECT_EQ(view->Document()->Image()->biPlanes, 1) << "the current entry is back";

    boxes.clear();
    ShowProcessingError(0);
    ShowProcessingError(5);
    EXPECT_TRUE(boxes.empty());
}

// The dialogs lie above the commands and this program links none of them: their
// entries are empty, as in a build without them. What the commands make of the
// dialogs' answers is tested with the real dialogs in tests/imageui/dialogs.
TEST_F(ImageCommandsTest, EmptyEntriesLeaveTheirCommandsOut)
{
    CScopeView* view = Open("rose.png");
    EXPECT_FALSE(Run(view, ID_PROCESS_GAMMA));
    EXPECT_FALSE(Run(view, ID_IMAGE_ROTATE_ARBITRARY));
    // Invert needs no dialog and still runs, so the two refusals come from the empty entries and
    // not from the routing.
    EXPECT_TRUE(Run(view, ID_IMAGE_INVERT));
}

TEST_F(ImageCommandsTest, PreviewProtocolStartsEveryPreviewFromTheSavedCopy)
{
    CScopeView* view = Open("rose.png");
    const Bytes opened = BlockOf(view->Document()->Image());
    DibHandle inverted(DibDuplicate(view->Document()->Image()));
    DibInvert(inverted.get());
    PackedDib** slot = view->Document()->ImageSlot();
    view->Document()->Undo().SaveOriginal(view->Document()->Image()); // as the commands do first
    // Cancel comes first, because OK leaves the image inverted and adds an entry, and the
    // cancelled pass expects neither.
    for (const int answer : {IDCANCEL, IDOK}) {
        // A value that is neither 0 nor 1 shows that RunPreviewDialog resets the field before the
        // dialog runs.
        UndoCallbacks().Applied = 7;
        const int kept = RunPreviewDialog(
            slot, view,
            [&] {
                const UndoCallbacksRecord& state = UndoCallbacks();
                EXPECT_EQ(state.PreviewView, view);
                EXPECT_EQ(state.Applied, 0);
                EXPECT_EQ(std::size_t(state.SavedImageSize), DibBlockSize(*slot));
                // Two inversions in a row would cancel out, so the result is inverted only because
                // each preview first copies the saved image back.
                for (int i = 0; i < 2; ++i) {
                    std::memcpy(*slot, state.SavedImage, std::size_t(state.SavedImageSize));
                    DibInvert(*slot);
                    RefreshViewImage(state.PreviewView);
                }
                return answer;
            },
            [&] {
                // Keeping the result is left to this callback, which pushes the entry and sets
                // Applied; the label count below shows that it does not run after a cancel.
                view->Document()->Undo().Push(QStringLiteral("kept"), *slot, 0, 0);
                UndoCallbacks().Applied = 1;
            });
        EXPECT_EQ(UndoCallbacks().SavedImage, nullptr);
        EXPECT_EQ(kept, answer == IDOK ? 1 : 0);
        EXPECT_EQ(BlockOf(view->Document()->Image()), answer == IDOK ? BlockOf(inverted.get()) : opened);
        EXPECT_EQ(Labels(view).size(), answer == IDOK ? 2u : 1u);
    }
    // Without an image the answer is 0 even though the dialog would say OK.
    PackedDib* none = nullptr;
    EXPECT_EQ(RunPreviewDialog(&none, view, [] { return IDOK; }, [] {}), 0);
}

TEST_F(ImageCommandsTest, CancelWithoutAChangeLeavesTheWindowUnmarked)
{
    for (const bool previewed : {false, true}) {
        CScopeView* view = Open("rose.png");
        ASSERT_FALSE(Modified(view));
        const Bytes opened = BlockOf(view->Document()->Image());
        PackedDib** slot = view->Document()->ImageSlot();
        view->Document()->Undo().SaveOriginal(view->Document()->Image());
        RunPreviewDialog(
            slot, view,
            [&] {
                if (previewed)
                    DibInvert(*slot);
                return IDCANCEL;
            },
            [] {});
        // The pixels return in both passes, but a preview that touched the image leaves the window
        // marked even after the cancel.
        EXPECT_EQ(BlockOf(view->Document()->Image()), opened) << previewed;
        EXPECT_EQ(Modified(view), previewed) << previewed;
    }
}

} // namespace
