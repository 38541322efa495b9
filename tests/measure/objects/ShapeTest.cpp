// The object base: its tables, copies, automatic names, invalidation and the
// statistics over segments.

#include "measure/objects/Shape.h"

#include "core/BrandInfo.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasurementContext.h"
#include "measure/objects/MeasureTables.h"
#include "platform/ProfileStore.h"
#include "platform/RegistryFile.h"
#include "tests/measure/layers/HubRecorder.h"
#include "tests/measure/objects/TestShapes.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace {

// Numbers outside the table and gaps inside it, such as 9 and 26, are both written as NONE, so a
// caller gets a usable string for any of them.
TEST(ShapeTablesTest, KindNamesReadAndWriteBothWays)
{
    struct Row
    {
        int kind;
        const char* written;
    };
    const Row rows[] = {
        {0, "NONE"},  {1, "NONE"},      {2, "POINT"},     {5, "LINE"},    {7, "ELLIPSE2POINT"},
        {9, "NONE"},  {26, "NONE"},     {31, "ELLIPSE2P"}, {42, "MEAOBJ"}, {43, "NONE"},
        {-1, "NONE"}, {44, "NONE"},     {41, "VERTICALANY"},
    };
    for (const Row& r : rows)
        EXPECT_STREQ(ShapeKindToName(r.kind), r.written) << r.kind;
    // Two names lead to kind 31, but only ELLIPSE2P is written for it. Names are compared whole:
    // ELLIPSE2POINT begins with ELLIPSE2P and still gives 7.
    EXPECT_EQ(ShapeKindFromName("ELLIPSE5P"), 31);
    EXPECT_EQ(ShapeKindFromName("ELLIPSE2P"), 31);
    EXPECT_EQ(ShapeKindFromName("ELLIPSE2POINT"), 7);
    EXPECT_EQ(ShapeKindFromName("VLINE"), 19);
    // 0 is the answer for NONE and for an unknown name alike, so a caller cannot tell the two
    // apart. Case matters, as "line" shows.
    EXPECT_EQ(ShapeKindFromName("NONE"), 0);
    EXPECT_EQ(ShapeKindFromName("line"), 0);
    // Every kind a table record may hold comes back from its name.
    for (int kind : kLuaobjObjectKinds)
        EXPECT_EQ(ShapeKindFromName(ShapeKindToName(kind)), kind) << kind;
}

TEST(ShapeTablesTest, LabelItemsAreMaskedToTheType)
{
    struct Row
    {
        std::uint64_t mix;
        int type;
        std::uint64_t kept;
    };
    // Each item is the bit of its index. Passing all 64 bits shows everything a type offers: type
    // 0 keeps 0x802, which is bits 1 and 11. A type outside the table keeps nothing.
    const Row rows[] = {
        {~std::uint64_t(0), 0, 0x802},                          // point: name and coordinates
        {~std::uint64_t(0), 7, 0},                              // text offers nothing
        {~std::uint64_t(0), 99, 0},                             // outside the table
        {~std::uint64_t(0), -1, 0},
        {~std::uint64_t(0), 3, (1u << 11) | (1u << 9) | (1u << 3) | (1u << 10) | (1u << 19)},
        {0, 3, 0},
        {0x10, 25, 0},                                          // an item the type lacks
        {0x200000, 25, 0x200000},
    };
    for (const Row& r : rows) {
        // The mask is changed in place, so the call works on a copy of the row's value.
        std::uint64_t mix = r.mix;
        MaskLabelItems(mix, r.type);
        EXPECT_EQ(mix, r.kept) << r.type;
    }
    EXPECT_EQ(GetTypePropertyIds(4).second, 0);
    // The result is a pointer and a count; the ids have to be read by that count, here items[0] to
    // items[4].
    const auto [items, count] = GetTypePropertyIds(28);
    ASSERT_EQ(count, 5);
    EXPECT_EQ(items[0], 11);
    EXPECT_EQ(items[4], 20);
}

TEST(ShapeTablesTest, SeveralLabelValues)
{
    // Has to be 64 bits wide, because shifting a plain int by 63 is undefined.
    const std::uint64_t bit = 1;
    // Item 10 counts as several values by itself, whereas item 2 needs another value such as item
    // 9 beside it.
    EXPECT_TRUE(HasSeveralLabelValues(bit << 10));
    EXPECT_TRUE(HasSeveralLabelValues((bit << 2) | (bit << 9)));
    // The name, segment lengths and segment distances are not values of their own.
    EXPECT_FALSE(HasSeveralLabelValues((bit << 2) | (bit << 11) | (bit << 13) | (bit << 20)));
    EXPECT_FALSE(HasSeveralLabelValues(bit << 2));
    EXPECT_TRUE(HasLabelItem(63, bit << 63));
    // Every bit is set, so false can only come from a check of the index. That check must come
    // before the shift, as shifting by 64 or by a negative number is undefined.
    EXPECT_FALSE(HasLabelItem(64, ~std::uint64_t(0)));
    EXPECT_FALSE(HasLabelItem(-1, ~std::uint64_t(0)));
}

TEST(ShapeTest, ConstructionAndCopy)
{
    TestShape original(ShapeKind::Line, {30, 40, 10, 20});
    // Left lies beyond right and top beyond bottom, and the constructor does not swap them. Code
    // that needs ordered edges has to normalise the bounds itself.
    EXPECT_EQ(original.bounds, (ShapeRect{30, 40, 10, 20})) << "bounds are kept as given";
    EXPECT_TRUE(original.name.isEmpty());
    EXPECT_FALSE(original.finished);
    // -1 marks intensity values that have not been taken; dropping the caches sets the count back
    // to it.
    EXPECT_EQ(original.intensity.count, -1);
    original.labelRect = {1, 2, 3, 4};
    original.resultCache[3] = {QStringLiteral("x"), 1.0};
    original.intensity.count = 12;
    original.finished = true;
    original.labelMix = 0x804;
    original.SetName(QString(70, u'n'));
    // A name of 70 characters is cut to 63 without an error.
    EXPECT_EQ(original.name.size(), 63);

    TestShape copy;
    // Filled beforehand, so that the empty rectangle below proves that CopyFrom clears the
    // target's label position instead of leaving it alone.
    copy.labelRect = {5, 5, 9, 9};
    copy.CopyFrom(original);
    EXPECT_TRUE(copy.labelRect.IsEmpty());
    // Cached results stay behind with the original, while the intensity values, the finished flag,
    // the label items and the name are taken over.
    EXPECT_TRUE(copy.resultCache.empty());
    EXPECT_EQ(copy.intensity.count, 12);
    EXPECT_TRUE(copy.finished);
    EXPECT_EQ(copy.bounds, original.bounds);
    EXPECT_EQ(copy.labelMix, 0x804u);
    EXPECT_EQ(copy.name, original.name);
}

TEST(ShapeTest, SegmentStatistics)
{
    TestShape shape;
    double v = -1;
    EXPECT_FALSE(shape.GetMeanSegmentLength(v));
    shape.segments = {4.0};
    EXPECT_TRUE(shape.GetMeanSegmentLength(v));
    EXPECT_DOUBLE_EQ(v, 4.0);
    EXPECT_FALSE(shape.GetSegmentLengthDeviation(v)) << "a deviation needs two values";
    shape.segments = {1.0, 2.0, 3.0};
    EXPECT_TRUE(shape.GetSegmentLengthDeviation(v));
    // The sum of squares around the mean 2 is 1 + 0 + 1 = 2, divided by n - 1 = 2. Dividing by n
    // would give about 0.82, and a single value would divide by zero.
    EXPECT_DOUBLE_EQ(v, 1.0);
    // TestShape supplies segment lengths but no vertex angles, so both angle statistics have
    // nothing to work on and report false.
    EXPECT_FALSE(shape.GetMeanVertexAngle(v));
    EXPECT_FALSE(shape.GetVertexAngleDeviation(v));
}

// Objects in a layer of a set shown by a window, so that changes reach the hook.
class ShapeInLayerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(BinDir() + "/../parlo", "en");
        // The store and the options outlive a single test. Prefixes left from an earlier run, or
        // autoName switched off by one of the tests, would change the names expected here.
        AppUserStore().DeleteKey(MeasureSettingsKey());
        MeasureOptions() = MeasureSettings();
        LayerSetInit(&m_set, &m_window, nullptr, &m_context);
        m_layer = LayerSetAddLayer(&m_set);
    }
    void TearDown() override
    {
        LayerSetDestroy(&m_set);
        AppUserStore().DeleteKey(MeasureSettingsKey());
    }

    TestShape* Add(int kind)
    {
        auto* shape = new TestShape(kind);
        m_layer->AddShape(shape);
        return shape;
    }
    // Drops the success flag; a shape without a name gives an empty string, because GetName clears
    // its output when it fails.
    QString Name(const Shape* shape) const
    {
        QString text;
        shape->GetName(text);
        return text;
    }
    void StorePrefix(int slot, const RegValue& value)
    {
        AppUserStore().SetValue(MeasureSettingsKey(), QStringLiteral("NamePrefix%1").arg(slot), value);
        // Writing to the store is not enough: the names use the prefixes held by the context,
        // which have to be loaded again after each change.
        m_context.prefixes.Load(AppUserStore(), MeasureSettingsKey());
    }

    MeasurementContext m_context;
    QWidget m_window;
    LayerSet m_set;
    CLayer* m_layer = nullptr;
};

TEST_F(ShapeInLayerTest, AutomaticNamesCountObjectsOfTheSamePrefix)
{
    Add(ShapeKind::Line);
    Add(ShapeKind::VLine);
    Add(ShapeKind::Point);
    TestShape* third = Add(ShapeKind::Line);
    // The line, the vertical line and this line share the prefix L and are counted together, while
    // the point between them is skipped: L1, L2, then L3.
    EXPECT_EQ(Name(third), QStringLiteral("L3"));
    TestShape* text = Add(ShapeKind::Text);
    // Starts with old text to show that a failing GetName empties the output and does not leave
    // the previous content in it.
    QString out = QStringLiteral("stale");
    EXPECT_FALSE(text->GetName(out));
    EXPECT_TRUE(out.isEmpty());
    MeasureOptions().autoName = false;
    EXPECT_FALSE(third->GetName(out));
}

TEST_F(ShapeInLayerTest, AUserNameWinsAndStillCounts)
{
    TestShape* named = Add(ShapeKind::Line);
    named->SetName(QStringLiteral("Edge"));
    TestShape* next = Add(ShapeKind::HLine);
    EXPECT_EQ(Name(named), QStringLiteral("Edge"));
    // The named line still takes the first place in the count, so naming an object does not
    // renumber those after it.
    EXPECT_EQ(Name(next), QStringLiteral("L2"));
}

TEST_F(ShapeInLayerTest, StoredPrefixes)
{
    struct Row
    {
        RegValue stored;
        const char* name;
    };
    // Falls back to the built-in L when the stored value is empty, is not a string or is too long:
    // nine characters fit, ten do not.
    const Row rows[] = {
        {RegValue::FromString(QStringLiteral("Ln")), "Ln1"},
        {RegValue::FromString(QString()), "L1"},
        {RegValue::FromDword(7), "L1"},
        {RegValue::FromString(QStringLiteral("TenLetters")), "L1"},   // more than the reader's room
        {RegValue::FromString(QStringLiteral("NineChars")), "NineChars1"},
    };
    TestShape* line = Add(ShapeKind::Line);
    for (const Row& r : rows) {
        StorePrefix(3, r.stored);
        // The same object is asked each time and follows the prefix at once, so the automatic name
        // is worked out per call and not kept in the shape.
        EXPECT_EQ(Name(line), QString::fromLatin1(r.name)) << r.name;
    }
}

TEST_F(ShapeInLayerTest, InvalidationKeepsOrDropsTheCaches)
{
    TestShape* first = Add(ShapeKind::Line);
    TestShape* shape = Add(ShapeKind::Line);
    // Both shapes belong to the group, so a change to either one makes the group's cached values
    // stale.
    m_layer->groups.push_back(ShapeGroup{nullptr, true, {first, shape}, QString(), {}});
    m_layer->groups.back().cache[1] = {QStringLiteral("v"), 2.0};
    shape->resultCache[5] = {QStringLiteral("r"), true};
    shape->intensity.count = 40;

    HubRecorder hub;
    // The first argument keeps the caches, the second sends the message. The message's flag
    // repeats the first, so listeners know whether cached values still hold.
    shape->InvalidateResults(true, true);
    ASSERT_EQ(hub.Codes(), std::vector<int>{MC_RESULTS});
    // Refers to the recorder's own entry, so it may only be used until hub.Clear() below.
    const HeardChange& kept = HubRecorder::Heard().front();
    EXPECT_EQ(kept.info.flag, 1);
    EXPECT_EQ(kept.info.count, 1);
    EXPECT_EQ(kept.info.layerIndex, 0);
    // The shape was added second, which makes its index in the layer 1.
    EXPECT_EQ(kept.indices, std::vector<int>{1});
    EXPECT_EQ(kept.window, &m_window);
    EXPECT_EQ(shape->resultCache.size(), 1u);
    EXPECT_EQ(shape->intensity.count, 40);

    hub.Clear();
    shape->InvalidateResults(false, true);
    ASSERT_EQ(hub.Codes(), std::vector<int>{MC_RESULTS});
    EXPECT_EQ(HubRecorder::Heard().front().info.flag, 0);
    EXPECT_TRUE(shape->resultCache.empty());
    EXPECT_EQ(shape->intensity.count, -1);
    // Dropping a shape's caches also empties those of the group that contains it.
    EXPECT_TRUE(m_layer->groups.back().cache.empty());

    hub.Clear();
    // Without the second argument nothing is sent, and a caller has to announce the change itself.
    shape->InvalidateResults(false, false);
    EXPECT_TRUE(hub.Codes().empty());
}

TEST_F(ShapeInLayerTest, FinishCreationAndPointEdits)
{
    TestShape* shape = Add(ShapeKind::Line);
    shape->resultCache[1] = {QString(), 1.0};
    HubRecorder hub;
    shape->FinishCreation(true);
    EXPECT_TRUE(shape->finished);
    EXPECT_TRUE(shape->resultCache.empty());
    // Finishing clears the cached results but announces MC_VALUES once, with no MC_RESULTS beside
    // it.
    EXPECT_EQ(hub.Codes(), std::vector<int>{MC_VALUES});

    hub.Clear();
    PointItem item;
    item.point = QPoint(0, 0);
    // A line has the points 0 and 1. A refused index and an unchanged point both return false and
    // send nothing.
    EXPECT_FALSE(shape->SetPoint(2, &item, 0));
    EXPECT_FALSE(shape->SetPoint(0, &item, 0)) << "the same point again";
    EXPECT_TRUE(hub.Codes().empty());

    item.point = QPoint(7, 99);
    // With the tag 'X' only the 7 is used: right goes from 10 to 7, while bottom stays at 10 and
    // the 99 is ignored.
    EXPECT_TRUE(shape->SetPoint(1, &item, 'X'));
    EXPECT_EQ(shape->bounds, (ShapeRect{0, 0, 7, 10})) << "the tag takes one coordinate";
    ASSERT_EQ(hub.Codes(), std::vector<int>{MC_RESULTS});
    EXPECT_EQ(HubRecorder::Heard().front().info.flag, 0);
}

TEST_F(ShapeInLayerTest, DragStepsKeepCachesAndNudgesDropThem)
{
    TestShape* shape = Add(ShapeKind::Line);
    shape->intensity.count = 3;
    HubRecorder hub;
    // TestShape::Move logs the step and passes it on, so this runs the base class's handling.
    // Without flags the message carries 1 and the intensity values stay.
    shape->Move(1, 1, 0);
    ASSERT_EQ(hub.Codes(), std::vector<int>{MC_RESULTS});
    EXPECT_EQ(HubRecorder::Heard().back().info.flag, 1);
    EXPECT_EQ(shape->intensity.count, 3);
    shape->Move(1, 0, kShapeFlagKeyboard);
    EXPECT_EQ(HubRecorder::Heard().back().info.flag, 0);
    EXPECT_EQ(shape->intensity.count, -1);
    // Both steps add up: 1 + 1 = 2 across and 1 + 0 = 1 down, applied to all four edges.
    EXPECT_EQ(shape->bounds, (ShapeRect{2, 1, 12, 11}));
}

TEST_F(ShapeInLayerTest, IsSelectedNeedsACurrentLayer)
{
    TestShape* shape = Add(ShapeKind::Line);
    EXPECT_FALSE(shape->IsSelected());
    LayerSetSelect(&m_set, shape, false, false);
    EXPECT_TRUE(shape->IsSelected());
    // The selection itself is not touched; the missing current layer alone turns the answer to
    // false. It is put back below before TearDown destroys the set.
    m_set.currentLayer = nullptr;
    EXPECT_FALSE(shape->IsSelected());
    m_set.currentLayer = m_layer;
}

} // namespace
