#include "browse/BrowseHost.h"

namespace {

BrowseHost* g_browseHost = nullptr;

} // namespace

BrowseHost* RegisteredBrowseHost()
{
    return g_browseHost;
}

void SetBrowseHost(BrowseHost* host)
{
    g_browseHost = host;
}

BrowseEvents& TheBrowseEvents()
{
    static BrowseEvents events;
    return events;
}
