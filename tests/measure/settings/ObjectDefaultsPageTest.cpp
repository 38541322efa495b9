// The object defaults page of the measurement options sheet: values taken over
// with their clamps, automatic colours and label items, the name-prefix rules and
// what they raise, and the Defaults button with OK and Cancel.

#include "measure/settings/PropPage.h"

#include "core/BrandInfo.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/LabelFonts.h"
#include "measure/objects/Layer.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureChange.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasurementContext.h"
#include "measure/objects/MeasurementHooks.h"
#include "measure/objects/Rect.h"
#include "measure/objects/Text.h"
#include "measure/panes/PropertyGridItems.h"
#include "measure/settings/DefOptionSheet.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "platform/RegistryFile.h"
#include "tests/support/TestEnvironment.h"
#include "ui/Texts.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace {

// The listener takes a plain function, which cannot reach the fixture, so the codes are collected
// in a global. SetUp empties it before each test.
std::vector<int> g_objectDefaultsPageCodes;
void RecordChange(int code, QWidget*, const void*) { g_objectDefaultsPageCodes.push_back(code); }

// Sub-item indexes of the groups the tests edit.
constexpr int kPointSize = 1;
// An index counts only within its own group. Index 2 is the width in the line group but the font
// size in the scale bar group, so the constants must not be mixed.
constexpr int kLineLabels = 0, kLineWidth = 2, kLineColour = 3, kLinePrefix = 9;
constexpr int kParallelWidth = 1, kParallelMiddleWidth = 5, kParallelPrefix = 8;
constexpr int kCircleFillColour = 6;
constexpr int kBarWidth = 0, kBarFontSize = 2, kBarRotation = 7, kBarHeadStyle = 8;

// Each test edits items of the grid, applies the page or the sheet, and then looks in three
// places: the defaults and prefixes in m_context, the values in the user store, and the change
// codes and messages collected on the way. Setting an item changes the grid alone; nothing reaches
// the context before an apply.
class ObjectDefaultsPageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(BinDir() + "/../parlo", "en");
        LoadingMsm = false;
        AppUserStore().DeleteKey(MeasureSettingsKey());
        // The column layout the list page shows starts from the factory one.
        m_context.ResetDefaults();
        g_objectDefaultsPageCodes.clear();
        // The box is answered at once, so a refused prefix does not wait for a user. The handler
        // captures the fixture and must therefore be taken out again in TearDown.
        m_oldBoxes = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            m_messages << request.text;
            return IDOK;
        });
        m_sheet = std::make_unique<CDefOptionSheet>(m_context, CDefOptionSheet::kListPage);
        m_sheet->show();
        // No command opens the sheet on this page: the user reaches it by its tab.
        EXPECT_TRUE(m_sheet->SetActivePage(CDefOptionSheet::kObjectPage));
        // The page belongs to the sheet. This pointer is good only as long as m_sheet is, so a
        // test that opens a new sheet must fetch it again.
        m_page = m_sheet->ObjectPage();
    }
    void TearDown() override
    {
        // The sheet goes first, while the context it works on and the message handler are still in
        // place.
        m_sheet.reset();
        SetMessageBoxHandler(m_oldBoxes);
        AppUserStore().DeleteKey(MeasureSettingsKey());
        m_context.ResetDefaults();
    }

    // The check only records a failure and still returns the null pointer, as a function with a
    // result cannot use ASSERT. A wrong index therefore fails here first and then crashes in the
    // caller.
    CMFCPropertyGridProperty* Item(int group, int index) const
    {
        CMFCPropertyGridProperty* item = m_page->SubItem(group, index);
        EXPECT_NE(item, nullptr) << group << "/" << index;
        return item;
    }
    void Set(int group, int index, const QVariant& value) const { Item(group, index)->SetValue(value); }
    // The place of the prefix item differs from group to group, so it is asked for. The group must
    // have one: the index is -1 for the scale bar, text and arrow.
    void SetPrefix(int group, const QString& text) const
    {
        Set(group, CPropPage::NamePrefixIndex(group), QVariant(text));
    }
    static std::optional<RegValue> StoredPrefix(int slot)
    {
        return AppUserStore().Value(MeasureSettingsKey(), QStringLiteral("NamePrefix%1").arg(slot));
    }

    // Declared before the sheet, which refers to it, so that it is also destroyed after the sheet.
    MeasurementContext m_context;
    std::unique_ptr<CDefOptionSheet> m_sheet;
    CPropPage* m_page = nullptr;
    QStringList m_messages;
    MeasurementChangeListener m_listener{&RecordChange};
    MessageBoxHandler m_oldBoxes;
};

TEST_F(ObjectDefaultsPageTest, PageIsTheFifthTabWithItsGroupsCollapsed)
{
    ASSERT_NE(m_page, nullptr);
    EXPECT_EQ(m_sheet->GetPage(4), m_page);
    EXPECT_EQ(m_page->Caption(), CDefOptionSheet::ObjectPageCaption());
    ASSERT_EQ(m_page->Grid()->GetPropertyCount(), CPropPage::kGroupCount);
    for (int group = 0; group < CPropPage::kGroupCount; ++group)
        EXPECT_FALSE(m_page->GroupItem(group)->IsExpanded()) << group;
    EXPECT_EQ(m_page->GroupItem(3)->GetName(), Text(u"ids_line") + " (" + Text(u"ids_multicon") + ")");
    // Scale bar, text and arrow: neither label items nor a name prefix.
    for (int group : {CPropPage::kScalebarGroup, CPropPage::kTextGroup, CPropPage::kArrowGroup}) {
        EXPECT_EQ(CPropPage::NamePrefixIndex(group), -1);
        // The cast gives null if the first item is not the list of label items, which is how the
        // absence of that list is checked.
        EXPECT_EQ(dynamic_cast<CMFCPropertyGridPropertyLabel*>(m_page->SubItem(group, 0)), nullptr);
    }
    EXPECT_EQ(Item(CPropPage::kLineGroup, kLinePrefix)->GetValue().toString(), QStringLiteral("L"));
    EXPECT_FALSE(m_page->IsModified());
    Set(CPropPage::kLineGroup, kLineWidth, QVariant(3));
    // SetValue alone does not report an edit, so the test sends the notice that the grid gives
    // when the user changes an item.
    m_page->Grid()->OnPropertyChanged(Item(CPropPage::kLineGroup, kLineWidth));
    EXPECT_TRUE(m_page->IsModified());
}

TEST_F(ObjectDefaultsPageTest, ApplyClampsWidthsAndSizesAndShowsThemBack)
{
    // The values lie outside the limits on purpose: 12 becomes 8 for a pen width, -3 becomes 0 for
    // the middle line, and a point size of 1 becomes 2. The rotation 3 is valid and must pass
    // unchanged.
    Set(CPropPage::kLineGroup, kLineWidth, QVariant(12));
    Set(CPropPage::kParallelGroup, kParallelWidth, QVariant(12));
    Set(CPropPage::kParallelGroup, kParallelMiddleWidth, QVariant(-3));
    Set(CPropPage::kPointGroup, kPointSize, QVariant(1));
    Set(CPropPage::kScalebarGroup, kBarFontSize, QVariant(-5));
    Set(CPropPage::kScalebarGroup, kBarWidth, QVariant(-5));
    Set(CPropPage::kScalebarGroup, kBarRotation, QVariant(3));
    ASSERT_TRUE(m_page->OnApply());

    const ObjectDefaultsRecord& d = m_context.defaults;
    EXPECT_EQ(d.line.logpen.width.x(), 8);
    EXPECT_EQ(d.parallel.logpen.width.x(), 8);
    EXPECT_EQ(d.parallel.logpenx.width.x(), 0);
    EXPECT_EQ(d.point.len, 2);
    EXPECT_EQ(d.scalebar.fontsizePercent, 400); // unsigned: a negative size is too large
    EXPECT_EQ(d.scalebar.logpen.width.x(), 25); // signed: a negative width is too small
    EXPECT_EQ(d.scalebar.rotate, 3);
    // The clamped values are also written back to the grid, so the page does not go on showing a
    // 12 where 8 is in force.
    EXPECT_EQ(Item(CPropPage::kLineGroup, kLineWidth)->GetValue().toInt(), 8);
    EXPECT_EQ(Item(CPropPage::kParallelGroup, kParallelWidth)->GetValue().toInt(), 8);
    EXPECT_EQ(Item(CPropPage::kPointGroup, kPointSize)->GetValue().toInt(), 2);
    EXPECT_EQ(Item(CPropPage::kScalebarGroup, kBarFontSize)->GetValue().toInt(), 400);
    EXPECT_EQ(Item(CPropPage::kScalebarGroup, kBarWidth)->GetValue().toInt(), 25);

    // The other end of the range: 20 becomes 16. Applying a second time must not disturb what the
    // first one stored, such as the rotation.
    Set(CPropPage::kPointGroup, kPointSize, QVariant(20));
    ASSERT_TRUE(m_page->OnApply());
    EXPECT_EQ(m_context.defaults.point.len, 16);
    EXPECT_EQ(m_context.defaults.scalebar.rotate, 3);
    // Nothing but values changed: no prefix, so nothing is raised.
    EXPECT_TRUE(g_objectDefaultsPageCodes.empty());
}

TEST_F(ObjectDefaultsPageTest, AutomaticColoursAndLabelItemsAreStoredAsValues)
{
    auto* lineColour = dynamic_cast<CMFCPropertyGridColorProperty*>(Item(CPropPage::kLineGroup, kLineColour));
    auto* fillColour = dynamic_cast<CMFCPropertyGridColorProperty*>(Item(CPropPage::kCircleGroup, kCircleFillColour));
    ASSERT_TRUE(lineColour && fillColour);
    // The automatic colour is a marker and not a colour to draw with. Applying replaces it with a
    // fixed value for the item, 0x0000FF for the line and 0xC0C0C0 for the circle's fill.
    lineColour->SetColor(kAutomaticColor);
    fillColour->SetColor(kAutomaticColor);
    auto* labels = dynamic_cast<CMFCPropertyGridPropertyLabel*>(Item(CPropPage::kLineGroup, kLineLabels));
    ASSERT_NE(labels, nullptr);
    for (int i = 0; i < labels->GetOptionCount(); ++i)
        labels->SetTicked(i, false);
    // The context gets other colours behind the page's back, so the checks below cannot pass
    // merely because the right values were there already.
    m_context.defaults.line.logpen.color = 0x123456;
    m_context.defaults.circle.logbrush.color = 0x123456;
    Set(CPropPage::kLineGroup, kLineWidth, QVariant(5));
    ASSERT_TRUE(m_page->OnApply());

    EXPECT_EQ(m_context.defaults.line.logpen.color, 0x0000FFU);
    EXPECT_EQ(m_context.defaults.circle.logbrush.color, 0xC0C0C0U);
    EXPECT_EQ(m_context.defaults.line.labelMix, 0U);
    // A line drawn now starts from the new defaults.
    const Rect line(RectSubKind::Line, ShapeRect{}, m_context.defaults);
    // The new object copies pen and label items from the defaults it is given, so an apply shows
    // in objects that are made after it.
    EXPECT_EQ(line.logpen.width.x(), 5);
    EXPECT_EQ(line.logpen.color, 0x0000FFU);
    EXPECT_EQ(line.labelMix, 0U);
}

TEST_F(ObjectDefaultsPageTest, NamePrefixRules)
{
    struct Case
    {
        const char* text;
        bool accepted;
        const char* message;
        const char* stored;
    };
    // The cases build on each other. Blanks at the ends are cut before the length counts, 8
    // characters are accepted and 9 refused, and blanks alone count as empty. A refused text
    // leaves the prefix of the case before, which is why the last two expect "ABCDEFGH".
    const Case cases[] = {
        {" L2 ", true, nullptr, "L2"},
        {"ABCDEFGH", true, nullptr, "ABCDEFGH"},
        {"ABCDEFGHI", false, "ids_nametolong", "ABCDEFGH"},
        {"   ", false, "ids_errnullname", "ABCDEFGH"},
    };
    for (const Case& c : cases) {
        m_messages.clear();
        g_objectDefaultsPageCodes.clear();
        SetPrefix(CPropPage::kLineGroup, QString::fromLatin1(c.text));
        EXPECT_EQ(m_page->OnApply(), c.accepted) << c.text;
        EXPECT_EQ(m_context.prefixes.Get(3), QString::fromLatin1(c.stored)) << c.text;
        ASSERT_TRUE(StoredPrefix(3).has_value());
        EXPECT_EQ(StoredPrefix(3)->string, QString::fromLatin1(c.stored));
        if (c.accepted) {
            EXPECT_TRUE(m_messages.isEmpty()) << c.text;
            // An accepted prefix raises exactly one code. Existing objects without a name of their
            // own show the prefix, so their labels are out of date.
            EXPECT_EQ(g_objectDefaultsPageCodes, std::vector<int>{MC_LABELS}) << c.text;
        } else {
            EXPECT_EQ(m_messages, QStringList{Text(QString::fromLatin1(c.message))}) << c.text;
            EXPECT_TRUE(g_objectDefaultsPageCodes.empty()) << c.text;
        }
    }
    // Through the sheet: the refusal keeps it open on this page.
    SetPrefix(CPropPage::kLineGroup, QStringLiteral("   "));
    // The sheet is first moved to another page, so that only the refused apply can bring it back
    // to the object page.
    m_sheet->SetActivePage(CDefOptionSheet::kGeneralPage);
    EXPECT_FALSE(m_sheet->Apply());
    EXPECT_EQ(m_sheet->GetActiveIndex(), CDefOptionSheet::kObjectPage);
}

TEST_F(ObjectDefaultsPageTest, PrefixChangeRenamesUnnamedObjectsAndBuiltInRemovesTheValue)
{
    QWidget window;
    LayerSet set;
    LayerSetInit(&set, &window, nullptr, &m_context);
    CLayer* layer = LayerSetAddLayer(&set);
    auto* line = new Rect(RectSubKind::Line, ShapeRect{});
    layer->AddShape(line);
    QString name;
    // An object without a name of its own builds one from the prefix and its number on each call,
    // which is why a new prefix shows at once.
    line->GetName(name);
    EXPECT_EQ(name, QStringLiteral("L1"));

    SetPrefix(CPropPage::kLineGroup, QStringLiteral(" L2 "));
    ASSERT_TRUE(m_page->OnApply());
    line->GetName(name);
    // This is the prefix "L2" followed by the number 1, not a number 21.
    EXPECT_EQ(name, QStringLiteral("L21"));

    // Unchanged: nothing raised. Case alone counts as a change.
    g_objectDefaultsPageCodes.clear();
    ASSERT_TRUE(m_page->OnApply());
    EXPECT_TRUE(g_objectDefaultsPageCodes.empty());
    SetPrefix(CPropPage::kPointGroup, QStringLiteral("pt"));
    // "pt" differs from the built-in "Pt" in case only, yet it is stored and raises the code.
    ASSERT_TRUE(m_page->OnApply());
    EXPECT_EQ(g_objectDefaultsPageCodes, std::vector<int>{MC_LABELS});
    EXPECT_EQ(StoredPrefix(1)->string, QStringLiteral("pt"));
    // Back to the built-in prefix: the value goes, and a fresh start reads "Pt".
    SetPrefix(CPropPage::kPointGroup, QStringLiteral("Pt"));
    ASSERT_TRUE(m_page->OnApply());
    EXPECT_FALSE(StoredPrefix(1).has_value());
    // A second object reads only the store, as a new start would. Slot 1 has no value and falls
    // back to the built-in "Pt", while slot 3 finds the stored "L2".
    ObjectNamePrefixes fresh;
    fresh.Load(AppUserStore(), MeasureSettingsKey());
    EXPECT_EQ(fresh.Get(1), QStringLiteral("Pt"));
    EXPECT_EQ(fresh.Get(3), QStringLiteral("L2"));
    // The set was given the local window and the context, so it is taken down while both still
    // exist.
    LayerSetDestroy(&set);
}

TEST_F(ObjectDefaultsPageTest, RefusedPrefixStopsApplyAfterItsGroup)
{
    // Groups are applied one after the other, and a refused prefix ends the run. The edits lie
    // before, in and behind the refusing group to show how far each one gets; this copy serves to
    // check that the later group was left alone.
    const ObjectDefaultsRecord before = m_context.defaults;
    Set(1, kLineWidth, QVariant(4));                           // group 1, before the refusal
    SetPrefix(4, QStringLiteral("Q"));                         // group 4's prefix, before it
    Set(CPropPage::kParallelGroup, kParallelWidth, QVariant(6)); // the refusing group's own item
    SetPrefix(CPropPage::kParallelGroup, QString());
    Set(CPropPage::kParallel4Group, kParallelWidth, QVariant(7)); // a later group
    SetPrefix(CPropPage::kParallel4Group, QStringLiteral("Z"));
    EXPECT_FALSE(m_page->OnApply());

    EXPECT_EQ(m_messages, QStringList{Text(u"ids_errnullname")});
    EXPECT_EQ(m_context.defaults.line.logpen.width.x(), 4);
    EXPECT_EQ(m_context.prefixes.Get(25), QStringLiteral("Q"));
    // The refusing group's own values are taken over before its prefix is checked, so the width 6
    // stays although the apply as a whole returns false.
    EXPECT_EQ(m_context.defaults.parallel.logpen.width.x(), 6);
    EXPECT_EQ(m_context.defaults.parallel4, before.parallel4);
    EXPECT_EQ(m_context.prefixes.Get(19), QStringLiteral("P"));
    // The prefix "Q" has been accepted by now, but the code is raised only at the end of a
    // complete apply, which is not reached here.
    EXPECT_TRUE(g_objectDefaultsPageCodes.empty());
}

TEST_F(ObjectDefaultsPageTest, DefaultsThenCancelOrOk)
{
    // The values differ from the built-in ones, so that there is something for the Defaults button
    // to undo in both halves of the test.
    Set(CPropPage::kLineGroup, kLineWidth, QVariant(6));
    Set(CPropPage::kScalebarGroup, kBarHeadStyle, QVariant(0));
    SetPrefix(CPropPage::kLineGroup, QStringLiteral("Ln"));
    SetPrefix(CPropPage::kPointGroup, QStringLiteral("Q"));
    ASSERT_TRUE(m_page->OnApply());
    m_sheet.reset();

    // Defaults, then Cancel: nothing stored.
    m_sheet = std::make_unique<CDefOptionSheet>(m_context, CDefOptionSheet::kListPage);
    m_sheet->show();
    m_sheet->SetActivePage(CDefOptionSheet::kObjectPage);
    m_page = m_sheet->ObjectPage();
    // The new sheet fills its grid from the context, so the applied 6 is what Defaults starts
    // from.
    EXPECT_EQ(Item(CPropPage::kLineGroup, kLineWidth)->GetValue().toInt(), 6);
    const ObjectDefaultsRecord applied = m_context.defaults;
    EXPECT_EQ(applied.scalebar.hstyle, 0);
    // The button refills the grid and marks the page as changed. The context and the store keep
    // their values until the sheet is applied, so Cancel needs no undoing.
    m_page->DefaultsButton()->click();
    EXPECT_TRUE(m_page->IsModified());
    EXPECT_EQ(Item(CPropPage::kLineGroup, kLinePrefix)->GetValue().toString(), QStringLiteral("L"));
    m_sheet->Button(IDCANCEL)->click();
    EXPECT_EQ(m_context.defaults, applied);
    EXPECT_EQ(m_context.prefixes.Get(3), QStringLiteral("Ln"));
    m_sheet.reset();

    // Defaults, then OK: the built-in values, the prefix values removed.
    m_sheet = std::make_unique<CDefOptionSheet>(m_context, CDefOptionSheet::kListPage);
    m_sheet->show();
    m_sheet->SetActivePage(CDefOptionSheet::kObjectPage);
    m_page = m_sheet->ObjectPage();
    m_page->OnDefaults();
    // OK applies the changed page before the sheet closes, which is when the defaults reach the
    // context.
    m_sheet->Button(IDOK)->click();
    const ObjectDefaultsRecord& d = m_context.defaults;
    EXPECT_EQ(d.line.logpen.width.x(), 0);
    EXPECT_EQ(d.line.logpen.color, 0x0000FFU);
    EXPECT_EQ(d.line.labelMix, 0x4U);
    EXPECT_EQ(d.scalebar.hstyle, 1);
    EXPECT_EQ(d.parallel.logpenx.style, 2U);
    EXPECT_EQ(d.parallel.bPenX, 1);
    EXPECT_EQ(d.parallelAny.labelMix, 0x300000U);
    EXPECT_EQ(d.circle.bDiameter, 1);
    EXPECT_EQ(d.point.len, 8);
    EXPECT_EQ(d.text.format, 1);
    EXPECT_EQ(LogFontWeight(d.text.logfont), 400);
    EXPECT_EQ(LogFontFaceName(d.text.logfont), LabelFaceName());
    // Prefixes equal to the built-in ones are not stored, so the values for "Q" and "Ln" must be
    // gone and not overwritten with "Pt" and "L".
    EXPECT_FALSE(StoredPrefix(1).has_value());
    EXPECT_FALSE(StoredPrefix(3).has_value());
    EXPECT_EQ(m_context.prefixes.Get(3), QStringLiteral("L"));
}

} // namespace
