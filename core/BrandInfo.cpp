/*
 * Holds the one brand record, built on the first call.
 */
#include "core/BrandInfo.h"

BrandInfo& Brand()
{
    static BrandInfo info;
    return info;
}
