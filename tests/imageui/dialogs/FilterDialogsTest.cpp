// The library's filter dialogs on a view's image: their ranges and defaults, the
// arguments a released slider hands the library (recorded through the calls each
// dialog is handed), the timed first preview, Defaults, OK and Cancel; and the
// Image commands that open them with the library's own calls, read back from the
// pixels and the undo rows.

#include "tests/view/ViewFixtures.h"

#include "imageui/commands/ImageCommandDialogs.h"
#include "imageui/commands/ImageCommands.h"
#include "imageui/dialogs/FilterDialogs.h"
#include "imageui/dialogs/ImageDialogs.h"
#include "libs/ostimar/olvo.h"
#include "libs/parlo/parlo.h"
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
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using FilterDialogsBytes = std::vector<std::uint8_t>;

// Copies the whole packed block, header, colour table and pixels, so that a comparison also
// notices a changed header or table. The copy stays valid while a dialog rewrites the image in
// place.
FilterDialogsBytes FilterDialogsBlockOf(const PackedDib* dib)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(dib);
    return {p, p + DibComputeSize(dib)};
}

// The image as one filter call of the recorder leaves it: its first byte raised by one.
FilterDialogsBytes Marked(FilterDialogsBytes block, const PackedDib* layout)
{
    // The offset of the pixels inside the block is measured on the live image, because `block` is
    // only a byte vector. Both must have the same layout, or the raised byte would not be the
    // first pixel byte.
    const std::size_t bits = std::size_t(DibBits(const_cast<PackedDib*>(layout)) -
                                         reinterpret_cast<std::uint8_t*>(const_cast<PackedDib*>(layout)));
    ++block[bits];
    return block;
}

// What the library was asked, one text a call ("nlm 5 5 7 21").
std::vector<QString> g_calls;
// The result that every recorded call returns: 0 stands for success, and a test sets another value
// to make the calls fail.
std::int32_t g_result = 0;

// Stands in for one library filter: it notes the call and raises the first pixel byte by one.
// Since the mark adds up, two calls on the same pixels without a restore between them give a
// different image from a single call. The byte is raised even when g_result reports a failure.
std::int32_t Record(BITMAPINFOHEADER* image, const QString& call)
{
    g_calls.push_back(call);
    ++DibBits(static_cast<PackedDib*>(image))[0];
    return g_result;
}

QString Args(std::initializer_list<double> values)
{
    QStringList texts;
    for (const double v : values)
        texts << QString::number(v);
    return texts.join(' ');
}

// The lambdas capture nothing, so all they record travels through g_calls and g_result. The prefix
// of each text tells which library entry the dialog chose, and the arguments follow in the order
// of the call.
FilterLibraryCalls Recorders()
{
    FilterLibraryCalls calls{};
    calls.nlm = [](BITMAPINFOHEADER* i, float h, float c, std::int32_t t, std::int32_t w) {
        return Record(i, "nlm " + Args({h, c, double(t), double(w)}));
    };
    calls.bm3d = [](BITMAPINFOHEADER* i, float s, std::int32_t b, std::int32_t w) {
        return Record(i, "bm3d " + Args({s, double(b), double(w)}));
    };
    calls.bilateral = [](BITMAPINFOHEADER* i, std::int32_t v, std::int32_t s) {
        return Record(i, "bilateral " + Args({double(v), double(s)}));
    };
    calls.clahe = [](BITMAPINFOHEADER* i, std::int32_t s) { return Record(i, "clahe " + Args({double(s)})); };
    calls.unsharpMask = [](BITMAPINFOHEADER* i, std::int32_t r, std::int32_t a, std::int32_t t) {
        return Record(i, "unsharp " + Args({double(r), double(a), double(t)}));
    };
    calls.llc = [](BITMAPINFOHEADER* i, std::int32_t s) { return Record(i, "llc " + Args({double(s)})); };
    calls.edgePreservingSmooth = [](BITMAPINFOHEADER* i, std::int32_t k, std::int32_t s, std::int32_t r) {
        return Record(i, "eps " + Args({double(k), double(s), double(r)}));
    };
    calls.detailEnhance = [](BITMAPINFOHEADER* i, std::int32_t s, std::int32_t r) {
        return Record(i, "detail " + Args({double(s), double(r)}));
    };
    return calls;
}

// Must be called before the dialog opens: DoModal blocks the test, and the queued function then
// runs inside the dialog's own event loop. `act` has to close the dialog, or DoModal does not
// return. Test locals captured by reference stay alive, because the test is waiting in that call.
void FilterDialogsOnDialog(std::function<void(CFilterDialog*)> act)
{
    QTimer::singleShot(0, [act] {
        CFilterDialog* dialog = nullptr;
        // Up to 200 waits of 10 ms, about two seconds, for a filter dialog to become the active
        // modal widget. The cast passes over a modal widget of another type.
        for (int i = 0; i < 200 && !dialog; ++i) {
            dialog = dynamic_cast<CFilterDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                QTest::qWait(10);
        }
        ASSERT_NE(dialog, nullptr);
        act(dialog);
    });
}

// The first preview of the timed dialogs has run.
void WaitForFirstPreview(CFilterDialog* dialog)
{
    // Dialogs without a timer return null here and need no wait. For the others, a timer that is
    // no longer active is the sign that the preview has run; after 5 seconds the expectation
    // fails.
    if (dialog->PreviewTimer()) {
        EXPECT_TRUE(QTest::qWaitFor([dialog] { return !dialog->PreviewTimer()->isActive(); }, 5000));
    }
}

using MakeFilterDialog = std::unique_ptr<CFilterDialog> (*)(const FilterDialogState&, const FilterLibraryCalls&);

// Gives each dialog class a plain function with the same signature, so that the table of cases can
// hold its constructor as a pointer.
template <class D>
std::unique_ptr<CFilterDialog> Make(const FilterDialogState& state, const FilterLibraryCalls& calls)
{
    return std::make_unique<D>(state, nullptr, calls);
}

// Each test gets its own main window and command table, while the directory with the test picture
// is shared by the suite. Open puts an image in a new view, and RunDialog or the view's RunCommand
// then shows a dialog on it.
class FilterDialogsTest : public ::testing::Test
{
protected:
    // The commands the dialogs register, which the views made get.
    ImageCommandTable commands;

    // Writes ImageMagick's built-in "rose:" picture as a PNG once for all tests. The `convert`
    // program must be on the path, or the setup fails.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        const QString dir = s_dir->path();
        for (const QStringList& args : {QStringList{"rose:", dir + "/rose.png"}})
            ASSERT_EQ(QProcess::execute(QStringLiteral("convert"), args), 0) << args.join(' ').toStdString();
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the directory and the picture in it.
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        // The commands are registered before a test opens a view, because a view gets them when it
        // is made.
        InstallImageDialogs(commands);
        InstallImageCommands(commands);
        // Both are globals and would otherwise carry the calls or the failure result of one test
        // into the next.
        g_calls.clear();
        g_result = 0;
    }
    void TearDown() override { RemoveImageCommands(); }
    // "grey": an 8-bit image with the grey table, made in memory (the PNG's table
    // holds only the levels it uses).
    CScopeView* Open(const char* name)
    {
        auto* frame = new CImageFrame(main.settings);
        main.Add(frame);
        if (QLatin1String(name) == QLatin1String("grey")) {
            // The sum reaches 39 * 6 + 29 = 263 at the far corner, which the cast wraps to 7. A
            // row of 40 one-byte pixels fills its 4-byte alignment exactly, so no padding is left
            // unset.
            DibHandle grey(DibCreate(40, 30, 8));
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x)
                    DibRow(grey.get(), y)[x] = std::uint8_t(x * 6 + y);
            frame->View()->SetImage(std::move(grey), CScopeView::UpdateGeometry, 0);
            return frame->View();
        }
        EXPECT_TRUE(frame->View()->Loader().LoadFile(s_dir->filePath(QLatin1String(name)))) << name;
        return frame->View();
    }
    // The dialog on the view's image, handed `calls`, with the state its command
    // gives it; the state before it is saved as the command saves it.
    static int RunDialog(MakeFilterDialog make, CScopeView* view, const FilterLibraryCalls& calls)
    {
        // The untouched image has to be in the history before the dialog starts to change it.
        // Returns the dialog's answer, IDOK or IDCANCEL, once the queued function has closed it.
        view->Document()->Undo().SaveOriginal(view->Document()->Image());
        const std::unique_ptr<CFilterDialog> dialog = make(FilterDialogState{&RefreshViewImage, view, 1}, calls);
        return dialog->DoModal();
    }
    static std::vector<QString> Labels(const CScopeView* view)
    {
        std::vector<QString> labels;
        for (const UndoEntry& e : view->Document()->Undo().Entries())
            labels.push_back(e.label);
        return labels;
    }

    // Static because SetUpTestSuite and TearDownTestSuite run without a test object; owned by that
    // pair.
    static QTemporaryDir* s_dir;
    TestMainWindow main;
};

QTemporaryDir* FilterDialogsTest::s_dir = nullptr;

// What a slider must show when the dialog opens. The place in FilterCase::sliders is the slider's
// index in the dialog.
struct SliderRange
{
    int minimum, maximum, position;
};

// One slider set to one position, and the complete call expected from it, including the arguments
// of the sliders that did not move.
struct Move
{
    int slider;
    int position;
    QString call; // empty: the library is not called
};

// All that is expected of one dialog: the command that opens it, its sliders, its first preview, a
// series of moves and the label of its undo entry.
struct FilterCase
{
    int command;
    MakeFilterDialog make;
    const char* file;
    QString label;
    std::vector<SliderRange> sliders;
    QString first; // the first preview's call, empty when it calls nothing
    // The moves build on each other: each one starts from the positions that the moves before it
    // left.
    std::vector<Move> moves;
    // False where OK keeps the last preview as it stands and does not call the library a second
    // time.
    bool okFiltersAgain = true;
};

// The expected calls hold converted arguments, not raw positions. For local colour correction the
// default 50 becomes 101 - 50 = 51. For non-local means the first slider supplies two equal
// arguments, and its position 1 calls nothing.
std::vector<FilterCase> FilterCases()
{
    // The BM3D moves show how the arguments depend on each other. With the block slider at 4 the
    // block is 8, and a search of 16 stays. Search 6 is not above 8 and becomes 9. Block slider 16
    // gives block 32 and search 33. Block slider 3 gives block 4, which 6 exceeds, so the search
    // is 6 again although its slider never moved.
    return {
        {ID_PROCESS_NON_LOCAL_MEANS, &Make<CNlmDlg>, "rose.png", Text(u"ids_den"), {{1, 20, 5}, {1, 28, 7}, {5, 84, 21}},
         "nlm 5 5 7 21",
         {{0, 1, {}}, {0, 3, "nlm 3 3 7 21"}, {1, 6, "nlm 3 3 7 21"}, {1, 8, "nlm 3 3 9 21"},
          {2, 20, "nlm 3 3 9 21"}}},
        {ID_PROCESS_BM3D, &Make<CBm3dDlg>, "grey", "BM3D", {{1, 4, 1}, {1, 16, 4}, {4, 64, 16}}, {},
         {{0, 2, "bm3d 2 8 16"}, {2, 6, "bm3d 2 8 9"}, {1, 16, "bm3d 2 32 33"}, {1, 3, "bm3d 2 4 6"}}},
        {ID_PROCESS_BILATERAL_FILTER, &Make<CBfDlg>, "rose.png", Text(u"ids_den"), {{1, 10, 5}, {1, 100, 20}}, "bilateral 5 20",
         {{1, 50, "bilateral 5 50"}}},
        {ID_PROCESS_HISTOGRAM_EQUALIZATION, &Make<CCLAHEDlg>, "rose.png", Text(u"ids_pdhistogram"), {{1, 200, 10}}, "clahe 10",
         {{0, 40, "clahe 40"}}},
        {ID_PROCESS_UNSHARP_MASK, &Make<CUnsharpmaskDlg>, "rose.png", Text(u"ids_sharpen"), {{1, 5, 1}, {1, 255, 5}, {1, 255, 1}},
         "unsharp 1 5 1", {{0, 3, "unsharp 3 5 1"}, {2, 9, "unsharp 3 5 9"}}},
        {ID_PROCESS_LOCAL_COLOR_CORRECTION, &Make<CLLCDlg>, "rose.png", Text(u"ids_llc"), {{1, 100, 50}}, "llc 51",
         {{0, 30, "llc 71"}, {0, 100, "llc 1"}}, false},
        {ID_IMAGE_EDGE_PRESERVING_SMOOTH, &Make<CEdgePreservingSmoothDlg>, "rose.png", Text(u"ids_smooth"), {{0, 200, 60}, {0, 100, 40}},
         "eps 1 60 40", {{1, 10, "eps 1 60 10"}}},
        {ID_IMAGE_DETAIL_ENHANCE, &Make<CDetailEnhanceDlg>, "rose.png", Text(u"ids_detailenhance"), {{0, 200, 60}, {0, 100, 40}},
         "detail 60 40", {{0, 100, "detail 100 40"}}},
    };
}

} // namespace

// Runs every dialog twice with the recorders, once for Cancel and once for OK, and follows the
// image through the opening, each move and the answer.
TEST_F(FilterDialogsTest, SlidersCallTheLibraryOnTheUntouchedImage)
{
    for (const FilterCase& c : FilterCases()) {
        for (const int answer : {IDCANCEL, IDOK}) {
            SCOPED_TRACE(c.command);
            SCOPED_TRACE(answer);
            // A new view for each answer, so that the OK run does not start from an image or
            // sliders changed by the Cancel run.
            CScopeView* view = Open(c.file);
            // Copied before the dialog runs, because previews change the view's image in place.
            const FilterDialogsBytes original = FilterDialogsBlockOf(view->Document()->Image());
            const FilterDialogsBytes marked = Marked(original, view->Document()->Image());
            const std::vector<QString> rows = Labels(view);
            g_calls.clear();
            FilterDialogsOnDialog([&](CFilterDialog* dialog) {
                // Stops here on a wrong count, since the loop below reads the sliders by index.
                ASSERT_EQ(dialog->Spec().sliderCount, int(c.sliders.size()));
                for (int i = 0; i < int(c.sliders.size()); ++i) {
                    const QSlider* slider = dialog->Slider(i);
                    EXPECT_EQ(slider->minimum(), c.sliders[i].minimum) << i;
                    EXPECT_EQ(slider->maximum(), c.sliders[i].maximum) << i;
                    EXPECT_EQ(slider->value(), c.sliders[i].position) << i;
                    const int valueIds[] = {CFilterDialog::kValue1, CFilterDialog::kValue2, CFilterDialog::kValue3};
                    EXPECT_EQ(dialog->Item<QLabel>(valueIds[i])->text(), QString::number(c.sliders[i].position));
                }
                WaitForFirstPreview(dialog);
                // BM3D has no first call, so for it this expects that opening the dialog filters
                // nothing.
                EXPECT_EQ(g_calls, c.first.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.first});
                QString last = c.first;
                for (const Move& m : c.moves) {
                    g_calls.clear();
                    // Setting the value in code counts as a release: the call is already recorded
                    // when setValue returns.
                    dialog->Slider(m.slider)->setValue(m.position);
                    EXPECT_EQ(g_calls, m.call.isEmpty() ? std::vector<QString>{} : std::vector<QString>{m.call})
                        << m.slider << " " << m.position;
                    // Every preview starts again from the untouched image.
                    EXPECT_EQ(FilterDialogsBlockOf(view->Document()->Image()), m.call.isEmpty() ? original : marked);
                    // An empty text here means that the last position filters nothing, which
                    // decides what OK has to do below.
                    last = m.call;
                }
                g_calls.clear();
                if (answer == IDOK) {
                    dialog->accept();
                    // OK repeats the last call on the untouched image. It makes no call if the
                    // dialog keeps its preview or if the last move filtered nothing.
                    const bool again = c.okFiltersAgain && !last.isEmpty();
                    EXPECT_EQ(g_calls, again ? std::vector<QString>{last} : std::vector<QString>{});
                } else {
                    dialog->reject();
                    EXPECT_TRUE(g_calls.empty());
                }
            });
            EXPECT_EQ(RunDialog(c.make, view, Recorders()), answer);
            // After OK the byte is raised exactly once, although the previews and perhaps OK
            // itself each called the filter. This holds only if the image is restored before each
            // call.
            EXPECT_EQ(FilterDialogsBlockOf(view->Document()->Image()), answer == IDOK ? marked : original);
        }
    }
}

// Each command opens its dialog with the library's own calls on the view's image:
// OK keeps what the dialog made and pushes the command's entry, Cancel leaves the
// image and the entries as they were.
TEST_F(FilterDialogsTest, EachCommandKeepsWhatItsDialogMadeAndPushesItsLabel)
{
    for (const FilterCase& c : FilterCases()) {
        // The first move that filters, then the answer.
        const auto move = std::find_if(c.moves.begin(), c.moves.end(), [](const Move& m) { return !m.call.isEmpty(); });
        // Guards the dereference of `move` below. For non-local means the search passes over the
        // first move, which calls nothing, and picks position 3.
        ASSERT_NE(move, c.moves.end());
        for (const int answer : {IDCANCEL, IDOK}) {
            SCOPED_TRACE(c.command);
            SCOPED_TRACE(answer);
            // Both runs below use this same function, so they make the same moves and give the
            // same answer.
            const auto act = [&](CFilterDialog* dialog) {
                WaitForFirstPreview(dialog);
                dialog->Slider(move->slider)->setValue(move->position);
                if (answer == IDOK)
                    dialog->accept();
                else
                    dialog->reject();
            };
            // The first run opens the dialog directly and gives the reference bytes. The second
            // reaches it through the command, so any difference comes from the command. The
            // comparison relies on the library giving the same pixels for the same input and
            // arguments.
            CScopeView* alone = Open(c.file);
            FilterDialogsOnDialog(act);
            EXPECT_EQ(RunDialog(c.make, alone, LibraryFilterCalls()), answer);
            const FilterDialogsBytes made = FilterDialogsBlockOf(alone->Document()->Image());

            CScopeView* view = Open(c.file);
            const FilterDialogsBytes original = FilterDialogsBlockOf(view->Document()->Image());
            const std::vector<QString> rows = Labels(view);
            FilterDialogsOnDialog(act);
            EXPECT_TRUE(view->RunCommand(c.command));
            EXPECT_EQ(FilterDialogsBlockOf(view->Document()->Image()), made);
            if (answer == IDOK) {
                // Shows that the chosen move really alters the picture; otherwise the equality
                // above would hold even if OK kept nothing.
                EXPECT_NE(made, original);
                const std::vector<QString> labels = Labels(view);
                // Must hold before labels.back() is read.
                ASSERT_FALSE(labels.empty());
                EXPECT_EQ(labels.back(), c.label);
                // The opening entry holds the untouched image; OK adds one entry.
                EXPECT_EQ(labels.size(), std::max<std::size_t>(rows.size(), 1) + 1);
            } else {
                EXPECT_EQ(made, original);
                // Cancel may leave the opening entry that was saved before the dialog, but no
                // entry for the filter. With no rows before, one row is therefore still accepted.
                EXPECT_LE(Labels(view).size(), std::max<std::size_t>(rows.size(), 1));
            }
        }
    }
}

// The queued function acts at once, without WaitForFirstPreview, so that it meets the dialog while
// the preview is still pending.
TEST_F(FilterDialogsTest, CancelBeforeTheFirstPreviewFiltersNothing)
{
    CScopeView* view = Open("rose.png");
    const FilterDialogsBytes original = FilterDialogsBlockOf(view->Document()->Image());
    FilterDialogsOnDialog([&](CFilterDialog* dialog) {
        EXPECT_TRUE(dialog->PreviewTimer()->isActive());
        // The sliders stand at their defaults, so there is nothing to reset yet.
        EXPECT_FALSE(dialog->Item<QPushButton>(CFilterDialog::kDefaults)->isEnabled());
        dialog->reject();
    });
    EXPECT_EQ(RunDialog(&Make<CNlmDlg>, view, Recorders()), IDCANCEL);
    // Checked after the dialog is gone: the pending preview must not have run while it was
    // closing.
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(FilterDialogsBlockOf(view->Document()->Image()), original);
}

TEST_F(FilterDialogsTest, DefaultsFilterTheUntouchedImageAgain)
{
    CScopeView* view = Open("rose.png");
    // Taken before the dialog runs, while the view still holds the untouched image.
    const FilterDialogsBytes marked = Marked(FilterDialogsBlockOf(view->Document()->Image()), view->Document()->Image());
    FilterDialogsOnDialog([&](CFilterDialog* dialog) {
        WaitForFirstPreview(dialog);
        auto* defaults = dialog->Item<QPushButton>(CFilterDialog::kDefaults);
        // Two sliders leave their defaults, so that the reset has more than one value to put back.
        dialog->Slider(0)->setValue(12);
        dialog->Slider(2)->setValue(40);
        EXPECT_TRUE(defaults->isEnabled());
        // Drops the calls of the first preview and of both moves, so that only what the button
        // causes is compared.
        g_calls.clear();
        QTest::mouseClick(defaults, Qt::LeftButton);
        // Two sliders go back, yet the library is called once, with all the defaults together.
        EXPECT_EQ(g_calls, std::vector<QString>{"nlm 5 5 7 21"});
        EXPECT_EQ(dialog->Slider(0)->value(), 5);
        EXPECT_EQ(dialog->Item<QLabel>(CFilterDialog::kValue3)->text(), QStringLiteral("21"));
        EXPECT_FALSE(defaults->isEnabled());
        // One mark only, although the preview and both moves filtered before: the reset also
        // starts from the untouched image.
        EXPECT_EQ(FilterDialogsBlockOf(view->Document()->Image()), marked);
        dialog->reject();
    });
    EXPECT_EQ(RunDialog(&Make<CNlmDlg>, view, Recorders()), IDCANCEL);
}

// The radio button only changes the first argument of the next call: 1 for the recursive kind, as
// in the table of cases, and 2 for normalized convolution.
TEST_F(FilterDialogsTest, TheSmoothingKindWaitsForTheNextRelease)
{
    CScopeView* view = Open("rose.png");
    FilterDialogsOnDialog([&](CFilterDialog* dialog) {
        EXPECT_TRUE(dialog->Item<QRadioButton>(CEdgePreservingSmoothDlg::kRecursive)->isChecked());
        g_calls.clear();
        QTest::mouseClick(dialog->Item<QRadioButton>(CEdgePreservingSmoothDlg::kNormalizedConvolution),
                          Qt::LeftButton);
        EXPECT_TRUE(g_calls.empty());
        // This move makes the pending kind take effect. The call carries the new 100 and the
        // second slider's default 40.
        dialog->Slider(0)->setValue(100);
        EXPECT_EQ(g_calls, std::vector<QString>{"eps 2 100 40"});
        dialog->reject();
    });
    EXPECT_EQ(RunDialog(&Make<CEdgePreservingSmoothDlg>, view, Recorders()), IDCANCEL);
}

TEST_F(FilterDialogsTest, AFailedCallIsReportedAndTheDialogStaysOpen)
{
    CScopeView* view = Open("rose.png");
    const FilterDialogsBytes original = FilterDialogsBlockOf(view->Document()->Image());
    MessageBoxRecorder boxes(IDOK);
    // Set before the dialog opens, so that its first preview already fails.
    g_result = -1;
    FilterDialogsOnDialog([&](CFilterDialog* dialog) {
        // There is no wait for a timer: this dialog previews while opening, so the box has been
        // recorded by the time the function runs.
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Texts().value(0), Text(u"ids_actionfailed"));
        dialog->Slider(1)->setValue(30);
        // Every failed call reports again, so the second failure makes a second box.
        EXPECT_EQ(boxes.Boxes().size(), 2u);
        EXPECT_TRUE(dialog->isVisible());
        g_result = 0;
        dialog->reject();
    });
    EXPECT_EQ(RunDialog(&Make<CBfDlg>, view, Recorders()), IDCANCEL);
    // The recorder raised the byte even though it returned -1, so Cancel has to restore the image
    // after failed calls too.
    EXPECT_EQ(FilterDialogsBlockOf(view->Document()->Image()), original);
}

// Runs the command with the library itself and compares the result with a direct call of
// olvo_clahe on a copy of the image.
TEST_F(FilterDialogsTest, OkKeepsWhatTheLibraryMadeOfTheImage)
{
    CScopeView* view = Open("rose.png");
    const FilterDialogsBytes original = FilterDialogsBlockOf(view->Document()->Image());
    FilterDialogsOnDialog([&](CFilterDialog* dialog) {
        dialog->Slider(0)->setValue(40);
        dialog->accept();
    });
    EXPECT_TRUE(view->RunCommand(ID_PROCESS_HISTOGRAM_EQUALIZATION));
    // Room for the whole block as it was before the command; the view's own image is already
    // filtered at this point.
    DibHandle copy(DibAllocate(original.size()));
    std::memcpy(copy.get(), original.data(), original.size());
    // 40 is the slider position set above, which this dialog hands on unchanged.
    ASSERT_EQ(olvo_clahe(copy.get(), 40), 0);
    EXPECT_EQ(FilterDialogsBlockOf(view->Document()->Image()), FilterDialogsBlockOf(copy.get()));
    EXPECT_NE(FilterDialogsBlockOf(view->Document()->Image()), original);
    EXPECT_EQ(Labels(view).back(), Text(u"ids_pdhistogram"));
}
