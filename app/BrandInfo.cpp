/*
 * Holds the one brand record, built on the first call.
 */
#include "app/BrandInfo.h"

BrandInfo& Brand()
{
    static BrandInfo info;
    return info;
}
