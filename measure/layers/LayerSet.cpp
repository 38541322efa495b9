/*
 * Keeps the measurement layers of a window: creates, clears and frees them, tracks the current
 * one, and reads and writes the set as a binary block with an MD5 digest. LayerSetInit enters a
 * set in the shared LayerSetList, where FindLayerSet looks it up by window, and LayerSetDestroy
 * takes it out. Changes are passed on through some mix of LayerSetInvalidate, the set's change
 * callback and NotifyMeasurementChange. Both file readers fetch a whole block and give it to
 * LayerSetParseMsm, which checks it and stores it. The current index and the current layer pointer
 * have to change together.
 */
#include "measure/layers/LayerSet.h"

#include "app/BrandInfo.h"
#include "app/Md5.h"
#include "libs/parlo/parlo.h"
#include "measure/layers/MeasureRows.h"
#include "measure/layers/MeasurementHooks.h"
#include "measure/objects/Shape.h"
#include "platform/MessageBox.h"

#include <QAbstractScrollArea>
#include <QIODevice>
#include <QWidget>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// The format ids of versions 1 to 19, as stored.
constexpr std::uint8_t kFormatIds[19][16] = {
    {0x90, 0x53, 0xa2, 0xa5, 0x9a, 0xc8, 0x56, 0x47, 0xa9, 0xce, 0x03, 0xa8, 0xf4, 0x2b, 0x2e, 0x6a},
    {0x8a, 0x3e, 0x26, 0x26, 0x15, 0xf6, 0x65, 0x4f, 0x87, 0x68, 0xc7, 0xd7, 0xda, 0x92, 0xe9, 0x08},
    {0x4b, 0x96, 0x6d, 0xdc, 0x6c, 0x6e, 0x0c, 0x45, 0x88, 0xb6, 0xa9, 0x3c, 0x52, 0x44, 0x29, 0x48},
    {0xd3, 0x69, 0xa4, 0x10, 0x42, 0x37, 0x39, 0x47, 0x95, 0x6a, 0x0e, 0x2d, 0x8a, 0x55, 0x53, 0xba},
    {0xe1, 0x02, 0xa1, 0x2e, 0xcf, 0x6b, 0xae, 0x4f, 0x90, 0xa7, 0x72, 0x08, 0x80, 0x5e, 0xad, 0xe6},
    {0x78, 0x6c, 0x1a, 0x19, 0x07, 0xea, 0xea, 0x4f, 0x9b, 0x79, 0xb6, 0x3d, 0x9b, 0x09, 0x79, 0x90},
    {0x51, 0x26, 0x76, 0xdf, 0x6e, 0x9b, 0xc8, 0x44, 0xa7, 0x9b, 0x86, 0xaa, 0x8b, 0x90, 0x70, 0xb2},
    {0x7c, 0x22, 0x4f, 0x87, 0xb4, 0xb2, 0x30, 0x4b, 0x8c, 0xb6, 0xbc, 0xcc, 0x35, 0xb7, 0x34, 0x36},
    {0x47, 0x21, 0xef, 0x42, 0x22, 0x93, 0xc3, 0x47, 0x8c, 0xaf, 0x3c, 0xe4, 0xe2, 0xb8, 0xa4, 0x9e},
    {0x06, 0x1c, 0x60, 0xa3, 0xda, 0x86, 0x57, 0x40, 0xb0, 0xe1, 0xbd, 0x64, 0x65, 0xfc, 0x6a, 0xb6},
    {0x78, 0x2d, 0xb7, 0xb5, 0xcb, 0xef, 0xef, 0x47, 0x90, 0x6d, 0x0b, 0xe7, 0xe9, 0x51, 0x94, 0xb5},
    {0x7b, 0x1f, 0x50, 0x89, 0x4e, 0x95, 0xb5, 0x4d, 0x8e, 0x54, 0xc4, 0x04, 0x08, 0x38, 0x00, 0xba},
    {0xbd, 0x4a, 0x88, 0xed, 0x65, 0x5b, 0x3f, 0x4b, 0xa5, 0xa7, 0xe2, 0xcf, 0xa0, 0xeb, 0x81, 0x41},
    {0xe0, 0x1b, 0xef, 0x0f, 0x95, 0x12, 0xf7, 0x41, 0x9c, 0xc4, 0x3d, 0xb1, 0x9a, 0xd3, 0x01, 0xaa},
    {0x70, 0xca, 0x26, 0xb0, 0x05, 0x2b, 0x06, 0x4d, 0x89, 0x52, 0x65, 0x71, 0xfb, 0xa2, 0x77, 0x1c},
    {0x44, 0xaa, 0x53, 0x61, 0x35, 0x48, 0x40, 0x4a, 0x92, 0x93, 0x87, 0x07, 0x40, 0x9e, 0x7d, 0xc6},
    {0x22, 0x14, 0x57, 0x3c, 0xc9, 0x04, 0xa3, 0x47, 0xbe, 0x02, 0x7d, 0x70, 0xfe, 0x79, 0xe4, 0x73},
    {0x7d, 0x3a, 0x63, 0xaa, 0xc5, 0x96, 0x44, 0x4e, 0xbf, 0x47, 0xdf, 0xb6, 0xfd, 0xc2, 0x82, 0x44},
    {0xff, 0x30, 0x10, 0x43, 0x46, 0x68, 0xce, 0x48, 0x83, 0xde, 0xc4, 0x20, 0xf6, 0x66, 0x19, 0x88},
};

std::uint32_t Le32(const std::uint8_t* p)
{
    // The stored numbers are little-endian and need not be aligned, so they are read through this
    // and not by a cast.
    return qFromLittleEndian<std::uint32_t>(p);
}

void ShowBlockError(const char16_t* key)
{
    AfxMessageBox(parlo_string(QString::fromUtf16(key)), MB_OK | MB_ICONSTOP);
}

// The digest covers the size field and everything after the head.
void BlockDigest(const std::uint8_t* block, std::uint32_t size, std::uint8_t digest[16])
{
    Md5Context context;
    Md5Init(&context);
    // The size must be at least 32, or the unsigned subtraction wraps round; callers check it
    // first. A block of 100 bytes has 68 of them hashed. The format id and the digest itself,
    // bytes 0 to 31, are not covered.
    Md5Update(&context, block + 32, size - 32);
    Md5Final(digest, &context);
}

// The head is checked; what is left is reading `size - 36` more bytes.
bool HeadIsUsable(const std::uint8_t* head, std::uint64_t bytesAfterHead, std::uint32_t* size)
{
    *size = Le32(head + 32);
    // The first test keeps the subtraction from wrapping. The second holds the claimed size to
    // what the file really has, before a buffer of that size is allocated. With a head of 36
    // bytes, a claim of 100 needs 64 more.
    return *size >= kMsmHeadSize && *size - kMsmHeadSize <= bytesAfterHead;
}

// The readers leave the front of the buffer free for the head, which they read first to learn the
// size. The parser then checks the joined block from the start.
bool ParseRead(LayerSet* set, const std::uint8_t* head, std::vector<std::uint8_t>& block)
{
    std::memcpy(block.data(), head, kMsmHeadSize);
    return LayerSetParseMsm(set, block.data(), block.size());
}

} // namespace

bool CsvLogOn = false;
// A pointer, so that another function can take the place of the default; LayerSetDestroy skips the
// log when it is null.
void (*AppendToCsvLog)(const std::vector<Shape*>& shapes) = &AppendShapesToCsvLog;

namespace {

// The last window FindLayerSet was asked for and its set; forgotten with the set.
QWidget* g_lookupWindow = nullptr;
// Both are set and reset as a pair. A failed search is not remembered, so a set created later for
// the same window is still found.
LayerSet* g_lookupSet = nullptr;

void CallChangeCallback(LayerSet* set)
{
    if (set->changeCallback)
        set->changeCallback(set->ownerWindow);
}

// Also covers a null set, so callers may test the index without a check of their own.
bool ValidIndex(const LayerSet* set, int index)
{
    return set && index >= 0 && index < int(set->layers.size());
}

} // namespace

LayerSet::~LayerSet()
{
    // A selection exists from LayerSetInit until LayerSetDestroy, so it tells whether the full
    // teardown is still due. Otherwise only layers that are still listed need freeing; after
    // LayerSetDestroy there are none.
    if (selection) {
        LayerSetDestroy(this);
        return;
    }
    for (CLayer* layer : layers)
        delete layer;
}

std::vector<LayerSet*>& LayerSetList()
{
    // Created on first use, so code that runs before main can already call this.
    static std::vector<LayerSet*> list;
    return list;
}

void LayerSetInvalidate(LayerSet* set)
{
    if (!set)
        return;
    // Set even without a window, so that the need to redraw is not lost.
    set->redraw = true;
    if (!set->ownerWindow)
        return;
    // A view draws its picture in its viewport, which repaints on its own.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(set->ownerWindow))
        area->viewport()->update();
    else
        set->ownerWindow->update();
}

// --- Life of a set -------------------------------------------------------------

void LayerSetInit(LayerSet* set, QWidget* ownerWindow, LayerSetChangeCallback changeCallback)
{
    if (!set)
        return;
    set->ownerWindow = ownerWindow;
    set->image = nullptr;
    set->changeCallback = changeCallback;
    // Drops the pointers without freeing the layers, so a set that still owns some has to go
    // through LayerSetClear first.
    set->layers.clear();
    set->currentLayer = nullptr;
    set->currentIndex = -1;
    set->imageRect = ShapeRect();
    set->resolution = 0.0;
    set->storedValue = 0;
    set->redraw = true;
    set->block.clear();
    // Frees the selection of an earlier call; for that the pointer must be null or valid on entry.
    delete set->selection;
    set->selection = new ShapeSelection;
    set->selection->view = ownerWindow;
    set->selection->set = set;
    // Sent when every field is set but before the set is listed, so a receiver cannot yet find it
    // through LayerSetList.
    NotifyMeasurementChange(set, MC_CREATED, set);
    LayerSetList().push_back(set);
}

void LayerSetDestroy(LayerSet* set)
{
    if (!set)
        return;
    // Has to come before LayerSetClear, which frees the objects the log is given. A set without
    // objects writes nothing.
    if (CsvLogOn && AppendToCsvLog) {
        std::vector<Shape*> all;
        for (const CLayer* layer : set->layers)
            all.insert(all.end(), layer->shapes.begin(), layer->shapes.end());
        if (!all.empty())
            AppendToCsvLog(all);
    }
    LayerSetClear(set);
    // Only after LayerSetClear, which still resets the selection's fields.
    delete set->selection;
    set->selection = nullptr;
    auto& list = LayerSetList();
    list.erase(std::remove(list.begin(), list.end(), set), list.end());
    set->layers.clear();
    // A later window at the same address must not be answered with this set.
    if (g_lookupSet == set) {
        g_lookupSet = nullptr;
        g_lookupWindow = nullptr;
    }
}

void LayerSetClear(LayerSet* set)
{
    if (!set)
        return;
    // The set stops being the active one before its contents go, so nobody reaches half-freed
    // layers through ActiveLayerSet.
    if (ActiveLayerSet() == set)
        MakeLayerSetActive(nullptr);
    // Sent while the layers still exist, so a receiver can still look at them but must not keep
    // pointers to them.
    NotifyMeasurementChange(set, MC_CLEARED, set);
    set->currentIndex = -1;
    set->currentLayer = nullptr;
    // Objects are selected by pointer: forget them before they go.
    if (ShapeSelection* selection = set->selection) {
        selection->enabled = 0;
        selection->hotPart = -1;
        selection->focusIndex = -1;
        selection->selected.clear();
    }
    while (!set->layers.empty()) {
        delete set->layers.back();
        set->layers.pop_back();
    }
    // The block goes with the layers; otherwise LayerSetLayerCount and LayerSetWriteMsm would go
    // on answering from it.
    set->block.clear();
}

LayerSet* FindLayerSet(QWidget* window)
{
    if (!window)
        return nullptr;
    // Repeated questions for one window are answered without walking the list. LayerSetDestroy
    // clears the pair, so it does not outlive the set.
    if (window == g_lookupWindow && g_lookupSet)
        return g_lookupSet;
    g_lookupWindow = nullptr;
    g_lookupSet = nullptr;
    for (LayerSet* set : LayerSetList())
        if (set->ownerWindow == window) {
            g_lookupWindow = window;
            g_lookupSet = set;
            return set;
        }
    return nullptr;
}

// --- Layers ----------------------------------------------------------------------

CLayer* LayerSetAddLayer(LayerSet* set, const QString& name)
{
    if (!set)
        return nullptr;
    auto* layer = new CLayer(set, name);
    set->layers.push_back(layer);
    const int index = int(set->layers.size()) - 1;
    NotifyMeasurementChange(set, MC_LAYER_ADDED, &index);
    // The layer must be in the list by now, as the index is checked against it. The new layer
    // becomes current, so the receiver of MC_LAYER_ADDED still sees the old one.
    LayerSetSetCurrentLayer(set, index);
    return layer;
}

CLayer* LayerSetNewLayer(LayerSet* set)
{
    // The layer is not put into the list: it belongs to the caller until someone adds it.
    return new CLayer(set);
}

// An index outside the list means no current layer: with three layers, 7 gives index -1 and a null
// pointer. Asking for the index that is already current does nothing and tells no one.
void LayerSetSetCurrentLayer(LayerSet* set, int index)
{
    if (!set || index == set->currentIndex)
        return;
    // Done while the old layer is still current, because the selection points to objects by
    // address.
    if (set->currentLayer && set->selection && !set->selection->selected.empty())
        ShapeSelectionSelect(set->selection, {nullptr, true, false, false});
    const int old = set->currentIndex;
    if (ValidIndex(set, index)) {
        set->currentIndex = index;
        set->currentLayer = set->layers[std::size_t(index)];
        // The current layer is always shown; LayerSetToggleLayerVisible keeps to this by refusing
        // to hide it.
        set->currentLayer->visible = true;
    } else {
        set->currentIndex = -1;
        set->currentLayer = nullptr;
    }
    LayerSetInvalidate(set);
    CallChangeCallback(set);
    // Taken from the set and not from the argument, so a bad index is reported as -1.
    const MeasureIndexPair change{old, set->currentIndex};
    NotifyMeasurementChange(set, MC_CURRENT_LAYER, &change);
}

bool LayerSetDeleteLayer(LayerSet* set, int index, bool interactive)
{
    if (!set)
        return false;
    if (set->layers.empty()) {
        if (interactive)
            AfxMessageBox(parlo_string(QStringLiteral("ids_only1layer")), MB_OK | MB_ICONSTOP);
        return false;
    }
    if (!ValidIndex(set, index))
        return false;
    // The current layer cannot be removed, so the current pointer and the selection never refer to
    // the layer freed below.
    if (index == set->currentIndex) {
        if (interactive)
            AfxMessageBox(parlo_string(QStringLiteral("ids_removecurrent")), MB_OK | MB_ICONSTOP);
        return false;
    }
    if (interactive
        && AfxMessageBox(parlo_string(QStringLiteral("ids_removelayer")), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    delete set->layers[std::size_t(index)];
    set->layers.erase(set->layers.begin() + index);
    // The layers behind the removed one move up by one. With layer 3 current and layer 1 removed,
    // the index becomes 2, while the pointer to the current layer stays right.
    if (set->currentIndex > index)
        --set->currentIndex;
    LayerSetInvalidate(set);
    // The index is the one the layer had; at this point it may already belong to the layer that
    // moved up.
    const MeasureIndexPair change{index, interactive ? 1 : 0};
    NotifyMeasurementChange(set, MC_LAYER_REMOVED, &change);
    CallChangeCallback(set);
    return true;
}

CLayer* LayerSetGetLayer(const LayerSet* set, int index)
{
    return ValidIndex(set, index) ? set->layers[std::size_t(index)] : nullptr;
}

bool LayerSetIsLayerVisible(const LayerSet* set, int index)
{
    return ValidIndex(set, index) && set->layers[std::size_t(index)]->visible;
}

void LayerSetToggleLayerVisible(int index)
{
    LayerSet* set = ActiveLayerSet();
    // ValidIndex also catches the case of no active set.
    if (!ValidIndex(set, index) || index == set->currentIndex)
        return;
    CLayer* layer = set->layers[std::size_t(index)];
    layer->visible = !layer->visible;
    LayerSetInvalidate(set);
    CallChangeCallback(set);
    NotifyMeasurementChange(set, MC_LAYER_VISIBILITY, &index);
}

QString GetBackgroundLayerName()
{
    // Looked up once, on the first call; the same text is used until the program ends.
    static const QString name = parlo_string(QStringLiteral("ids_layerbackground"));
    return name;
}

bool LayerSetFindLayerByName(const LayerSet* set, const QString& name, int& index)
{
    if (set)
        for (std::size_t i = 0; i < set->layers.size(); ++i)
            if (set->layers[i]->name == name) {
                index = int(i);
                return true;
            }
    // No layer has the name: -1 stands for the background and -2 for an unknown name. The result
    // is false for both, so a caller has to look at the index to tell them apart. Where two layers
    // share a name, the first one wins.
    index = name == GetBackgroundLayerName() ? -1 : -2;
    return false;
}

std::uint32_t LayerSetLayerCount(const LayerSet* set)
{
    if (!set)
        return 0;
    // A stored block has its layer count at offset 36, so 40 bytes are needed to read it.
    if (set->block.size() >= 40)
        return Le32(set->block.data() + 36);
    return std::uint32_t(set->layers.size());
}

// --- Objects -----------------------------------------------------------------------

void LayerSetAddShape(LayerSet* set, Shape* shape)
{
    // Without a current layer the object is not taken over and stays with the caller, who gets no
    // sign of it.
    if (!set || !set->currentLayer || !shape)
        return;
    set->currentLayer->AddShape(shape);
    CallChangeCallback(set);
}

int LayerSetCountShapes(const LayerSet* set)
{
    int count = 0;
    if (set)
        for (const CLayer* layer : set->layers)
            count += int(layer->shapes.size());
    return count;
}

// --- Geometry ------------------------------------------------------------------------

void LayerSetSetImageRect(LayerSet* set, const ShapeRect& rect)
{
    // Corners given in the wrong order are put right first, so only a rectangle without area is
    // refused; the old one then stays.
    const ShapeRect normalised = rect.Normalized();
    if (!set || normalised.IsEmpty())
        return;
    set->imageRect = normalised;
    NotifyMeasurementChange(set, MC_IMAGE_RECT, &set->imageRect);
}

void LayerSetSetResolution(LayerSet* set, double resolution)
{
    if (!set)
        return;
    set->resolution = resolution;
    LayerSetInvalidate(set);
    NotifyMeasurementChange(set, MC_RESOLUTION, set);
}

void LayerSetSetImage(LayerSet* set, const PackedDib* image)
{
    if (!set)
        return;
    // Only the pointer is kept, so the image must live as long as the set uses it.
    set->image = image;
    for (CLayer* layer : set->layers)
        for (Shape* shape : layer->shapes)
            shape->intensity.count = -1;
    NotifyMeasurementChange(set, MC_IMAGE, nullptr);
}

void LayerSetOffsetShapes(LayerSet* set, int dx, int dy)
{
    // A shift of nothing returns early, which saves the repaint and the notice.
    if (!set || set->layers.empty() || (dx == 0 && dy == 0))
        return;
    for (CLayer* layer : set->layers)
        for (Shape* shape : layer->shapes)
            shape->ShiftOrigin(dx, dy);
    LayerSetInvalidate(set);
    NotifyMeasurementChange(set, MC_OFFSET, set);
}

void LayerSetSetZoom(LayerSet* set, int num, int den)
{
    if (!set || !set->selection)
        return;
    set->selection->zoomNum = num;
    set->selection->zoomDen = den;
    // Only sets the flag: unlike LayerSetInvalidate, it does not ask the window to repaint, so
    // that is up to the caller.
    set->redraw = true;
}

void LayerSetSetOrigin(LayerSet* set, int originX, int originY)
{
    if (!set || !set->selection)
        return;
    set->selection->originX = originX;
    set->selection->originY = originY;
}

// --- The measurement block ------------------------------------------------------------

int MsmBlockVersion(const std::uint8_t* formatId)
{
    // Versions count from 1 and the table from 0, so a match at entry 4 means version 5. An
    // unknown id gives 0, which no version uses.
    for (int i = 0; i < 19; ++i)
        if (std::memcmp(formatId, kFormatIds[i], 16) == 0)
            return i + 1;
    return 0;
}

bool LayerSetParseMsm(LayerSet* set, const void* data, std::size_t available)
{
    if (!set || !data)
        return false;
    const auto* block = static_cast<const std::uint8_t*>(data);
    // Comes first, because the id and the size field are read from these bytes.
    if (available < kMsmHeadSize) {
        ShowBlockError(u"ids_errordata");
        return false;
    }
    const int version = MsmBlockVersion(block);
    if (version == 0) {
        ShowBlockError(u"ids_errorfile");
        return false;
    }
    // The size field is the block's own claim; it may not reach past what is there.
    const std::uint32_t size = Le32(block + 32);
    if (size < kMsmHeadSize || size > available) {
        ShowBlockError(u"ids_errordata");
        return false;
    }
    std::uint8_t digest[16];
    // Needs the checked size: the digest runs over the bytes the block claims to have, so bytes
    // behind its end do not matter.
    BlockDigest(block, size, digest);
    if (std::memcmp(digest, block + 16, 16) != 0) {
        ShowBlockError(u"ids_errordata");
        return false;
    }
    // Older blocks have a header of 48 bytes, without the pixel size.
    const std::size_t header = version >= 5 ? kMsmHeaderSize : 48;
    // The refusals above leave the set untouched, while this one empties it before the box is
    // shown.
    if (size < header) {
        LayerSetClear(set);
        ShowBlockError(u"ids_errordata");
        return false;
    }
    // The objects are not read yet: the set is emptied as the reader empties it,
    // without a word to the panes, and carries the block whole.
    std::vector<std::uint8_t> accepted(block, block + size);
    LoadingMsm = true;
    LayerSetClear(set);
    set->block = std::move(accepted);
    // Versions 1 to 4 carry no such field, and the set keeps the resolution it had.
    if (version >= 5)
        std::memcpy(&set->resolution, block + 48, sizeof(double));
    LoadingMsm = false;
    // Sent after LoadingMsm is off again and the block is in place, so receivers see the finished
    // set.
    NotifyMeasurementChange(set, MC_LOADED, set);
    return true;
}

bool LayerSetReadMsmFile(LayerSet* set, QIODevice* file)
{
    if (!set || !file)
        return false;
    std::uint8_t head[kMsmHeadSize];
    const qint64 got = file->read(reinterpret_cast<char*>(head), qint64(sizeof head));
    // A device error returns without a box; too few bytes are reported below as bad data.
    if (got < 0)
        return false;
    const qint64 rest = file->size() - file->pos();
    std::uint32_t size = 0;
    if (got != qint64(sizeof head) || rest < 0 || !HeadIsUsable(head, std::uint64_t(rest), &size)) {
        ShowBlockError(u"ids_errordata");
        return false;
    }
    std::vector<std::uint8_t> block(size);
    const qint64 body = qint64(size - kMsmHeadSize);
    // A block that is only a head needs no second read. Bytes after the block stay unread in the
    // device.
    const qint64 read = body > 0 ? file->read(reinterpret_cast<char*>(block.data() + kMsmHeadSize), body) : 0;
    if (read < 0)
        return false;
    if (read != body) {
        ShowBlockError(u"ids_errordata");
        return false;
    }
    return ParseRead(set, head, block);
}

bool LayerSetReadMsmStdio(LayerSet* set, std::FILE* stream)
{
    if (!set || !stream)
        return false;
    std::uint8_t head[kMsmHeadSize];
    if (std::fread(head, 1, sizeof head, stream) != sizeof head) {
        ShowBlockError(u"ids_errordata");
        return false;
    }
    const long position = std::ftell(stream);
    long length = -1;
    // The length is found by going to the end and back, so the stream must be seekable; the old
    // position is restored before the body is read.
    if (position >= 0 && std::fseek(stream, 0, SEEK_END) == 0) {
        length = std::ftell(stream);
        std::fseek(stream, position, SEEK_SET);
    }
    std::uint32_t size = 0;
    if (position < 0 || length < position || !HeadIsUsable(head, std::uint64_t(length - position), &size)) {
        ShowBlockError(u"ids_errordata");
        return false;
    }
    std::vector<std::uint8_t> block(size);
    const std::size_t body = size - kMsmHeadSize;
    if (std::fread(block.data() + kMsmHeadSize, 1, body, stream) != body) {
        ShowBlockError(u"ids_errordata");
        return false;
    }
    return ParseRead(set, head, block);
}

std::uint32_t LayerSetGetMsmSize(const LayerSet* set)
{
    if (!set)
        return 0;
    // Gives the exact size that LayerSetWriteMsm will fill, so ask here first and allocate that
    // much.
    return set->block.empty() ? std::uint32_t(kMsmHeaderSize) : std::uint32_t(set->block.size());
}

bool LayerSetWriteMsm(const LayerSet* set, void* buffer)
{
    if (!set || !buffer)
        return false;
    auto* out = static_cast<std::uint8_t*>(buffer);
    if (!set->block.empty()) {
        std::memcpy(out, set->block.data(), set->block.size());
        return true;
    }
    // No layers: the header alone, no current layer.
    std::memset(out, 0, kMsmHeaderSize);
    // Index -1 in the header says there is no current layer; the count at offset 36 stays zero
    // from the memset.
    qToLittleEndian<std::uint32_t>(std::uint32_t(-1), out + 40);
    std::memcpy(out + 48, &set->resolution, sizeof(double));
    qToLittleEndian<std::uint32_t>(std::uint32_t(kMsmHeaderSize), out + 32);
    std::memcpy(out, kFormatIds[kMsmWrittenVersion - 1], 16);
    // Has to be last: it covers everything from the size field on, so a later change there would
    // make the block fail its own check on reading.
    BlockDigest(out, std::uint32_t(kMsmHeaderSize), out + 16);
    return true;
}
