/*
 * Keeps the process-wide table of length units and moves its user part to and from a file guarded
 * by a digest. Loading resets the program's own units and frees the other slots, then appends each
 * acceptable user record behind the used run, and last takes the angle unit and the current unit.
 * Records reach the shared table before the digest is checked, so a failed read must be followed
 * by dropping them. Saving writes all slots in order, free ones included, which keeps the size
 * fixed.
 */
#include "measure/units/LengthUnitTable.h"

#include "core/AppDataPath.h"
#include "core/DigestFile.h"
#include "libs/parlo/parlo.h"

#include <algorithm>

namespace {

struct BuiltInUnit
{
    const char* key;
    const char* nameKey;
    double factor;
};

constexpr BuiltInUnit kBuiltInUnits[kBuiltInUnitCount] = {
    {"px", "ids_pixel", -1.0},
    {"m", "ids_m", 1.0},
    {"cm", "ids_cm", 100.0},
    {"mm", "ids_mm", 1000.0},
    {"um", "ids_um", 1000000.0},
    {"nm", "ids_nm", 1000000000.0},
    {"pm", "ids_pm", 1000000000000.0},
    {"in", "ids_in", 39.37007874015748},
    {"mil", "ids_mil", 39370.07874015748},
    {"ang", "ids_ang", 10000000000.0},
};

// Every record of the file is preceded by its format id as 8-bit text with its
// terminating zero byte.
constexpr qsizetype kMarkerSize = 39;
const QByteArrayView kMarker("{D67AA8E2-D559-4B75-9C1B-D03F58D42DE7}", kMarkerSize);
// The older form, with 12 records; still read.
const QByteArrayView kOldMarker("{064E3698-563A-4457-AB34-2A4B85014F4B}", kMarkerSize);

// Two 4-byte flags, an 8-byte factor, then 64 and 16 UTF-16 units of text: 4 + 4 + 8 + 128 + 32 =
// 176.
constexpr qsizetype kRecordSize = 176;
constexpr qsizetype kNameUnits = 64;
constexpr qsizetype kAbbreviationUnits = 16;
constexpr qsizetype kUnitFileSize =
    kLengthUnitSlots * (kMarkerSize + kRecordSize) + 2 * (kMarkerSize + 4) + kDigestSize;
// The records take 24 * (39 + 176) = 5160 bytes, the angle and current unit 2 * (39 + 4) = 86, the
// digest 16. A changed slot count or field width changes the file format and stops the build here.
static_assert(kUnitFileSize == 5262);

constexpr double kSmallestFactor = 1e-36;
constexpr double kLargestFactor = 1e36;

// Names and symbols stay empty here; ResetTable() looks them up. Slots from 10 on keep the
// defaults and so count as free.
LengthUnitSlots BuiltInTable()
{
    LengthUnitSlots table;
    for (int i = 0; i < kBuiltInUnitCount; ++i) {
        LengthUnit& unit = table[std::size_t(i)];
        unit.system = 1;
        unit.used = 1;
        unit.factor = kBuiltInUnits[i].factor;
        unit.key = QLatin1String(kBuiltInUnits[i].key);
    }
    return table;
}

// The program's units take their texts; every other slot becomes free.
void ResetTable()
{
    for (int i = 0; i < kLengthUnitSlots; ++i) {
        LengthUnit& unit = LengthUnitTable[std::size_t(i)];
        if (unit.system == 1 && i < kBuiltInUnitCount) {
            unit.name = parlo_string(QLatin1String(kBuiltInUnits[i].nameKey));
            // The text key is built from the unit's key, "ids_abbrmm" for the millimetre.
            const QString symbol = parlo_string(QStringLiteral("ids_abbr%1").arg(unit.key));
            unit.abbreviation = symbol.isEmpty() ? unit.key : symbol;
        } else {
            unit = LengthUnit{};
        }
    }
}

int FirstFreeSlot()
{
    return DefinedUnitCount();
}

// One record of the file: accepted only as a user unit with a name and a sensible
// factor, into the first free slot.
void AcceptRecord(const QByteArray& record)
{
    // The fields are read in the order UnitFileBytes() writes them. The program's own units are in
    // the file too, but their system flag of 1 fails the test below, so they stay as ResetTable()
    // left them.
    BinaryReader reader(record);
    const auto system = reader.Get<std::int32_t>();
    const auto used = reader.Get<std::int32_t>();
    const auto factor = reader.Get<double>();
    const QString name = reader.ReadUtf16Fixed(kNameUnits).left(kUnitNameLength);
    const QString abbreviation = reader.ReadUtf16Fixed(kAbbreviationUnits).left(kUnitAbbreviationLength);
    // Written so that a NaN factor fails too.
    if (used == 0 || system != 0 || !(factor >= kSmallestFactor && factor <= kLargestFactor) || name.isEmpty())
        return;
    // After a reset the first user unit lands in slot 10; once all 24 are taken, further records
    // are passed over without failing the read.
    const int slot = FirstFreeSlot();
    if (slot >= kLengthUnitSlots)
        return;
    LengthUnit& unit = LengthUnitTable[std::size_t(slot)];
    unit.system = 0;
    unit.used = 1;
    unit.factor = factor;
    unit.name = name;
    unit.abbreviation = abbreviation;
    unit.key = abbreviation;
}

// On false some units may already be in the table and the angle and current unit already changed;
// the caller undoes this with DropUserUnits().
bool ReadUnitFile(QByteArrayView bytes)
{
    if (bytes.size() < kMarkerSize)
        return false;
    // The first marker decides the form of the whole file: every later one has to match it.
    const bool old = bytes.first(kMarkerSize) == kOldMarker;
    const QByteArrayView marker = old ? kOldMarker : kMarker;
    const int count = old ? 12 : kLengthUnitSlots;

    DigestReader reader(bytes);
    for (int i = 0; i < count; ++i) {
        QByteArray record(kRecordSize, '\0');
        if (!reader.ExpectPlain(marker) || !reader.ReadBytes(record.data(), kRecordSize))
            return false;
        AcceptRecord(record);
    }
    std::int32_t angle = 0;
    std::int32_t current = 0;
    if (!reader.ExpectPlain(marker) || !reader.Read(angle) || !reader.ExpectPlain(marker) || !reader.Read(current))
        return false;
    AngleUnit = std::clamp(angle, 0, 2);
    CurrentLengthUnit = current;
    if (!reader.VerifyDigest())
        return false;
    // The upper bound is known only after the records are in: with 12 units defined, a stored 20
    // becomes 11.
    CurrentLengthUnit = std::clamp(CurrentLengthUnit, 0, DefinedUnitCount() - 1);
    return true;
}

void DropUserUnits()
{
    for (LengthUnit& unit : LengthUnitTable)
        if (unit.system == 0)
            unit = LengthUnit{0, 0, 0.0, {}, {}, {}};
    AngleUnit = 1;
    CurrentLengthUnit = 0;
}

} // namespace

LengthUnitSlots LengthUnitTable = BuiltInTable();
int CurrentLengthUnit = 0;
int AngleUnit = 1;

int DefinedUnitCount()
{
    for (int i = 0; i < kLengthUnitSlots; ++i)
        if (LengthUnitTable[std::size_t(i)].used == 0)
            return i;
    return kLengthUnitSlots;
}

void LoadLengthUnits()
{
    QString path;
    if (!GetAppDataFilePath(path, QStringLiteral(".unit"))) {
        ResetTable();
        return;
    }
    LoadLengthUnits(path);
}

void LoadLengthUnits(const QString& path)
{
    // Frees the user slots first, so that loading again does not append the same units a second
    // time.
    ResetTable();
    QByteArray bytes;
    if (!ReadSideFile(path, kUnitFileSize, bytes))
        return;
    if (!ReadUnitFile(bytes))
        DropUserUnits();
}

QByteArray UnitFileBytes()
{
    DigestWriter writer;
    for (const LengthUnit& unit : LengthUnitTable) {
        writer.WritePlain(kMarker);
        // The record is built whole first: the digest covers it as one piece.
        BinaryWriter record;
        record.Write(unit.system);
        record.Write(unit.used);
        record.Write(unit.factor);
        record.WriteUtf16Fixed(unit.name.left(kUnitNameLength), kNameUnits);
        // The key, not the translated symbol: the next run may speak another language.
        record.WriteUtf16Fixed(unit.key.left(kUnitAbbreviationLength), kAbbreviationUnits);
        writer.WriteBytes(record.Data().constData(), record.Size());
    }
    writer.WritePlain(kMarker);
    writer.Write(std::int32_t(AngleUnit));
    writer.WritePlain(kMarker);
    writer.Write(std::int32_t(CurrentLengthUnit));
    return writer.Finish();
}

bool WriteUnitFileTo(const QString& path)
{
    return WriteSideFile(path, UnitFileBytes(), SaveMode::OwnerOnly);
}
