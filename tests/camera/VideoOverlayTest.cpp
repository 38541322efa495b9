// The video overlay sheet and its pages: marker sizes by type, rotation, automatic
// colours, the text overlay's enabling and editions, and what Apply and Cancel hand
// to the capture library.

#include "camera/MarkerGeoPage.h"
#include "camera/MarkerTxtPage.h"
#include "camera/OverlayRules.h"
#include "camera/VideoOverlaySheet.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "tests/support/TestEnvironment.h"
#include "ui/ColorButton.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <vector>

namespace {

// Takes the expected text from the string table that SetUp loads, so a reworded resource does not
// break a comparison.
QString VideoOverlayText(const char* key)
{
    return parlo_string(QString::fromLatin1(key));
}

// Stands in for the main window the pages notify. It keeps the id and wParam of each message in
// order of arrival and answers 0.
class MessageLog : public MessageReceiver<QWidget>
{
public:
    LRESULT OnMessage(Message& m) override
    {
        received.push_back({m.id, m.wParam});
        return 0;
    }
    // Grows until Posted() takes the contents and leaves it empty.
    std::vector<std::pair<UINT, WPARAM>> received;
};

// Saves the library's overlays and puts them back, so tests do not leak records.
class OverlayTest : public testing::Test
{
protected:
    // The string table is loaded before a test builds a page or asks for a text. Both library
    // records are copied by value, the text record through the pointer marker_get_txt returns, so
    // later changes in the library do not reach the saved copies.
    void SetUp() override
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        marker_get_geo(&m_savedGeo);
        m_savedText = *marker_get_txt();
    }
    void TearDown() override
    {
        marker_set_geo(&m_savedGeo);
        marker_set_txt(&m_savedText);
    }

    // Gives each slot a different value, so a mixed-up field shows in the result: colour 0x123456,
    // flags 0, sizes 11 to 44, offsets -5 and 7, and rotation 30000, which is 30 degrees.
    static MarkerGeo Geo(std::int32_t type)
    {
        return MarkerGeo{type, 0x123456, 0, 11, 22, 33, 44, -5, 7, 30000};
    }
    // Position 2 (list index 1), scale size 4, scale and magnification on, date format 0 and
    // clarity off. The three colours are the ones the page shows as automatic.
    static MarkerText Overlay()
    {
        return MarkerText{2, 3, 1, 2, 4, 1, 1, 0x00FFFF, 0, 0x00FF00, 0, 0xFF0000};
    }
    // Runs the page without a sheet, so OnSetActive is called by hand. The library record has to
    // be set before this call, since the controls are filled from it here.
    std::unique_ptr<CMarkerGeoPage> OpenGeoPage()
    {
        auto page = std::make_unique<CMarkerGeoPage>([this] { return &m_main; });
        page->OnSetActive();
        return page;
    }
    // With astronomy true the page uses the reduced template, which has no scale controls.
    std::unique_ptr<CMarkerTxtPage> OpenTextPage(bool astronomy)
    {
        auto page = std::make_unique<CMarkerTxtPage>(astronomy, [this] { return &m_main; });
        page->OnSetActive();
        return page;
    }
    // Reads the record back from the library and not from the page, so a check on it shows what
    // Apply really handed over.
    static MarkerGeo LibraryGeo()
    {
        MarkerGeo geo{};
        marker_get_geo(&geo);
        return geo;
    }
    // The notifications are queued, so they are delivered first; without that the log could still
    // be empty. The exchange then clears the log, and a second call returns only what came in
    // between.
    std::vector<std::pair<UINT, WPARAM>> Posted()
    {
        QCoreApplication::sendPostedEvents();
        return std::exchange(m_main.received, {});
    }

    MarkerGeo m_savedGeo{};
    MarkerText m_savedText{};
    // The pages reach this log through a lambda that returns its address. Pages are local to a
    // test body, so they are destroyed before it.
    MessageLog m_main;
};

} // namespace

// The index is the size slot a field edits, not its place on the form: the radius is slot 0 for
// type 3 but slot 2 for type 5, after the cross width and height. Type 6 lies past the known
// shapes and has no fields and no picture, yet still counts as having a rotation.
TEST(OverlayRulesTest, SizeFieldsLabelsRotationAndPictureByType)
{
    struct Row
    {
        int type;
        std::vector<std::pair<int, const char*>> fields;
        bool rotation;
        int icon;
    };
    const Row rows[] = {
        {0, {}, false, 0},
        {1, {{0, "ids_markercrosswidth"}, {1, "ids_markercrossheight"}}, true, 226},
        {2, {{0, "ids_markerrectwidth"}, {1, "ids_markerrectheight"}}, true, 229},
        {3, {{0, "ids_markerradius"}}, false, 225},
        {4, {{0, "ids_markercrosswidth"}, {1, "ids_markercrossheight"}, {2, "ids_markerrectwidth"},
             {3, "ids_markerrectheight"}}, true, 228},
        {5, {{0, "ids_markercrosswidth"}, {1, "ids_markercrossheight"}, {2, "ids_markerradius"}}, true, 227},
        {6, {}, true, 0},
    };
    for (const Row& row : rows) {
        std::vector<std::pair<int, std::string>> got;
        for (const MarkerSizeField& field : MarkerSizeFields(row.type))
            got.push_back({field.index, field.labelKey});
        // Both sides hold std::string, so the keys are compared by their characters; two const
        // char* would be compared by address.
        std::vector<std::pair<int, std::string>> want;
        for (const auto& [index, key] : row.fields)
            want.push_back({index, key});
        EXPECT_EQ(got, want) << row.type;
        EXPECT_EQ(MarkerHasRotation(row.type), row.rotation) << row.type;
        EXPECT_EQ(MarkerIconId(row.type), row.icon) << row.type;
    }
}

// Position runs from 1 to 4 while the other checked fields start at 0, so 0 becomes 1 only for the
// position. The value 9 lies above each upper limit and shows where it is: 4, 6, 2, 2 and 3.
TEST(OverlayRulesTest, TextRecordIsHeldToItsRanges)
{
    const MarkerText low = ClampMarkerText(MarkerText{0, -1, -1, -1, -3, 1, 1, 5, -1, 6, 1, 7});
    EXPECT_EQ(low.position, 1);
    EXPECT_EQ(low.fontSize, 0);
    EXPECT_EQ(low.fontWeight, 0);
    EXPECT_EQ(low.background, 0);
    EXPECT_EQ(low.dateFormat, 0);
    EXPECT_EQ(low.scaleSize, -3); // the scale size is taken as selected
    const MarkerText high = ClampMarkerText(MarkerText{9, 9, 9, 9, 9, 1, 1, 5, 9, 6, 1, 7});
    EXPECT_EQ(high.position, 4);
    EXPECT_EQ(high.fontSize, 6);
    EXPECT_EQ(high.fontWeight, 2);
    EXPECT_EQ(high.background, 2);
    EXPECT_EQ(high.dateFormat, 3);
}

TEST(OverlayRulesTest, DateEntriesShowEachFormWithTheTime)
{
    // The time is passed in, so the entries do not depend on the clock. Its single-digit parts
    // show the zero padding: 5:6:7 has to read 05:06:07.
    const QDateTime now(QDate(2026, 3, 4), QTime(5, 6, 7));
    const QStringList entries =
        OverlayDateEntries({QStringLiteral("None"), QStringLiteral("Short"), QStringLiteral("Long"),
                            QStringLiteral("Ymd")},
                           QStringLiteral("Sample"), now);
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0], QStringLiteral("None"));
    // The short date follows the system locale, so the expected text is built with the same
    // locale. Only the time part is fixed.
    EXPECT_EQ(entries[1], QStringLiteral("Short (Sample: %1 05:06:07)")
                              .arg(QLocale::system().toString(now.date(), QLocale::ShortFormat)));
    // The long date differs by locale, so just the text before it is checked.
    EXPECT_TRUE(entries[2].startsWith(QStringLiteral("Long (Sample: "))) << entries[2].toStdString();
    EXPECT_EQ(entries[3], QStringLiteral("Ymd (Sample: 2026-03-04 05:06:07)"));
}

TEST_F(OverlayTest, CircleShowsOneRadiusFieldHidesTheRotationAndKeepsTheOtherSizes)
{
    const MarkerGeo stored = Geo(1);
    marker_set_geo(&stored);
    auto page = OpenGeoPage();
    // isVisible() is false for a child of a window that was never shown, so the checks for visible
    // fields need this call.
    page->show();
    EXPECT_TRUE(page->RotationEdit()->isVisible());
    EXPECT_EQ(page->SizeEdit(1)->text(), QStringLiteral("22"));

    // Going from type 1 to type 3 leaves slot 0 in use, now labelled as the radius and still
    // holding 11, and takes slots 1 to 3 out of use.
    page->TypeList()->setCurrentIndex(3);
    EXPECT_TRUE(page->IsModified());
    EXPECT_FALSE(page->RotationEdit()->isVisible());
    EXPECT_TRUE(page->SizeEdit(0)->isVisible());
    EXPECT_EQ(page->SizeLabel(0)->text(), VideoOverlayText("ids_markerradius"));
    EXPECT_EQ(page->SizeEdit(0)->text(), QStringLiteral("11"));
    for (int field : {1, 2, 3}) {
        EXPECT_FALSE(page->SizeEdit(field)->isVisible()) << field;
        EXPECT_FALSE(page->SizeEdit(field)->isEnabled()) << field;
        EXPECT_TRUE(page->SizeEdit(field)->text().isEmpty()) << field;
    }
    EXPECT_FALSE(page->Preview()->pixmap().isNull());

    page->SizeEdit(0)->setText(QStringLiteral("40"));
    ASSERT_TRUE(page->OnApply());
    // Only the edited slot changes, from 11 to 40. The edits of the other three sizes are empty,
    // so 22, 33 and 44 must come from the stored record; reading the empty edits would lose them.
    const MarkerGeo geo = LibraryGeo();
    EXPECT_EQ(geo.type, 3);
    EXPECT_EQ(geo.size1, 40);
    EXPECT_EQ(geo.size2, 22);
    EXPECT_EQ(geo.size3, 33);
    EXPECT_EQ(geo.size4, 44);
    EXPECT_EQ(geo.offsetX, -5);
    EXPECT_EQ(geo.offsetY, 7);
    // One Apply posts one message. Its wParam tells the pages apart: 1 for the marker, 2 for the
    // text.
    EXPECT_EQ(Posted(), (std::vector<std::pair<UINT, WPARAM>>{{wm::VideoOverlaySettings, 1}}));
}

TEST_F(OverlayTest, NoMarkerEmptiesAndHidesTheFieldsAndKeepsTheStoredValues)
{
    const MarkerGeo stored = Geo(2);
    marker_set_geo(&stored);
    auto page = OpenGeoPage();
    page->show();
    page->TypeList()->setCurrentIndex(0);
    // These edits are emptied as well as hidden, so Apply must not take their blank text for
    // zeros. The checks below expect the stored 11 and -5 to survive.
    for (QLineEdit* edit : {page->SizeEdit(0), page->SizeEdit(1), page->OffsetXEdit(), page->OffsetYEdit()}) {
        EXPECT_FALSE(edit->isVisible());
        EXPECT_TRUE(edit->text().isEmpty());
    }
    EXPECT_FALSE(page->RotationEdit()->isVisible());
    EXPECT_FALSE(page->ColorButton()->isEnabled());
    EXPECT_TRUE(page->Preview()->pixmap().isNull());
    ASSERT_TRUE(page->OnApply());
    const MarkerGeo geo = LibraryGeo();
    EXPECT_EQ(geo.type, 0);
    EXPECT_EQ(geo.size1, 11);
    EXPECT_EQ(geo.offsetX, -5);
    EXPECT_EQ(geo.rotation, 30000); // the hidden rotation edit still holds the stored value
}

// The factor is 1000 both ways: the stored 30000 shows as 30, and 45 typed is stored as 45000. The
// scale box is kept as flags 1, and a negative offset is accepted.
TEST_F(OverlayTest, RotationIsStoredInThousandthsAndShownInDegrees)
{
    const MarkerGeo stored = Geo(4);
    marker_set_geo(&stored);
    auto page = OpenGeoPage();
    EXPECT_EQ(page->RotationEdit()->text(), QStringLiteral("30"));
    page->RotationEdit()->setText(QStringLiteral("45"));
    page->ScaleBox()->setChecked(true);
    page->OffsetXEdit()->setText(QStringLiteral("-50"));
    ASSERT_TRUE(page->OnApply());
    const MarkerGeo geo = LibraryGeo();
    EXPECT_EQ(geo.rotation, 45000);
    EXPECT_EQ(geo.flags, 1);
    EXPECT_EQ(geo.offsetX, -50);

    // A second page reads everything from the library again, which shows that the stored form
    // converts back to what was typed.
    auto again = OpenGeoPage();
    EXPECT_EQ(again->RotationEdit()->text(), QStringLiteral("45"));
    EXPECT_EQ(again->OffsetXEdit()->text(), QStringLiteral("-50"));
    EXPECT_TRUE(again->ScaleBox()->isChecked());
}

TEST_F(OverlayTest, MarkerColourLeftAutomaticStoresRedAndReopensAutomatic)
{
    const MarkerGeo stored = Geo(1);
    marker_set_geo(&stored);
    auto page = OpenGeoPage();
    EXPECT_EQ(page->ColorButton()->GetColor(), COLORREF(0x123456));
    // The automatic value is a state of the button and must not reach the library. Apply stores
    // kMarkerColor in its place, and a page that finds that colour shows the automatic state
    // again.
    page->ColorButton()->SetColor(kAutomaticColor);
    ASSERT_TRUE(page->OnApply());
    EXPECT_EQ(LibraryGeo().colour, CMarkerGeoPage::kMarkerColor);
    auto again = OpenGeoPage();
    EXPECT_EQ(again->ColorButton()->GetColor(), kAutomaticColor);
}

TEST_F(OverlayTest, TextPageEnablesItsColoursByTheirBoxesAndStoresTheRecord)
{
    MarkerText stored = Overlay();
    // With the scale off, the controls that depend on it, magnification and scale size, have to
    // start disabled.
    stored.showScale = 0;
    marker_set_txt(&stored);
    auto page = OpenTextPage(false);
    EXPECT_EQ(page->Caption(), VideoOverlayText("ids_markertxt"));
    EXPECT_EQ(page->TemplateId(), CMarkerTxtPage::kTemplateId);
    // The record counts positions from 1 and the list from 0: stored 2 selects index 1, and index
    // 3 chosen below is stored as 4.
    EXPECT_EQ(page->PositionList()->currentIndex(), 1);
    EXPECT_EQ(page->DateList()->count(), 4);
    EXPECT_FALSE(page->DateColorButton()->isEnabled());
    EXPECT_FALSE(page->ClarityColorButton()->isEnabled());
    EXPECT_FALSE(page->MagnificationBox()->isEnabled());
    EXPECT_FALSE(page->ScaleSizeList()->isEnabled());
    // Stored colours equal to the automatic ones show the automatic state.
    for (CColorButton* button : {page->ScaleColorButton(), page->DateColorButton(), page->ClarityColorButton()})
        EXPECT_EQ(button->GetColor(), kAutomaticColor);

    // Any format other than entry 0 prints a date, so its colour becomes selectable; going back to
    // entry 0 at the end disables it again.
    page->DateList()->setCurrentIndex(3);
    EXPECT_TRUE(page->DateColorButton()->isEnabled());
    page->ScaleBox()->setChecked(true);
    EXPECT_TRUE(page->MagnificationBox()->isEnabled());
    EXPECT_TRUE(page->ScaleColorButton()->isEnabled());
    page->ClarityBox()->setChecked(true);
    EXPECT_TRUE(page->ClarityColorButton()->isEnabled());
    page->DateColorButton()->SetColor(0x101010);
    page->PositionList()->setCurrentIndex(3);
    page->ScaleSizeList()->setCurrentIndex(6);
    ASSERT_TRUE(page->OnApply());

    const MarkerText text = *marker_get_txt();
    EXPECT_EQ(text.position, 4);
    EXPECT_EQ(text.dateFormat, 3);
    EXPECT_EQ(text.dateColour, 0x101010u);
    EXPECT_EQ(text.showScale, 1);
    EXPECT_EQ(text.scaleSize, 6);
    EXPECT_EQ(text.showClarity, 1);
    // These two buttons were left automatic, so the record receives the real colours, while the
    // date colour picked by hand is stored as picked.
    EXPECT_EQ(text.scaleColour, CMarkerTxtPage::kScaleColor);
    EXPECT_EQ(text.clarityColour, CMarkerTxtPage::kClarityColor);
    EXPECT_EQ(Posted(), (std::vector<std::pair<UINT, WPARAM>>{{wm::VideoOverlaySettings, 2}}));

    page->DateList()->setCurrentIndex(0);
    EXPECT_FALSE(page->DateColorButton()->isEnabled());
}

// The stored record asks for the scale, but this form has no control to turn it off, so Apply has
// to clear showScale itself. The scale size 4 and the magnification flag pass through unchanged.
TEST_F(OverlayTest, AstronomyFormHasNoScaleAndNeverShowsIt)
{
    const MarkerText stored = Overlay(); // show scale 1
    marker_set_txt(&stored);
    auto page = OpenTextPage(true);
    EXPECT_EQ(page->Caption(), VideoOverlayText("ids_video"));
    EXPECT_EQ(page->TemplateId(), CMarkerTxtPage::kReducedTemplateId);
    EXPECT_EQ(page->ScaleBox(), nullptr);
    EXPECT_EQ(page->ScaleSizeList(), nullptr);
    ASSERT_TRUE(page->OnApply());
    const MarkerText text = *marker_get_txt();
    EXPECT_EQ(text.showScale, 0);
    EXPECT_EQ(text.scaleSize, stored.scaleSize);
    EXPECT_EQ(text.showMagnification, 1);
}

// The same edit is made twice, first left with Cancel and then with OK. Cancel must leave the
// rotation at 30000 and post nothing; OK stores 90000.
TEST_F(OverlayTest, SheetListsTextThenMarkerAndCancelHandsNothingOver)
{
    const MarkerGeo stored = Geo(1);
    marker_set_geo(&stored);
    for (bool ok : {false, true}) {
        CVideoOverlaySheet sheet(false, [this] { return &m_main; });
        EXPECT_EQ(sheet.windowTitle(), VideoOverlayText("ids_videooverlay"));
        ASSERT_EQ(sheet.GetPageCount(), 2);
        EXPECT_EQ(sheet.GetPage(0), sheet.TextPage());
        EXPECT_EQ(sheet.GetPage(1), sheet.MarkerPage());
        EXPECT_EQ(sheet.ListWidth(), OverlayListWidth({VideoOverlayText("ids_markertxt"), VideoOverlayText("ids_markergeo")}));
        sheet.show();
        ASSERT_TRUE(sheet.SetActivePage(1));
        sheet.MarkerPage()->RotationEdit()->setText(QStringLiteral("90"));
        sheet.Button(ok ? IDOK : IDCANCEL)->click();
        EXPECT_EQ(LibraryGeo().rotation, ok ? 90000 : stored.rotation) << ok;
        // OK posts one message for each of the two pages, although only the marker page was
        // edited.
        EXPECT_EQ(Posted().size(), ok ? 2u : 0u) << ok;
        // Puts the marker back after the OK pass too, so each pass starts from the same record.
        marker_set_geo(&stored);
    }
}

// 400 wide letters already reach the limit, so doubling the title to 800 must not widen the list
// further.
TEST(OverlayListWidthTest, WidthGrowsWithTheTitleUpToItsLimit)
{
    const int narrow = OverlayListWidth({QStringLiteral("a")});
    const int wide = OverlayListWidth({QString(400, QLatin1Char('W'))});
    EXPECT_GT(wide, narrow);
    EXPECT_EQ(OverlayListWidth({QString(800, QLatin1Char('W'))}), wide);
}
