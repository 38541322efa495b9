#pragma once
// The window offers of the telescope program, for tests that make its windows
// without a main frame (the microscopy program's are WindowOffers{}). The main
// frame test checks that the program makes exactly these.

#include "view/WindowOffers.h"

inline WindowOffers TelescopeWindowOffers()
{
    WindowOffers offers;
    offers.measures = false;
    offers.marksCentre = true;
    offers.telescopeMenus = true;
    offers.telescopeCameras = true;
    offers.saveTypes = {true, QStringLiteral("png"), QStringLiteral(".png")};
    return offers;
}
