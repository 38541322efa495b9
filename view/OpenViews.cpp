/*
 * Holds one borrowed list pointer for the whole program; while it is null, registering and
 * unregistering do nothing.
 */
#include "view/OpenViews.h"

#include <algorithm>

namespace {
// Not owned: detach with null before the list is destroyed.
ScopeViewList* g_openViews = nullptr;
}

void AttachOpenViewList(ScopeViewList* list) { g_openViews = list; }

ScopeViewList* AttachedOpenViewList() { return g_openViews; }

void RegisterOpenView(CScopeView* view)
{
    if (g_openViews && std::find(g_openViews->begin(), g_openViews->end(), view) == g_openViews->end())
        g_openViews->push_back(view);
}

void UnregisterOpenView(CScopeView* view)
{
    if (g_openViews)
        std::erase(*g_openViews, view);
}
