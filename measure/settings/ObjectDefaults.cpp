/*
 * Holds the one defaults record, built with its factory values on first call.
 */
#include "measure/settings/ObjectDefaults.h"

ObjectDefaultsRecord& ObjectDefaults()
{
    static ObjectDefaultsRecord record;
    return record;
}
