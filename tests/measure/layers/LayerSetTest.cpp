// Layer sets and their layers: life of a set, the layer operations with their
// refusals and questions, objects in layers, the clear commands and the set lookup.

#include "measure/objects/LayerSet.h"

#include "core/BrandInfo.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/Shape.h"
#include "tests/measure/layers/HubRecorder.h"
#include "tests/measure/objects/TestShapes.h"
#include "tests/support/MsmBlocks.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <algorithm>
#include <memory>

namespace {

// Checks the LayerSet functions by running them on small sets and comparing the resulting state
// with the change codes announced on the way. A test usually builds its set with MakeSet, starts a
// HubRecorder just before the step of interest, so that earlier codes stay out of the comparison,
// and ends with LayerSetDestroy. Where an operation may ask the user, a MessageBoxRecorder
// supplies the answer and keeps the boxes shown. The change callback reports through two globals,
// which SetUp resets; TearDown only resets the active set, so destroying a set is up to each test.
QWidget* g_changed = nullptr;
int g_changes = 0;
void CountChange(QWidget* owner)
{
    g_changed = owner;
    ++g_changes;
}

class LayerSetTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Text looks up its expected strings with parlo_string, so the English texts are loaded
        // before a test body runs.
        parlo_init(BinDir() + "/../parlo", "en");
        g_changes = 0;
        g_changed = nullptr;
    }
    void TearDown() override
    {
        // The active set is global state; without this reset, a test that made its own set active
        // could leave it behind for the next one.
        MakeLayerSetActive(nullptr);
    }

    // A set of a window with `layers` layers, the last one current.
    std::unique_ptr<LayerSet> MakeSet(int layers = 0)
    {
        // The unique_ptr only owns the memory. Leaving the global list is the work of
        // LayerSetDestroy, which has to run while the object still exists.
        auto set = std::make_unique<LayerSet>();
        LayerSetInit(set.get(), &m_window, &CountChange);
        // Names count from 1 and indexes from 0, so index 1 is "Layer 2". Each added layer becomes
        // the current one, which is why a set of three starts with index 2 current.
        for (int i = 0; i < layers; ++i)
            LayerSetAddLayer(set.get(), QStringLiteral("Layer %1").arg(i + 1));
        return set;
    }
    static QString Text(const char* key) { return parlo_string(QString::fromLatin1(key)); }

    QWidget m_window;
};

TEST_F(LayerSetTest, ANewSetJoinsTheListAndAnnouncesItsChanges)
{
    // The recorder has to exist before the set, or MC_CREATED would be missed.
    HubRecorder hub;
    auto set = MakeSet();
    EXPECT_EQ(hub.Codes(), std::vector<int>{MC_CREATED});
    // A reference to the live list, so the last check sees the removal made by LayerSetDestroy.
    auto& list = LayerSetList();
    EXPECT_NE(std::find(list.begin(), list.end(), set.get()), list.end());

    hub.Clear();
    LayerSetAddLayer(set.get());
    LayerSetAddShape(set.get(), new TestShape);
    // One added layer announces two changes, first the addition and then the switch of the current
    // layer. The pair of the switch holds the old and the new index: -1 for none, then 0.
    ASSERT_EQ(hub.Codes(), (std::vector<int>{MC_LAYER_ADDED, MC_CURRENT_LAYER, MC_OBJECT_ADDED}));
    const auto& heard = HubRecorder::Heard();
    EXPECT_EQ(heard[0].index, 0);
    EXPECT_EQ(heard[1].pair.first, -1);
    EXPECT_EQ(heard[1].pair.second, 0);
    for (const HeardChange& h : heard)
        EXPECT_EQ(h.window, &m_window);
    EXPECT_EQ(g_changed, &m_window);

    LayerSetDestroy(set.get());
    EXPECT_EQ(std::find(list.begin(), list.end(), set.get()), list.end());
}

TEST_F(LayerSetTest, WindowlessSetsAreSilent)
{
    HubRecorder hub;
    // Init gets neither a window nor a callback. Adding a layer to such a set announces nothing,
    // while the same call on a set with a window gives two codes.
    LayerSet hidden;
    LayerSetInit(&hidden, nullptr, nullptr);
    LayerSetAddLayer(&hidden);
    EXPECT_TRUE(hub.Codes().empty());
    LayerSetDestroy(&hidden);
}

TEST_F(LayerSetTest, LayerOperations)
{
    // answer is what a box would return, asked is the text key of the expected box or null when
    // none may appear, and deleted is the expected return value.
    struct Row
    {
        const char* what;
        int layers;
        int current;
        int index;
        bool interactive;
        int answer;
        bool deleted;
        const char* asked;
    };
    // Refusals carry IDYES to show that a Yes cannot force them, and the quiet deletions carry
    // IDNO to show that no answer is used. Index 3 of three layers is one past the end and is
    // refused without a box, even interactively.
    const Row rows[] = {
        {"no layers", 0, -1, 0, true, IDYES, false, "ids_only1layer"},
        {"no layers, quietly", 0, -1, 0, false, IDYES, false, nullptr},
        {"the current layer", 3, 1, 1, true, IDYES, false, "ids_removecurrent"},
        {"out of range", 3, 1, 3, true, IDYES, false, nullptr},
        {"answered No", 3, 2, 0, true, IDNO, false, "ids_removelayer"},
        {"answered Yes", 3, 2, 0, true, IDYES, true, "ids_removelayer"},
        {"quietly", 3, 2, 0, false, IDNO, true, nullptr},
        {"after the current", 3, 0, 2, false, IDNO, true, nullptr},
    };
    for (const Row& r : rows) {
        auto set = MakeSet(r.layers);
        // Done before the recorder starts, so this switch is not among the codes of the deletion.
        LayerSetSetCurrentLayer(set.get(), r.current);
        CLayer* current = set->currentLayer;
        MessageBoxRecorder boxes(r.answer);
        HubRecorder hub;
        EXPECT_EQ(LayerSetDeleteLayer(set.get(), r.index, r.interactive), r.deleted) << r.what;
        EXPECT_EQ(set->layers.size(), std::size_t(r.layers - (r.deleted ? 1 : 0))) << r.what;
        // The pointer is compared because the index may move: with layer 2 current, deleting layer
        // 0 leaves the same layer at index 1.
        EXPECT_EQ(set->currentLayer, current) << r.what;
        // The rows without layers have currentIndex -1, which would turn into a huge position in
        // the cast.
        if (current)
            EXPECT_EQ(set->layers[std::size_t(set->currentIndex)], current) << r.what;
        ASSERT_EQ(boxes.Boxes().size(), r.asked ? 1u : 0u) << r.what;
        if (r.asked) {
            EXPECT_EQ(boxes.Boxes()[0].text, Text(r.asked)) << r.what;
            // Only the confirmation is a question; the two refusals that show a box use the stop
            // icon.
            const UINT icon = std::string(r.asked) == "ids_removelayer" ? MB_ICONQUESTION : MB_ICONSTOP;
            EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, icon) << r.what;
        }
        if (r.deleted) {
            ASSERT_EQ(hub.Codes(), std::vector<int>{MC_LAYER_REMOVED}) << r.what;
            // For a removal the pair holds the removed index and the interactive flag as 1 or 0.
            EXPECT_EQ(HubRecorder::Heard()[0].pair.first, r.index);
            EXPECT_EQ(HubRecorder::Heard()[0].pair.second, r.interactive ? 1 : 0);
        } else {
            EXPECT_TRUE(hub.Codes().empty()) << r.what;
        }
        LayerSetDestroy(set.get());
    }
}

TEST_F(LayerSetTest, DeletingALayerBeforeTheCurrentOneKeepsItCurrent)
{
    auto set = MakeSet(3);
    CLayer* third = set->layers[2];
    ASSERT_EQ(set->currentIndex, 2);
    // Removing index 0 moves the third layer from position 2 to 1, so currentIndex has to drop by
    // one for currentLayer to stay the same.
    ASSERT_TRUE(LayerSetDeleteLayer(set.get(), 0, false));
    EXPECT_EQ(set->currentIndex, 1);
    EXPECT_EQ(set->currentLayer, third);
    LayerSetDestroy(set.get());
}

TEST_F(LayerSetTest, CurrentLayerOutOfRangeLeavesNone)
{
    auto set = MakeSet(2);
    // One index below the range and one just past its end; both are stored as -1, not as given.
    for (int index : {-5, 2}) {
        // Going back to layer 0 makes the next call a real change in both passes, so it has a code
        // to announce.
        LayerSetSetCurrentLayer(set.get(), 0);
        HubRecorder hub;
        LayerSetSetCurrentLayer(set.get(), index);
        EXPECT_EQ(set->currentLayer, nullptr);
        EXPECT_EQ(set->currentIndex, -1);
        EXPECT_EQ(hub.Codes(), std::vector<int>{MC_CURRENT_LAYER}) << index;
    }
    // The loop left the index at -1, so setting -1 again changes nothing and stays silent.
    HubRecorder hub;
    LayerSetSetCurrentLayer(set.get(), -1);
    EXPECT_TRUE(hub.Codes().empty()) << "the same index again";
    set->layers[1]->visible = false;
    LayerSetSetCurrentLayer(set.get(), 1);
    EXPECT_TRUE(set->layers[1]->visible) << "a current layer is shown";
    LayerSetDestroy(set.get());
}

TEST_F(LayerSetTest, NamesVisibilityAndLookup)
{
    auto set = MakeSet(2);
    // Names are cut to 63 characters: 80 become 63, while a name of exactly 63 is kept whole.
    CLayer* longName = LayerSetAddLayer(set.get(), QString(80, u'x'));
    EXPECT_EQ(longName->name, QString(63, u'x'));
    EXPECT_EQ(LayerSetAddLayer(set.get(), QString(63, u'y'))->name.size(), 63);
    EXPECT_EQ(longName->displayName, Text("ids_noname"));

    // The odd start value shows that the lookup writes the index even when it fails. The
    // comparison is case-sensitive, and both failures return false: -2 means that no layer has the
    // name, -1 that it is the background's text. A caller has to read the index to tell them
    // apart.
    int index = 99;
    EXPECT_TRUE(LayerSetFindLayerByName(set.get(), QStringLiteral("Layer 2"), index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(LayerSetFindLayerByName(set.get(), QStringLiteral("layer 2"), index));
    EXPECT_EQ(index, -2);
    EXPECT_FALSE(LayerSetFindLayerByName(set.get(), Text("ids_layerbackground"), index));
    EXPECT_EQ(index, -1);

    // The toggle takes no set and works on the active one, so the set is made active first.
    MakeLayerSetActive(set.get());
    LayerSetSetCurrentLayer(set.get(), 1);
    LayerSetToggleLayerVisible(1);
    EXPECT_TRUE(LayerSetIsLayerVisible(set.get(), 1)) << "the current layer stays shown";
    HubRecorder hub;
    LayerSetToggleLayerVisible(0);
    EXPECT_FALSE(LayerSetIsLayerVisible(set.get(), 0));
    ASSERT_EQ(hub.Codes(), std::vector<int>{MC_LAYER_VISIBILITY});
    EXPECT_EQ(HubRecorder::Heard()[0].index, 0);
    // The set has four layers here. An index outside them reads as not visible, and
    // LayerSetGetLayer answers null for it.
    EXPECT_FALSE(LayerSetIsLayerVisible(set.get(), 9));
    EXPECT_EQ(LayerSetGetLayer(set.get(), -1), nullptr);
    LayerSetDestroy(set.get());
}

TEST_F(LayerSetTest, DeletingObjectsByListPosition)
{
    auto set = MakeSet(1);
    CLayer* layer = set->currentLayer;
    for (int i = 0; i < 3; ++i)
        layer->AddShape(new TestShape);
    Shape* second = layer->shapes[1];
    // The group joins shapes 0 and 1, so deleting position 1 hits a group whose other member stays
    // in the layer.
    layer->groups.push_back(ShapeGroup{nullptr, true, {layer->shapes[0], second}, QString(), {}});
    LayerSetSelect(set.get(), second, false, false);
    {
        MessageBoxRecorder boxes(IDNO);
        // The result tells whether a position named an object, not whether anything was deleted:
        // it is true here although the answer No keeps all three shapes.
        EXPECT_TRUE(layer->DeleteShapesAt({1}, false));
        EXPECT_EQ(boxes.Texts(), QStringList{Text("ids_removeitem")});
        EXPECT_EQ(layer->shapes.size(), 3u);
        EXPECT_FALSE(layer->DeleteShapesAt({7, -1}, false)) << "no position names an object";
    }
    MessageBoxRecorder boxes(IDNO);
    HubRecorder hub;
    // Both positions refer to the list as it was before the call. Removing 1 and then looking up 2
    // in the shortened list would miss the last shape. The whole deletion is announced once, with
    // both positions.
    EXPECT_TRUE(layer->DeleteShapesAt({1, 2}, true));
    EXPECT_TRUE(boxes.Boxes().empty()) << "Shift deletes without asking";
    EXPECT_EQ(layer->shapes.size(), 1u);
    EXPECT_TRUE(layer->groups.empty()) << "the group of a deleted object is dissolved";
    EXPECT_TRUE(set->selection->selected.empty());
    ASSERT_EQ(hub.Codes(), std::vector<int>{MC_OBJECT_REMOVED});
    EXPECT_EQ(HubRecorder::Heard()[0].indices, (std::vector<int>{1, 2}));
    LayerSetDestroy(set.get());
}

TEST_F(LayerSetTest, ClearLayersCommand)
{
    for (bool objectsOnly : {true, false}) {
        auto set = MakeSet(2);
        // The current layer is the second one. Filling the first as well shows that the command
        // reaches beyond the current layer.
        set->currentLayer->AddShape(new TestShape);
        set->layers[0]->AddShape(new TestShape);
        LayerSetSelectAll(set.get());
        // The selection holds pointers to the shapes and the focus is a position, so both have to
        // be dropped together with the shapes.
        set->selection->focusIndex = 0;
        MakeLayerSetActive(set.get());
        {
            MessageBoxRecorder no(IDNO);
            ClearLayersCommand(objectsOnly);
            EXPECT_EQ(LayerSetCountShapes(set.get()), 2);
        }
        MessageBoxRecorder yes(IDYES);
        HubRecorder hub;
        ClearLayersCommand(objectsOnly);
        EXPECT_EQ(yes.Texts(), QStringList{Text(objectsOnly ? "ids_layerclearobj" : "ids_layerclear")});
        // Clearing objects keeps both layers and current index 1; the full clear leaves no layer
        // and index -1. Either way a single MC_LAYERS_CLEARED is announced.
        EXPECT_EQ(set->layers.size(), objectsOnly ? 2u : 0u);
        EXPECT_EQ(LayerSetCountShapes(set.get()), 0);
        EXPECT_TRUE(set->selection->selected.empty());
        EXPECT_EQ(set->selection->focusIndex, -1);
        EXPECT_EQ(set->currentIndex, objectsOnly ? 1 : -1);
        EXPECT_EQ(hub.Codes(), std::vector<int>{MC_LAYERS_CLEARED});
        LayerSetDestroy(set.get());
    }
}

TEST_F(LayerSetTest, FindLayerSetNeverAnswersADestroyedSet)
{
    auto window = std::make_unique<QWidget>();
    // The window outlives its set here, so the null answer below comes from the destroyed set and
    // not from a vanished window.
    QWidget* old = window.get();
    auto first = std::make_unique<LayerSet>();
    LayerSetInit(first.get(), old, nullptr);
    EXPECT_EQ(FindLayerSet(old), first.get());
    LayerSetDestroy(first.get());
    first.reset();

    // A second registered set keeps the list from being empty: the lookup of the old window must
    // not fall back to whatever set remains.
    QWidget other;
    LayerSet second;
    LayerSetInit(&second, &other, nullptr);
    EXPECT_EQ(FindLayerSet(old), nullptr);
    EXPECT_EQ(FindLayerSet(&other), &second);
    EXPECT_EQ(FindLayerSet(nullptr), nullptr);
    LayerSetDestroy(&second);
}

TEST_F(LayerSetTest, AnAcceptedBlockIsCarriedAndMakesTheSetActive)
{
    auto set = MakeSet(1);
    // The set starts with a shape and a single layer, so the checks below can tell the block's
    // content from what was there before.
    set->currentLayer->AddShape(new TestShape);
    const QByteArray block = MsmBlock(4.5, 2);
    HubRecorder hub;
    ASSERT_TRUE(LayerSetParseMsm(set.get(), block.constData(), std::size_t(block.size())));
    EXPECT_EQ(hub.Codes(), std::vector<int>{MC_LOADED}) << "the clearing on the way is silent";
    EXPECT_EQ(ActiveLayerSet(), set.get());
    EXPECT_EQ(LayerSetCountShapes(set.get()), 0);
    EXPECT_EQ(set->resolution, 4.5);
    EXPECT_EQ(LayerSetLayerCount(set.get()), 2u);
    // The buffer is sized by LayerSetGetMsmSize before LayerSetWriteMsm fills it. The result has
    // to equal the accepted block byte for byte.
    QByteArray written(int(LayerSetGetMsmSize(set.get())), '\0');
    ASSERT_TRUE(LayerSetWriteMsm(set.get(), written.data()));
    EXPECT_EQ(written, block);

    LayerSetClear(set.get());
    // Clearing also ends the set's time as the active one, and the size to write falls back to the
    // bare header.
    EXPECT_EQ(ActiveLayerSet(), nullptr);
    EXPECT_EQ(LayerSetGetMsmSize(set.get()), kMsmHeaderSize);
    LayerSetDestroy(set.get());
}

TEST_F(LayerSetTest, GeometryOfTheSet)
{
    auto set = MakeSet(1);
    auto* shape = new TestShape(ShapeKind::Line, {10, 10, 20, 20});
    set->currentLayer->AddShape(shape);
    // An arbitrary non-negative count, so that the reset to -1 can be seen after the image calls.
    shape->intensity.count = 5;
    HubRecorder hub;
    // A rectangle without width is ignored, which is why the code list holds only one
    // MC_IMAGE_RECT. The next call gives its corners in reverse order, and they are stored sorted
    // as {0, 0, 64, 48}.
    LayerSetSetImageRect(set.get(), {0, 0, 0, 50});
    LayerSetSetImageRect(set.get(), {64, 48, 0, 0});
    EXPECT_EQ(set->imageRect, (ShapeRect{0, 0, 64, 48}));
    LayerSetSetResolution(set.get(), 2.5);
    PackedDib* none = nullptr;
    LayerSetSetImage(set.get(), none);
    EXPECT_EQ(shape->intensity.count, -1);
    // An offset of zero announces nothing. The next one is subtracted from the bounds: 10 - 4 = 6
    // horizontally and 10 + 2 = 12 vertically.
    LayerSetOffsetShapes(set.get(), 0, 0);
    LayerSetOffsetShapes(set.get(), 4, -2);
    EXPECT_EQ(shape->bounds, (ShapeRect{6, 12, 16, 22}));
    EXPECT_EQ(hub.Codes(), (std::vector<int>{MC_IMAGE_RECT, MC_RESOLUTION, MC_IMAGE, MC_OFFSET}));
    LayerSetDestroy(set.get());
}

} // namespace
