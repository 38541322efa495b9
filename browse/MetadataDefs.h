#pragma once
// The metadata field definitions: which fields an image's metadata has and which
// of them are saved. One object lives for the whole run (g_metadataDefs).

#include <QString>

#include <vector>

class MetadataDefs
{
public:
    struct Field
    {
        QString key;
        bool enabled = false;
    };

    // Builds the definitions: the built-in fields with the edition's switches, then
    // the switches stored in ("Metadata", "save").
    MetadataDefs();

    const std::vector<Field>& Fields() const { return m_fields; }
    // The switch of the first built-in field with exactly this key; false for none.
    bool IsEnabled(const QString& key) const;

private:
    void LoadSwitches();

    std::vector<Field> m_fields;
};

// Whether a metadata field is switched on for saving, in the run's definitions
// (g_metadataDefs); false without them or for an unknown key.
bool IsMetadataFieldEnabled(const QString& key);
