#pragma once
// The object defaults in the measurement settings key: one value per field, named
// by the object type's prefix ("RECTANGLE_logpen.lopnStyle"), read and written in
// one order. Reading starts from the values in memory (the factory values at
// start-up), takes a stored value only with its exact type and size and applies
// the field's rule; each label-item mask is migrated, then masked to its type.

class RegistryFile;
class QString;
struct ObjectDefaultsRecord;

void LoadObjectDefaults(const RegistryFile& store, const QString& key, ObjectDefaultsRecord& defaults);
// Writes every field: numbers as DWORDs, label-item masks as QWORDs, the text
// font's face as a string.
void SaveObjectDefaults(RegistryFile& store, const QString& key, const ObjectDefaultsRecord& defaults);
