#include "counting/view/CountResultList.h"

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
