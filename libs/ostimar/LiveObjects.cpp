// The live objects: focus stacking, stitching and stacking of live frames. Until
// they are built none can be made: the constructors return null, which the live
// modes take as failure, and every other call refuses the null handle.

#include "libs/ostimar/ostimar.h"

extern "C" {

OstimarEdf ostimar_edf_new(std::int32_t, OstimarEdfDataReady, OstimarEdfError, void*) { return nullptr; }
std::int32_t ostimar_edf_start(OstimarEdf) { return OSTIMAR_E_ARGUMENT; }
std::int32_t ostimar_edf_readdata(OstimarEdf, std::uint8_t*, std::int32_t) { return OSTIMAR_E_ARGUMENT; }
std::int32_t ostimar_edf_stop(OstimarEdf) { return OSTIMAR_E_ARGUMENT; }
void ostimar_edf_delete(OstimarEdf) {}

OstimarStitch ostimar_stitch_new(std::int32_t, std::int32_t, std::int32_t, std::uint32_t, OstimarStitchResult,
                                 OstimarStitchStatus, void*)
{
    return nullptr;
}
std::int32_t ostimar_stitch_start(OstimarStitch) { return OSTIMAR_E_ARGUMENT; }
std::int32_t ostimar_stitch_readdata(OstimarStitch, std::uint8_t*, std::int32_t, std::int32_t, std::int32_t,
                                     std::int32_t, std::int32_t, std::int32_t)
{
    return OSTIMAR_E_ARGUMENT;
}
BITMAPINFOHEADER* ostimar_stitch_stop(OstimarStitch, std::int32_t, std::int32_t) { return nullptr; }
void ostimar_stitch_delete(OstimarStitch) {}

OstimarLiveStack ostimar_livestack_new(std::int32_t, std::int32_t, OstimarLiveStackResult, void*) { return nullptr; }
std::int32_t ostimar_livestack_setalign(OstimarLiveStack, std::int32_t) { return OSTIMAR_E_ARGUMENT; }
std::int32_t ostimar_livestack_setnum(OstimarLiveStack, std::int32_t) { return OSTIMAR_E_ARGUMENT; }
std::int32_t ostimar_livestack_start(OstimarLiveStack) { return OSTIMAR_E_ARGUMENT; }
std::int32_t ostimar_livestack_stop(OstimarLiveStack) { return OSTIMAR_E_ARGUMENT; }
void ostimar_livestack_delete(OstimarLiveStack) {}
std::int32_t ostimar_livestack_add(OstimarLiveStack, const std::uint8_t*, std::int32_t, std::int32_t, std::int32_t)
{
    return OSTIMAR_E_ARGUMENT;
}

} // extern "C"
