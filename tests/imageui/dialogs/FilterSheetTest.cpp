// The filter sheet on an image window: applying and undoing steps through the
// window's own undo history, the checks of the fields, the depth conversion, the
// preview, the kernel page and its editor.

#include "imaging/DibEnhance.h"
#include "imaging/DibGeometry.h"
#include "imageui/commands/ProcessingSettings.h"
#include "imageui/dialogs/ChoiceDialogs.h"
#include "imageui/dialogs/FilterSheet.h"
#include "imageui/commands/ImageCommandDialogs.h"
#include "imageui/commands/ImageCommands.h"
#include "imageui/dialogs/ImageDialogs.h"
#include "imageui/dialogs/KernelEditor.h"
#include "libs/parlo/parlo.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/support/TestEnvironment.h"
#include "tests/view/ViewFixtures.h"
#include "ui/Texts.h"
#include "view/ImageFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/UndoHistory.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <cstring>

namespace {

// Compares header, colour table and pixels. The sizes are compared first, so that memcmp does not
// read past the end of the smaller block.
bool SameImage(const PackedDib* a, const PackedDib* b)
{
    return DibComputeSize(a) == DibComputeSize(b) && std::memcmp(a, b, DibComputeSize(a)) == 0;
}

// Makes a repeatable image, which the caller owns. At 8 bits the table is a grey ramp, so a
// pixel's index is also its grey level; other depths get no table. At x = 2, y = 1 the byte is 74
// + 11 + 2 = 87.
PackedDib* Pattern(int width, int height, int bits)
{
    PackedDib* dib = DibCreate(width, height, bits, bits == 8 ? 256 : 0);
    if (bits == 8)
        for (int i = 0; i < 256; ++i)
            DibColorTable(dib)[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    // The loop runs over the whole stride, padding included, so that each byte SameImage compares
    // has a defined value.
    const int bytes = int(DibStride(dib));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < bytes; ++x)
            DibRow(dib, y)[x] = std::uint8_t((x * 37 + y * 11 + (x * y) % 7) & 0xff);
    return dib;
}

// The widgets carry their numeric id as object name, and the lookup uses its decimal text. Gives
// null when no child has that name and type T, and the callers use the result without a check.
template <class T = QWidget>
T* FilterSheetItem(QWidget* parent, int id)
{
    return parent->findChild<T*>(QString::number(id));
}

// Opens sheets directly on a window's image, without the command. Settings and kernel files
// outlive a test object, so SetUp and TearDown clear them.
class FilterSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        g_zentilKey.path = QStringLiteral("zentil");
        // Without these files the kernel page has to start from its built-in lists, whatever an
        // earlier test saved.
        QFile::remove(GetKernelFilePath(kMorphKernelFile));
        QFile::remove(GetKernelFilePath(kConvKernelFile));
    }
    void TearDown() override
    {
        // The stored values would otherwise become the starting values of the next test.
        for (const char* sub : {"Share_Data", "Enhance_Page", "Edge_Page", "Morphological_Page", "Kernel_Page"})
            AppUserStore().DeleteKey(Key(sub));
        g_zentilKey.path.clear();
    }
    // Repeats the root that SetUp puts into g_zentilKey.path; the two must stay equal, or the
    // tests would read and clear other keys than the sheet uses.
    static QString Key(const char* sub) { return QStringLiteral("zentil\\") + QLatin1String(sub); }
    static void Store(const char* sub, const char* name, DWORD value)
    {
        AppUserStore().SetValue(Key(sub), QLatin1String(name), RegValue::FromDword(value));
    }
    // A missing value, or one of another type, comes back as 0xdeadbeef, so it cannot pass for a
    // stored 0.
    static DWORD Stored(const char* sub, const char* name)
    {
        const auto v = AppUserStore().Value(Key(sub), QLatin1String(name));
        return v && v->type == RegValue::Type::Dword ? v->dword : 0xdeadbeef;
    }
    // The sheet on a new image window showing `image`, as the filter command opens
    // it on the active window.
    std::unique_ptr<CFilterSheet> Open(PackedDib* image, int page)
    {
        auto* frame = new CImageFrame(main.settings);
        main.Add(frame);
        view = frame->View();
        // The handle takes over `image`, so a caller that needs the pixels later has to pass a
        // duplicate.
        view->SetImage(DibHandle(image), CScopeView::UpdateGeometry, 0);
        view->Document()->Undo().SaveOriginal(view->Document()->Image()); // as the command does first
        auto sheet = std::make_unique<CFilterSheet>(Text(u"ids_pdfilters"));
        // The sheet works through the document's slot and not on a fixed pointer, and Image()
        // likewise asks the document each time. A depth conversion gives an image of another size.
        sheet->SetImageSlot(view->Document()->ImageSlot());
        sheet->SetRefresh(&RefreshViewImage, view);
        // Page and image are set before show(), so the sheet appears complete.
        sheet->SetActivePage(page);
        sheet->show();
        return sheet;
    }
    // The window's image now.
    PackedDib* Image() const { return view->Document()->Image(); }
    // The labels of the steps in the window's history, after the opened state.
    QStringList StepLabels() const
    {
        QStringList labels;
        const std::vector<UndoEntry>& entries = view->Document()->Undo().Entries();
        for (std::size_t i = 1; i < entries.size(); ++i)
            labels << entries[i].label;
        return labels;
    }

    TestMainWindow main;
    // Set by Open to the newest window; Image() and StepLabels() speak of that one and need an
    // Open before them.
    CScopeView* view = nullptr;
};

TEST_F(FilterSheetTest, AppliedStepsAreUndoneOneByOne)
{
    MessageBoxRecorder boxes;
    DibHandle start(Pattern(40, 30, 8));
    // The sheet filters its own duplicate, and `start` stays untouched for the last comparison.
    auto sheet = Open(DibDuplicate(start.get()), kEnhancePage);
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Filters"));
    EXPECT_FALSE(sheet->UndoButton()->isEnabled());
    FilterSheetItem<QRadioButton>(sheet->EnhancePage(), CEnhancePage::kFilter0)->click(); // Low Pass
    sheet->ApplyButton()->click();

    // Builds the expected image with the same filter and with the values from ReadEnhanceUse,
    // because the numbers shown on the page can differ from those the filter uses.
    DibHandle expected(DibDuplicate(start.get()));
    const EnhanceValues use = ReadEnhanceUse();
    ASSERT_NE(DibEnhanceFilter(expected.get(), 0, use.passes, use.strength, use.windowSize, use.medianRank, 0, 0, 0),
              0);
    EXPECT_TRUE(SameImage(Image(), expected.get()));
    EXPECT_EQ(StepLabels(), QStringList({Text(u"ids_pdenhancement")}));
    EXPECT_TRUE(sheet->UndoButton()->isEnabled());
    // The second step filters the result of the first, not the original.
    sheet->ApplyButton()->click();
    EXPECT_EQ(sheet->Steps(), 2u);

    sheet->UndoButton()->click();
    // One undo takes back only the second step, so the image equals the result of one filter run;
    // the next one reaches the original.
    EXPECT_TRUE(SameImage(Image(), expected.get()));
    sheet->UndoButton()->click();
    EXPECT_TRUE(SameImage(Image(), start.get()));
    EXPECT_FALSE(sheet->UndoButton()->isEnabled());

    sheet->ApplyButton()->click();
    sheet->reject(); // Cancel keeps the step
    EXPECT_EQ(sheet->Steps(), 1u);
    EXPECT_TRUE(boxes.Boxes().empty());
}

// Choosing a filter that cannot work on this small 8-bit image must leave neither a step in the
// sheet nor an entry in the history.
TEST_F(FilterSheetTest, FiltersThatFailApplyNoStep)
{
    struct Case
    {
        int page;
        int radio;
    } cases[] = {{kEnhancePage, CEnhancePage::kFilter0 + 6}, {kEdgePage, CEdgePage::kFilter0 + 4}};
    for (const Case& c : cases) {
        auto sheet = Open(Pattern(20, 20, 8), c.page);
        FilterSheetItem<QRadioButton>(sheet->Page(c.page), c.radio)->click();
        sheet->ApplyButton()->click();
        EXPECT_EQ(sheet->Steps(), 0u) << c.page;
        EXPECT_TRUE(StepLabels().isEmpty());
        sheet.reset();
    }
}

TEST_F(FilterSheetTest, TheMorphologyPageKeepsToTheFiltersOfColourImages)
{
    // Kind 7 is one of the kinds 6 to 9 that are disabled for a 24-bit image. The page therefore
    // cannot restore the stored choice and falls back to kind 0.
    Store("Morphological_Page", "FilterType", 7);
    auto sheet = Open(Pattern(20, 20, 24), kMorphPage);
    for (int kind = 6; kind <= 9; ++kind)
        EXPECT_FALSE(sheet->MorPage()->FilterButton(kind)->isEnabled()) << kind;
    EXPECT_TRUE(sheet->MorPage()->FilterButton(0)->isChecked());
}

TEST_F(FilterSheetTest, ANumberOutOfRangeIsRefusedAndNeverStored)
{
    MessageBoxRecorder boxes;
    auto sheet = Open(Pattern(20, 20, 8), kEdgePage);
    FilterSheetItem<QRadioButton>(sheet->EdgePage(), CEdgePage::kFilter0 + 3)->click();
    auto* passes = FilterSheetItem<QSpinBox>(sheet->EdgePage(), CEdgePage::kPasses);
    passes->setValue(4);
    // Setting a value in code does not emit editingFinished, so the test sends the signal that
    // ends the editing and starts the check.
    emit passes->editingFinished();
    EXPECT_EQ(Stored("Share_Data", "Passes"), 4u);
    // The spin box itself accepts 11; the range of 1 to 10 is enforced only when editing ends.
    passes->setValue(11);
    emit passes->editingFinished();
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_EQ(boxes.Texts()[0], QStringLiteral("Please enter a whole number between 1 and 10."));
    // The store still holds the last valid number, not the refused 11 or a value cut down to 10.
    EXPECT_EQ(Stored("Share_Data", "Passes"), 4u);
}

// With nothing stored there are two sets of fallback values. The fields show strength 1 and window
// 128, while ReadEnhanceUse returns 10 and 56, so making one follow the other would change either
// the page or the filter results.
TEST_F(FilterSheetTest, PagesShowTheirDefaultsWhileTheFiltersUseOthers)
{
    auto sheet = Open(Pattern(20, 20, 8), kEnhancePage);
    EXPECT_EQ(FilterSheetItem<QSpinBox>(sheet->EnhancePage(), CEnhancePage::kStrength)->value(), 1);
    EXPECT_EQ(FilterSheetItem<QSpinBox>(sheet->EnhancePage(), CEnhancePage::kWindows)->value(), 128);
    EXPECT_EQ(ReadEnhanceUse().strength, 10);
    EXPECT_EQ(ReadEnhanceUse().windowSize, 56);
}

TEST_F(FilterSheetTest, OkAppliesTheActivePageOnceWhateverCurrentPageHolds)
{
    auto sheet = Open(Pattern(20, 20, 8), kEnhancePage);
    // A text where a number is expected makes the stored page unusable. OK must go by the page the
    // sheet is showing, and the single label shows that it applied that page once.
    AppUserStore().SetValue(Key("Share_Data"), "CurrentPage", RegValue::FromString("x"));
    sheet->accept();
    EXPECT_EQ(StepLabels(), QStringList({Text(u"ids_pdenhancement")}));
}

TEST_F(FilterSheetTest, ADeepImageIsConvertedAsAStepOfItsOwn)
{
    // The first answer is No: the question is asked, nothing is converted and the image keeps its
    // 48 bits.
    MessageBoxRecorder boxes(IDNO);
    auto sheet = Open(Pattern(10, 8, 48), kEnhancePage);
    sheet->ApplyButton()->click();
    EXPECT_EQ(boxes.Texts(), QStringList({Text(u"ids_pdconvertbit")}));
    EXPECT_EQ(Image()->biBitCount, 48);

    boxes.SetAnswer(IDYES);
    // Queued before the click on Apply, because that click blocks in the modal depth dialog until
    // this function accepts it.
    QTimer::singleShot(0, [] {
        CColorBitsDlg* dialog = nullptr;
        for (int i = 0; i < 200 && !dialog; ++i) {
            dialog = dynamic_cast<CColorBitsDlg*>(QApplication::activeModalWidget());
            if (!dialog)
                QTest::qWait(10);
        }
        ASSERT_NE(dialog, nullptr);
        FilterSheetItem<QRadioButton>(dialog, CColorBitsDlg::k24Bits)->click();
        dialog->accept();
    });
    sheet->ApplyButton()->click();
    EXPECT_EQ(Image()->biBitCount, 24);
    // This Apply adds the conversion alone; the filter has not run yet.
    EXPECT_EQ(sheet->Steps(), 1u);
    EXPECT_EQ(StepLabels(), QStringList({QStringLiteral("Color Quantize: 24 Bits")}));
    // The image now has 24 bits, so this Apply adds the filter as a second step, and each of the
    // two can be undone separately.
    sheet->ApplyButton()->click();
    EXPECT_EQ(sheet->Steps(), 2u);
}

TEST_F(FilterSheetTest, ThePreviewShowsTheFilteredPartAndMovesWithinTheImage)
{
    auto sheet = Open(Pattern(400, 300, 8), kEdgePage);
    CFilterPreview* preview = sheet->EdgePage()->PreviewWidget();
    const QPoint centre = preview->rect().center();
    QTest::mousePress(preview, Qt::LeftButton, {}, centre);
    // Dragging 1000 to the left asks for a part far beyond the image, and x stops where the
    // preview's right edge meets the image's, at 400 minus the preview's width. Dragging 30 up
    // moves the part down by 30, which is within range.
    QTest::mouseRelease(preview, Qt::LeftButton, {}, centre + QPoint(-1000, -30));
    EXPECT_EQ(preview->Offset(), QPoint(400 - preview->width(), 30));

    // Cuts out the part that the preview shows and filters only that, so its borders are treated
    // as in the preview.
    DibHandle part(DibCopyRect(Image(), preview->Offset().x(), preview->Offset().y(), preview->width(),
                               preview->height()));
    RunPageFilter(part.get(), kEdgePage);
    const QImage shown = preview->grab().toImage();
    // Rows are stored bottom up while the grab counts from the top, so screen row 7 is row height
    // - 1 - 7. The grey table lets the byte be compared directly with the shown grey.
    EXPECT_EQ(qGray(shown.pixel(5, 7)), DibRow(part.get(), preview->height() - 1 - 7)[5]);
    EXPECT_EQ(qGray(shown.pixel(100, 50)), DibRow(part.get(), preview->height() - 1 - 50)[100]);

    sheet.reset();
    // An image of 50 x 40 leaves the part no room to move, so the offset stays at zero in spite of
    // the drag.
    sheet = Open(Pattern(50, 40, 8), kEdgePage);
    preview = sheet->EdgePage()->PreviewWidget();
    QTest::mousePress(preview, Qt::LeftButton, {}, centre);
    QTest::mouseRelease(preview, Qt::LeftButton, {}, centre + QPoint(-30, -20));
    EXPECT_EQ(preview->Offset(), QPoint(0, 0));
}

TEST_F(FilterSheetTest, TheKernelPageStartsFromTheBuiltinsAndReadsItsFilesLater)
{
    auto sheet = Open(Pattern(20, 20, 8), kKernelPage);
    // The list opens with the 25 convolution kernels; the radio button below switches it to the 9
    // morphological ones.
    EXPECT_EQ(sheet->KerPage()->ListBox()->count(), 25);
    EXPECT_TRUE(QFile::exists(GetKernelFilePath(kMorphKernelFile)));
    EXPECT_TRUE(QFile::exists(GetKernelFilePath(kConvKernelFile)));
    // A real stored 0, since Stored gives another number for a missing value.
    EXPECT_EQ(Stored("Share_Data", "FirstOpen"), 0u);
    FilterSheetItem<QRadioButton>(sheet->KerPage(), CKerPage::kMorphological)->click();
    ASSERT_EQ(sheet->KerPage()->ListBox()->count(), 9);
    EXPECT_EQ(sheet->KerPage()->ListBox()->item(2)->text(), QStringLiteral("Colomn 1x3"));

    // The editor: a new 3 x 3 kernel filled with 5, then replaced under another case.
    {
        // The null pointer means that no existing kernel is edited: the editor starts a new one.
        CKerStructDlg editor(sheet->KerPage(), nullptr);
        editor.show();
        editor.NameEdit()->setText("mine");
        editor.BuildCellGrid(3, 3, 5);
        ASSERT_TRUE(editor.StoreKernel());
    }
    sheet->KerPage()->SaveKernelFiles();
    // The new kernel stands at row 4, among the built-in ones and not at the end of the list.
    EXPECT_EQ(sheet->KerPage()->ListBox()->item(4)->text(), QStringLiteral("mine"));
    {
        MessageBoxRecorder boxes(IDYES);
        CKerStructDlg editor(sheet->KerPage(), nullptr);
        editor.show();
        // Names are compared without regard to case, so this one collides with "mine" and brings
        // up the overwrite question, which the recorder answers with Yes.
        editor.NameEdit()->setText("MINE");
        editor.NameEdit()->setModified(true); // as typing does
        editor.BuildCellGrid(3, 3, 2);
        ASSERT_TRUE(editor.StoreKernel());
        EXPECT_EQ(boxes.Texts(), QStringList({Text(u"ids_pdoverwrite")}));
        // Still 9 + 1 kernels: the overwritten one is replaced at its row and takes the new
        // spelling.
        EXPECT_EQ(sheet->KerPage()->ListBox()->count(), 10);
        EXPECT_EQ(sheet->KerPage()->ListBox()->item(4)->text(), QStringLiteral("MINE"));
    }
    // Saved before the sheet goes, because the next sheet takes its lists from the files.
    sheet->KerPage()->SaveKernelFiles();
    sheet.reset();
    auto again = Open(Pattern(20, 20, 8), kKernelPage);
    EXPECT_EQ(again->KerPage()->Lists().morphological.size(), 10u) << "the next sheet reads the files";
}

TEST_F(FilterSheetTest, TheEditorKeepsItsGridAndShowsElementsAsOnes)
{
    MessageBoxRecorder boxes;
    auto sheet = Open(Pattern(20, 20, 8), kKernelPage);
    FilterSheetItem<QRadioButton>(sheet->KerPage(), CKerPage::kMorphological)->click();
    // A borrowed pointer into the page's list, so the page and this kernel have to outlive the
    // editor.
    const KERNAL* cross = sheet->KerPage()->Lists().morphological[3].get();
    CKerStructDlg editor(sheet->KerPage(), cross);
    editor.show();
    QStringList texts;
    for (QLineEdit* cell : editor.Cells())
        texts << cell->text();
    // The cells run row by row, which makes these nine texts a 3 x 3 cross.
    EXPECT_EQ(texts, QStringList({"0", "1", "0", "1", "1", "1", "0", "1", "0"}));

    editor.AnchorSpin(false)->setValue(2);
    editor.SizeSpin(false)->stepBy(1); // 4 wide: anchor x 2 lies inside, to the centre
    EXPECT_EQ(editor.GridSize(), QPoint(4, 3));
    EXPECT_EQ(editor.AnchorSpin(false)->value(), 1);
    // The resize does not carry the old elements over: every cell of the new grid is 0.
    for (QLineEdit* cell : editor.Cells())
        EXPECT_EQ(cell->text(), QStringLiteral("0"));

    // A width of 10 is refused with a message when editing ends, and the grid stays at 4 x 3.
    editor.SizeSpin(false)->setValue(10);
    emit editor.SizeSpin(false)->editingFinished();
    EXPECT_EQ(boxes.Texts(), QStringList({Text(u"ids_pdexceed")}));
    EXPECT_EQ(editor.GridSize(), QPoint(4, 3));
    editor.SizeSpin(false)->setValue(0);
    emit editor.SizeSpin(false)->editingFinished();
    EXPECT_EQ(editor.GridSize(), QPoint(4, 3)) << "no grid without cells";
}

TEST_F(FilterSheetTest, AnEmptyKernelListAppliesNothing)
{
    // Yes to every question, so a confirmation cannot stop the loop that empties the list.
    MessageBoxRecorder boxes(IDYES);
    auto sheet = Open(Pattern(20, 20, 8), kKernelPage);
    FilterSheetItem<QRadioButton>(sheet->KerPage(), CKerPage::kMorphological)->click();
    while (sheet->KerPage()->ListBox()->count() > 0) {
        // A row has to be current before OnDelete. Taking row 0 each time works until the list is
        // empty.
        sheet->KerPage()->ListBox()->setCurrentRow(0);
        sheet->KerPage()->OnDelete();
    }
    KernelList read;
    // SaveKernelFiles is not called here, so deleting has to update the file itself. An empty list
    // must still read back as a valid file, not as a missing or damaged one.
    ASSERT_EQ(ReadKernelFile(GetKernelFilePath(kMorphKernelFile), read), KernelFileStatus::Read);
    EXPECT_TRUE(read.empty());
    // Copied before Apply, which would change the window's image in place.
    DibHandle before(DibDuplicate(Image()));
    sheet->ApplyButton()->click();
    EXPECT_TRUE(SameImage(Image(), before.get()));
    EXPECT_TRUE(StepLabels().isEmpty());
}

// The filter command on an image window: steps go into the window's history and
// Undo on the sheet takes them out again.
class FilterCommandTest : public FilterSheetTest
{
protected:
    // The commands the dialogs register, which the views made get.
    ImageCommandTable commands;

    void SetUp() override
    {
        // The base part runs first and prepares texts and settings; TearDown goes the opposite way
        // and removes the commands before the settings are cleared.
        FilterSheetTest::SetUp();
        InstallImageDialogs(commands);
        InstallImageCommands(commands);
    }
    void TearDown() override
    {
        RemoveImageCommands();
        FilterSheetTest::TearDown();
    }
};

TEST_F(FilterCommandTest, TheCommandOpensOnTheStoredPageAndUndoesIntoTheWindow)
{
    auto* frame = new CImageFrame(main.settings);
    main.Add(frame);
    frame->View()->SetImage(DibHandle(Pattern(64, 48, 8)), CScopeView::UpdateGeometry, 0);
    CScopeView* view = frame->View();
    const std::size_t rows = view->Document()->Undo().Entries().size();
    // A byte copy of the whole block, because the sheet changes the window's own image.
    const std::vector<std::uint8_t> start(reinterpret_cast<const std::uint8_t*>(view->Document()->Image()),
                                          reinterpret_cast<const std::uint8_t*>(view->Document()->Image()) +
                                              DibComputeSize(view->Document()->Image()));
    // Stored before the command runs, since the sheet chooses its page while opening.
    Store("Share_Data", "CurrentPage", kEdgePage);
    // A failed ASSERT in the queued function leaves only that function. The flag is set near its
    // end and tells the test that the steps inside were carried out.
    bool checked = false;
    // Has to be queued before RunCommand, which blocks while the sheet is modal.
    QTimer::singleShot(0, [&] {
        CFilterSheet* sheet = nullptr;
        for (int i = 0; i < 200 && !sheet; ++i) {
            sheet = dynamic_cast<CFilterSheet*>(QApplication::activeModalWidget());
            if (!sheet)
                QTest::qWait(10);
        }
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->ActiveIndex(), kEdgePage);
        FilterSheetItem<QRadioButton>(sheet->EdgePage(), CEdgePage::kFilter0)->click(); // Sobel
        sheet->ApplyButton()->click();
        EXPECT_EQ(view->Document()->Undo().Entries().size(), rows + 1);
        EXPECT_EQ(view->Document()->Undo().Entries().back().label, Text(u"ids_pdedge"));
        sheet->UndoButton()->click();
        // The sheet's Undo removes the entry from the window's history instead of adding another,
        // and the bytes are those from before the filter.
        EXPECT_EQ(view->Document()->Undo().Entries().size(), rows);
        EXPECT_EQ(std::memcmp(view->Document()->Image(), start.data(), start.size()), 0);
        // Applies again after the undo, so that there is a step for Cancel to keep.
        sheet->ApplyButton()->click();
        checked = true;
        sheet->reject();
    });
    EXPECT_TRUE(view->RunCommand(ID_PROCESS_FILTER));
    ASSERT_TRUE(checked);
    EXPECT_EQ(view->Document()->Undo().Entries().size(), rows + 1) << "Cancel keeps the step";
    // The window counts as modified even though the sheet was left with Cancel, because the
    // applied step remains.
    EXPECT_NE(view->Flags() & CScopeView::FlagImageModified, 0u);
}

} // namespace
