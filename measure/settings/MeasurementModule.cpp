/*
 * Brings the measurement settings from the user's store into the running program and writes them
 * back at exit. Start-up lays down factory values first and then puts stored ones over them, so a
 * missing or unusable value simply leaves the default. The column layout comes after the tables,
 * since user columns depend on them. Saving covers object defaults, general options and column
 * layout, and is skipped when start-up found the store read-only. The free functions read and
 * write single values under the same settings key, and the cursor class keeps the tools' pictures.
 */
#include "measure/settings/MeasurementModule.h"

#include "measure/objects/LabelFonts.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasureTables.h"
#include "measure/objects/MeasurementContext.h"
#include "measure/objects/Shape.h"
#include "measure/settings/ColumnLayout.h"
#include "measure/settings/MeasureTableFiles.h"
#include "measure/settings/ObjectDefaultsStore.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/Dpi.h"
#include "platform/ProfileStore.h"
#include "platform/RegistryFile.h"
#include "platform/WinTypes.h"
#include "ui/SvgResource.h"

#include <QCursor>
#include <QPixmap>

#include <QWidget>

#include <map>
#include <optional>
#include <utility>

MeasurementModule::MeasurementModule(MeasurementContext& context) : m_context(context), m_reports(context.columns)
{
    // Comes first because the cursors loaded at the end are sized by DpiScaleX.
    EnsureScreenDpi();
    m_context.ResetDefaults();
    // The prefixes are read even from a store that cannot be written.
    m_context.prefixes.Load(AppUserStore(), MeasureSettingsKey());
    // The store is a file: its keys open as long as it can be written, and a
    // missing key reads as empty, which leaves every default. A store that cannot
    // be written (read-only) leaves the module without settings, tables and tool
    // cursors, and the saver without a key.
    m_keyOpen = !AppUserStore().IsReadOnly();
    if (!m_keyOpen)
        return;
    LoadMeasurementSettings(m_context);
    LoadMeasurementTables(m_context.tables, m_context.columns);
    m_cursors.Load();
}

void LoadMeasurementSettings(MeasurementContext& context)
{
    const RegistryFile& store = AppUserStore();
    LoadGeneralMeasureSettings(store, MeasureSettingsKey());
    LoadObjectDefaults(store, MeasureSettingsKey(), context.defaults);
}

void LoadMeasurementTables(MeasureTableSet& tables, MeasureColumnTable& columns)
{
    LoadLengthUnits();
    // Script objects point into the other tables: they go first when the tables
    // are read again.
    DeleteLuaobjList(std::exchange(tables.LuaobjTable, nullptr));
    LoadMeatypes(tables);
    LoadColtypes(tables);
    LoadRowtypes(tables);
    LoadLuaobjs(tables);
    LoadColumnPresets(tables);

    // Done before the stored layout is tried, so that without a valid one the visible user columns
    // still appear behind the built-in ones.
    AppendVisibleColumnTypes(tables, columns);
    // The stored layout is read into a copy, so a load that fails partway leaves the live columns
    // untouched.
    MeasureColumnTable copy = columns;
    if (LoadColumnLayout(tables, AppUserStore(), MeasureSettingsKey(), copy))
        columns = copy;
    // Last, because a title belongs to the kind a slot finally holds, and the stored layout may
    // have moved the kinds.
    RefreshColumnTitles(tables, columns);
}

void MeasurementModule::SaveSettings() const
{
    // With the key closed the stored settings were never loaded, so the context holds factory
    // values that must not replace the user's own.
    if (!m_keyOpen)
        return;
    RegistryFile& store = AppUserStore();
    const QString key = MeasureSettingsKey();
    // One write of the store's file for all of it.
    RegistryFile::DeferWrites defer(store);
    SaveObjectDefaults(store, key, m_context.defaults);
    const MeasureSettings& s = MeasureOptions();
    // Stores flags and numbers alike as DWORD, the one type ReadMeasureRegDword accepts.
    const auto dword = [&](const char* name, std::uint32_t value) {
        store.SetValue(key, QString::fromLatin1(name), RegValue::FromDword(value));
    };
    dword("Decimal", std::uint32_t(s.decimals));
    dword("DrawSize_Unit", s.showUnit ? 1 : 0);
    dword("DrawSize_Space", s.unitSpace ? 1 : 0);
    dword("ShowAllAngle", s.showAllAngle ? 1 : 0);
    dword("Label_FontSize", std::uint32_t(s.labelFontSize));
    dword("Label_Color", s.labelColor);
    dword("Auto_Name", s.autoName ? 1 : 0);
    dword("Cursor", std::uint32_t(s.cursor));

    const MeasureColumnTable& columns = m_context.columns;
    // Starts zeroed and is filled from slot 1, so entry 0 is stored as 0. The visible and width
    // blocks below do include slot 0.
    ColumnLayoutArray order{};
    for (int slot = 1; slot < kColumnSlots; ++slot)
        order[std::size_t(slot)] = StoredColumnOrder(m_context.tables, columns.kind[std::size_t(slot)]);
    // The three blocks are parallel arrays indexed by slot, so they have to be written together; a
    // new order with old widths would mix up columns.
    store.SetValue(key, QStringLiteral("MeasureListOrder"), RegValue::FromBinary(ColumnLayoutBytes(order)));
    store.SetValue(key, QStringLiteral("MeasureListVisible"), RegValue::FromBinary(ColumnLayoutBytes(columns.visible)));
    store.SetValue(key, QStringLiteral("MeasureListWidth"), RegValue::FromBinary(ColumnLayoutBytes(columns.width)));
}

int ExchangeCursorStyle(const int* newStyle)
{
    // Read before the change, so a caller that sets a style gets the previous one back and can
    // restore it. Null only asks.
    const int current = MeasureOptions().cursor;
    if (newStyle)
        MeasureOptions().cursor = *newStyle;
    return current;
}

void RedrawAllLayerSets()
{
    for (LayerSet* set : LayerSetList()) {
        // Set also for a set without a window. With one, update() merely schedules a paint, so the
        // flag is already in place when painting starts.
        set->redraw = true;
        if (set->ownerWindow)
            set->ownerWindow->update();
    }
}

void SetMeasureRegString(const QString& name, const QString& text)
{
    AppUserStore().SetValue(MeasureSettingsKey(), name, RegValue::FromString(text));
}

namespace {
std::optional<RegValue> StoredValue(const QString& name)
{
    return AppUserStore().Value(MeasureSettingsKey(), name);
}
} // namespace

bool ReadMeasureRegDword(const QString& name, std::uint32_t& out, std::uint32_t defaultValue)
{
    // Assigned before the lookup, so out is usable whatever the result; the result only tells
    // whether the value came from the store.
    out = defaultValue;
    const std::optional<RegValue> value = StoredValue(name);
    if (!value || value->type != RegValue::Type::Dword)
        return false;
    out = value->dword;
    return true;
}

bool ReadMeasureRegQword(const QString& name, std::uint64_t& out, std::uint64_t defaultValue)
{
    out = defaultValue;
    const std::optional<RegValue> value = StoredValue(name);
    if (!value || value->type != RegValue::Type::Qword)
        return false;
    out = value->qword;
    return true;
}

void ReadMeasureRegBool(const QString& name, bool& inOut)
{
    // The current value serves as the default, so an absent entry changes nothing. Any number but
    // 0 counts as true.
    std::uint32_t value = 0;
    if (ReadMeasureRegDword(name, value, inOut ? 1 : 0))
        inOut = value != 0;
}

void ReadMeasureRegPenStyle(const QString& name, std::uint32_t& out, std::uint32_t defaultValue)
{
    std::uint32_t value = 0;
    // Only styles 0 to 4 are accepted: a stored 5 gives the default, which is not checked itself.
    out = ReadMeasureRegDword(name, value, defaultValue) && value <= 4 ? value : defaultValue;
}

void ReadMeasureRegString(const QString& name, QString& out, int maxUnits, const QString& defaultValue)
{
    const std::optional<RegValue> value = StoredValue(name);
    // Strictly less, to leave room for the terminator: with maxUnits 32, a text of 31 UTF-16 units
    // passes and one of 32 does not.
    const bool usable = value && value->type == RegValue::Type::String && !value->string.isEmpty()
                        && value->string.size() < maxUnits;
    out = usable ? value->string : defaultValue;
}

int ReadMeasureRegBinary(const QString& name, QByteArray& out, int size, const QByteArray& defaultBlock)
{
    // Makes out exactly size bytes on every path; a default block of another length is replaced by
    // zeros.
    out = defaultBlock.size() == size ? defaultBlock : QByteArray(size, '\0');
    const std::optional<RegValue> value = StoredValue(name);
    if (!value)
        return size;
    // The block is copied only on an exact match, yet the stored size is returned either way. With
    // size 512 and 256 bytes stored, out keeps the default and the result is 256.
    if (value->type == RegValue::Type::Binary && value->binary.size() == size)
        out = value->binary;
    switch (value->type) {
    case RegValue::Type::Dword: return 4;
    case RegValue::Type::Qword: return 8;
    // Two bytes for each UTF-16 unit plus the terminator: "abc" counts as 8.
    case RegValue::Type::String: return int((value->string.size() + 1) * 2);
    case RegValue::Type::Binary: return int(value->binary.size());
    }
    return size;
}

// Needs a running QGuiApplication, as QPixmap and QCursor do.
void MeasurementCursors::Load()
{
    // Drawn at 32 x 32: the drawing cursors' hot spot is the cross's centre, the
    // label cursor's the tip of its arrow.
    struct OwnCursor
    {
        int id;
        int hotX, hotY;
    };
    // Hot spots are given on the 32-pixel grid and scaled with the picture below: at 48 pixels, 16
    // becomes 24 and 1 stays 1 by integer division.
    constexpr OwnCursor own[] = {{536, 1, 1}, {555, 16, 16}, {273, 16, 16}, {272, 16, 16}};
    constexpr int kSize = 32;
    const int size = DpiScaleX(kSize);
    for (const OwnCursor& c : own) {
        const QImage picture = RenderSvgFile(QStringLiteral(":/cursors/%1.svg").arg(c.id), size, size);
        // A picture that cannot be rendered gets the arrow, so each listed id still has an entry.
        m_cursors[c.id] = picture.isNull()
                              ? QCursor(Qt::ArrowCursor)
                              : QCursor(QPixmap::fromImage(picture), c.hotX * size / kSize, c.hotY * size / kSize);
    }
}

const QCursor& MeasurementCursors::Cursor(int id) const
{
    // Static because a reference to it is returned, and local so that it is built on first use,
    // not before the application object exists.
    static const QCursor arrow(Qt::ArrowCursor);
    const auto it = m_cursors.find(id);
    return it != m_cursors.end() ? it->second : arrow;
}

