/*
 * Converts column layouts between their stored form, three arrays of 32-bit values for order,
 * visibility and width, and the table the measurement list works with. LoadColumnLayout reads the
 * arrays and passes them to ApplyColumnLayout, which checks the order and fills the slots. In the
 * order, 0 ends the list, 1 to 25 are built-in kinds and a negative entry holds kUserColumnBit
 * with an index into ColtypeTable. Applying a layout sets no titles; RefreshColumnTitles does that
 * from the kinds.
 */
#include "measure/settings/ColumnLayout.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/ScriptDefinitions.h"
#include "platform/Dpi.h"
#include "platform/RegistryFile.h"
#include "platform/WinTypes.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>

namespace {

constexpr int kBuiltInKinds = 26;
constexpr int kFirstUserSlot = 26;
constexpr int kLayoutBytes = kColumnSlots * 4;
// The sizes of the older layouts: 13, 20, 24, 25 and 26 entries.
constexpr int kOlderLayoutSizes[] = {52, 80, 96, 100, 104};

// Slots 7 and 8 start hidden, as do all slots past the thirteenth, which the array leaves at zero.
constexpr ColumnLayoutArray FactoryVisible()
{
    ColumnLayoutArray visible{};
    constexpr int shown[] = {1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1};
    for (int i = 0; i < int(std::size(shown)); ++i)
        visible[std::size_t(i)] = shown[i];
    return visible;
}

// The size the store reports for a value of any type, as the registry would.
int ReportedSize(const RegValue& value)
{
    switch (value.type) {
    case RegValue::Type::Dword: return 4;
    case RegValue::Type::Qword: return 8;
    // Counted as UTF-16 with its closing null: "abc" reports 8.
    case RegValue::Type::String: return int((value.string.size() + 1) * 2);
    case RegValue::Type::Binary: return int(value.binary.size());
    }
    return 0;
}

void CopyInto(ColumnLayoutArray& out, const QByteArray& bytes)
{
    // Whole entries only; slots beyond the stored bytes keep what `out` held, which is how the
    // defaults survive under a short value.
    const int n = std::min(int(bytes.size()), kLayoutBytes) / 4;
    for (int i = 0; i < n; ++i) {
        std::uint32_t v = 0;
        // Assembled low byte first whatever the machine's byte order: 01 02 00 00 gives 513.
        for (int b = 0; b < 4; ++b)
            v |= std::uint32_t(std::uint8_t(bytes[i * 4 + b])) << (8 * b);
        out[std::size_t(i)] = std::int32_t(v);
    }
}

// One layout value: 512 bytes of binary; an older, shorter binary value fills the
// start of the defaults. Returns the size the store reported (512 when absent).
int ReadLayoutValue(const RegistryFile& store, const QString& key, const char* name, ColumnLayoutArray& out,
                    const ColumnLayoutArray& defaults)
{
    out = defaults;
    const std::optional<RegValue> value = store.Value(key, QString::fromLatin1(name));
    // An absent value reports the full size, so LoadColumnLayout does not mistake it for an older
    // layout.
    if (!value)
        return kLayoutBytes;
    const int size = ReportedSize(*value);
    if (value->type == RegValue::Type::Binary && size == kLayoutBytes) {
        CopyInto(out, value->binary);
        return size;
    }
    if (value->type == RegValue::Type::Binary && std::ranges::find(kOlderLayoutSizes, size) != std::end(kOlderLayoutSizes))
        CopyInto(out, value->binary);
    return size;
}

int ClampWidth(int width)
{
    // Both limits grow with the screen: at 144 dpi the standard width is 144 and the widest 768. A
    // stored 0 stands for no width and takes the standard one.
    const int standard = MulDiv(96, ScreenDpiX(), 96);
    const int widest = MulDiv(512, ScreenDpiX(), 96);
    if (width == 0)
        return standard;
    if (width > widest)
        return widest;
    return std::max(width, 16);
}

} // namespace

std::int32_t StoredColumnOrder(const MeasureTableSet& tables, int kind)
{
    // The unsigned comparison sends negative kinds to the lookup too, together with those from 128
    // up. A kind missing from the table gives 0, which reads back as the end of the order.
    if (std::uint32_t(kind) < 128)
        return kind;
    const int index = ColtypeIndexOfKind(tables, kind);
    return index < 0 ? 0 : std::int32_t(kUserColumnBit | std::uint32_t(index));
}

bool ApplyColumnLayout(const MeasureTableSet& tables, MeasureColumnTable& table, const ColumnLayoutArray& order,
                       const ColumnLayoutArray& width,
                       const ColumnLayoutArray& visible)
{
    // The first two slots are fixed, so an order of zeros only is refused here.
    if (order[0] != 0 || order[1] != 1)
        return false;
    // The order is checked before the table is touched. 0, 1, 5, 0, 7 fails for the gap, and 0, 1,
    // 5, 5 for the duplicate.
    std::set<std::int32_t> seen;
    bool ended = false;
    for (int k = 1; k < kColumnSlots; ++k) {
        const std::int32_t entry = order[std::size_t(k)];
        if (entry == 0) {
            ended = true;
            continue;
        }
        if (ended || !seen.insert(entry).second)
            return false;
    }
    // ClampWidth below scales by the screen's resolution, so it has to be known by now.
    EnsureScreenDpi();
    bool passEnded = false;
    for (int k = 0; k < kColumnSlots && !passEnded; ++k) {
        const std::size_t s = std::size_t(k);
        table.visible[s] = visible[s];
        table.width[s] = ClampWidth(width[s]);
        if (k == 0) {
            table.kind[s] = 0;
            continue;
        }
        const std::int32_t entry = order[s];
        if (entry == 0) {
            // The rest keeps what the table held.
            passEnded = true;
        } else if (entry > 0 && entry < kBuiltInKinds) {
            table.kind[s] = entry;
        } else if (entry > 0) {
            return false;
        } else {
            // Without its marker bit the entry is a plain index: 3 names the fourth user type.
            const Coltype* type = ColtypeAt(tables, int(std::uint32_t(entry) & ~kUserColumnBit));
            if (!type)
                return false;
            table.kind[s] = type->kind;
        }
    }
    // Each user type must have a slot, so a layout stored before a type was added is refused.
    // Slots past the end of the order count as well, with the kinds they already held.
    if (tables.ColtypeTable)
        for (const Coltype& type : *tables.ColtypeTable)
            if (std::find(table.kind.begin() + 1, table.kind.end(), type.kind) == table.kind.end())
                return false;
    return true;
}

bool LoadColumnLayout(const MeasureTableSet& tables, const RegistryFile& store, const QString& key,
                      MeasureColumnTable& table)
{
    ColumnLayoutArray order{};
    ColumnLayoutArray visible{};
    ColumnLayoutArray width{};
    // An older order lacks the later kinds, so each empty place takes the kind of its own number:
    // one of 13 entries keeps 0 to 12 and gains 13 to 25. An absent order is not filled in and
    // fails in ApplyColumnLayout.
    if (ReadLayoutValue(store, key, "MeasureListOrder", order, ColumnLayoutArray{}) != kLayoutBytes)
        for (int i = 1; i < kBuiltInKinds; ++i)
            if (order[std::size_t(i)] == 0)
                order[std::size_t(i)] = i;
    ReadLayoutValue(store, key, "MeasureListVisible", visible, FactoryVisible());
    ReadLayoutValue(store, key, "MeasureListWidth", width, ColumnLayoutArray{});
    return ApplyColumnLayout(tables, table, order, width, visible);
}

void RefreshColumnTitles(MeasureTableSet& tables, MeasureColumnTable& table)
{
    for (int slot = 0; slot < kColumnSlots; ++slot) {
        const std::size_t s = std::size_t(slot);
        const int kind = table.kind[s];
        if (kind >= 0 && kind < kBuiltInKinds) {
            // Kind 0 belongs to slot 0; in other slots it marks an unused one, whose title is left
            // alone.
            if (slot == 0 || kind != 0)
                table.title[s] = parlo_string(ColumnKindName(kind));
        } else if (tables.ColtypeTable) {
            for (Coltype& type : *tables.ColtypeTable)
                if (type.kind == kind) {
                    table.title[s] = type.name;
                    // The slot's flag is copied back to the type, where AppendVisibleColumnTypes
                    // reads it.
                    type.visible = table.visible[s] != 0;
                    break;
                }
        }
    }
}

void AppendVisibleColumnTypes(const MeasureTableSet& tables, MeasureColumnTable& table)
{
    if (!tables.ColtypeTable)
        return;
    EnsureScreenDpi();
    // User types follow the built-in slots and overwrite what stood there. Hidden types use up no
    // slot, and those that no longer fit are left out.
    int slot = kFirstUserSlot;
    for (const Coltype& type : *tables.ColtypeTable) {
        if (slot >= kColumnSlots)
            break;
        if (!type.visible)
            continue;
        const std::size_t s = std::size_t(slot++);
        table.kind[s] = type.kind;
        table.title[s] = type.name;
        table.width[s] = MulDiv(96, ScreenDpiX(), 96);
        table.visible[s] = 1;
    }
}

// The reverse of CopyInto, always of full size and low byte first: -2 becomes FE FF FF FF.
QByteArray ColumnLayoutBytes(const ColumnLayoutArray& values)
{
    QByteArray bytes(kLayoutBytes, '\0');
    for (int i = 0; i < kColumnSlots; ++i) {
        const std::uint32_t v = std::uint32_t(values[std::size_t(i)]);
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = char((v >> (8 * b)) & 0xFF);
    }
    return bytes;
}
