/*
 * Decides which metadata fields are switched on. The constructor first fills the list from the
 * built-in table and then lets the switches stored in the profile override those defaults, so a
 * field without a stored switch keeps its default. IsMetadataFieldEnabled() puts the question to
 * the shared g_metadataDefs object.
 */
#include "browse/MetadataDefs.h"

#include "app/BrandInfo.h"
#include "app/ProcessState.h"
#include "platform/ProfileStore.h"

#include <QStringList>

#include <iterator>

namespace {

// The built-in fields in their order, and whether the ordinary edition starts
// them switched on (the astronomy edition starts every field on).
struct BuiltInField
{
    const char* key;
    bool onInOrdinary;
};

constexpr BuiltInField kBuiltInFields[] = {
    {"model", true},     {"sn", true},         {"imageid", true},    {"datetimeorg", true}, {"datetimedig", true},
    {"exptime", true},   {"copyright", true},  {"observer", true},   {"comment", true},     {"description", true},
    {"latitude", true},  {"longitude", true},  {"timestamp", false}, {"creator", true},     {"program", true},
    {"swcreate", true},  {"imagetype", true},  {"sitelat", true},    {"sitelong", true},    {"telescope", true},
    {"exposure", true},  {"gain", true},       {"title", true},      {"focal", true},       {"ccdtemp", true},
    {"settemp", true},   {"object", true},     {"xpixsz", true},     {"ypixsz", true},      {"xbinning", true},
    {"ybinning", true},  {"aptdia", true},     {"filter", true},     {"airmass", true},     {"aptarea", true},
    {"centaz", true},    {"centalt", true},    {"rotatang", true},   {"author", true},      {"origin", true},
    {"dec", true},       {"decnom", true},     {"decobj", true},     {"decpnt", true},      {"decscx", true},
    {"decscy", true},    {"decscz", true},     {"rascx", true},      {"rascy", true},       {"rascz", true},
    {"detnam", true},    {"sunangle", true},   {"moonangl", true},   {"objname", true},     {"obsid", true},
    {"orientat", true},  {"papnt", true},      {"ra", true},         {"ranom", true},       {"raobj", true},
    {"rapnt", true},
};
// Adding or removing a field means changing this count as well, or the build stops here.
static_assert(std::size(kBuiltInFields) == 61);

} // namespace

MetadataDefs::MetadataDefs()
{
    m_fields.reserve(std::size(kBuiltInFields));
    // In the ordinary edition "timestamp" therefore starts off and "gain" on; in the astronomy
    // edition both start on.
    for (const BuiltInField& field : kBuiltInFields)
        m_fields.push_back({QString::fromLatin1(field.key), g_bAstronomy || field.onInOrdinary});
    LoadSwitches();
}

void MetadataDefs::LoadSwitches()
{
    // UTF-16 text without a terminator: "key=en=1;" for each stored field, with
    // "key=val=value;" entries between them that only the values page reads.
    const auto stored = AppProfile().GetBinary(QStringLiteral("Metadata"), QStringLiteral("save"));
    // Fewer than two bytes hold no UTF-16 unit, so the defaults stay.
    if (!stored || stored->size() < 2)
        return;
    // The length is given in 16-bit units, half the byte count, because there is no terminator to
    // stop at.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(stored->constData()),
                                            stored->size() / 2);
    for (const QString& entry : text.split(u';', Qt::SkipEmptyParts)) {
        // "gain=en=0" splits into "gain" and "0", whereas "gain=val=5" stays in one part and is
        // skipped.
        const QStringList parts = entry.split(QStringLiteral("=en="));
        if (parts.size() != 2)
            continue;
        for (Field& field : m_fields) {
            if (field.key == parts[0]) {
                // Anything but "1" switches the field off. If a key occurs twice, the later entry
                // wins; an unknown key matches no field and is ignored.
                field.enabled = parts[1] == QLatin1String("1");
                break;
            }
        }
    }
}

// The key must match exactly, including case; an unknown key counts as switched off.
bool MetadataDefs::IsEnabled(const QString& key) const
{
    for (const Field& field : m_fields)
        if (field.key == key)
            return field.enabled;
    return false;
}

bool IsMetadataFieldEnabled(const QString& key)
{
    // Before the shared object exists, every field counts as switched off.
    return g_metadataDefs && g_metadataDefs->IsEnabled(key);
}
