/*
 * Keeps the single registered count result list and the function that makes it on demand. The
 * maker returns nothing, so it has to register its list through SetCountResultList for the caller
 * to get one.
 */
#include "view/counting/CountResultList.h"

#include "platform/CommandRouter.h"
#include "res/CommandIds.h"

namespace {
ICountResultList* g_countResultList = nullptr;
std::function<void()> g_makeList;
} // namespace

ICountResultList* CountResultList()
{
    // If the maker registers nothing, the result is null and the next call tries again.
    if (!g_countResultList && g_makeList)
        g_makeList();
    return g_countResultList;
}

void SetCountResultList(ICountResultList* list) { g_countResultList = list; }
void SetCountResultListMaker(std::function<void()> make) { g_makeList = std::move(make); }
const std::function<void()>& CountResultListMaker() { return g_makeList; }

void UnregisterCountResultList(const ICountResultList* list)
{
    // The comparison keeps an old list's destruction from dropping a newer one registered since.
    if (g_countResultList == list)
        g_countResultList = nullptr;
}

void DeclareCountDialogCommands(const CountDialogEntries& entries)
{
    if (entries.openAuto)
        DeclareCommandHandlers(ID_PROCESS_COUNT_AUTO, ID_PROCESS_COUNT_AUTO);
    if (entries.openManual)
        DeclareCommandHandlers(ID_PROCESS_COUNT_MANUAL, ID_PROCESS_COUNT_MANUAL);
}
