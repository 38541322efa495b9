// The dialogs that collect a multi-image job: the dual-list image selector, the
// stitch wizard's pages, the HDR dialog and the focus-stacking wizard.

#include "compose/ImageSelector.h"
#include "compose/focus/EdfPropertySheet.h"
#include "compose/stitch/HdrDlg.h"
#include "compose/stitch/StitchPages.h"
#include "compose/stitch/StitchPropertySheet.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include <cstring>

namespace {

// 24-bit images of the given sizes, each held in a slot as a view holds its image.
class ImageSlots
{
public:
    explicit ImageSlots(const std::vector<std::pair<int, int>>& sizes)
    {
        for (const auto& [w, h] : sizes) {
            // Rows of 24-bit pixels are padded to 4 bytes: a width of 64 gives (1536 + 31) / 32 *
            // 4 = 192 bytes, a width of 80 gives 240.
            const std::size_t stride = std::size_t((24 * w + 31) / 32) * 4;
            PackedDib* dib = DibAllocate(sizeof(BITMAPINFOHEADER) + stride * std::size_t(h));
            // Only the header is filled in here, because the tests compare sizes and pointers and
            // never look at pixels.
            std::memset(dib, 0, sizeof(BITMAPINFOHEADER));
            dib->biSize = sizeof(BITMAPINFOHEADER);
            dib->biWidth = w;
            dib->biHeight = h;
            dib->biPlanes = 1;
            dib->biBitCount = 24;
            m_images.emplace_back(dib);
        }
        // Sized once, after all images exist: Refs hands out the addresses of these elements, so
        // the vector must not grow afterwards and the ImageSlots object must outlive every ref
        // taken from it.
        m_slots.resize(m_images.size());
        for (std::size_t i = 0; i < m_images.size(); ++i)
            m_slots[i] = m_images[i].get();
    }
    OpenImageRefs Refs() const
    {
        OpenImageRefs refs;
        // The names count from 1 while Image counts from 0, so Image(2) is the one called
        // image3.png.
        for (std::size_t i = 0; i < m_slots.size(); ++i)
            refs.push_back({nullptr, QStringLiteral("/data/run/image%1.png").arg(i + 1),
                            const_cast<PackedDib**>(&m_slots[i]), 1.5});
        return refs;
    }
    PackedDib* Image(int i) const { return m_images[std::size_t(i)].get(); }

private:
    // Owns the images; m_slots holds plain pointers to them in the same order.
    std::vector<DibHandle> m_images;
    std::vector<PackedDib*> m_slots;
};

void SelectRows(QListWidget* list, std::initializer_list<int> rows)
{
    // The rows replace any earlier selection instead of adding to it. Each row must exist, since
    // item() gives null for a row outside the list.
    list->clearSelection();
    for (int row : rows)
        list->item(row)->setSelected(true);
}

// Finds a control by its template id, which the dialogs set as the object name in decimal. The
// search goes through all descendants, so a whole sheet can serve as parent as well as one page.
// The result is null when the id or the type T does not match, and the callers use it unchecked.
template <class T>
T* Child(QWidget* parent, int id)
{
    return parent->findChild<T*>(QString::number(id));
}

class MultiImageDialogsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(BinDir() + "/../parlo", "en");
        // Removes what an earlier test or run stored, so that each test starts from the built-in
        // defaults plus the values it writes itself.
        for (const char* section : {"Stitch", "Edf", "EdfPyd", "ZivEdoVuvor", "EdfAlign"})
            AppProfile().DeleteSection(QString::fromLatin1(section));
    }
    static int Stored(const char* section, const char* key)
    {
        // The fallback of -1 lies outside the values these tests store, so a key that was never
        // written cannot pass for a stored one.
        return AppProfile().GetInt(QString::fromLatin1(section), QString::fromLatin1(key), -1);
    }
    // Keeps the message boxes raised during a test for checking. The list grows as the test goes
    // on, so the expected counts are running totals.
    MessageBoxRecorder m_boxes;
};

TEST(ImageListEntryTest, NamesAreTheFileNamePartAndRefsWithoutAPathAreSkipped)
{
    EXPECT_EQ(ImageListName(QStringLiteral("C:\\runs\\a.tif")), QStringLiteral("a.tif"));
    EXPECT_EQ(ImageListName(QStringLiteral("/runs/b.png")), QStringLiteral("b.png"));
    EXPECT_EQ(ImageListName(QStringLiteral("Untitled3")), QStringLiteral("Untitled3"));
    EXPECT_EQ(ImageListName(QString(300, u'x')).size(), ImageListEntry::kMaxName);
    // The slot holds no image, yet the entry with a path is still made: only the empty path leads
    // to skipping.
    PackedDib* image = nullptr;
    const ImageListEntries entries =
        MakeImageListEntries({{nullptr, QString(), &image, 1.0}, {nullptr, QStringLiteral("/r/c.png"), &image, 2.0}});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, QStringLiteral("c.png"));
    EXPECT_EQ(entries[0].resolution, 2.0);
    EXPECT_EQ(entries[0].flag, 0);
}

TEST_F(MultiImageDialogsTest, TheSizeCheckAddsUpToTheFirstImageOfAnotherSizeAndNamesIt)
{
    // The third image differs in width only. The fourth has the right size again, which shows
    // whether adding stops at the mismatch or merely passes over it.
    const ImageSlots images({{64, 48}, {64, 48}, {80, 48}, {64, 48}});
    std::vector<bool> completions;
    // The six numbers are the control ids that Child looks up below, and `true` turns the size
    // check on. The callback tells whether enough images are selected, which here means two.
    ImageSelector selector({1, 2, 3, 4, 5, 6}, true, [&](bool enough) { completions.push_back(enough); });
    selector.AddAvailable(MakeImageListEntries(images.Refs()));

    SelectRows(selector.AvailableList(), {0, 1, 2, 3});
    selector.Add();
    // Images 1 and 2 go in and image 3 stops the run, so image 4 stays out although its size
    // matches: two lines, not three.
    ASSERT_EQ(selector.Selected().size(), 2u);
    EXPECT_EQ(selector.Selected()[1].Image(), images.Image(1));
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_TRUE(m_boxes.Boxes()[0].text.contains(QStringLiteral("image3.png")));
    EXPECT_EQ(m_boxes.Boxes()[0].type & MB_ICONMASK, MB_ICONINFORMATION);
    EXPECT_TRUE(selector.AvailableList()->selectedItems().isEmpty());
    EXPECT_TRUE(completions.back());

    // Add all: the same image is not added twice; the mismatch box has no icon.
    selector.AddAll();
    // The run starts again at image 1, skips the two that are already in and stops at image 3 once
    // more, hence a second box and an unchanged list.
    EXPECT_EQ(selector.Selected().size(), 2u);
    ASSERT_EQ(m_boxes.Boxes().size(), 2u);
    EXPECT_EQ(m_boxes.Boxes()[1].type & MB_ICONMASK, 0u);

    // Remove the first line, then Clear; the buttons follow.
    SelectRows(selector.SelectedList(), {0});
    selector.Remove();
    // What remains is the former second line; one image is too few, so the last completion is
    // false.
    ASSERT_EQ(selector.Selected().size(), 1u);
    EXPECT_EQ(selector.Selected()[0].Image(), images.Image(1));
    EXPECT_FALSE(completions.back());
    EXPECT_FALSE(Child<QPushButton>(&selector, 5)->isEnabled()); // nothing selected to remove
    EXPECT_TRUE(Child<QPushButton>(&selector, 6)->isEnabled());
    selector.Clear();
    EXPECT_TRUE(selector.Selected().empty());
    EXPECT_EQ(selector.SelectedList()->count(), 0);
    EXPECT_FALSE(Child<QPushButton>(&selector, 6)->isEnabled());
    // Button 3 depends on a selection in the available list, which Add had cleared; button 4 works
    // on the whole list and stays on.
    EXPECT_FALSE(Child<QPushButton>(&selector, 3)->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(&selector, 4)->isEnabled());
}

TEST_F(MultiImageDialogsTest, TheStitchImagePageTakesImagesOfAnySize)
{
    const ImageSlots images({{64, 48}, {80, 60}, {32, 32}});
    // A sheet built with refs opens on the image page; one built without them, as in the options
    // test below, opens on the first option page.
    CStitchPropertySheet sheet(images.Refs());
    sheet.show();
    // Lets the events queued by show() run before the page and button states are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet.currentId(), CStitchImagePage::IDD);
    EXPECT_FALSE(sheet.button(QWizard::NextButton)->isEnabled());
    sheet.ImagePage()->Selector()->AddAll();
    EXPECT_EQ(sheet.ImagePage()->Selected().size(), 3u);
    // Three different sizes raise no box, so this page's selector runs without the size check.
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_TRUE(sheet.button(QWizard::NextButton)->isEnabled());
    sheet.next();
    EXPECT_EQ(sheet.currentId(), CStitchOption1Page::IDD);
    EXPECT_TRUE(sheet.button(QWizard::BackButton)->isEnabled()); // first-page flag 0
    EXPECT_TRUE(sheet.button(QWizard::FinishButton)->isEnabled());
}

TEST_F(MultiImageDialogsTest, TheHdrDialogsOkWaitsForTwoImagesOfOneSize)
{
    const ImageSlots images({{64, 48}, {80, 60}, {64, 48}});
    CHdrDlg dialog(MakeImageListEntries(images.Refs()));
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    SelectRows(dialog.Selector()->AvailableList(), {0});
    dialog.Selector()->Add();
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    // Row 1 is still the second image, because adding does not take lines out of the available
    // list. Its 80 x 60 does not match the 64 x 48 already chosen, so it raises a box and the
    // count stays at one.
    SelectRows(dialog.Selector()->AvailableList(), {1});
    dialog.Selector()->Add();
    EXPECT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    SelectRows(dialog.Selector()->AvailableList(), {2});
    dialog.Selector()->Add();
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
}

TEST_F(MultiImageDialogsTest, StitchOptionsAreReadClampedAndWrittenWhenAPageIsLeft)
{
    // Two stored values lie outside their ranges: 9 is lowered to 6, the last projection, and 0 is
    // raised to 1, the lowest confidence. The 40 is in range and serves below to show that page 2
    // was not written.
    AppProfile().WriteInt("Stitch", "Wraptype", 9);
    AppProfile().WriteInt("Stitch", "matchconf", 0);
    AppProfile().WriteInt("Stitch", "blendstrength", 40);
    {
        CStitchPropertySheet sheet;
        sheet.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(sheet.currentId(), CStitchOption1Page::IDD);
        EXPECT_EQ(sheet.Option1Page()->projection, 6);
        EXPECT_EQ(Child<QComboBox>(&sheet, CStitchOption1Page::kProjectionId)->currentIndex(), 6);
        EXPECT_EQ(sheet.Option2Page()->matchConfidence, 1);
        // Without an image page this is the first page, so there is nothing to go back to.
        EXPECT_FALSE(sheet.button(QWizard::BackButton)->isEnabled());
        EXPECT_TRUE(sheet.button(QWizard::NextButton)->isEnabled());

        // Defaults on both pages.
        Child<QPushButton>(sheet.Option1Page(), CStitchOption1Page::kDefaultsId)->click();
        EXPECT_EQ(StitchOptionsOf(*sheet.Option1Page(), *sheet.Option2Page()).projection, 1);
        std::vector<int> choices;
        for (int id : {CStitchOption1Page::kDirectionId, CStitchOption1Page::kProjectionId,
                       CStitchOption1Page::kSeamFinderId, CStitchOption1Page::kExposureId, CStitchOption1Page::kBundleId})
            choices.push_back(Child<QComboBox>(sheet.Option1Page(), id)->currentIndex());
        // The order follows the ids above: direction, projection, seam finder, exposure, bundle.
        EXPECT_EQ(choices, (std::vector<int>{0, 1, 2, 2, 0}));
        Child<QPushButton>(sheet.Option2Page(), CStitchOption2Page::kDefaultsId)->click();
        std::vector<int> strengths;
        for (int id : {1421, 1423, 1425, 1426})
            strengths.push_back(Child<QSlider>(sheet.Option2Page(), id)->value());
        EXPECT_EQ(strengths, (std::vector<int>{65, 100, 25, 5}));
        EXPECT_EQ(Child<QLabel>(sheet.Option2Page(), 1145)->text(), QStringLiteral("5"));

        // Finishing from page 1 writes page 1 only.
        Child<QComboBox>(&sheet, CStitchOption1Page::kSeamFinderId)->setCurrentIndex(3);
        sheet.accept();
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
        EXPECT_EQ(sheet.Options().seamFinder, 3);
    }
    EXPECT_EQ(Stored("Stitch", "SeamFinder"), 3);
    EXPECT_EQ(Stored("Stitch", "Wraptype"), 1);
    // Page 2 had its Defaults pressed but was never left, so the profile keeps the 40. The 0 below
    // also shows that clamping on reading does not write the corrected value back.
    EXPECT_EQ(Stored("Stitch", "blendstrength"), 40);
    EXPECT_EQ(Stored("Stitch", "matchconf"), 0);

    // Leaving page 2 by Back stores what it shows.
    CStitchPropertySheet sheet;
    sheet.show();
    QCoreApplication::processEvents();
    sheet.next();
    EXPECT_EQ(sheet.currentId(), CStitchOption2Page::IDD);
    EXPECT_TRUE(sheet.button(QWizard::BackButton)->isEnabled());
    // Slider 1425 is the one stored as matchstrength, and label 1182 follows it at once, before
    // anything is stored.
    Child<QSlider>(sheet.Option2Page(), 1425)->setValue(77);
    EXPECT_EQ(Child<QLabel>(sheet.Option2Page(), 1182)->text(), QStringLiteral("77"));
    sheet.back();
    EXPECT_EQ(Stored("Stitch", "matchstrength"), 77);
}

// ---------------------------------------------------------------------------
// The focus-stacking wizard.

struct Route
{
    // Handed to the sheet's constructor, where it decides the first page: 1 opens on the image
    // selection 1248, while 0 and 2 open on 1328.
    int source;
    // The index set in the method combo, and the value the sheet must report after finishing.
    int method;
    std::vector<int> pages; // the template ids visited by Next, the last one finishes
};

TEST_F(MultiImageDialogsTest, TheFocusStackingWizardsRoutesAndButtons)
{
    const ImageSlots images({{64, 48}, {64, 48}, {64, 48}});
    // The route forks behind the method page. With source 1, methods 0 and 1 go on through 1318 to
    // 1338, while method 2 finishes on 1322 straight away.
    const std::vector<Route> routes = {
        {1, 0, {1248, 1319, 1318, 1338}},
        {1, 1, {1248, 1319, 1318, 1338}},
        {1, 2, {1248, 1319, 1322}},
        {0, 0, {1328, 496, 1332}},
        {2, 2, {1328, 1325}},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(testing::Message() << "source " << route.source << " method " << route.method);
        CEdfPropertySheet sheet(route.source);
        if (route.source == 1)
            sheet.SelectPage()->AddImages(images.Refs());
        sheet.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(sheet.windowTitle(), parlo_string(QStringLiteral("ids_edf")));
        for (std::size_t i = 0; i < route.pages.size(); ++i) {
            ASSERT_EQ(sheet.currentId(), route.pages[i]);
            const bool last = i + 1 == route.pages.size();
            const bool first = i == 0;
            if (sheet.currentId() == 1248) {
                // Next needs two selected images.
                EXPECT_FALSE(sheet.button(QWizard::NextButton)->isEnabled());
                // One image leaves Next off; AddAll then brings the count to three, which the
                // general check of Next below relies on.
                SelectRows(sheet.SelectPage()->Selector()->AvailableList(), {0});
                sheet.SelectPage()->Selector()->Add();
                EXPECT_FALSE(sheet.button(QWizard::NextButton)->isEnabled());
                sheet.SelectPage()->Selector()->AddAll();
            }
            // Has to happen before next(), since the choice decides which page follows. It is set
            // on every route because the profile still holds the method of the route before.
            if (sheet.currentId() == sheet.ids.method)
                sheet.MethodPage()->Combo()->setCurrentIndex(route.method);
            EXPECT_EQ(sheet.button(QWizard::BackButton)->isEnabled(), !first) << sheet.currentId();
            EXPECT_EQ(sheet.button(QWizard::NextButton)->isEnabled(), !last) << sheet.currentId();
            EXPECT_EQ(sheet.button(QWizard::FinishButton)->isEnabled(), last) << sheet.currentId();
            if (!last)
                sheet.next();
        }
        sheet.accept();
        EXPECT_EQ(sheet.method, route.method);
        if (route.source == 1) {
            // All three arrive in list order, as pointers to the very images held in the slots.
            ASSERT_EQ(sheet.images.size(), 3u);
            EXPECT_EQ(sheet.images[2], images.Image(2));
        }
    }
    // The wizard and the live mode share one section, whatever its case.
    EXPECT_EQ(AppProfile().GetInt("EDF", "Method", -1), 2);
}

TEST_F(MultiImageDialogsTest, TheAlignSliderMapsPositionsToTenthsOfADegree)
{
    // Positions 1 to 101 cover 1 to 10 tenths, and 101 to 201 cover 10 to 100. Several positions
    // can share a value: both 101 and 102 give 10.
    const std::vector<std::pair<int, int>> rows = {{1, 1}, {101, 10}, {102, 10}, {201, 100}};
    for (const auto& [position, tenths] : rows)
        EXPECT_EQ(EdfAngleTenthsOf(position), tenths) << position;
    EXPECT_EQ(EdfAnglePositionOf(10), 101);
    EXPECT_EQ(EdfAnglePositionOf(100), 201);
    // Each tenth survives the trip to a position and back. The opposite trip need not: position
    // 102 gives 10, and 10 gives position 101.
    for (int t = 1; t <= 100; ++t)
        EXPECT_EQ(EdfAngleTenthsOf(EdfAnglePositionOf(t)), t) << t;

    // The profile holds a slider position, not an angle. Position 0 lies below the lowest, 1, and
    // is answered with the default 101, or 1.0 degree, not with the nearest end, which would be
    // 0.1 degree.
    AppProfile().WriteInt("EdfAlign", "MaxAngleP", 0);
    AppProfile().WriteInt("EdfAlign", "AutoAlign", 2);
    CEdfPropertySheet sheet(0);
    EXPECT_EQ(sheet.parameters[5], 10);
    EXPECT_EQ(sheet.alignMode, 2);
    CEdfAlignPage* page = sheet.AlignPage();
    EXPECT_EQ(page->AngleSlider()->value(), 101);
    EXPECT_EQ(page->AngleText()->text(), QStringLiteral("1.0") + parlo_string(QStringLiteral("ids_anglesym1")));
    page->AngleSlider()->setValue(201);
    EXPECT_EQ(page->AngleText()->text().left(4), QStringLiteral("10.0"));
    // Called directly, as the sheet is never shown here. It puts tenths into the parameters and
    // the position into the profile: 100 and 201 for the same 10 degrees.
    EXPECT_TRUE(page->OnKillActive());
    EXPECT_EQ(sheet.parameters[5], 100);
    EXPECT_EQ(Stored("EdfAlign", "MaxAngleP"), 201);
    // Without rotation the slider is off and the stored angle stays.
    Child<QRadioButton>(page, CEdfAlignPage::kShiftScaleId)->click();
    EXPECT_EQ(sheet.alignMode, 1);
    EXPECT_FALSE(page->AngleSlider()->isEnabled());
    // Code can still move a disabled slider, so it now stands at 1; leaving the page must not
    // store that over the 201.
    page->AngleSlider()->setValue(1);
    EXPECT_TRUE(page->OnKillActive());
    EXPECT_EQ(Stored("EdfAlign", "MaxAngleP"), 201);
    EXPECT_EQ(Stored("EdfAlign", "AutoAlign"), 1);
}

TEST_F(MultiImageDialogsTest, ThePyramidPageKeepsOneSetOfValuesPerMethod)
{
    // The digit at the end of each key is the method. The 300 is above the limit of 240 and the 5
    // below the limit of 10, so both get clamped on reading; the 200 is kept.
    AppProfile().WriteInt("EdfPyd", "Brightness0", 300);
    AppProfile().WriteInt("EdfPyd", "Brightness1", 200);
    AppProfile().WriteInt("EdfPyd", "Foreground1", 5);
    CEdfPropertySheet sheet(0);
    sheet.show();
    QCoreApplication::processEvents();
    CEdfPydPage* pyd = sheet.PydPage();
    sheet.MethodPage()->Combo()->setCurrentIndex(0);
    sheet.next();
    ASSERT_EQ(sheet.currentId(), 496);
    // Brightness, foreground, background: the first is clamped from 300, the other two are
    // defaults because no key was stored for method 0.
    EXPECT_EQ(pyd->Values(), (std::vector<int>{240, 125, 93}));
    pyd->Slider(2)->setValue(60);
    sheet.back(); // leaving stores method 0's values
    EXPECT_EQ(Stored("EdfPyd", "Background0"), 60);
    EXPECT_EQ(Stored("EdfPyd", "Brightness0"), 240);

    sheet.MethodPage()->Combo()->setCurrentIndex(1);
    sheet.next();
    // Entering the page again loads the other method's set: 200 as stored, 5 raised to 10, and 93
    // for the missing Background1. That fallback differs from the 90 which Defaults sets for this
    // method.
    EXPECT_EQ(pyd->Values(), (std::vector<int>{200, 10, 93}));
    Child<QPushButton>(pyd, CEdfPydPage::kDefaultsId)->click();
    EXPECT_EQ(pyd->Values(), (std::vector<int>{110, 150, 90}));
    sheet.back();
    sheet.MethodPage()->Combo()->setCurrentIndex(0);
    sheet.next();
    // The 60 stored for method 0 is back, untouched by the Defaults pressed for method 1 in
    // between.
    EXPECT_EQ(pyd->Values(), (std::vector<int>{240, 125, 60}));
    Child<QPushButton>(pyd, CEdfPydPage::kDefaultsId)->click();
    EXPECT_EQ(pyd->Values(), (std::vector<int>{107, 125, 93}));
    // Moving on by Next hands the three values to the sheet, in the first three parameters.
    sheet.next();
    EXPECT_EQ((std::vector<int>(sheet.parameters.begin(), sheet.parameters.begin() + 3)),
              (std::vector<int>{107, 125, 93}));
}

TEST_F(MultiImageDialogsTest, TheFocusMeasureAndPyramidStackValues)
{
    AppProfile().WriteInt("Edf", "AutoRef", 0);
    // Below this value's lower limit, so it turns up as 100 at index 2 of the parameters.
    AppProfile().WriteInt("ZivEdoVuvor", "Lowpass", 50);
    CEdfPropertySheet sheet(2);
    // The stack page's five values, then the focus measure's first.
    EXPECT_EQ((std::vector<int>(sheet.parameters.begin(), sheet.parameters.end())),
              (std::vector<int>{0, 5, 100, 750, 5, 10, 0, 0, 0}));
    // Both pages use parameter 0: it starts as the stored AutoRef of 0, not as the stack page's
    // default of 3, and leaving this page sets it to 1.
    Child<QCheckBox>(sheet.FmPage(), CEdfFmPage::kAutoRefId)->setChecked(true);
    EXPECT_TRUE(sheet.FmPage()->OnKillActive());
    EXPECT_EQ(sheet.parameters[0], 1);
    EXPECT_EQ(Stored("Edf", "AutoRef"), 1);
    Child<QPushButton>(sheet.PydStackPage(), CEdfSliderPage::kDefaultsId)->click();
    EXPECT_EQ(sheet.PydStackPage()->Values(), (std::vector<int>{3, 5, 250, 750, 5}));
    EXPECT_TRUE(sheet.PydStackPage()->OnKillActive());
    EXPECT_EQ(Stored("ZivEdoVuvor", "Lowpass"), 250);
    // The engine's values keep the sheet's index here: the 250 from index 2 is found at index 2
    // again.
    const EdfParams engine = EdfEngineParams(sheet.parameters);
    EXPECT_EQ(engine.value[2], 250);
}

TEST(EdfSourcePathsTest, SelectedItemsOrEveryItemWithShortcutsResolved)
{
    // Nothing is marked as selected, so every item counts, and the one with a resolved target is
    // replaced by that target in its place.
    const std::vector<EdfBrowseItem> none = {{"/a.png", "", false}, {"/b.lnk", "/real/b.png", false}, {"/c.png", "", false}};
    EXPECT_EQ(EdfSourcePaths(none), (QStringList{"/a.png", "/real/b.png", "/c.png"}));
    const std::vector<EdfBrowseItem> two = {{"/a.png", "", true}, {"/b.lnk", "/real/b.png", true}, {"/c.png", "", false}};
    EXPECT_EQ(EdfSourcePaths(two), (QStringList{"/a.png", "/real/b.png"}));
    // A single item yields an empty list, not a list of one.
    EXPECT_TRUE(EdfSourcePaths({{"/a.png", "", false}}).isEmpty());
}

} // namespace
