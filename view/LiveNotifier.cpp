/*
 * Hands out one shared notifier, built on the first call.
 */
#include "view/LiveNotifier.h"

LiveNotifier& LiveNotices()
{
    static LiveNotifier notifier;
    return notifier;
}
