// The Image and Process commands on images opened from files written by
// ImageMagick, sent through the views' command routing: pixels, undo rows and
// flags read back.

#include "tests/view/ViewFixtures.h"

#include "app/BrandInfo.h"
#include "app/ProcessState.h"
#include "imaging/DibGeometry.h"
#include "imaging/DibTone.h"
#include "imaging/commands/ImageCommandDialogs.h"
#include "imaging/commands/ImageCommands.h"
#include "libs/ostimar/olvo.h"
#include "libs/parlo/parlo.h"
#include "measure/layers/LayerSet.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/measure/objects/TestShapes.h"
#include "tests/support/TestEnvironment.h"
#include "ui/Texts.h"
#include "view/ImageFrame.h"
#include "view/ScopeView.h"
#include "view/UndoHistory.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs image commands on real views and compares whole image blocks, headers and palettes
// included, byte for byte. The suite makes its picture files once; before each test the fixture
// wires the undo callbacks, empties the dialog entries and installs the commands. Tests open a
// view, send it a command id and read back the pixels, the undo labels and the modified flag.
// Dialogs are lambdas put into the entries, and message boxes are recorded instead of shown. A
// test that fills dialog entries for commands run by id must install the commands again before it
// opens a view.
Bytes BlockOf(const PackedDib* dib)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(dib);
    return {p, p + DibComputeSize(dib)};
}

// One recorded message box. The icon holds just the MB_ICONMASK bits of the request's type, so it
// compares directly with an MB_ICON constant.
struct Box
{
    QString text;
    UINT icon;
};

// Owns the main window that the opened frames are added to and the list of boxes shown during the
// test. The command set, dialog entries and callbacks it touches are process-wide, which is why
// set-up and tear-down both reset them.
class ImageCommandsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Made once for the suite, because each file costs a run of an outside program. The
        // exclamation mark in the size forces exactly 200x150 whatever the aspect ratio of the
        // built-in picture; the tests count on these numbers.
        s_dir = new QTemporaryDir;
        const QString dir = s_dir->path();
        // A photo, its 8-bit palette form and its 48-bit form.
        Convert({"rose:", "-resize", "200x150!", dir + "/rose.png"});
        // Gives an 8-bit image whose colour table is not grey, which the tests need to tell
        // false-colour images from grey ones of the same depth.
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
        // A failed ASSERT returns from Convert alone, so the failure is recorded and the caller
        // goes on with the next file.
        ASSERT_EQ(QProcess::execute(QStringLiteral("convert"), args), 0) << args.join(' ').toStdString();
    }

    void SetUp() override
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        g_bAstronomy = false;
        InitUndoHistories();
        olvo_init([](std::size_t bytes) -> void* { return DibAllocate(bytes); });
        UndoCallbacks().restoreCurrent = &UndoRestoreCurrent;
        // The push callback takes no origin, so entries made through it get 0, 0 as the last two
        // arguments.
        UndoCallbacks().push = [](CScopeView* view, const QString& label, const PackedDib* image) {
            return UndoHistoryPush(view, label, image, 0, 0);
        };
        // Starts with no dialogs at all, so a command that needs one is left out until a test
        // supplies it and installs again.
        ImageDialogEntries() = ImageCommandDialogs();
        boxes.clear();
        // Answers OK at once, so no test waits for a user, and keeps each request for counting.
        // The handler captures this fixture, so TearDown must put the previous one back before the
        // fixture is gone.
        previous = SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            boxes.push_back({r.text, r.type & MB_ICONMASK});
            return IDOK;
        });
        InstallImageCommands();
    }
    // Puts back the process-wide state that a test may have changed, including the processing key
    // path that some tests set, so that the next test does not read its values.
    void TearDown() override
    {
        RemoveImageCommands();
        ImageDialogEntries() = ImageCommandDialogs();
        SetMessageBoxHandler(previous);
        g_zentilKey.path.clear();
    }

    // Opens a file of the suite through the view's own open road (with the
    // commands as they are installed now).
    CScopeView* Open(const char* name)
    {
        auto* frame = new CImageFrame;
        main.Add(frame);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value; the caller gets the view even after a failed load.
        EXPECT_TRUE(frame->View()->LoadFile(s_dir->filePath(QLatin1String(name)))) << name;
        return frame->View();
    }
    // Takes over the image and hands it to the view without a file, for formats that the suite has
    // no file of, such as 8-bit grey.
    CScopeView* OpenImage(DibHandle image)
    {
        auto* frame = new CImageFrame;
        main.Add(frame);
        frame->View()->SetImage(std::move(image), CScopeView::UpdateGeometry, 0);
        return frame->View();
    }
    static bool Run(CScopeView* view, UINT id) { return view->RunCommand(id); }
    // Sends an update request for the command through the view and reads the state its handler
    // left, without running the command.
    static bool Enabled(CScopeView* view, UINT id)
    {
        CommandUi ui(id);
        view->RunUpdate(ui);
        return ui.IsEnabled();
    }
    // Labels in history order: the entry for opening comes first, so back() is the newest and a
    // size of 1 means that nothing was pushed.
    static std::vector<QString> Labels(const CScopeView* view)
    {
        std::vector<QString> labels;
        for (const UndoEntry& e : GetUndoHistory(view).entries)
            labels.push_back(e.label);
        return labels;
    }
    // The block of the current undo entry. An entry without an image of its own stands for the one
    // in the view, so that block is used in its place.
    static Bytes Current(const CScopeView* view)
    {
        const UndoHistory& h = GetUndoHistory(view);
        const UndoEntry& e = h.entries[std::size_t(h.current)];
        return BlockOf(e.image ? e.image.get() : view->Image());
    }
    static bool Modified(const CScopeView* view) { return view->Flags() & CScopeView::FlagImageModified; }

    static QTemporaryDir* s_dir;
    TestMainWindow main;
    std::vector<Box> boxes;
    MessageBoxHandler previous;
};

QTemporaryDir* ImageCommandsTest::s_dir = nullptr;

// The label expected for a fixed turn: for 90 it is the rotate text, then ": 90", then the angle
// sign text.
QString Turn(int degrees)
{
    return QStringLiteral("%1: %2%3").arg(Text(u"ids_rotate")).arg(degrees).arg(Text(u"ids_anglesym1"));
}

TEST_F(ImageCommandsTest, HalfTurnTwiceGivesTheImageBackAndTheOpeningEntryKeepsTheUntouchedImage)
{
    CScopeView* view = Open("rose.png");
    ASSERT_EQ(view->Image()->biBitCount, 24);
    const Bytes opened = BlockOf(view->Image());
    EXPECT_FALSE(GetUndoHistory(view).entries[0].image) << "an unchanged image is in memory once";

    ASSERT_TRUE(Run(view, ID_IMAGE_ROTATE_180));
    EXPECT_NE(BlockOf(view->Image()), opened);
    // Two half turns must restore each byte, yet both stay in the history as separate entries.
    ASSERT_TRUE(Run(view, ID_IMAGE_ROTATE_180));
    EXPECT_EQ(BlockOf(view->Image()), opened);
    EXPECT_EQ(Labels(view), (std::vector<QString>{Text(u"ids_open"), Turn(180), Turn(180)}));

    // Once the view has moved on from the opened picture, the first entry can no longer borrow it
    // and must hold its own copy, which the jump brings back.
    UndoJumpTo(view, 0);
    EXPECT_EQ(BlockOf(view->Image()), opened);
    ASSERT_TRUE(GetUndoHistory(view).entries[0].image);
    EXPECT_EQ(BlockOf(GetUndoHistory(view).entries[0].image.get()), opened);
}

TEST_F(ImageCommandsTest, QuarterTurnSwapsTheSizeAndRelaysTheView)
{
    CScopeView* view = Open("rose.png");
    const QSize before = view->ZoomedSize();
    EXPECT_FALSE(Modified(view));
    ASSERT_TRUE(Run(view, ID_IMAGE_ROTATE_90));
    EXPECT_EQ(view->Image()->biWidth, 150);
    EXPECT_EQ(view->Image()->biHeight, 200);
    // The zoom stays the same over the turn, so the zoomed size is the old one with its sides
    // swapped.
    EXPECT_EQ(view->ZoomedSize(), before.transposed());
    EXPECT_EQ(Labels(view).back(), Turn(90));
    EXPECT_TRUE(Modified(view));
    EXPECT_TRUE(view->Frame()->windowTitle().contains(QLatin1Char('*'))) << view->Frame()->windowTitle().toStdString();

    ASSERT_TRUE(Run(view, ID_IMAGE_ROTATE_270));
    EXPECT_EQ(view->Image()->biWidth, 200);
    EXPECT_EQ(Labels(view).back(), Turn(270));
}

TEST_F(ImageCommandsTest, CropKeepsTheRectangleMovesTheOriginAndTheObjects)
{
    CScopeView* view = Open("rose.png");
    DibHandle opened(DibDuplicate(view->Image()));
    ASSERT_TRUE(LayerSetAddLayer(&view->Layers()));
    auto* line = new TestShape(ShapeKind::Line, {20, 20, 30, 30});
    LayerSetAddShape(&view->Layers(), line);

    // The selection's far corner is exclusive while DibCrop takes the last column and row kept: 5
    // to 15 selects ten pixels, 5 to 14, as in the DibCrop call below.
    view->SetSelection(QRectF(QPointF(5, 5), QPointF(15, 15)));
    EXPECT_TRUE(Enabled(view, ID_IMAGE_CROP));
    ASSERT_TRUE(Run(view, ID_IMAGE_CROP));
    // DibCrop takes the address of the pointer and may put another block there, so the handle
    // takes ownership only after the call.
    PackedDib* expected = DibDuplicate(opened.get());
    ASSERT_EQ(DibCrop(&expected, 5, 5, 14, 14), 1);
    DibHandle want(expected);
    EXPECT_EQ(BlockOf(view->Image()), BlockOf(want.get()));
    EXPECT_EQ(view->Document()->ImageOrigin(), QPoint(5, 5));
    EXPECT_EQ(GetUndoHistory(view).entries.back().originX, 5);
    EXPECT_EQ(GetUndoHistory(view).entries.back().originY, 5);
    EXPECT_EQ(Labels(view).back(), Text(u"ids_pdcrop"));
    // Shapes follow the picture content: the line began at 20, and with the origin moved by 5 it
    // now begins at 15.
    EXPECT_EQ(line->bounds.left, 15);
    EXPECT_EQ(line->bounds.top, 15);
    EXPECT_FALSE(view->Flags() & CScopeView::FlagSelection);
    EXPECT_FALSE(Enabled(view, ID_IMAGE_CROP)) << "no selection left";

    // One undo step must bring back the objects and the origin together with the pixels, or the
    // line would sit off its place in the picture.
    UndoStepBack(view);
    EXPECT_EQ(line->bounds.left, 20);
    EXPECT_EQ(line->bounds.top, 20);
    EXPECT_EQ(view->Document()->ImageOrigin(), QPoint(0, 0));
}

// A selection that starts left of or above the image is dropped with no change and no undo entry.
// One that runs over the far edges is clipped: on 200x150, a start of 190, 140 leaves 10 by 10
// pixels.
TEST_F(ImageCommandsTest, CropOfASelectionPastAnEdge)
{
    struct Case
    {
        QRectF selection;
        int width; // 0: nothing changes
        int height;
    };
    const Case cases[] = {
        {QRectF(QPointF(-3, 5), QPointF(10, 15)), 0, 0},
        {QRectF(QPointF(5, -3), QPointF(10, 15)), 0, 0},
        // Past the right or bottom edge only the part on the image is kept.
        {QRectF(QPointF(190, 140), QPointF(230, 170)), 10, 10},
    };
    for (const Case& c : cases) {
        CScopeView* view = Open("rose.png");
        const Bytes opened = BlockOf(view->Image());
        view->SetSelection(c.selection);
        ASSERT_TRUE(Run(view, ID_IMAGE_CROP));
        // The selection goes away even when the crop was refused.
        EXPECT_FALSE(view->Flags() & CScopeView::FlagSelection);
        if (c.width == 0) {
            EXPECT_EQ(BlockOf(view->Image()), opened);
            EXPECT_EQ(Labels(view).size(), 1u);
            EXPECT_FALSE(Modified(view));
        } else {
            EXPECT_EQ(view->Image()->biWidth, c.width);
            EXPECT_EQ(view->Image()->biHeight, c.height);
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
    // Stored numbers count in ten-thousandths: 500 gives 500 / 10000 = 0.05 below and 1 - 0.05 =
    // 0.95 above. A missing value, or one stored as a string, falls back to 0.005 and 0.995.
    const Case cases[] = {
        {{}, {}, 0.005, 0.995},
        {RegValue::FromString(QStringLiteral("500")), {}, 0.005, 0.995},
        {RegValue::FromDword(500), RegValue::FromDword(500), 0.05, 0.95},
    };
    for (const Case& c : cases) {
        // The store outlives a round of the loop, so values from the case before must go first.
        AppUserStore().DeleteValue(key, QStringLiteral("low_contrast"));
        AppUserStore().DeleteValue(key, QStringLiteral("high_contrast"));
        // A number of 0 is not written and leaves the value missing. The type is checked as well
        // so that the string case does get stored.
        if (c.low.type != RegValue::Type::Dword || c.low.dword)
            AppUserStore().SetValue(key, QStringLiteral("low_contrast"), c.low);
        if (c.high.dword)
            AppUserStore().SetValue(key, QStringLiteral("high_contrast"), c.high);
        CScopeView* view = Open("rose.png");
        DibHandle want(DibDuplicate(view->Image()));
        ASSERT_EQ(DibAutoContrast(want.get(), c.lower, c.upper), 1);
        ASSERT_TRUE(Run(view, ID_IMAGE_AUTO_CONTRAST));
        EXPECT_EQ(BlockOf(view->Image()), BlockOf(want.get())) << c.lower;
        EXPECT_EQ(Labels(view).back(), Text(u"ids_pdautocontrast"));
    }
    AppUserStore().DeleteValue(key, QStringLiteral("low_contrast"));
    AppUserStore().DeleteValue(key, QStringLiteral("high_contrast"));
}

// Commands that need no dialog: each makes one undo entry with its own label, marks the image as
// modified and leaves the entry and the view with the same pixels. The grey scale command also
// changes the depth from 24 to 8 bits.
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
        const Bytes opened = BlockOf(view->Image());
        ASSERT_TRUE(Run(view, c.id)) << c.id;
        EXPECT_EQ(view->Image()->biBitCount, c.bitsAfter) << c.id;
        EXPECT_NE(BlockOf(view->Image()), opened) << c.id;
        EXPECT_EQ(Labels(view), (std::vector<QString>{Text(u"ids_open"), Text(c.label)})) << c.id;
        EXPECT_EQ(Current(view), BlockOf(view->Image())) << c.id;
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
    // The opening entry plus one for each of the four filters.
    EXPECT_EQ(Labels(rose).size(), 5u);
    EXPECT_TRUE(boxes.empty());

    ASSERT_TRUE(Run(rose, ID_IMAGE_DECOLORIZATION));
    EXPECT_EQ(rose->Image()->biBitCount, 8);
    EXPECT_TRUE(DibIsGrayPalette(rose->Image()));
    EXPECT_EQ(Labels(rose).back(), Text(u"ids_decolor"));

    CScopeView* palette = Open("palette.png");
    ASSERT_EQ(palette->Image()->biBitCount, 8);
    ASSERT_FALSE(DibIsGrayPalette(palette->Image()));
    EXPECT_TRUE(Enabled(palette, ID_PROCESS_ADAPTIVE_WIENER_FILTER)) << "U3 enables 8 bits";
    // The command is enabled for this depth but refuses the colour table when run: it counts as
    // handled, shows an information box and pushes nothing.
    ASSERT_TRUE(Run(palette, ID_PROCESS_ADAPTIVE_WIENER_FILTER));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Text(u"ids_unsupportformat"));
    EXPECT_EQ(boxes[0].icon, MB_ICONINFORMATION);
    EXPECT_EQ(Labels(palette).size(), 1u);

    CScopeView* deep = Open("deep.png");
    ASSERT_EQ(deep->Image()->biBitCount, 48);
    // Decolorization handles neither palette nor 48-bit images, and unlike the filter above it
    // says nothing: pixels and history stay as they were, and the box count is still 1 afterwards.
    for (CScopeView* view : {palette, deep}) {
        const Bytes before = BlockOf(view->Image());
        ASSERT_TRUE(Run(view, ID_IMAGE_DECOLORIZATION));
        EXPECT_EQ(BlockOf(view->Image()), before);
        EXPECT_EQ(Labels(view).size(), 1u);
    }
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(ImageCommandsTest, ALibraryFailureShowsItsBoxAndLeavesTheCurrentEntry)
{
    CScopeView* view = Open("rose.png");
    // Inverting first makes the current entry differ from the opened picture, so a restore to the
    // wrong entry would show in the comparison below.
    ASSERT_TRUE(Run(view, ID_IMAGE_INVERT));
    olvo_test_fail_next_allocation();
    ASSERT_TRUE(Run(view, ID_PROCESS_LAPLACIAN_SHARPEN));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Text(u"ids_memoryx86"));
    EXPECT_EQ(boxes[0].icon, MB_ICONEXCLAMATION);
    EXPECT_EQ(Labels(view).size(), 2u);
    EXPECT_EQ(BlockOf(view->Image()), Current(view));

    // A header the library refuses.
    view->Image()->biPlanes = 2;
    // The header was changed behind the history's back. The failed filter restores the current
    // entry, and with it a plane count of 1.
    ASSERT_TRUE(Run(view, ID_PROCESS_AMSR));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, Text(u"ids_actionfailed"));
    EXPECT_EQ(boxes[1].icon, MB_ICONEXCLAMATION);
    EXPECT_EQ(Labels(view).size(), 2u);
    EXPECT_EQ(view->Image()->biPlanes, 1) << "the current entry is back";

    boxes.clear();
    // Neither of these codes brings up a box.
    ShowProcessingError(0);
    ShowProcessingError(5);
    EXPECT_TRUE(boxes.empty());
}

// --- Dialog commands with scripted dialogs ------------------------------------------

// What the scripted dialogs do and answer.
struct Script
{
    int answer = IDOK;
    int channel = 1;
    double gamma = 1.0;
    bool sheetApplied = false;
    int refreshesSeen = 0;
    PackedDib* plotted = nullptr;
};
// The scripted dialogs capture nothing, so they read their answers from here and leave what they
// saw here. Tests reset it before each case so that no answer carries over.
Script g_script;

// Previews on the view's image; on Cancel puts the current entry back, as the
// dialogs do.
int Preview(CScopeView* view)
{
    // The pixels change whatever the answer will be; otherwise a Cancel could pass without the
    // restore having done anything.
    DibInvert(view->Image());
    if (g_script.answer != IDOK)
        UndoRestoreCurrent(view);
    return g_script.answer;
}

// Runs each dialog command twice, on a fresh view each time. Cancel must leave the pixels and the
// single opening entry; OK must add exactly one entry with the right label and depth and mark the
// image.
TEST_F(ImageCommandsTest, DialogCommandsPushOnOkAndLeaveTheImageOnCancel)
{
    ImageCommandDialogs& d = ImageDialogEntries();
    d.adjustGamma = [](const ImageDialogContext& c, int slider, double gamma, double* final) {
        // The values that the command hands to the dialog at the start are checked here, inside
        // the dialog.
        EXPECT_EQ(slider, 10);
        EXPECT_EQ(gamma, 1.0);
        *final = 1.4;
        return Preview(c.view);
    };
    d.chooseChannel = [](int initial, int* channel) {
        EXPECT_EQ(initial, 1);
        *channel = g_script.channel;
        return g_script.answer;
    };
    d.pseudoColor = [](const ImageDialogContext& c, std::size_t size) {
        EXPECT_EQ(size, DibBlockSize(*c.slot));
        return Preview(c.view);
    };
    d.bm3d = [](const FilterDialogState& s) {
        EXPECT_EQ(s.pending, 1);
        return Preview(s.view);
    };
    // The set installed in SetUp was built from empty entries and lacks these commands, so it is
    // installed again now that the dialogs are there.
    InstallImageCommands();

    struct Case
    {
        const char* file;
        UINT id;
        int channel;
        QString label;
        int bitsAfter;
    };
    // The dialog answers a gamma of 1.4, which the label shows as 1. For the channel commands, 2
    // is named green and 3 blue.
    const Case cases[] = {
        {"rose.png", ID_PROCESS_GAMMA, 1, Text(u"ids_pdgammaadj") + QStringLiteral(": 1"), 24},
        {"rose.png", ID_IMAGE_EXTRACT_COLOR, 2, Text(u"ids_pdextractcolor") + ": " + Text(u"ids_green"), 8},
        {"rose.png", ID_IMAGE_FILTER_COLOR, 3, Text(u"ids_pdfiltercolor") + ": " + Text(u"ids_blue"), 24},
        {"grey", ID_PROCESS_PSEUDO_COLOR, 1, Text(u"ids_pdpseudocolor"), 8},
        {"grey", ID_PROCESS_BM3D, 1, QStringLiteral("BM3D"), 8},
    };
    for (const Case& c : cases) {
        for (const int answer : {IDCANCEL, IDOK}) {
            g_script = Script();
            g_script.answer = answer;
            g_script.channel = c.channel;
            CScopeView* view = nullptr;
            if (QLatin1String(c.file) == QLatin1String("grey")) {
                DibHandle grey(DibCreate(40, 30, 8));
                // A ramp that gives neighbouring pixels different greys. It wraps at 256: the last
                // pixel is 39 * 6 + 29 = 263, stored as 7.
                for (int y = 0; y < 30; ++y)
                    for (int x = 0; x < 40; ++x)
                        DibRow(grey.get(), y)[x] = std::uint8_t(x * 6 + y);
                view = OpenImage(std::move(grey));
                // Cleared so that a mark found later can come only from the command.
                view->SetImageModifiedFlag(false);
            } else {
                view = Open(c.file);
            }
            const Bytes opened = BlockOf(view->Image());
            ASSERT_TRUE(Run(view, c.id)) << c.id;
            if (answer == IDOK) {
                EXPECT_EQ(Labels(view).back(), c.label) << c.id;
                EXPECT_EQ(Labels(view).size(), 2u) << c.id;
                EXPECT_EQ(view->Image()->biBitCount, c.bitsAfter) << c.id;
                EXPECT_TRUE(Modified(view)) << c.id;
            } else {
                EXPECT_EQ(Labels(view).size(), 1u) << c.id;
                EXPECT_EQ(BlockOf(view->Image()), opened) << c.id;
            }
        }
    }
}

TEST_F(ImageCommandsTest, Bm3dAcceptsOnlyGrey8AndTheSheetMarksWhenApplied)
{
    ImageCommandDialogs& d = ImageDialogEntries();
    d.bm3d = [](const FilterDialogState&) { return IDOK; };
    d.filterSheet = [](const ImageDialogContext&, const QString& caption, std::size_t, int page) {
        EXPECT_EQ(caption, Text(u"ids_pdfilters"));
        EXPECT_EQ(page, 0);
        // Stands for a press of Apply inside the sheet; the command reads it after the sheet has
        // closed.
        UndoCallbacks().SheetApplied = g_script.sheetApplied;
        return g_script.answer;
    };
    d.surfacePlot = [](PackedDib* copy) {
        // Keeps the address just for the comparison below. Inverting the block shows whether the
        // plot was handed a copy or the view's own pixels.
        g_script.plotted = copy;
        DibInvert(copy);
        return IDOK;
    };
    InstallImageCommands();

    CScopeView* rose = Open("rose.png");
    EXPECT_TRUE(Enabled(rose, ID_PROCESS_BM3D));
    ASSERT_TRUE(Run(rose, ID_PROCESS_BM3D));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Text(u"ids_unsupportformat"));
    CScopeView* palette = Open("palette.png");
    ASSERT_TRUE(Run(palette, ID_PROCESS_BM3D));
    EXPECT_EQ(boxes.size(), 1u) << "silent on a false-colour table";

    const Bytes before = BlockOf(rose->Image());
    ASSERT_TRUE(Run(rose, ID_PROCESS_SURFACE_PLOT));
    EXPECT_NE(g_script.plotted, nullptr);
    EXPECT_NE(g_script.plotted, rose->Image());
    EXPECT_EQ(BlockOf(rose->Image()), before);

    struct Case
    {
        int answer;
        bool applied;
        bool marked;
    };
    // OK marks the image even if nothing was applied, and Cancel marks it only if something was
    // applied before.
    for (const Case c : {Case{IDOK, false, true}, Case{IDCANCEL, true, true}, Case{IDCANCEL, false, false}}) {
        g_script = Script();
        g_script.answer = c.answer;
        g_script.sheetApplied = c.applied;
        CScopeView* view = Open("rose.png");
        ASSERT_TRUE(Run(view, ID_PROCESS_FILTER));
        EXPECT_EQ(Modified(view), c.marked) << c.answer << " " << c.applied;
    }
}

// The dialog entries are still empty from SetUp, so these two ids have no handler and RunCommand
// returns false, while a command without a dialog works as usual.
TEST_F(ImageCommandsTest, EmptyEntriesLeaveTheirCommandsOut)
{
    CScopeView* view = Open("rose.png");
    EXPECT_FALSE(Run(view, ID_PROCESS_GAMMA));
    EXPECT_FALSE(Run(view, ID_IMAGE_ROTATE_ARBITRARY));
    EXPECT_TRUE(Run(view, ID_IMAGE_INVERT));
}

TEST_F(ImageCommandsTest, PreviewProtocolStartsEveryPreviewFromTheSavedCopy)
{
    CScopeView* view = Open("rose.png");
    const Bytes opened = BlockOf(view->Image());
    DibHandle inverted(DibDuplicate(view->Image()));
    DibInvert(inverted.get());
    PackedDib** slot = view->ImageSlot();
    UndoHistorySaveOriginal(view, view->Image()); // as the commands do first
    // Both rounds use the same view, Cancel first: it has to leave the opened picture behind, or
    // the OK round would start from the wrong pixels.
    for (const int answer : {IDCANCEL, IDOK}) {
        // Any value but 0 will do; the dialog below checks that the flag is cleared before it
        // runs.
        UndoCallbacks().Applied = 7;
        const int kept = RunPreviewDialog(
            slot, view,
            [&] {
                const UndoCallbacksRecord& state = UndoCallbacks();
                EXPECT_EQ(state.PreviewView, view);
                EXPECT_EQ(state.Applied, 0);
                EXPECT_EQ(std::size_t(state.SavedImageSize), DibBlockSize(*slot));
                // Two previews in a row, each starting from the saved copy. Without the copy the
                // second inversion would cancel the first, and the result would equal the opened
                // picture instead of the inverted one.
                for (int i = 0; i < 2; ++i) {
                    std::memcpy(*slot, state.SavedImage, std::size_t(state.SavedImageSize));
                    DibInvert(*slot);
                    state.refresh(state.PreviewView);
                }
                return answer;
            },
            [&] {
                // Runs when the dialog is accepted: it pushes the previewed pixels as a new entry,
                // so the history grows from 1 to 2.
                UndoCallbacks().push(view, QStringLiteral("kept"), *slot);
                UndoCallbacks().Applied = 1;
            });
        EXPECT_EQ(UndoCallbacks().SavedImage, nullptr);
        EXPECT_EQ(kept, answer == IDOK ? 1 : 0);
        EXPECT_EQ(BlockOf(view->Image()), answer == IDOK ? BlockOf(inverted.get()) : opened);
        EXPECT_EQ(Labels(view).size(), answer == IDOK ? 2u : 1u);
    }
    // Without an image the result is 0, even though this dialog would answer OK.
    PackedDib* none = nullptr;
    EXPECT_EQ(RunPreviewDialog(&none, view, [] { return IDOK; }, [] {}), 0);
}

// The pixels come back after Cancel in both cases. The modified mark depends on whether the dialog
// had changed them in between: a cancelled preview leaves it set, an untouched image stays
// unmarked.
TEST_F(ImageCommandsTest, CancelWithoutAChangeLeavesTheWindowUnmarked)
{
    for (const bool previewed : {false, true}) {
        CScopeView* view = Open("rose.png");
        ASSERT_FALSE(Modified(view));
        const Bytes opened = BlockOf(view->Image());
        PackedDib** slot = view->ImageSlot();
        UndoHistorySaveOriginal(view, view->Image());
        RunPreviewDialog(
            slot, view,
            [&] {
                if (previewed)
                    DibInvert(*slot);
                return IDCANCEL;
            },
            [] {});
        EXPECT_EQ(BlockOf(view->Image()), opened) << previewed;
        EXPECT_EQ(Modified(view), previewed) << previewed;
    }
}

TEST_F(ImageCommandsTest, RotateArbitraryThroughItsDialog)
{
    struct Seen
    {
        int direction = 0;
        float angle = -1;
        int method = -1;
    };
    // Static because the dialog lambda captures nothing; the test changes the angle and direction
    // between calls to script the next answer.
    static Seen seen;
    static float angle = 0;
    static int direction = 1;
    ImageDialogEntries().rotate = [](int* d, float* a, int* m) {
        // Records what the command passed in before the answers overwrite it.
        seen = {*d, *a, *m};
        *d = direction;
        *a = angle;
        *m = 1;
        return IDOK;
    };
    g_zentilKey.path = QStringLiteral("zentil");
    AppUserStore().SetValue(QStringLiteral("zentil\\Rotate"), QStringLiteral("Quality"), RegValue::FromDword(7));

    CScopeView* view = Open("rose.png");
    // An angle of 0 is no turn: the command returns 0 and pushes nothing, although the dialog
    // answered OK.
    angle = 0;
    EXPECT_EQ(RunRotateCommand(view->ImageSlot(), view, 50), 0);
    EXPECT_EQ(seen.direction, 1);
    EXPECT_EQ(seen.angle, 0.0f);
    EXPECT_EQ(seen.method, 1) << "a stored 7 reaches the dialog as 1";
    EXPECT_EQ(Labels(view).size(), 1u);

    angle = 90;
    const QChar separator = g_decimalSeparator;
    // The label writes the angle with two decimals and the separator set at the time, so 90 reads
    // 90.00 or 90,00. The two turns also bring the picture back to 200 by 150.
    for (const QChar decimal : {QLatin1Char('.'), QLatin1Char(',')}) {
        g_decimalSeparator = decimal;
        ASSERT_EQ(RunRotateCommand(view->ImageSlot(), view, 50), 1);
        EXPECT_EQ(Labels(view).back(), Text(u"ids_pdrotatecw") + ": 90" + decimal + "00" + Text(u"ids_anglesym1"));
    }
    g_decimalSeparator = separator;
    // -90 takes the arbitrary path: the turned picture on a canvas of its own.
    direction = -1;
    const int width = view->Image()->biWidth;
    const int height = view->Image()->biHeight;
    // A turn by 90 the other way swaps the sides once more. The history now holds the opening
    // entry, two clockwise turns and this one, four in all.
    ASSERT_EQ(RunRotateCommand(view->ImageSlot(), view, 50), 1);
    EXPECT_EQ(Labels(view).size(), 4u);
    EXPECT_EQ(Labels(view).back(), Text(u"ids_pdrotateccw") + ": 90.00" + Text(u"ids_anglesym1"));
    EXPECT_EQ(view->Image()->biWidth, height);
    EXPECT_EQ(view->Image()->biHeight, width);
    // The store is shared by the tests, so the value must not stay behind.
    AppUserStore().DeleteValue(QStringLiteral("zentil\\Rotate"), QStringLiteral("Quality"));
}

} // namespace
