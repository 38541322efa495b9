/*
 * Holds the run's metadata fields: it builds them from a constant table, overlays what the profile
 * stored, and turns them back into text for the next run. The constructor fills the built-in
 * fields first, then applies the stored values, then adds the user's own FITS fields, because the
 * later steps look up what the earlier ones made. Edits change only the memory; the two save
 * methods write the profile and have to be called separately. Changes take the store's mutex, as
 * do the key lookups and the snapshot that other threads use. The free functions at the end reach
 * the same store through the global pointer and give an empty answer while it is null.
 */
#include "imagefiles/MetadataDefs.h"

#include "core/BrandInfo.h"
#include "platform/ProfileStore.h"

#include <QByteArray>
#include <QStringList>

#include <iterator>

MetadataDefs* g_metadataDefs = nullptr;

namespace {

const QString kMetadataDefsSection = QStringLiteral("Metadata");
const QString kSave = QStringLiteral("save");
const QString kSave2 = QStringLiteral("save2");

// One row of the built-in table: whether the value starts as the auto marker,
// whether it is an EXIF field, whether the ordinary edition starts it switched on
// (the astronomy edition starts every field on), and its names and limits.
struct BuiltInField
{
    // Also the name under which the field is stored in the profile text, so renaming a key makes
    // older stored entries match no field.
    const char* key;
    // A field that starts as the auto marker keeps it: edits and stored values skip such a field,
    // and only its switch can change.
    bool autoValue;
    bool exif;
    // Of all the rows only "timestamp" has false here, so it is the one field that starts switched
    // off in the Exif set.
    bool onInOrdinary;
    const char* exifName;
    const char* fitsKeyword;
    const char* labelKey;
    const char* kind;
    const char* minimum;
    const char* maximum;
};

// The position of a row gives its page id: "model" is 256, "observer" at index 7 is 263 and the
// last row is 316. Inserting a row shifts the ids after it, but not the stored profile entries,
// which go by key.
constexpr BuiltInField kBuiltInFields[] = {
    {"model", true, true, true, "Model", "INSTRUME", "ids_model", nullptr, nullptr, nullptr},
    {"sn", true, true, true, "SerialNumber", nullptr, "ids_cameraid", nullptr, nullptr, nullptr},
    {"imageid", true, true, true, "ImageUniqueID", nullptr, "ids_imageid", nullptr, nullptr, nullptr},
    {"datetimeorg", true, true, true, "DateTimeOriginal", "DATE-OBS", "ids_fitsdateobs", nullptr, nullptr, nullptr},
    {"datetimedig", true, true, true, "DateTimeDigitized", "DATE", nullptr, nullptr, nullptr, nullptr},
    {"exptime", true, true, true, "ExposureTime", "EXPTIME", "ids_expti", nullptr, nullptr, nullptr},
    {"copyright", false, true, true, "Copyright", nullptr, "ids_copyright", nullptr, nullptr, nullptr},
    {"observer", false, true, true, "Artist", "OBSERVER", "ids_observer", nullptr, nullptr, nullptr},
    {"comment", false, true, true, "UserComment", "COMMENT", "ids_comment", nullptr, nullptr, nullptr},
    {"description", false, true, true, "ImageDescription", "NOTES", "ids_desc", nullptr, nullptr, nullptr},
    {"latitude", false, true, true, "Latitude", "LATITUDE", "ids_latitude", "latitude", "-90", "90"},
    {"longitude", false, true, true, "Longitude", "LONGITUD", "ids_longitude", "longitude", "-180", "180"},
    {"timestamp", true, true, false, "Timestamp", "TIMESTAM", "ids_timestamp", nullptr, nullptr, nullptr},
    {"creator", true, false, true, nullptr, "CREATOR", "ids_fitscreator", nullptr, nullptr, nullptr},
    {"program", true, false, true, nullptr, "PROGRAM", "ids_fitscreator", nullptr, nullptr, nullptr},
    {"swcreate", true, false, true, nullptr, "SWCREATE", "ids_fitsswcreate", nullptr, nullptr, nullptr},
    {"imagetype", true, false, true, nullptr, "IMAGETYP", "ids_fitsimagetype", nullptr, nullptr, nullptr},
    {"sitelat", false, false, true, nullptr, "SITELAT", "ids_latitude", nullptr, nullptr, nullptr},
    {"sitelong", false, false, true, nullptr, "SITELONG", "ids_longitude", nullptr, nullptr, nullptr},
    {"telescope", false, false, true, nullptr, "TELESCOP", "ids_telescope", nullptr, nullptr, nullptr},
    {"exposure", true, false, true, nullptr, "EXPOSURE", "ids_fitsexptime", nullptr, nullptr, nullptr},
    {"gain", true, false, true, nullptr, "GAIN", "ids_gain", nullptr, nullptr, nullptr},
    {"title", false, false, true, nullptr, "TITLE", "ids_title", nullptr, nullptr, nullptr},
    {"focal", false, false, true, nullptr, "FOCALLEN", "ids_fitsfocal", "real", nullptr, nullptr},
    {"ccdtemp", true, false, true, nullptr, "CCD-TEMP", "ids_fitsccdtemp", nullptr, nullptr, nullptr},
    {"settemp", true, false, true, nullptr, "SET-TEMP", "ids_fitssettemp", nullptr, nullptr, nullptr},
    {"object", true, false, true, nullptr, "OBJECT", "ids_fitsobject", nullptr, nullptr, nullptr},
    {"xpixsz", true, false, true, nullptr, "XPIXSZ", "ids_fitsxpixsz", nullptr, nullptr, nullptr},
    {"ypixsz", true, false, true, nullptr, "YPIXSZ", "ids_fitsypixsz", nullptr, nullptr, nullptr},
    {"xbinning", true, false, true, nullptr, "XBINNING", "ids_fitsxbinning", nullptr, nullptr, nullptr},
    {"ybinning", true, false, true, nullptr, "YBINNING", "ids_fitsybinning", nullptr, nullptr, nullptr},
    {"aptdia", false, false, true, nullptr, "APTDIA", "ids_fitsaptdia", "real", nullptr, nullptr},
    {"filter", false, false, true, nullptr, "FILTER", "ids_fitsfilter", nullptr, nullptr, nullptr},
    {"airmass", false, false, true, nullptr, "AIRMASS", "ids_fitsairmass", "real", nullptr, nullptr},
    {"aptarea", false, false, true, nullptr, "APTAREA", "ids_fitsaptarea", "real", nullptr, nullptr},
    {"centaz", false, false, true, nullptr, "CENTAZ", "ids_fitscentaz", "real", nullptr, nullptr},
    {"centalt", false, false, true, nullptr, "CENTALT", "ids_fitscentalt", "real", nullptr, nullptr},
    {"rotatang", false, false, true, nullptr, "ROTATANG", "ids_fitsrotatang", "real", nullptr, nullptr},
    {"author", false, false, true, nullptr, "AUTHOR", "ids_author", nullptr, nullptr, nullptr},
    {"origin", false, false, true, nullptr, "ORIGIN", "ids_fitsorg", nullptr, nullptr, nullptr},
    {"dec", false, false, true, nullptr, "DEC", "ids_fitsdec", "real", nullptr, nullptr},
    {"decnom", false, false, true, nullptr, "DEC_NOM", "ids_fitsdecnom", "real", nullptr, nullptr},
    {"decobj", false, false, true, nullptr, "DEC_OBJ", "ids_fitsdecobj", nullptr, nullptr, nullptr},
    {"decpnt", false, false, true, nullptr, "DEC_PNT", "ids_fitsdecpnt", "real", nullptr, nullptr},
    {"decscx", false, false, true, nullptr, "DEC_SCX", "ids_fitsdecscx", "real", nullptr, nullptr},
    {"decscy", false, false, true, nullptr, "DEC_SCY", "ids_fitsdecscy", "real", nullptr, nullptr},
    {"decscz", false, false, true, nullptr, "DEC_SCZ", "ids_fitsdecscz", "real", nullptr, nullptr},
    {"rascx", false, false, true, nullptr, "RA_SCX", "ids_fitsrascx", "real", nullptr, nullptr},
    {"rascy", false, false, true, nullptr, "RA_SCY", "ids_fitsrascy", "real", nullptr, nullptr},
    {"rascz", false, false, true, nullptr, "RA_SCZ", "ids_fitsrascz", "real", nullptr, nullptr},
    {"detnam", false, false, true, nullptr, "DETNAM", "ids_fitsdetnam", nullptr, nullptr, nullptr},
    {"sunangle", false, false, true, nullptr, "SUNANGLE", "ids_fitssunangle", "real", nullptr, nullptr},
    {"moonangl", false, false, true, nullptr, "MOONANGL", "ids_fitsmoonangl", "real", nullptr, nullptr},
    {"objname", false, false, true, nullptr, "OBJNAME", "ids_fitsobjname", nullptr, nullptr, nullptr},
    {"obsid", false, false, true, nullptr, "OBS_ID", "ids_fitsobsid", nullptr, nullptr, nullptr},
    {"orientat", false, false, true, nullptr, "ORIENTAT", "ids_fitsorientat", "real", nullptr, nullptr},
    {"papnt", false, false, true, nullptr, "PA_PNT", "ids_fitspapnt", "real", nullptr, nullptr},
    {"ra", false, false, true, nullptr, "RA", "ids_fitsra", "real", nullptr, nullptr},
    {"ranom", false, false, true, nullptr, "RA_NOM", "ids_fitsranom", "real", nullptr, nullptr},
    {"raobj", false, false, true, nullptr, "RA_OBJ", "ids_fitsraobj", "real", nullptr, nullptr},
    {"rapnt", false, false, true, nullptr, "RA_PNT", "ids_fitsrapnt", "real", nullptr, nullptr},
};
static_assert(std::size(kBuiltInFields) == 61);

// A null pointer gives a null string, which is how a missing limit, kind or keyword in the table
// reaches the field.
QString Latin(const char* text) { return text ? QString::fromLatin1(text) : QString(); }

// A profile value of UTF-16 text without a terminator; null when nothing usable is
// stored (nothing, 0 bytes or an odd count).
QString ReadStoredText(const QString& name)
{
    const auto stored = AppProfile().GetBinary(kMetadataDefsSection, name);
    if (!stored || stored->isEmpty() || stored->size() % 2 != 0)
        return QString();
    // The size is known to be even here, so 2 * i + 1 stays inside the stored bytes for the last
    // character too.
    QString text(stored->size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The cast to unsigned matters where char is signed: a byte such as 0xBA would otherwise
        // widen to a negative number and spoil the high byte in the OR below.
        const auto lo = static_cast<unsigned char>(stored->at(2 * i));
        const auto hi = static_cast<unsigned char>(stored->at(2 * i + 1));
        text[i] = QChar(char16_t(lo | (hi << 8)));
    }
    return text;
}

// Writes the low byte of each UTF-16 unit first, whatever the machine's byte order, to match
// ReadStoredText: "A" becomes 0x41 0x00. An empty text becomes zero bytes, which read back as
// null, so the loaders then change nothing.
void WriteStoredText(const QString& name, const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    AppProfile().WriteBinary(kMetadataDefsSection, name, bytes);
}

// "1" gives true and "0" false; a text without a leading number reads as 0 and so counts as off.
bool StoredFlag(const QString& text) { return LeadingInteger(text) != 0; }

} // namespace

// Needs no lock, because the snapshot is a copy of its own. User fields are not searched; they
// carry their own switch.
bool MetadataSnapshot::IsEnabled(const QString& key) const
{
    for (const MetadataField& field : fields)
        if (field.key == key)
            return field.enabled;
    return false;
}

QString EscapeMetadataValue(const QString& value)
{
    if (!value.contains(u'$') && !value.contains(u';') && !value.contains(u'='))
        return value;
    QString escaped = value;
    // The dollar sign has to go first. Done last, it would also hit the signs the other two
    // replacements put in, turning ";" into "$2" and then into "$12".
    escaped.replace(u'$', QStringLiteral("$1"));
    escaped.replace(u';', QStringLiteral("$2"));
    escaped.replace(u'=', QStringLiteral("$3"));
    return escaped;
}

QString UnescapeMetadataValue(const QString& value)
{
    QString text = value;
    // The dollar sign comes back last. A typed "$3" is stored as "$13"; here "$3" and "$2" find
    // nothing in it and "$1" restores "$3". With "$1" replaced first, the result "$3" would
    // wrongly go on to become "=".
    text.replace(QStringLiteral("$3"), QStringLiteral("="));
    text.replace(QStringLiteral("$2"), QStringLiteral(";"));
    text.replace(QStringLiteral("$1"), QStringLiteral("$"));
    return text;
}

MetadataDefs::MetadataDefs(MetadataFieldSet fieldSet) : m_fieldSet(fieldSet)
{
    m_fields.reserve(std::size(kBuiltInFields));
    for (const BuiltInField& row : kBuiltInFields) {
        MetadataField field;
        field.key = Latin(row.key);
        field.kind = Latin(row.kind);
        field.minimum = Latin(row.minimum);
        field.maximum = Latin(row.maximum);
        field.exifName = Latin(row.exifName);
        field.fitsKeyword = Latin(row.fitsKeyword);
        field.labelKey = Latin(row.labelKey);
        // This is only the starting state; a stored "en" entry for the key overrides it in
        // LoadValues.
        field.enabled = m_fieldSet == MetadataFieldSet::All || row.onInOrdinary;
        field.exif = row.exif;
        field.value = row.autoValue ? kMetadataAutoMarker : QString();
        m_fields.push_back(std::move(field));
    }
    // The built-in fields must be complete before both calls: stored values are matched to them by
    // key, and a user field is refused when its name is a built-in keyword.
    LoadValues();
    LoadUserFields();
}

// Takes no lock itself: IsEnabled and UserValue call it with the mutex held, and a std::mutex must
// not be locked twice by one thread. An unknown key gives the empty m_none, which is switched off
// and not automatic, so callers need no null check.
const MetadataField& MetadataDefs::FindMetadataDef(const QString& key) const
{
    for (const MetadataField& field : m_fields)
        if (field.key == key)
            return field;
    return m_none;
}

bool MetadataDefs::IsEnabled(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    return FindMetadataDef(key).enabled;
}

QString MetadataDefs::UserValue(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    const MetadataField& field = FindMetadataDef(key);
    // The text is copied into the result before the lock is released, so the caller holds no
    // reference into the store.
    return field.IsAuto() ? QString() : field.value;
}

// The pointer stays good for the life of the object, since the list of built-in fields does not
// grow or shrink after construction; the value behind it can still change. An id below 256 gives a
// negative index and so null.
const MetadataField* MetadataDefs::BuiltInById(int id) const
{
    const int index = id - kFirstBuiltInMetadataId;
    return index >= 0 && index < int(m_fields.size()) ? &m_fields[std::size_t(index)] : nullptr;
}

void MetadataDefs::SetMetadataValue(int id, const std::optional<QString>& text)
{
    std::lock_guard lock(m_mutex);
    // The two id ranges cannot meet, as user ids end at 254 and built-in ids start at 256. Id 263
    // is the built-in field at index 7, id 1 the first user field; 0, the add row, matches neither
    // branch.
    if (id >= kFirstBuiltInMetadataId) {
        const int index = id - kFirstBuiltInMetadataId;
        if (index >= int(m_fields.size()))
            return;
        MetadataField& field = m_fields[std::size_t(index)];
        if (!field.IsAuto())
            field.value = text.value_or(QString());
    } else if (id >= 1 && id <= int(m_userFields.size())) {
        m_userFields[std::size_t(id - 1)].value = text.value_or(QString());
    }
}

// Automatic fields can be switched too, unlike their values. The result tells the caller whether
// the id named a field, not the new state of the switch.
bool MetadataDefs::ToggleEnabled(int id)
{
    std::lock_guard lock(m_mutex);
    if (id >= kFirstBuiltInMetadataId) {
        const int index = id - kFirstBuiltInMetadataId;
        if (index >= int(m_fields.size()))
            return false;
        m_fields[std::size_t(index)].enabled = !m_fields[std::size_t(index)].enabled;
        return true;
    }
    if (id >= 1 && id <= int(m_userFields.size())) {
        m_userFields[std::size_t(id - 1)].enabled = !m_userFields[std::size_t(id - 1)].enabled;
        return true;
    }
    return false;
}

bool MetadataDefs::AddUserFitsField(const QString& name, const QString& value, const QString& type, bool enabled)
{
    // The page addresses user fields by ids 1 to 254: a further one could not be
    // shown or edited.
    if (name.isEmpty() || m_userFields.size() >= std::size_t(kMaxUserFitsFields))
        return false;
    // Many built-in fields could lack a keyword, and an empty one would equal an empty name; the
    // check above has already ruled that name out.
    for (const MetadataField& field : m_fields)
        if (field.fitsKeyword == name)
            return false;
    for (const UserFitsField& field : m_userFields)
        if (field.name == name)
            return false;
    std::lock_guard lock(m_mutex);
    // The braces follow the member order of UserFitsField (switch, type, name, value), which
    // differs from the parameter order. Three of the members are strings, so a mix-up would still
    // compile.
    m_userFields.push_back({enabled, type, name, value});
    return true;
}

// Takes a 0-based position, not a page id. Later fields move up, so after removing index 0 the
// field with id 2 has id 1, and ids kept from before are out of date.
void MetadataDefs::RemoveUserFitsField(int index)
{
    std::lock_guard lock(m_mutex);
    if (index >= 0 && index < int(m_userFields.size()))
        m_userFields.erase(m_userFields.begin() + index);
}

MetadataSnapshot MetadataDefs::SnapshotForSave() const
{
    std::lock_guard lock(m_mutex);
    // Both lists are copied while the lock is still held, so the switches, values and user fields
    // all belong to the same moment.
    return {m_fields, m_userFields};
}

// Gives one entry for the switch and, unless the field is automatic, one for the value: an
// observer "A=B" becomes "observer=en=1;observer=val=A$3B;". Under the Exif set the fields outside
// the Exif record are left out. It takes no lock and so belongs on the UI thread.
QString MetadataDefs::ValuesText() const
{
    QString text;
    for (const MetadataField& field : m_fields) {
        if (m_fieldSet != MetadataFieldSet::All && !field.exif)
            continue;
        text += field.key + QStringLiteral("=en=") + (field.enabled ? u'1' : u'0') + u';';
        if (!field.IsAuto())
            text += field.key + QStringLiteral("=val=") + EscapeMetadataValue(field.value) + u';';
    }
    return text;
}

// Each field is one entry of four parts, such as "SITE=1=str=Hill;", in the order that
// LoadUserFields picks them apart.
QString MetadataDefs::UserFieldsText() const
{
    QString text;
    for (const UserFitsField& field : m_userFields)
        text += field.name + u'=' + (field.enabled ? u'1' : u'0') + u'=' + field.type + u'=' +
                EscapeMetadataValue(field.value) + u';';
    return text;
}

void MetadataDefs::SaveValues() const { WriteStoredText(kSave, ValuesText()); }

void MetadataDefs::SaveUserFields() const { WriteStoredText(kSave2, UserFieldsText()); }

void MetadataDefs::LoadValues()
{
    const QString text = ReadStoredText(kSave);
    if (text.isNull())
        return;
    std::lock_guard lock(m_mutex);
    for (const QString& piece : text.split(u';')) {
        const QStringList parts = piece.split(u'=');
        // Escaped values contain no "=" or ";", so a proper entry splits into exactly three parts.
        // The empty piece after the last ";" has one part and is skipped here.
        if (parts.size() != 3)
            continue;
        for (MetadataField& field : m_fields) {
            if (field.key != parts[0])
                continue;
            // Entries apply one by one, so a field that the text does not mention keeps its
            // starting state, and an unknown key or middle part has no effect.
            if (parts[1] == QLatin1String("en"))
                field.enabled = StoredFlag(parts[2]);
            else if (parts[1] == QLatin1String("val") && !field.IsAuto())
                field.value = UnescapeMetadataValue(parts[2]);
            break;
        }
    }
}

// Takes no lock here, since AddUserFitsField locks for each field it appends and locking around it
// would deadlock. Fields are added to those present, in stored order; the list is not emptied
// first.
void MetadataDefs::LoadUserFields()
{
    const QString text = ReadStoredText(kSave2);
    if (text.isNull())
        return;
    for (const QString& piece : text.split(u';')) {
        const QStringList parts = piece.split(u'=');
        if (parts.size() != 4)
            continue;
        // An unknown type falls back to "str", so the store holds only the three known types after
        // loading.
        const QString type =
            parts[2] == QLatin1String("int") || parts[2] == QLatin1String("real") ? parts[2] : QStringLiteral("str");
        // A refused field (a built-in keyword, a second field of a name) is dropped.
        AddUserFitsField(parts[0], UnescapeMetadataValue(parts[3]), type, StoredFlag(parts[1]));
    }
}

bool IsMetadataFieldEnabled(const QString& key)
{
    return g_metadataDefs && g_metadataDefs->IsEnabled(key);
}

QString MetadataFieldText(const QString& key)
{
    return g_metadataDefs ? g_metadataDefs->UserValue(key) : QString();
}

// Blank text returns false and leaves value alone, but a failed parse may have written to it, so
// use value only when the result is true. With isLatitude set, "12.5S" gives -12.5.
bool MetadataFieldNumber(const QString& key, bool isLatitude, double& value)
{
    const QString text = MetadataFieldText(key).trimmed();
    return !text.isEmpty() && ParseMetadataNumber(text, value, isLatitude);
}
