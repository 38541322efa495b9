/*
 * Passes the worker thread's calls to the registered receiver under one mutex, so
 * SetBrowseViewReceiver returns only when no call into the old receiver is still running.
 */
#include "browse/BrowseViewLink.h"

#include <mutex>

namespace {

std::mutex g_mutex;
BrowseViewReceiver* g_receiver = nullptr;

} // namespace

void SetBrowseViewReceiver(BrowseViewReceiver* receiver)
{
    std::lock_guard lock(g_mutex);
    g_receiver = receiver;
}

void InvalidateBrowseItem(BrowseItem* item)
{
    std::lock_guard lock(g_mutex);
    if (g_receiver)
        g_receiver->InvalidateItem(item);
}

void PostThumbnailPassDone()
{
    std::lock_guard lock(g_mutex);
    if (g_receiver)
        g_receiver->PassDone();
}
