#include "browse/BrowseHost.h"
