// Feeds arbitrary bytes to the two readers of stored objects: the measurement block
// of ".msm" files and images, and the objects' clipboard block. Whatever a reader
// accepts must write a block that reads back to the same bytes. Built with
// libFuzzer, or linked into the corpus replay test.

#include "measure/objects/LayerSet.h"
#include "measure/objects/ObjectClipboard.h"
#include "measure/objects/Shape.h"
#include "platform/MessageBox.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Aborting, unlike assert, also works in builds with NDEBUG, and libFuzzer reports the abort as a
// crash with the input that led to it.
void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

// The static's initializer runs on the first call only, so the handler is set once per process. It
// answers each box with the default result for its type.
void SilenceBoxes()
{
    static const bool silenced = [] {
        SetMessageBoxHandler([](const MessageBoxRequest& box) { return DefaultMessageBoxResult(box.type); });
        return true;
    }();
    (void)silenced;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    SilenceBoxes();

    LayerSet set;
    // Set before parsing and copied to the second set below, so both parses start from the same
    // image rectangle.
    set.imageRect = ShapeRect{0, 0, 640, 480};
    if (LayerSetParseMsm(&set, data, size)) {
        const QByteArray written = LayerSetMsmBytes(&set);
        Require(!written.isEmpty(), "a block that was read cannot be written");
        LayerSet again;
        again.imageRect = set.imageRect;
        Require(LayerSetParseMsm(&again, written.constData(), std::size_t(written.size())),
                "a written block does not read");
        // Compared with the first writing, not with the input, which may hold the same objects in
        // other bytes.
        Require(LayerSetMsmBytes(&again) == written, "a written block reads back different");
    } else {
        // With 3 layers the index may be at most 2. The cast keeps the comparison signed, so an
        // index of -1 passes too.
        Require(set.layers.empty() || set.currentIndex < int(set.layers.size()), "a refused block left a bad set");
    }

    CLayer layer(&set);
    std::vector<Shape*> objects;
    std::list<ShapeGroup> groups;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (ReadObjectsBlock(bytes, &layer, objects, groups)) {
        Require(!objects.empty(), "a pasted block without objects");
        for (const ShapeGroup& group : groups)
            for (const Shape* member : group.members)
                Require(std::find(objects.begin(), objects.end(), member) != objects.end(),
                        "a pasted group names an object that was not pasted");
        // Only the objects go in, not the groups, so the second reading is compared by object
        // count alone.
        const QByteArray copied = BuildObjectsBlock(objects);
        std::vector<Shape*> again;
        std::list<ShapeGroup> againGroups;
        Require(ReadObjectsBlock(copied, &layer, again, againGroups), "a copied block does not paste");
        Require(again.size() == objects.size(), "a copied block pastes other objects");
        // The shapes of both readings are deleted here, after their last use; the groups' member
        // pointers dangle from then on.
        for (Shape* shape : again)
            delete shape;
        for (Shape* shape : objects)
            delete shape;
    }
    return 0;
}
