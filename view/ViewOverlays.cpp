/*
 * Keeps one overlay per slot for the whole program; installing another replaces it, and the views
 * share what is stored.
 */
#include "view/ViewOverlays.h"

#include <array>

namespace {

std::array<ViewOverlay, std::size_t(ViewOverlaySlot::Count)>& Overlays()
{
    static std::array<ViewOverlay, std::size_t(ViewOverlaySlot::Count)> overlays;
    return overlays;
}

} // namespace

void SetViewOverlay(ViewOverlaySlot slot, ViewOverlay overlay)
{
    Overlays()[std::size_t(slot)] = std::move(overlay);
}

const ViewOverlay& GetViewOverlay(ViewOverlaySlot slot)
{
    return Overlays()[std::size_t(slot)];
}

bool IsViewOverlayActive(ViewOverlaySlot slot, const CScopeView& view)
{
    const ViewOverlay& overlay = GetViewOverlay(slot);
    // Both functions are tested before the call, since calling an empty std::function throws.
    return overlay.active && overlay.paint && overlay.active(view);
}
