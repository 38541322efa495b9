/*
 * Reports success at once; it touches no state and calls nothing.
 */
#include "core/brevo/core/kelt_init.h"

int kelt_init()
{
    return 0;
}
