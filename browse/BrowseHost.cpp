#include "browse/BrowseHost.h"

BrowseEvents& TheBrowseEvents()
{
    static BrowseEvents events;
    return events;
}
