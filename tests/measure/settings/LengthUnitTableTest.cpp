// The length-unit table: the program's units, the user's ".unit" file read in both
// its forms and written back, and the rules that keep a damaged file from counting.

#include "measure/units/LengthUnitTable.h"

#include "libs/parlo/parlo.h"
#include "tests/measure/settings/UnitFileFixture.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <limits>

namespace {

// Feeds byte images of the unit file to the loader and checks the global table of 24 slots: ten
// program units first, then the user's, then free ones. Load writes the bytes to a temporary
// folder and reads them through LoadLengthUnits; UnitFileBytes gives the image for the way back.
// In the current form, 24 blocks of a 39-byte marker and a 176-byte record are followed by a
// marker and the angle unit, a marker and the current unit, and an MD5 digest, 5262 bytes in
// total.
class LengthUnitTableTest : public testing::Test
{
protected:
    LengthUnitTableTest() { parlo_init(SourceDir() + "/res/parlo", "en"); }

    QString Write(const QByteArray& bytes) const
    {
        const QString path = m_dir.filePath("norvane.unit");
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
        return path;
    }
    // Loads the file with another current and angle unit set first, as a run that
    // changed them before would have.
    void Load(const QByteArray& bytes)
    {
        // Neither value is what a damaged file leaves behind, which is 0 for the current unit and
        // 1 for the angle unit, so a loader that left them alone would be noticed.
        CurrentLengthUnit = 5;
        AngleUnit = 0;
        LoadLengthUnits(Write(bytes));
    }
    // Relies on the used slots lying together from index 0, so that the count is also the end of
    // the range.
    QStringList Names() const
    {
        QStringList names;
        for (int i = 0; i < DefinedUnitCount(); ++i)
            names << LengthUnitTable[std::size_t(i)].name;
        return names;
    }

    QTemporaryDir m_dir;
};

// The fields are the system flag, the used flag, the factor, name and abbreviation. Factors are
// units per metre: a furlong is 201.168 m, so 1 / 201.168 gives 0.00497.
const UnitRecord kFurlong{0, 1, 0.004970969537898672, "Furlong", "fur"};
const UnitRecord kLightYear{0, 1, 1.0570008340246154e-16, "Light year", "ly"};

TEST_F(LengthUnitTableTest, WithoutAFileTheProgramsUnitsStand)
{
    CurrentLengthUnit = 0;
    AngleUnit = 1;
    LoadLengthUnits(m_dir.filePath("none.unit"));
    EXPECT_EQ(DefinedUnitCount(), 10);
    EXPECT_EQ(CurrentLengthUnit, 0);
    EXPECT_EQ(AngleUnit, 1);
    EXPECT_EQ(Names(), QStringList({"Pixel", "Meter", "Centimeter", "Millimeter", "Micrometer", "Nanometer",
                                    "Picometer", "Inch", "Mil", "Angstrom"}));
    const LengthUnit& um = LengthUnitTable[4];
    EXPECT_EQ(um.abbreviation, QStringLiteral("µm"));
    EXPECT_EQ(um.key, "um");
    EXPECT_EQ(um.factor, 1e6);
    EXPECT_EQ(LengthUnitTable[0].factor, -1.0) << "the pixel has no metric factor";
    // Mils per metre: 1000 / 0.0254.
    EXPECT_EQ(LengthUnitTable[8].factor, 39370.07874015748);

    // A second pair of values, since 0 and 1 above are also what a damaged file resets to and
    // would not tell the two cases apart.
    CurrentLengthUnit = 3;
    AngleUnit = 0;
    LoadLengthUnits(m_dir.filePath("none.unit"));
    EXPECT_EQ(CurrentLengthUnit, 3) << "a missing file is no damaged one";
    EXPECT_EQ(AngleUnit, 0);
}

TEST_F(LengthUnitTableTest, AnEmptySymbolTextShowsTheUnitsKey)
{
    QTemporaryDir texts;
    QFile en(texts.filePath("en.txt"));
    ASSERT_TRUE(en.open(QIODevice::WriteOnly));
    // The micrometre has a name here but no symbol text, so its key "um" is shown; the millimetre
    // has a symbol text, "MM", which wins over its key.
    en.write("[language]\ncode = en\nname = English\n\n[strings]\nids_um = Micrometer\nids_abbrmm = MM\n");
    // Closed before parlo_init so that the text is on disk when the folder is read.
    en.close();
    parlo_init(texts.path(), "en");
    LoadLengthUnits(m_dir.filePath("none.unit"));
    EXPECT_EQ(LengthUnitTable[4].abbreviation, "um");
    EXPECT_EQ(LengthUnitTable[4].name, "Micrometer");
    EXPECT_EQ(LengthUnitTable[3].abbreviation, "MM");
}

TEST_F(LengthUnitTableTest, UserUnitsLoadWithTheirCurrentAndAngleUnits)
{
    // The stored current unit is an index into the table, not into the file's records: the pixel
    // record is skipped, so the furlong lands at 10 and the light year at 11.
    Load(UnitFile({{1, 1, -1.0, "Pixel", "px"}, kFurlong, kLightYear}, 2, 11));
    ASSERT_EQ(DefinedUnitCount(), 12);
    EXPECT_EQ(LengthUnitTable[10].name, "Furlong");
    EXPECT_EQ(LengthUnitTable[10].abbreviation, "fur");
    EXPECT_EQ(LengthUnitTable[10].key, "fur");
    EXPECT_EQ(LengthUnitTable[10].factor, kFurlong.factor);
    EXPECT_EQ(LengthUnitTable[10].system, 0);
    EXPECT_EQ(LengthUnitTable[11].name, "Light year");
    EXPECT_EQ(CurrentLengthUnit, 11);
    EXPECT_EQ(AngleUnit, 2);
    EXPECT_EQ(LengthUnitTable[0].name, "Pixel") << "a stored program unit is skipped, not taken twice";

    SCOPED_TRACE("the older form: 12 records under its own id, 2682 bytes");
    // 12 blocks of 215 bytes are 2580; two markers, two 4-byte values and the 16-byte digest add
    // 102. The two units change places so that leftovers of the first load would show.
    const QByteArray old = UnitFile({kLightYear, kFurlong}, 0, 10, 12, kOldUnitMarker);
    ASSERT_EQ(old.size(), 2682);
    Load(old);
    EXPECT_EQ(Names().mid(10), QStringList({"Light year", "Furlong"}));
    EXPECT_EQ(CurrentLengthUnit, 10);
    EXPECT_EQ(AngleUnit, 0);
}

// Any damage drops every user unit and resets the pixel and degrees, even when
// the records were read before the damage showed.
TEST_F(LengthUnitTableTest, ADamagedFileLeavesTheProgramsUnitsOnly)
{
    const QByteArray good = UnitFile({kFurlong, kLightYear}, 0, 11);
    struct Row
    {
        const char* what;
        QByteArray bytes;
    };
    // Flips the lowest bit of one byte in a copy; the length and the other bytes stay right.
    const auto changed = [&](qsizetype at) {
        QByteArray bytes = good;
        bytes[at] = char(bytes[at] ^ 0x01);
        return bytes;
    };
    // The offsets follow from 215 bytes a block: 215 * 3 is the marker of the fourth record, 5160
    // the end of the blocks, 5199 the angle unit, 5203 the last marker, 5242 the current unit and
    // 5261 the digest's last byte. Markers are outside the digest, so they have to be compared
    // themselves.
    const Row rows[] = {
        {"a byte of a record", changed(39 + 20)},
        {"a byte of a later, free record", changed(215 * 20 + 39 + 4)},
        {"the angle unit", changed(5199)},
        {"the current unit", changed(5242)},
        {"the digest", changed(5261)},
        {"a record marker", changed(215 * 3)},
        {"the last marker", changed(5203)},
        {"cut short", good.left(5261)},
        {"shorter than one marker", good.left(38)},
        {"empty", {}},
        {"an unknown id", QByteArray(good).replace(1, 8, "00000000")},
        {"the older id with the current count", QByteArray(good).replace(0, 39, kOldUnitMarker)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Load(row.bytes);
        EXPECT_EQ(DefinedUnitCount(), 10);
        EXPECT_EQ(CurrentLengthUnit, 0);
        EXPECT_EQ(AngleUnit, 1);
        EXPECT_EQ(LengthUnitTable[10].name, "");
        // The slot is free again, not just left out of the count.
        EXPECT_EQ(LengthUnitTable[10].used, 0);
    }
}

TEST_F(LengthUnitTableTest, StoredIndicesAreClamped)
{
    struct Row
    {
        std::int32_t angle, current;
        int wantAngle, wantCurrent;
    };
    // The angle unit is held within 0 to 2, the current unit within 0 and the last defined unit.
    // With two user units that is 11, so 12, one too far, becomes 11.
    const Row rows[] = {{7, 30, 2, 11}, {-3, -4, 0, 0}, {1, 11, 1, 11}, {2, 12, 2, 11}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "angle " << row.angle << " current " << row.current);
        Load(UnitFile({kFurlong, kLightYear}, row.angle, row.current));
        ASSERT_EQ(DefinedUnitCount(), 12);
        EXPECT_EQ(AngleUnit, row.wantAngle);
        EXPECT_EQ(CurrentLengthUnit, row.wantCurrent);
    }
}

TEST_F(LengthUnitTableTest, RecordsThatAreNoUserUnitAreSkipped)
{
    const QString full(64, u'x');
    // Skipped are an empty name, a factor of zero, NaN or beyond 1e36 or below 1e-36, a program
    // unit and an unused record. The two limits themselves pass. The kept units close up, so four
    // of eleven fill slots 10 to 13.
    Load(UnitFile({{0, 1, 2.0, "", "e"},
                   {0, 1, 0.0, "Zero", "z"},
                   kFurlong,
                   {0, 1, 1e40, "Huge", "h"},
                   {0, 1, 1e-37, "Tiny", "t"},
                   {1, 1, 5.0, "System", "s"},
                   {0, 0, 5.0, "Unused", "u"},
                   {0, 1, std::numeric_limits<double>::quiet_NaN(), "NaN", "n"},
                   {0, 1, 1e36, "Largest", "L"},
                   {0, 1, 1e-36, "Smallest", "S"},
                   {0, 1, 3.0, full, "abcdefghijklmnop"}},
                  1, 13));
    EXPECT_EQ(Names().mid(10), QStringList({"Furlong", "Largest", "Smallest", QString(63, u'x')}));
    EXPECT_EQ(LengthUnitTable[13].abbreviation, "abcdefghijklmno") << "15 characters at most";
    EXPECT_EQ(CurrentLengthUnit, 13);
}

TEST_F(LengthUnitTableTest, FourteenUserUnitsFillTheTableAndMoreAreDropped)
{
    std::vector<UnitRecord> records;
    for (int i = 0; i < 20; ++i)
        records.push_back({0, 1, double(i + 1), QStringLiteral("U%1").arg(i), QStringLiteral("u%1").arg(i)});
    // Ten program units leave room for 14 of the 20, U0 to U13. The stored index 40 is limited
    // after that, to 23.
    Load(UnitFile(records, 1, 40));
    EXPECT_EQ(DefinedUnitCount(), 24);
    EXPECT_EQ(LengthUnitTable[23].name, "U13");
    EXPECT_EQ(CurrentLengthUnit, 23);
}

// The written file, checked against its layout; then read back.
TEST_F(LengthUnitTableTest, TheWrittenFileHoldsEverySlotAndReadsBack)
{
    Load(UnitFile({kFurlong, kLightYear}, 0, 11));
    const QByteArray bytes = UnitFileBytes();
    ASSERT_EQ(bytes.size(), 5262);
    QByteArray digested;
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(bytes.mid(215 * i, 39), kUnitMarker) << i;
        digested += bytes.mid(215 * i + 39, 176);
    }
    EXPECT_EQ(bytes.mid(5160, 39), kUnitMarker);
    EXPECT_EQ(bytes.mid(5203, 39), kUnitMarker);
    // The digest covers the record bodies in slot order, then the angle unit and the current unit,
    // without the markers between them.
    digested += bytes.mid(5199, 4) + bytes.mid(5242, 4);
    EXPECT_EQ(bytes.mid(5246), QCryptographicHash::hash(digested, QCryptographicHash::Md5));
    EXPECT_EQ(bytes.mid(5199, 4), QByteArray("\0\0\0\0", 4));
    // 11 as a 4-byte integer, low byte first.
    EXPECT_EQ(bytes.mid(5242, 4), QByteArray("\x0b\0\0\0", 4));
    EXPECT_EQ(bytes.mid(39 + 215 * 4, 176), RecordBytes({1, 1, 1e6, "Micrometer", "um"}))
        << "a program unit stores its key, not the symbol of the language it ran in";
    EXPECT_EQ(bytes.mid(39 + 215 * 10, 176), RecordBytes(kFurlong));
    EXPECT_EQ(bytes.mid(39 + 215 * 12, 176), RecordBytes({0, 0, -1.0, {}, {}})) << "a free slot as it is";

    Load(bytes);
    EXPECT_EQ(Names().mid(10), QStringList({"Furlong", "Light year"}));
    EXPECT_EQ(CurrentLengthUnit, 11);
    EXPECT_EQ(AngleUnit, 0);

    // A file that cannot be written leaves the old one as it was.
    const QString path = Write(bytes);
    {
        // The guard sits in a block of its own, so it ends before the file is read back and the
        // temporary folder is removed.
        ReadOnlyFolder folder(m_dir.path());
        if (!folder.Holds())
            GTEST_SKIP() << "the folder cannot be made read-only here";
        // Makes the new contents differ from the old, so that even a completed write would show in
        // the comparison below.
        AngleUnit = 2;
        EXPECT_FALSE(WriteUnitFileTo(path));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
}

} // namespace
