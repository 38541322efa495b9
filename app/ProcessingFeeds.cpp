/*
 * Provides the storage of the frame feed table, default-constructed.
 */
#include "app/ProcessingFeeds.h"

OlvoFeedTable g_processingHooks;
