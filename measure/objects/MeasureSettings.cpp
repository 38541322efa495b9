/*
 * Turns values of the registry store into measurement options and object name prefixes, falling
 * back to built-in values where the store has nothing usable. The small readers write to their
 * target only when they find a DWORD, so the loader puts the defaults in place first and lets the
 * store override them. The options live in one shared object that MeasureOptions() hands out by
 * reference, so a reload changes them for whoever holds that reference. Label titles go through
 * parlo_string, while prefixes are fixed text that is not translated.
 */
#include "measure/objects/MeasureSettings.h"

#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "platform/RegistryFile.h"
#include "platform/WinTypes.h"

#include <QApplication>
#include <QFont>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

// The index is the label item number, so reordering the keys would give items the wrong titles.
// LabelItemTitle takes its upper bound from the array's size.
constexpr const char16_t* kPropertyTitleKeys[23] = {
    u"ids_none",       u"ids_coordinates",      u"ids_sheet5",      u"ids_perimeter",     u"ids_sheet9",
    u"ids_labelaxis",  u"ids_radius",           u"ids_sheet3",      u"ids_angle",         u"ids_sheet4",
    u"ids_labelwidthheight", u"ids_name",       u"ids_ecce",        u"ids_seglength",     u"ids_ttllength",
    u"ids_avglength",  u"ids_pdegree",          u"ids_hollowness",  u"ids_fratio",        u"ids_meanintensity",
    u"ids_segdistance", u"ids_ttldistance",     u"ids_avgdistance",
};

// Index 0 is a filler that lets categories 1 to 26 index the table directly. A prefix does not
// identify its category: L stands at 3, 18 and 24.
constexpr const char16_t* kDefaultPrefixes[27] = {
    u"",   u"Pt", u"A",  u"L",  u"R",  u"E",  u"Py", u"P",  u"V",  u"C",  u"Ar", u"An", u"Tc", u"Cv",
    u"Pd", u"Ch", u"Ph", u"Fr", u"L",  u"P",  u"P",  u"A",  u"Cv", u"Py", u"L",  u"P",  u"V",
};

// The registry reader's room for a prefix: 20 bytes, the terminator included.
constexpr int kPrefixRoom = 9;

// A DWORD value, or nothing when absent or of another type.
std::optional<std::uint32_t> ReadDword(const RegistryFile& store, const QString& key, const QString& name)
{
    const std::optional<RegValue> value = store.Value(key, name);
    if (!value || value->type != RegValue::Type::Dword)
        return std::nullopt;
    return value->dword;
}

void ReadBool(const RegistryFile& store, const QString& key, const char* name, bool& out)
{
    if (const auto v = ReadDword(store, key, QString::fromLatin1(name)))
        out = *v != 0;
}

// The DWORD's bits are taken as a signed number, so 0xFFFFFFFF arrives as -1; bringing it into
// range is left to the caller.
void ReadInt(const RegistryFile& store, const QString& key, const char* name, int& out)
{
    if (const auto v = ReadDword(store, key, QString::fromLatin1(name)))
        out = int(std::int32_t(*v));
}

} // namespace

QString MeasureSettingsKey()
{
    return QStringLiteral("plinary");
}

MeasureSettings& MeasureOptions()
{
    static MeasureSettings settings;
    return settings;
}

// Works in pixels first and then converts back to points, because a font may carry either size. At
// 96 dpi a 9 point font gives 12 pixels, then 9 points again, and 9 * 125 / 100 is rounded to 11.
int DefaultLabelFontSize()
{
    // Qt's menu font stands for the system's menu font.
    const QFont font = qApp ? QApplication::font("QMenu") : QFont();
    EnsureScreenDpi();
    const int dpiY = ScreenDpiY();
    int height = font.pixelSize();
    if (height <= 0)
        height = MulDiv(std::max(font.pointSize(), 1), dpiY, 72);
    const int points = std::abs(MulDiv(height, 72, dpiY));
    return MulDiv(points, 125, 100);
}

void LoadGeneralMeasureSettings(const RegistryFile& store, const QString& key)
{
    MeasureSettings& s = MeasureOptions();
    const QChar separator = s.decimalSeparator;
    // This wipes the whole object, including the separator, which the store does not hold; hence
    // the copy taken before and put back after.
    s = MeasureSettings();
    s.decimalSeparator = separator;
    s.labelFontSize = DefaultLabelFontSize();
    if (!store.KeyExists(key))
        return;
    ReadBool(store, key, "HideMoving", s.hideMoving);
    ReadBool(store, key, "ShowSubobj", s.showSubobj);
    ReadBool(store, key, "StaCount", s.staCount);
    ReadBool(store, key, "StaMean", s.staMean);
    ReadBool(store, key, "StaPopulation", s.staPopulation);
    ReadBool(store, key, "StaMax", s.staMax);
    ReadBool(store, key, "StaMin", s.staMin);
    ReadBool(store, key, "StaSample", s.staSample);
    ReadInt(store, key, "Decimal", s.decimals);
    // Stored numbers are not checked on reading, so a stored 9 ends up as 6 and a stored -1 as 0.
    s.decimals = std::clamp(s.decimals, 0, 6);
    ReadBool(store, key, "DrawSize_Unit", s.showUnit);
    ReadBool(store, key, "DrawSize_Space", s.unitSpace);
    ReadBool(store, key, "ShowAllAngle", s.showAllAngle);
    ReadInt(store, key, "Label_FontSize", s.labelFontSize);
    s.labelFontSize = std::clamp(s.labelFontSize, 4, 144);
    if (const auto v = ReadDword(store, key, QStringLiteral("Label_Color")))
        s.labelColor = *v;
    ReadBool(store, key, "Auto_Name", s.autoName);
    ReadInt(store, key, "Cursor", s.cursor);
    s.cursor = std::clamp(s.cursor, 0, 3);
}

QString LabelItemTitle(int item)
{
    if (item < 0 || item >= int(std::size(kPropertyTitleKeys)))
        return QString();
    return parlo_string(QString::fromUtf16(kPropertyTitleKeys[item]));
}

QString DefaultObjectNamePrefix(int slot)
{
    if (slot < 0 || slot > 26)
        return QString();
    return QString::fromUtf16(kDefaultPrefixes[slot]);
}

ObjectNamePrefixes::ObjectNamePrefixes()
{
    for (int n = 1; n <= 26; ++n)
        m_prefixes[std::size_t(n)] = DefaultObjectNamePrefix(n);
}

// Slots without a usable stored string go back to the built-in prefix, so a prefix given earlier
// through Set does not survive a load.
void ObjectNamePrefixes::Load(const RegistryFile& store, const QString& key)
{
    for (int n = 1; n <= 26; ++n) {
        const std::optional<RegValue> value = store.Value(key, QStringLiteral("NamePrefix%1").arg(n));
        const bool usable = value && value->type == RegValue::Type::String && !value->string.isEmpty()
                            && value->string.size() <= kPrefixRoom;
        m_prefixes[std::size_t(n)] = usable ? value->string : DefaultObjectNamePrefix(n);
    }
}

// The reference points into this object, or to a shared empty string for other slots, so a later
// Set or Load changes what the caller sees.
const QString& ObjectNamePrefixes::Get(int slot) const
{
    static const QString empty;
    return slot >= 1 && slot <= 26 ? m_prefixes[std::size_t(slot)] : empty;
}

void ObjectNamePrefixes::Set(int slot, const QString& prefix)
{
    if (slot >= 1 && slot <= 26)
        m_prefixes[std::size_t(slot)] = prefix;
}
