/*
 * Copies measurement objects and their groups to the system clipboard, pastes them into a layer,
 * and forwards delete, copy and paste for a set to its current layer. BuildObjectsBlock writes a
 * format head, the objects, the groups and trailing zeros; ReadObjectsBlock checks the head and
 * makes new objects in the same order. Paste adds nothing to the layer until the block has been
 * read, then announces the change.
 */
#include "measure/objects/MeasurementContext.h"
#include "measure/objects/ObjectClipboard.h"

#include "measure/objects/Layer.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/Shape.h"
#include "measure/objects/ShapeRecords.h"
#include "platform/BinaryIo.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <cstring>

namespace {

// The block has no version field, so its records are read as version 19.
constexpr int kClipboardVersion = 19;
// Zero bytes written per group after the last one; ReadObjectsBlock stops before them.
constexpr std::uint32_t kObjectClipboardGroupSlack = 3;

void Destroy(std::vector<Shape*>& objects)
{
    for (Shape* shape : objects)
        delete shape;
    objects.clear();
}

QClipboard* Clipboard()
{
    // The cast gives null when there is no application object or only a console one, as the
    // clipboard needs a GUI application; the callers then do nothing.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

QString ObjectsMimeType()
{
    // This is the form by which Qt on Windows names a native clipboard format, here the one called
    // by kObjectsFormatGuid.
    return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(QLatin1StringView(kObjectsFormatGuid));
}

QByteArray BuildObjectsBlock(const std::vector<Shape*>& objects)
{
    if (objects.empty())
        return {};
    // A group goes along only if its first member is copied, and members left behind are dropped:
    // of a group A, B, C, copying A and C writes positions 0 and 1, while copying B and C writes
    // no group.
    std::vector<const ShapeGroup*> groups;
    for (Shape* shape : objects) {
        CLayer* layer = shape->layer;
        const ShapeGroup* group = layer ? layer->FindGroupOf(shape) : nullptr;
        if (group && !group->members.empty() && group->members.front() == shape
            && std::find(groups.begin(), groups.end(), group) == groups.end())
            groups.push_back(group);
    }
    BinaryWriter out;
    out.WriteBytes(kObjectsFormatGuid, kObjectsFormatHead);
    out.Write<std::uint32_t>(std::uint32_t(objects.size()));
    for (const Shape* shape : objects)
        shape->Write(out, 0, 0);
    out.Write<std::uint32_t>(std::uint32_t(groups.size()));
    for (const ShapeGroup* group : groups)
        ShapeGroupWrite(out, *group, objects);
    out.WriteZeros(qsizetype(kObjectClipboardGroupSlack * groups.size()));
    return out.Take();
}

// On success the caller owns the new objects, which this does not add to the layer's list; on
// failure both lists come back empty. The groups point at these objects, so the two must be kept
// together.
bool ReadObjectsBlock(QByteArrayView data, CLayer* layer, std::vector<Shape*>& objects,
                      std::list<ShapeGroup>& groups)
{
    objects.clear();
    groups.clear();
    if (!layer || data.size() < kObjectsFormatHead
        || std::memcmp(data.data(), kObjectsFormatGuid, kObjectsFormatHead) != 0)
        return false;
    BinaryReader in(data.sliced(kObjectsFormatHead));
    const std::uint32_t count = in.Get<std::uint32_t>();
    for (std::uint32_t i = 0; i < count && in.Ok(); ++i) {
        // One record that yields no object leaves the reader where it stopped:
        // nothing after it can be trusted, so nothing is pasted.
        Shape* shape = CreateShapeFromRecord(in, kClipboardVersion, layer);
        if (!shape) {
            Destroy(objects);
            return false;
        }
        objects.push_back(shape);
    }
    const std::uint32_t groupCount = in.Get<std::uint32_t>();
    for (std::uint32_t i = 0; i < groupCount && in.Ok(); ++i) {
        ShapeGroup group;
        const MeasureTableSet& tables = ContextOf(layer->set).tables;
        // A group with a bad position is left out alone and later ones are kept, unlike in
        // CLayer::ReadRecord.
        if (ShapeGroupRead(in, group, objects, kClipboardVersion, tables) && !group.members.empty())
            groups.push_back(std::move(group));
    }
    if (!in.Ok() || objects.empty()) {
        Destroy(objects);
        groups.clear();
        return false;
    }
    return true;
}

void CopySelectionToClipboard(const std::vector<Shape*>& objects, QWidget*)
{
    QClipboard* clipboard = Clipboard();
    if (objects.empty() || !clipboard)
        return;
    const QByteArray block = BuildObjectsBlock(objects);
    if (block.isEmpty())
        return;
    // The clipboard takes ownership of the QMimeData, so it is not deleted here.
    auto* data = new QMimeData;
    data->setData(ObjectsMimeType(), block);
    clipboard->setMimeData(data);
}

bool ClipboardHasObjects()
{
    QClipboard* clipboard = Clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return data && data->hasFormat(ObjectsMimeType());
}

void CLayer::Paste()
{
    QClipboard* clipboard = Clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!set || !set->selection || !data || !data->hasFormat(ObjectsMimeType()))
        return;
    std::vector<Shape*> pasted;
    std::list<ShapeGroup> pastedGroups;
    if (!ReadObjectsBlock(data->data(ObjectsMimeType()), this, pasted, pastedGroups))
        return;
    ShapeSelection* selection = set->selection;
    if (!selection->selected.empty())
        ShapeSelectionSelect(selection, {nullptr, true, false, false});
    for (Shape* shape : pasted) {
        shapes.push_back(shape);
        if (std::find(selection->selected.begin(), selection->selected.end(), shape) == selection->selected.end())
            selection->selected.push_back(shape);
    }
    // Splicing moves the list nodes without copying, so pointers to groups stay valid. Objects and
    // groups are in place before the notifications, so a listener sees the finished layer.
    groups.splice(groups.end(), pastedGroups);
    LayerSetInvalidate(set);
    NotifyMeasurementChange(set, MC_OBJECT_ADDED, nullptr);
    NotifyMeasurementChange(set, MC_SELECTION, nullptr);
    if (set->changeCallback)
        set->changeCallback(set->ownerWindow);
}

void LayerSetDeleteSelection(LayerSet* set, bool cut)
{
    if (set && set->currentLayer)
        set->currentLayer->DeleteSelection(QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier), cut);
}

void LayerSetCopySelection(LayerSet* set)
{
    if (!set || !set->currentLayer || !set->selection)
        return;
    // Nothing selected copies the whole current layer.
    const std::vector<Shape*>& selected = set->selection->selected;
    CopySelectionToClipboard(selected.empty() ? set->currentLayer->shapes : selected, set->selection->view);
}

void LayerSetPaste(LayerSet* set)
{
    if (set && set->currentLayer)
        set->currentLayer->Paste();
}
