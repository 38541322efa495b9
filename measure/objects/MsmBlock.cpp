// The measurement block: a set's layers with their objects and groups, under a
// format id, the MD5 digest of the rest and the block's size.

#include "core/Md5.h"
#include "measure/objects/MeasurementContext.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureTables.h"
#include "measure/objects/MeasurementHooks.h"
#include "measure/objects/Shape.h"
#include "measure/objects/ShapeRecords.h"
#include "platform/BinaryIo.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <memory>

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

// Bytes a block keeps per group beyond the group's record; never read.
constexpr std::uint32_t kGroupSlack = 3;
// A layer record without its objects and groups: count, visibility, name, group count.
constexpr std::uint32_t kLayerRecordFixed = 136 + 4;
// Counted in UTF-16 units: 64 units are 128 bytes, which with the two 4-byte fields before the
// name make the 136 of kLayerRecordFixed.
constexpr int kLayerNameUnits = 64;

std::uint32_t Le32(const std::uint8_t* p)
{
    return qFromLittleEndian<std::uint32_t>(p);
}

// The digest covers the size field and everything after the head.
void BlockDigest(const std::uint8_t* block, std::uint32_t size, std::uint8_t digest[16])
{
    // Starting at offset 32 leaves out the 16 bytes of the format id and the 16 of the digest
    // itself. The size must be at least 32, or size - 32 wraps; LayerSetParseMsm checks the size
    // before it calls this.
    Md5Context context;
    Md5Init(&context);
    Md5Update(&context, block + 32, size - 32);
    Md5Final(digest, &context);
}

// The positions of a group's members among `objects`; members that are not
// there are left out, so that every written group reads back.
std::vector<std::int32_t> MemberPositions(const ShapeGroup& group, const std::vector<Shape*>& objects)
{
    std::vector<std::int32_t> positions;
    positions.reserve(group.members.size());
    for (const Shape* member : group.members) {
        const auto it = std::find(objects.begin(), objects.end(), member);
        if (it != objects.end())
            positions.push_back(std::int32_t(it - objects.begin()));
    }
    return positions;
}

// Length bytes keep the low 8 bits of a length, and as many characters follow.
std::uint8_t IdLength(const ShapeGroup& group)
{
    // An id of 300 characters gives 300 & 0xFF = 44, so its first 44 are written; one of 256 gives
    // 0 and reads back as no id. The size count and the writer both use this length, so they
    // agree.
    return group.meaobjId ? std::uint8_t(std::strlen(group.meaobjId) & 0xFF) : 0;
}

std::uint8_t NameLength(const ShapeGroup& group)
{
    return std::uint8_t(group.name.size() & 0xFF);
}

// Groups without a member in the layer are skipped. LayerSetGetMsmSize and LayerSetMsmBytes both
// choose through this, which keeps the counted size and the written bytes equal. The pointers lead
// into the layer's own list and last only while those groups stay in it.
std::vector<const ShapeGroup*> WrittenGroups(const CLayer* layer)
{
    std::vector<const ShapeGroup*> written;
    for (const ShapeGroup& group : layer->groups)
        if (!MemberPositions(group, layer->shapes).empty())
            written.push_back(&group);
    return written;
}

// The lower bound comes first because the subtraction is unsigned: a claimed size of 0 would wrap
// to a huge body. Passing this check limits the buffer that the readers allocate to what the file
// really holds.
bool HeadIsUsable(const std::uint8_t* head, std::uint64_t bytesAfterHead, std::uint32_t* size)
{
    *size = Le32(head + 32);
    return *size >= kMsmHeadSize && *size - kMsmHeadSize <= bytesAfterHead;
}

// A block's bytes as read from a file: left uninitialised, as the read fills
// every byte after the head (a cleared buffer would be cleared only to be
// overwritten).
struct ReadBlock
{
    explicit ReadBlock(std::uint32_t size) : bytes(new std::uint8_t[size]), size(size) {}
    std::unique_ptr<std::uint8_t[]> bytes;
    std::uint32_t size;
};

// Puts the head read earlier in front of the body, since LayerSetParseMsm takes the format id,
// digest and size from one contiguous block.
bool ParseRead(LayerSet* set, const std::uint8_t* head, ReadBlock& block)
{
    std::memcpy(block.bytes.get(), head, kMsmHeadSize);
    return LayerSetParseMsm(set, block.bytes.get(), block.size);
}

// Leaves the set empty with no current layer. `reported` is true when an error box was already
// shown for the failing record, so the user does not get a second one.
void FailParse(LayerSet* set, bool reported)
{
    LayerSetClear(set);
    LoadingMsm = false;
    LayerSetClear(set);
    set->currentIndex = -1;
    set->currentLayer = nullptr;
    if (!reported)
        ShowDataErrorBox();
}

} // namespace

// --- Groups ------------------------------------------------------------------------

std::uint32_t ShapeGroupGetSize(const ShapeGroup& group, const std::vector<Shape*>& objects)
{
    // The 6 is the 4-byte member count plus the two length bytes. Two members, no id and the name
    // "Abc" give 6 + 3 + 8 + 0 + 6 = 23, of which ShapeGroupWrite writes 20; the other 3 are zeros
    // at the block's end.
    const std::uint32_t members = std::uint32_t(MemberPositions(group, objects).size());
    return 6 + kGroupSlack + 4 * members + IdLength(group) + 2 * std::uint32_t(NameLength(group));
}

void ShapeGroupWrite(BinaryWriter& out, const ShapeGroup& group, const std::vector<Shape*>& objects)
{
    const std::vector<std::int32_t> positions = MemberPositions(group, objects);
    out.Write<std::uint32_t>(std::uint32_t(positions.size()));
    for (std::int32_t position : positions)
        out.Write<std::int32_t>(position);
    const std::uint8_t idLength = IdLength(group);
    out.Write<std::uint8_t>(idLength);
    out.WriteBytes(group.meaobjId, idLength);
    const std::uint8_t nameLength = NameLength(group);
    out.Write<std::uint8_t>(nameLength);
    out.WriteBytes(group.name.utf16(), qsizetype(nameLength) * 2);
}

// Returns false for two different failures, which callers tell apart by in.Ok(): it is still true
// after a bad position, when the next record can be read, and false when the data ran out. A
// record with no members returns true, and the callers drop such a group themselves.
bool ShapeGroupRead(BinaryReader& in, ShapeGroup& group, const std::vector<Shape*>& objects, int version,
                    const MeasureTableSet& tables)
{
    group.meaobjId = nullptr;
    group.members.clear();
    const std::uint32_t count = in.Get<std::uint32_t>();
    // Widened to 64 bits, as a count of 0x40000001 times 4 would wrap to 4 in 32 bits and pass.
    if (!in.Ok() || std::uint64_t(count) * 4 > std::uint64_t(in.Remaining())) {
        in.Skip(in.Remaining() + 1); // a count beyond the data: the data is cut short
        return false;
    }
    // The whole record is read even past a bad position, so the next one is found.
    bool resolved = true;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::int32_t position = in.Get<std::int32_t>();
        if (position < 0 || std::size_t(position) >= objects.size())
            resolved = false;
        else if (resolved)
            group.members.push_back(objects[std::size_t(position)]);
    }
    const std::uint8_t idLength = in.Get<std::uint8_t>();
    // The group keeps a pointer into the definition's guid, not a copy of the id just read, so the
    // tables must not lose that definition while the group lives.
    if (idLength > 0) {
        const QByteArray id = in.ReadBytes(idLength);
        // A definition that is no longer loaded leaves an ordinary group.
        if (const Meatype* definition = FindMeatype(tables, id.constData()))
            group.meaobjId = definition->guid.c_str();
    }
    if (version >= 10) {
        const std::uint8_t nameLength = in.Get<std::uint8_t>();
        group.name = in.ReadUtf16Fixed(nameLength);
    }
    if (!resolved)
        group.members.clear();
    return in.Ok() && resolved;
}

// --- Layers ------------------------------------------------------------------------

bool CLayer::ReadRecord(BinaryReader& in, int version, bool* reported)
{
    Clear();
    const std::uint32_t count = in.Get<std::uint32_t>();
    visible = in.Get<std::uint32_t>() != 0;
    if (version >= 3) {
        name = in.ReadUtf16Fixed(kLayerNameUnits).left(kShapeNameMax);
    } else {
        // Versions 1 and 2 keep the name as 64 single bytes, not 64 UTF-16 units. The last byte is
        // forced to zero so that a name filling the field still ends inside it.
        char ansi[kLayerNameUnits] = {};
        in.ReadBytes(ansi, sizeof ansi);
        ansi[kLayerNameUnits - 1] = 0;
        name = DecodeAnsiText(ansi, kLayerNameUnits);
    }
    if (version == 1)
        in.Skip(212);
    if (!in.Ok())
        return false;
    // Each object is told of its values at its known place: asking it to find
    // itself would pass over the layer once an object.
    int layerIndex = -1;
    // A layer not yet in the set's list keeps -1, as during LayerSetParseMsm, which appends the
    // layer only once this has succeeded.
    if (set) {
        const auto it = std::find(set->layers.begin(), set->layers.end(), this);
        if (it != set->layers.end())
            layerIndex = int(it - set->layers.begin());
    }
    // Each record takes at least its size and type fields.
    shapes.reserve(std::min<std::size_t>(count, std::size_t(in.Remaining() / 8)));
    // The reservation above is limited by the data left, not by the count alone: a count of
    // 4,000,000,000 with 800 bytes left reserves 100 slots, and this loop then ends at the first
    // record that yields no object.
    for (std::uint32_t i = 0; i < count; ++i) {
        Shape* shape = CreateShapeFromRecord(in, version, this);
        if (!shape) {
            Clear();
            ShowFileErrorBox();
            if (reported)
                *reported = true;
            return false;
        }
        // The object joins the list before it is notified, so its index is size - 1. Its
        // statistics and cached results are emptied first, so that nothing hearing the change
        // meets old ones.
        shapes.push_back(shape);
        shape->finished = true;
        shape->intensity = IntensityStats();
        shape->resultCache.clear();
        shape->NotifyChangeAt(MC_VALUES, layerIndex, int(shapes.size()) - 1);
    }
    // Version 9 is the first with groups in a layer record; reading a count from an older one
    // would take the bytes that follow the layer for it.
    if (version < 9)
        return true;
    const std::uint32_t groupCount = in.Get<std::uint32_t>();
    // With groups A, B and C where B has a bad position, A stays, B shows the one box, and C is
    // read but dropped. Reading must go on, as the next layer starts after the last group.
    bool dropRest = false;
    for (std::uint32_t i = 0; i < groupCount && in.Ok(); ++i) {
        ShapeGroup group;
        const bool read = ShapeGroupRead(in, group, shapes, version, ContextOf(set).tables);
        if (!in.Ok())
            break;
        if (!read && !dropRest) {
            // The layer's later groups are read past but not kept.
            ShowFileErrorBox();
            dropRest = true;
        }
        if (read && !dropRest && !group.members.empty())
            groups.push_back(std::move(group));
    }
    return in.Ok();
}

// --- The block ---------------------------------------------------------------------

int MsmBlockVersion(const std::uint8_t* formatId)
{
    // Row i belongs to version i + 1, which leaves 0 free to mean an unknown id. `formatId` must
    // have 16 readable bytes.
    for (int i = 0; i < 19; ++i)
        if (std::memcmp(formatId, kFormatIds[i], 16) == 0)
            return i + 1;
    return 0;
}

// The head, version, size and digest are checked before the set is touched, so a block refused
// there leaves the old layers in place. A failure after LayerSetClear empties the set instead.
bool LayerSetParseMsm(LayerSet* set, const void* data, std::size_t available)
{
    if (!set || !data)
        return false;
    const auto* block = static_cast<const std::uint8_t*>(data);
    if (available < kMsmHeadSize) {
        ShowDataErrorBox();
        return false;
    }
    const int version = MsmBlockVersion(block);
    if (version == 0) {
        ShowFileErrorBox();
        return false;
    }
    // The size field is the block's own claim; it may not reach past what is there.
    const std::uint32_t size = Le32(block + 32);
    if (size < kMsmHeadSize || size > available) {
        ShowDataErrorBox();
        return false;
    }
    std::uint8_t digest[16];
    BlockDigest(block, size, digest);
    if (std::memcmp(digest, block + 16, 16) != 0) {
        ShowDataErrorBox();
        return false;
    }

    LoadingMsm = true;
    LayerSetClear(set);
    BinaryReader in(QByteArrayView(reinterpret_cast<const char*>(block), qsizetype(size)));
    in.Skip(qsizetype(kMsmHeadSize));
    const std::uint32_t layerCount = in.Get<std::uint32_t>();
    const std::int32_t current = in.Get<std::int32_t>();
    const std::uint32_t storedValue = in.Get<std::uint32_t>();
    double resolution = set->resolution;
    if (version >= 5)
        resolution = in.Get<double>();
    if (!in.Ok() || current < -1) {
        FailParse(set, false);
        return false;
    }
    set->storedValue = storedValue;
    set->resolution = resolution;
    for (std::uint32_t i = 0; i < layerCount; ++i) {
        CLayer* layer = LayerSetNewLayer(set);
        bool reported = false;
        // The layer is not in the set's list yet, so clearing the set in FailParse would not reach
        // it; it is deleted here.
        if (!layer->ReadRecord(in, version, &reported)) {
            delete layer;
            FailParse(set, reported);
            return false;
        }
        set->layers.push_back(layer);
    }
    if (current >= 0 && std::size_t(current) < set->layers.size()) {
        set->currentIndex = current;
        set->currentLayer = set->layers[std::size_t(current)];
    }
    // Lowered before the notification, as changes raise nothing while it is set.
    LoadingMsm = false;
    LayerSetInvalidate(set);
    NotifyMeasurementChange(set, MC_LOADED, set);
    return true;
}

// Only the block itself is read, so on success the file stands right after it. A read error
// returns false without a box, while data that is too short or fails a check shows one.
bool LayerSetReadMsmFile(LayerSet* set, QIODevice* file)
{
    if (!set || !file)
        return false;
    std::uint8_t head[kMsmHeadSize];
    const qint64 got = file->read(reinterpret_cast<char*>(head), qint64(sizeof head));
    if (got < 0)
        return false;
    const qint64 rest = file->size() - file->pos();
    std::uint32_t size = 0;
    if (got != qint64(sizeof head) || rest < 0 || !HeadIsUsable(head, std::uint64_t(rest), &size)) {
        ShowDataErrorBox();
        return false;
    }
    ReadBlock block(size);
    const qint64 body = qint64(size - kMsmHeadSize);
    const qint64 read = body > 0 ? file->read(reinterpret_cast<char*>(block.bytes.get() + kMsmHeadSize), body) : 0;
    if (read < 0)
        return false;
    if (read != body) {
        ShowDataErrorBox();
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
        ShowDataErrorBox();
        return false;
    }
    // The length is found by going to the end and back. If telling or seeking fails, `position` or
    // `length` is negative and the check below refuses the file.
    const long position = std::ftell(stream);
    long length = -1;
    if (position >= 0 && std::fseek(stream, 0, SEEK_END) == 0) {
        length = std::ftell(stream);
        std::fseek(stream, position, SEEK_SET);
    }
    std::uint32_t size = 0;
    if (position < 0 || length < position || !HeadIsUsable(head, std::uint64_t(length - position), &size)) {
        ShowDataErrorBox();
        return false;
    }
    ReadBlock block(size);
    const std::size_t body = size - kMsmHeadSize;
    if (std::fread(block.bytes.get() + kMsmHeadSize, 1, body, stream) != body) {
        ShowDataErrorBox();
        return false;
    }
    return ParseRead(set, head, block);
}

std::uint32_t LayerSetGetMsmSize(const LayerSet* set)
{
    if (!set)
        return 0;
    // kMsmHeaderSize has to cover the head and the 20 bytes of layer count, current index, stored
    // value and resolution. The sum runs in 64 bits so that a total beyond 32 bits is capped, not
    // wrapped; LayerSetMsmBytes then finds a mismatch and returns nothing.
    std::uint64_t size = kMsmHeaderSize;
    for (const CLayer* layer : set->layers) {
        size += kLayerRecordFixed;
        for (const Shape* shape : layer->shapes)
            size += shape->GetSerializedSize();
        for (const ShapeGroup* group : WrittenGroups(layer))
            size += ShapeGroupGetSize(*group, layer->shapes);
    }
    return std::uint32_t(std::min<std::uint64_t>(size, UINT32_MAX));
}

QByteArray LayerSetMsmBytes(const LayerSet* set)
{
    if (!set)
        return {};
    const std::uint32_t size = LayerSetGetMsmSize(set);
    BinaryWriter out;
    out.Reserve(qsizetype(size));
    out.WriteZeros(qsizetype(kMsmHeadSize));
    out.Write<std::uint32_t>(std::uint32_t(set->layers.size()));
    out.Write<std::int32_t>(set->currentIndex);
    out.Write<std::uint32_t>(set->storedValue);
    out.Write<double>(set->resolution);
    std::uint32_t groupCount = 0;
    for (const CLayer* layer : set->layers) {
        out.Write<std::uint32_t>(std::uint32_t(layer->shapes.size()));
        out.Write<std::uint32_t>(layer->visible ? 1 : 0);
        out.WriteUtf16Fixed(layer->name.left(kShapeNameMax), kLayerNameUnits);
        for (const Shape* shape : layer->shapes)
            if (!shape->Write(out, 0, 0))
                return {};
        const std::vector<const ShapeGroup*> groups = WrittenGroups(layer);
        out.Write<std::uint32_t>(std::uint32_t(groups.size()));
        for (const ShapeGroup* group : groups)
            ShapeGroupWrite(out, *group, layer->shapes);
        groupCount += std::uint32_t(groups.size());
    }
    // The slack of all groups stands together after the last layer, so a reader going from group
    // to group never meets it. Two groups, in whichever layers, give 6 zeros.
    out.WriteZeros(qsizetype(kGroupSlack) * groupCount);
    // A record whose size and bytes disagree would make a block no reader finds
    // its way through.
    if (std::uint64_t(out.Size()) != size)
        return {};
    QByteArray block = out.Take();
    auto* bytes = reinterpret_cast<std::uint8_t*>(block.data());
    // The size goes in before the digest is made, since the digest covers it; the format id lies
    // outside the digest.
    qToLittleEndian<std::uint32_t>(size, bytes + 32);
    std::memcpy(bytes, kFormatIds[kMsmWrittenVersion - 1], 16);
    BlockDigest(bytes, size, bytes + 16);
    return block;
}

// `buffer` must hold at least LayerSetGetMsmSize(set) bytes, as its length is not known here. It
// is left untouched when no block could be made.
bool LayerSetWriteMsm(const LayerSet* set, void* buffer)
{
    if (!set || !buffer)
        return false;
    const QByteArray block = LayerSetMsmBytes(set);
    if (block.isEmpty())
        return false;
    std::memcpy(buffer, block.constData(), std::size_t(block.size()));
    return true;
}
