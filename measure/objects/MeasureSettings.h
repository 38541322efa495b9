#pragma once
// The process-wide measurement options that objects and lists read, the label
// item titles, and the prefixes of automatic object names. All of it is read from
// the user store's key "plinary" at start-up.

#include <QString>

#include <array>
#include <cstdint>

class RegistryFile;

// The key of the measurement settings in the user store.
QString MeasureSettingsKey();

struct MeasureSettings
{
    int decimals = 2;              // "Decimal", 0-6
    bool showUnit = true;          // "DrawSize_Unit"
    bool unitSpace = false;        // "DrawSize_Space"
    bool showAllAngle = false;     // "ShowAllAngle"
    int labelFontSize = 11;        // "Label_FontSize", points 4-144
    std::uint32_t labelColor = 0x0000FF; // "Label_Color"
    bool autoName = true;          // "Auto_Name"
    int cursor = 0;                // "Cursor", 0-3
    bool hideMoving = false;       // "HideMoving"
    bool showSubobj = true;        // "ShowSubobj"
    bool staCount = false;         // "StaCount"
    bool staMean = false;          // "StaMean"
    bool staPopulation = false;    // "StaPopulation"
    bool staMax = false;           // "StaMax"
    bool staMin = false;           // "StaMin"
    bool staSample = false;        // "StaSample"
    // Not stored: the user's, from the locale at start-up. The measured values,
    // the rulers, the view's status and the entries of lengths are written and
    // read with it.
    QChar decimalSeparator = u'.';
};
MeasureSettings& MeasureOptions();

// The label size the settings start from: the menu font's size in points times
// 1.25.
int DefaultLabelFontSize();

// Reads the general settings from the key into MeasureOptions(), each value's
// default first; a value of another type or size counts as absent. A missing key
// leaves the defaults. The decimal separator is kept.
void LoadGeneralMeasureSettings(const RegistryFile& store, const QString& key);

// The title of a label item 0-22 in the program's language; the empty text for
// others.
QString LabelItemTitle(int item);

// The prefixes of automatic object names, one per category 1-26 ("Pt", "L", ...).
// They start as the built-in ones; the measurement module reads the user's from
// "NamePrefix%u" of the settings key, and the prefix editor replaces them.
class ObjectNamePrefixes
{
public:
    ObjectNamePrefixes();
    // The prefix of a category; the empty text for 0 and others.
    const QString& Get(int slot) const;
    // Replaces a category's prefix (others are ignored).
    void Set(int slot, const QString& prefix);
    // Every prefix from the store: a non-empty string of at most 9 characters,
    // else the category's default.
    void Load(const RegistryFile& store, const QString& key);

private:
    std::array<QString, 27> m_prefixes;
};
// The built-in prefix of a category.
QString DefaultObjectNamePrefix(int slot);
