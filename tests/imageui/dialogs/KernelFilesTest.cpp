// The kernel lists, their files and the values of the filter sheet's pages.

#include "imageui/commands/ProcessingSettings.h"
#include "imageui/dialogs/FilterSheetValues.h"
#include "imageui/dialogs/KernelFiles.h"
#include "platform/ProfileStore.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Keeps the list's own order, so comparing the result with a QStringList checks sorting as well as
// content.
QStringList Names(const KernelList& list)
{
    QStringList names;
    for (const KernelHandle& k : list)
        names << KernelName(k.get());
    return names;
}

// Kernels are compared through their fields and cells, as two lists hold separate handles. The
// size check is fatal because b is indexed by a's positions, but ASSERT_EQ leaves only this helper
// and the calling test runs on.
void ExpectSameKernels(const KernelList& a, const KernelList& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        const KERNAL& x = *a[i];
        const KERNAL& y = *b[i];
        EXPECT_EQ(KernelName(&x), KernelName(&y));
        EXPECT_EQ(std::vector<int>({x.width, x.height, x.anchorX, x.anchorY, x.count, x.bias}),
                  std::vector<int>({y.width, y.height, y.anchorX, y.anchorY, y.count, y.bias}));
        for (int c = 0; c < x.count; ++c) {
            EXPECT_EQ(x.cells[c].dx, y.cells[c].dx);
            EXPECT_EQ(x.cells[c].dy, y.cells[c].dy);
            EXPECT_EQ(x.values[c], y.values[c]);
        }
    }
}

// Appends the four bytes in the machine's own order, the same order in which the tests copy the
// marker back out of a file.
void PutInt(QByteArray& out, std::int32_t v)
{
    out.append(reinterpret_cast<const char*>(&v), 4);
}

// One record of a 3 x 1 row named in the older form's 8 bits.
QByteArray OldRecord(const QByteArray& name, std::int32_t nameLength)
{
    QByteArray out;
    // The first six numbers are width 3, height 1, anchor (1, 0), count 3 and bias 0. The three
    // cell offsets follow as dx, dy pairs: (-1, 0), (0, 0) and (1, 0).
    for (const int v : {3, 1, 1, 0, 3, 0, -1, 0, 0, 0, 1, 0})
        PutInt(out, v);
    // The length goes in front of the name and counts its bytes; no terminator follows the name.
    PutInt(out, nameLength);
    out += name;
    // One value for each of the three cells closes the record.
    for (const int v : {0, 0, 0})
        PutInt(out, v);
    return out;
}

// A short write counts as failure. The file closes when f goes out of scope, so the bytes are
// there for whoever opens the path next.
bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file that can't be opened gives the same empty array as an empty file.
QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(KernelFiles, BuiltinListsAreSortedAndSurviveAWriteAndRead)
{
    KernelList morph, conv;
    AppendBuiltinMorphKernels(morph);
    AppendBuiltinConvKernels(conv);
    EXPECT_EQ(Names(morph), QStringList({"Circle 5x5", "Circle 7x7", "Colomn 1x3", "Cross 3x3", "Ring 3x3",
                                         "Ring 5x5", "Ring 7x7", "Row 3x1", "Square 2x2"}));
    ASSERT_EQ(conv.size(), 25u);
    // Strictly less, not less or equal, so two built-ins with equal names would fail here too.
    for (const KernelList* list : {&morph, &conv})
        for (std::size_t i = 1; i < list->size(); ++i)
            EXPECT_LT(CompareKernelNames(KernelName((*list)[i - 1].get()), KernelName((*list)[i].get())), 0);
    // The trailing space belongs to the name and has to survive the lists' handling.
    EXPECT_EQ(KernelName(conv[12].get()), QStringLiteral("sculpt "));

    QTemporaryDir dir;
    const QString path = dir.filePath(kConvKernelFile);
    ASSERT_TRUE(WriteKernelFile(path, conv));
    KernelList back;
    ASSERT_EQ(ReadKernelFile(path, back), KernelFileStatus::Read);
    ExpectSameKernels(conv, back);
    // An absent file has a status of its own, apart from Damaged.
    EXPECT_EQ(ReadKernelFile(dir.filePath("none.dat"), back), KernelFileStatus::Missing);
}

TEST(KernelFiles, OlderFormReadsItsWindows1252NamesAndIsRewrittenCurrent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(kMorphKernelFile);
    QByteArray old;
    // The older form opens directly with its record count, here 2, where the current form opens
    // with -1. A count is never negative, so the first four bytes tell the two apart.
    PutInt(old, 2);
    // Byte E4 is the a-umlaut in Windows-1252. The length is 4 because each character takes one
    // byte; the UTF-8 form expected below needs two bytes for that letter.
    old += OldRecord("R\xe4he", 4) + OldRecord("row", 3);
    ASSERT_TRUE(WriteBytes(path, old));
    KernelList list;
    ASSERT_EQ(ReadKernelFile(path, list), KernelFileStatus::Read);
    EXPECT_EQ(Names(list), QStringList({QString::fromUtf8("R\xc3\xa4he"), "row"}));
    EXPECT_EQ(list[0]->count, 3);
    EXPECT_EQ(list[0]->cells[0].dx, -1);

    // Writing over the same path turns the older file into the current form, and the second read
    // must still give equal kernels.
    ASSERT_TRUE(WriteKernelFile(path, list));
    const QByteArray current = ReadBytes(path);
    std::int32_t marker = 0;
    std::memcpy(&marker, current.constData(), 4);
    EXPECT_EQ(marker, -1);
    KernelList again;
    ASSERT_EQ(ReadKernelFile(path, again), KernelFileStatus::Read);
    ExpectSameKernels(list, again);
}

TEST(KernelFiles, DamagedFilesAreRefusedWholeAndLeftAlone)
{
    // Builds a file of the current form: the marker -1, the record count, then the records as
    // given, so the count can disagree with what follows.
    auto current = [](std::int32_t count, const QByteArray& records) {
        QByteArray out;
        PutInt(out, -1);
        PutInt(out, count);
        return out + records;
    };
    QByteArray manyCells;
    // A 9 x 9 box has room for 81 cells, so a count of 200 can't be right whatever follows.
    for (const int v : {9, 9, 4, 4, 200, 0})
        PutInt(manyCells, v);
    QByteArray outside;
    // With a 3 x 3 box anchored at (1, 1), dx may run from -1 to 1; the single cell at (2, 0) lies
    // one column too far right.
    for (const int v : {3, 3, 1, 1, 1, 0, 2, 0})
        PutInt(outside, v);
    // Thirty bytes hold seven whole numbers and half of the eighth, so the record ends inside its
    // first cell, well before the name.
    const QByteArray cut = OldRecord("row", 3).left(30);
    const struct
    {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"negative count", current(-5, {})},
        {"huge count", current(1000000000, OldRecord("row", 3))},
        {"200 cells", current(1, manyCells)},
        {"cell outside its box", current(1, outside)},
        {"older name of 300 bytes", [] {
             QByteArray out;
             // A count with no -1 before it makes this a file of the older form.
             PutInt(out, 1);
             return out + OldRecord(QByteArray(300, 'a'), 300);
         }()},
        {"record cut short", current(1, cut)},
        {"empty file", {}},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(kMorphKernelFile);
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        KernelList list;
        // The list starts with the nine built-ins, so a refused read that cleared it or appended
        // part of a file would change its size.
        AppendBuiltinMorphKernels(list);
        EXPECT_EQ(ReadKernelFile(path, list), KernelFileStatus::Damaged) << c.what;
        EXPECT_EQ(list.size(), 9u) << c.what;

        KernelLists lists;
        // Even on a first open with the key present, a damaged file gives false; both lists fall
        // back to the built-ins and the bytes on disk stay as they were.
        EXPECT_FALSE(LoadKernelLists(lists, dir.path(), true, true)) << c.what;
        EXPECT_EQ(lists.morphological.size(), 9u) << c.what;
        EXPECT_EQ(lists.convolution.size(), 25u) << c.what;
        EXPECT_EQ(ReadBytes(path), c.bytes) << c.what;
    }
}

TEST(KernelFiles, StartingTheListsFollowsFirstOpenAndTheKey)
{
    QTemporaryDir dir;
    KernelLists lists;
    EXPECT_TRUE(LoadKernelLists(lists, dir.path(), true, false)) << "first open writes the built-ins";
    EXPECT_TRUE(LoadKernelLists(lists, dir.path(), false, false)) << "no key and no files";

    KernelList mine;
    InsertKernelSorted(mine, KernelFromGrid(1, 1, 0, 0, 0, "mine", {1}, true));
    ASSERT_TRUE(WriteKernelFile(dir.filePath(kMorphKernelFile), mine));
    // Only the morphological file exists at this point, so one list comes from disk and the other
    // from the 25 built-ins.
    EXPECT_FALSE(LoadKernelLists(lists, dir.path(), true, true));
    EXPECT_EQ(Names(lists.morphological), QStringList({"mine"})) << "kept as read without conkernel.dat";
    EXPECT_EQ(lists.convolution.size(), 25u);

    // A file holding no kernels is a valid, empty list and must not be replaced by the built-ins.
    ASSERT_TRUE(WriteKernelFile(dir.filePath(kConvKernelFile), KernelList()));
    EXPECT_FALSE(LoadKernelLists(lists, dir.path(), false, false)) << "no key: read, never written";
    EXPECT_EQ(Names(lists.morphological), QStringList({"mine"}));
    EXPECT_TRUE(lists.convolution.empty());
}

TEST(KernelFiles, SortedInsertAndCaseBlindLookUp)
{
    KernelList list;
    AppendBuiltinMorphKernels(list);
    // Four built-ins, from Circle 5x5 to Cross 3x3, sort before "mine". An order that put capitals
    // first would give 9 instead. Ring 3x3 moves from 4 to 5, as the look-up below expects.
    EXPECT_EQ(InsertKernelSorted(list, KernelFromGrid(1, 1, 0, 0, 0, "mine", {5}, true)), 4);
    EXPECT_EQ(FindKernelName(list, "MINE"), 4);
    EXPECT_EQ(FindKernelName(list, "ring 3X3"), 5);
    EXPECT_EQ(FindKernelName(list, "absent"), -1);
}

TEST(KernelFiles, GridsShowElementsAsOnesAndKeepConvolutionWeights)
{
    const KERNAL* cross = FindBuiltinKernel(u"Cross 3x3");
    ASSERT_NE(cross, nullptr);
    EXPECT_EQ(KernelGridValues(cross, true), std::vector<int>({0, 1, 0, 1, 1, 1, 0, 1, 0}));

    // A convolution kernel with a weight of 1 keeps it through the editor.
    const std::vector<int> grid = {0, 1, 0, 2, -4, 2, 0, 1, 0};
    KernelHandle conv = KernelFromGrid(3, 3, 1, 1, 7, "c", grid, false);
    ASSERT_TRUE(conv);
    // Only the five non-zero weights of the nine are stored; reading the grid back fills the gaps
    // with zeros.
    EXPECT_EQ(conv->count, 5);
    EXPECT_EQ(conv->cells[0].dx, 0);
    EXPECT_EQ(conv->cells[0].dy, 1) << "the top row lies above the anchor";
    EXPECT_EQ(conv->values[0], 1);
    EXPECT_EQ(KernelGridValues(conv.get(), false), grid);

    KernelHandle element = KernelFromGrid(3, 3, 1, 1, 0, "e", {0, 1, 0, 1, 1, 1, 0, 1, 0}, true);
    ASSERT_TRUE(element);
    // Cells are taken row by row, so index 2 is the centre, after the top and left ones.
    EXPECT_EQ(element->values[2], 0) << "an element's 1 is stored as 0";
    EXPECT_FALSE(KernelFromGrid(3, 2, 1, 1, 0, "x", grid, false)) << "grid of another size";
}

// Opens the settings key for each test and afterwards deletes the subkeys the tests may have
// filled. Without that, values stored by one test would replace the defaults another expects.
class FilterValuesTest : public ::testing::Test
{
protected:
    void SetUp() override { g_zentilKey.path = QStringLiteral("zentil"); }
    void TearDown() override
    {
        for (const char* sub : {"Share_Data", "Enhance_Page", "Edge_Page", "Morphological_Page", "Kernel_Page"})
            AppUserStore().DeleteKey(Key(sub));
        g_zentilKey.path.clear();
    }
    static QString Key(const char* sub) { return QStringLiteral("zentil\\") + QLatin1String(sub); }
};

TEST_F(FilterValuesTest, PageAndUseDefaultsDifferAndStoredValuesAreHeldToTheirRanges)
{
    // These checks need an empty store, so they come before the first SetValue. With nothing
    // stored, the page and the filter run fall back to different values.
    EXPECT_EQ(LoadEnhancePage().strength, 1);
    EXPECT_EQ(LoadEnhancePage().windowSize, 128);
    EXPECT_EQ(ReadEnhanceUse().strength, 10);
    EXPECT_EQ(ReadEnhanceUse().windowSize, 56);
    EXPECT_EQ(ReadCurrentFilterPage(), -1);

    AppUserStore().SetValue(Key("Share_Data"), "Passes", RegValue::FromDword(50));
    AppUserStore().SetValue(Key("Share_Data"), "Strength", RegValue::FromDword(70));
    AppUserStore().SetValue(Key("Share_Data"), "CurrentPage", RegValue::FromString("2"));
    // The stored 50 and 70 both come back as 10 here, while the kernel page accepts the same
    // shared Strength of 70.
    EXPECT_EQ(ReadMorphUse().passes, 10);
    EXPECT_EQ(ReadEdgeUse().strength, 10);
    EXPECT_EQ(LoadKernelPage().strength, 70) << "the kernel page holds Strength to 1..100";
    EXPECT_EQ(ReadCurrentFilterPage(), -1) << "text is not a page";

    EnhanceValues v;
    v.filterType = 2;
    v.windowSize = 200;
    SaveEnhancePage(v);
    WriteCurrentFilterPage(1);
    EXPECT_EQ(ReadEnhanceUse().windowSize, 200);
    EXPECT_EQ(ReadEnhanceUse().filterType, 2);
    EXPECT_EQ(ReadCurrentFilterPage(), 1);
    EXPECT_FALSE(FirstOpenIsZero());
    ClearFirstOpen();
    EXPECT_TRUE(FirstOpenIsZero());

    // Saving while the path is cleared must leave the store alone; setting the path again shows
    // the earlier 200 still in place.
    g_zentilKey.path.clear();
    SaveEnhancePage(EnhanceValues{});
    g_zentilKey.path = QStringLiteral("zentil");
    EXPECT_EQ(ReadEnhanceUse().windowSize, 200) << "a closed key writes nothing";
}

TEST_F(FilterValuesTest, KernelStepFailsUntouchedWithoutAKernel)
{
    DibHandle image(DibCreate(4, 4, 8));
    // Every pixel gets a different value, from 0 to 123, so a filter that touched the image would
    // be likely to show.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            DibRow(image.get(), y)[x] = std::uint8_t(x * 40 + y);
    DibHandle before(DibCreate(4, 4, 8));
    // Copies whole rows, stride times four; both images have the same size and depth, hence the
    // same stride.
    std::memcpy(DibBits(before.get()), DibBits(image.get()), DibStride(image.get()) * 4);
    KernelLists lists;
    KernelPageValues v;
    EXPECT_EQ(RunKernelFilter(image.get(), v, lists), 0);
    v.filterType = 1;
    EXPECT_EQ(RunKernelFilter(image.get(), v, lists), 0);
    EXPECT_EQ(std::memcmp(DibBits(before.get()), DibBits(image.get()), DibStride(image.get()) * 4), 0);

    // Only the morphological list is filled, so success now shows that filter type 1 draws its
    // kernel from there.
    AppendBuiltinMorphKernels(lists.morphological);
    v.morphologicalStruct = 3;
    EXPECT_NE(RunKernelFilter(image.get(), v, lists), 0);
}

} // namespace
