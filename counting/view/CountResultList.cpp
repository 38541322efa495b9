/*
 * Keeps one process-wide pointer to the count result list and one set of count dialog entries;
 * storing the entries also declares the automatic and manual count commands, each only when its
 * entry is set.
 */
#include "counting/view/CountResultList.h"

#include "platform/CommandRouter.h"
#include "res/CommandIds.h"

namespace {
ICountResultList* g_countResultList = nullptr;
}

ICountResultList* CountResultList() { return g_countResultList; }
void SetCountResultList(ICountResultList* list) { g_countResultList = list; }

CountDialogEntries& CountDialogs()
{
    static CountDialogEntries entries;
    return entries;
}

void SetCountDialogs(const CountDialogEntries& entries)
{
    CountDialogs() = entries;
    if (entries.openAuto)
        DeclareCommandHandlers(ID_PROCESS_COUNT_AUTO, ID_PROCESS_COUNT_AUTO);
    if (entries.openManual)
        DeclareCommandHandlers(ID_PROCESS_COUNT_MANUAL, ID_PROCESS_COUNT_MANUAL);
}
