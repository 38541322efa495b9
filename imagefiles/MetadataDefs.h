#pragma once
// The metadata field definitions: which fields an image's metadata has, which of
// them are saved, the values the user typed for them and, in the astronomy edition,
// FITS keywords of the user's own. One object lives for the whole run
// (g_metadataDefs).
//
// The metadata page changes the store on the UI thread while save workers read it:
// every change takes the store's lock, and a worker copies the store under that
// lock (SnapshotForSave) instead of reading it field by field.

#include <QString>

#include <mutex>
#include <optional>
#include <vector>

// The value of a field that the program fills itself when it writes an image; the
// user cannot edit it.
inline const QString kMetadataAutoMarker = QString(QChar(0x0001));

struct MetadataField
{
    QString key;         // "model", "observer", ...; empty for the "no such field" result
    QString kind;        // empty (text), "real", "latitude" or "longitude"
    QString minimum;     // null when the field has no limit
    QString maximum;
    QString exifName;    // empty when the field is not an EXIF field
    QString fitsKeyword; // empty when the field has no FITS keyword
    QString labelKey;    // "ids_" key of the description; empty for none
    bool enabled = false;
    bool exif = false;   // shown and saved in the ordinary edition too
    QString value;       // kMetadataAutoMarker, or the user's text

    bool IsAuto() const { return value == kMetadataAutoMarker; }
};

struct UserFitsField
{
    bool enabled = true;
    QString type;        // "str", "int" or "real"
    QString name;        // the FITS keyword
    QString value;
};

// A copy of the whole store, taken at one moment.
struct MetadataSnapshot
{
    std::vector<MetadataField> fields;
    std::vector<UserFitsField> userFields;

    bool IsEnabled(const QString& key) const;
};

// Ids of the metadata page's rows: 0 for the add row, 1 to kMaxUserFitsFields for
// the user field at that 1-based position, and a fixed id above 254 for each
// built-in field.
inline constexpr int kMetadataAddRowId = 0;
inline constexpr int kMaxUserFitsFields = 254;
inline constexpr int kFirstBuiltInMetadataId = 0x100;

// The fields an image's metadata keeps: those of its Exif record only, or every
// field, with FITS keywords of the user's own (the telescope program's files).
enum class MetadataFieldSet
{
    Exif,
    All,
};

class MetadataDefs
{
public:
    // Builds the 61 built-in fields, switched on as the set starts them (every field
    // of the whole set, the usual ones of the Exif set), then loads the values and
    // the user fields stored in the profile section "Metadata".
    explicit MetadataDefs(MetadataFieldSet fieldSet);

    // The fields kept: every field, or only those of the image's Exif record.
    MetadataFieldSet FieldSet() const { return m_fieldSet; }

    // UI-thread reads (only the UI thread changes the store).
    const std::vector<MetadataField>& Fields() const { return m_fields; }
    const std::vector<UserFitsField>& UserFields() const { return m_userFields; }
    // The first built-in field with exactly this key, or the empty field.
    const MetadataField& FindMetadataDef(const QString& key) const;
    // The switch of the first built-in field with exactly this key; false for none.
    bool IsEnabled(const QString& key) const;
    // The text the user gave the first built-in field with this key; empty for an
    // automatic field, an empty one or none.
    QString UserValue(const QString& key) const;

    static int BuiltInId(int index) { return kFirstBuiltInMetadataId + index; }
    // The built-in field behind a row id, or null.
    const MetadataField* BuiltInById(int id) const;

    // Changes, each under the store's lock.
    // A built-in field's value (an auto field keeps its marker; no text clears it)
    // or a user field's value; other ids do nothing.
    void SetMetadataValue(int id, const std::optional<QString>& text);
    // Toggles the switch of a built-in or user field; false for an unknown id.
    bool ToggleEnabled(int id);
    // Appends a user field; refuses an empty name, a built-in field's FITS keyword
    // and a name a user field already has.
    bool AddUserFitsField(const QString& name, const QString& value, const QString& type, bool enabled);
    // Removes the user field at this 0-based position (the following move up).
    void RemoveUserFitsField(int index);

    // A consistent copy for a writer on another thread.
    MetadataSnapshot SnapshotForSave() const;

    // Profile ("Metadata", "save") and ("Metadata", "save2").
    void SaveValues() const;
    void SaveUserFields() const;
    void LoadValues();
    void LoadUserFields();

    // The texts stored in "save" and "save2" (without the byte conversion).
    QString ValuesText() const;
    QString UserFieldsText() const;

private:
    const MetadataFieldSet m_fieldSet;
    std::vector<MetadataField> m_fields;
    std::vector<UserFitsField> m_userFields;
    MetadataField m_none;
    mutable std::mutex m_mutex;
};

// Stored values: "$" -> "$1", ";" -> "$2", "=" -> "$3" (only when one of them occurs),
// and back in the opposite order.
QString EscapeMetadataValue(const QString& value);
QString UnescapeMetadataValue(const QString& value);

// Whether a metadata field is switched on for saving, in the run's definitions
// (g_metadataDefs); false without them or for an unknown key. Safe on any thread.
bool IsMetadataFieldEnabled(const QString& key);
// The user's text of a field in the run's definitions (see MetadataDefs::UserValue),
// and that text read as a number or angle (ParseMetadataNumber); false when the
// field has no text or it is not a number. Safe on any thread.
QString MetadataFieldText(const QString& key);
bool MetadataFieldNumber(const QString& key, bool isLatitude, double& value);

// Reads a number or an angle ("12.5", "12.5S", "S33.51.0", "N12º30'36\"",
// "12.30.15", "52º31'12\"N"); isLatitude chooses the hemisphere letters N/S, else
// E/W. The point is the decimal separator in every locale.
bool ParseMetadataNumber(const QString& text, double& value, bool isLatitude);
// The hemisphere letter rule: N/n (latitude) and E/e (longitude) keep the value,
// S/s and W/w make a positive value negative; false for any other character.
bool ApplyHemisphereLetter(double& value, QChar letter, bool isLatitude);

// The leading number of a text as strtod reads it in the C locale (blanks first are
// skipped); 0 when there is none. And the leading base-10 integer the same way.
double LeadingDouble(const QString& text);
long long LeadingInteger(const QString& text);
// Whether the whole text (after leading blanks) reads as a number / a base-10
// integer.
bool ReadsWholeAsDouble(const QString& text, double& value);
bool ReadsWholeAsInteger(const QString& text, long long& value);

// The metadata definitions (made at start-up, kept for the whole run).
extern MetadataDefs* g_metadataDefs;
