#include "app/BrandInfo.h"

bool g_bAstronomy = false;

BrandInfo& Brand()
{
    static BrandInfo info;
    return info;
}
