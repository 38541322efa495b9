#include "browse/MetadataDefs.h"

// The built-in fields and the user's own come with the metadata page.
MetadataDefs::MetadataDefs() = default;
