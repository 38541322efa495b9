#pragma once
// The metadata field definitions: which fields an image's metadata has and which
// of them are saved. One object lives for the whole run (g_metadataDefs).

class MetadataDefs
{
public:
    // Builds the definitions: the built-in fields, then the user's fields and values
    // from the profile section "Metadata".
    MetadataDefs();
};
