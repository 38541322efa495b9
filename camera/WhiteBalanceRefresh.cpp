// Kept apart from the pane: the live view's hook table shares a name with the
// pane's own.
#include "camera/CameraWhiteBalanceDlgs.h"
#include "view/CameraRoi.h"

void SetWhiteBalanceRefresh(void (*refresh)())
{
    RectChangeHooks().refreshGains = refresh;
}
