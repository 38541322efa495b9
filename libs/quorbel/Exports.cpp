// The entry points of libquorbel.so, looked up by name. Everything else in the
// library is hidden.

#include "libs/camsdk/QuorbelExports.h"
#include "libs/quorbel/FilePlayer.h"
#include "libs/quorbel/NetCamera.h"

#include <atomic>
#include <cstring>
#include <new>

// C linkage keeps the plain function name for lookup by name, and default visibility exports it
// from a library whose other symbols are hidden.
#define QUORBEL_EXPORT extern "C" __attribute__((visibility("default")))

using namespace quorbel;
using camsdk::NetDeviceInfo;

// The handle callers hold for a camera: created by Quorbel_OpenCamera and owned by the caller
// until Quorbel_CloseCamera.
struct QuorbelCamera
{
    NetCamera camera;
    explicit QuorbelCamera(const NetModel& model) : camera(model) {}
};

// The handle for a file being played. Quorbel_Open fills `player` before handing it out, so the
// calls below test only the handle itself.
struct QuorbelPlayer
{
    std::unique_ptr<FilePlayer> player;
};

namespace {
// One set of flags for the whole process, shared by all handles and changed only through
// Quorbel_PriFlag.
std::atomic<unsigned> g_privateFlags{0};
}

// --- Cameras ---

QUORBEL_EXPORT unsigned Quorbel_Enum(QuorbelDeviceEntry* list)
{
    // The caller provides room for kQuorbelMaxDevices entries; the count returned says how many
    // were filled.
    if (!list)
        return 0;
    unsigned count = 0;
    for (const NetModel* m : PresentNetModels()) {
        QuorbelDeviceEntry& e = list[count++];
        // Zeroed first, so that the texts copied below end in a zero even when they are cut short:
        // the name stops after 63 characters, the id one short of its array.
        std::memset(&e, 0, sizeof e);
        for (std::size_t i = 0; i < m->name.size() && i < 63; ++i)
            e.displayName[i] = char16_t(m->name[i]);
        std::strncpy(e.id, NetCameraId(*m).c_str(), sizeof e.id - 1);
        // Tested after counting, so a full list ends the loop before another entry is written.
        if (count == unsigned(kQuorbelMaxDevices))
            break;
    }
    return count;
}

QUORBEL_EXPORT QuorbelCamera* Quorbel_OpenCamera(const char* id)
{
    for (const NetModel* m : PresentNetModels()) {
        // A null or empty id skips no model, so the first one present is opened.
        if (id && *id && NetCameraId(*m) != id)
            continue;
        // Null when the memory for the handle cannot be had, the same answer as for an id that is
        // not present.
        return new (std::nothrow) QuorbelCamera(*m);
    }
    return nullptr;
}

QUORBEL_EXPORT void Quorbel_CloseCamera(QuorbelCamera* camera)
{
    // Deleting null does nothing, so a failed open may be closed as well.
    delete camera;
}

QUORBEL_EXPORT int Quorbel_StartPullMode(QuorbelCamera* camera, QuorbelEventCallback callback, void* context)
{
    // The pattern of the camera calls below: a null handle gives E_POINTER, otherwise the result
    // of NetCamera is passed on unchanged.
    return camera ? camera->camera.start(callback, context) : E_POINTER;
}

QUORBEL_EXPORT int Quorbel_PullImage(QuorbelCamera* camera, void* buffer, int* width, int* height)
{
    return camera ? camera->camera.pull(buffer, width, height) : E_POINTER;
}

QUORBEL_EXPORT NetDeviceInfo Quorbel_get_Device(QuorbelCamera* camera)
{
    // The record is returned by value, with no room for an error code: a null camera gives one
    // filled with zeros.
    if (!camera) {
        NetDeviceInfo empty;
        std::memset(&empty, 0, sizeof empty);
        return empty;
    }
    return camera->camera.model().info;
}

QUORBEL_EXPORT int Quorbel_get_Para(QuorbelCamera* camera, int id, int* value)
{
    return camera ? camera->camera.getPara(id, value) : E_POINTER;
}

QUORBEL_EXPORT int Quorbel_put_Para(QuorbelCamera* camera, int id, int value)
{
    return camera ? camera->camera.putPara(id, value) : E_POINTER;
}

QUORBEL_EXPORT int Quorbel_get_HFlip(QuorbelCamera* camera, int* on)
{
    // The first argument picks the axis for getFlip and putFlip: true is horizontal, false
    // vertical.
    return camera ? camera->camera.getFlip(true, on) : E_POINTER;
}

QUORBEL_EXPORT int Quorbel_put_HFlip(QuorbelCamera* camera, int on)
{
    return camera ? camera->camera.putFlip(true, on) : E_POINTER;
}

QUORBEL_EXPORT int Quorbel_get_VFlip(QuorbelCamera* camera, int* on)
{
    return camera ? camera->camera.getFlip(false, on) : E_POINTER;
}

QUORBEL_EXPORT int Quorbel_put_VFlip(QuorbelCamera* camera, int on)
{
    return camera ? camera->camera.putFlip(false, on) : E_POINTER;
}

QUORBEL_EXPORT int Quorbel_get_Negative(QuorbelCamera* camera, int* on)
{
    return camera ? camera->camera.getNegative(on) : E_POINTER;
}

QUORBEL_EXPORT int Quorbel_put_Negative(QuorbelCamera* camera, int on)
{
    return camera ? camera->camera.putNegative(on) : E_POINTER;
}

QUORBEL_EXPORT int Quorbel_get_Chrome(QuorbelCamera* camera, int* grey)
{
    return camera ? camera->camera.getChrome(grey) : E_POINTER;
}

QUORBEL_EXPORT int Quorbel_put_Chrome(QuorbelCamera* camera, int grey)
{
    return camera ? camera->camera.putChrome(grey) : E_POINTER;
}

QUORBEL_EXPORT int Quorbel_get_Size(QuorbelCamera* camera, int* width, int* height)
{
    return camera ? camera->camera.getSize(width, height) : E_POINTER;
}

QUORBEL_EXPORT int Quorbel_get_CapSize(QuorbelCamera* camera, int* width, int* height)
{
    return camera ? camera->camera.getCapSize(width, height) : E_POINTER;
}

QUORBEL_EXPORT int Quorbel_get_Size_ById(const NetDeviceInfo* info, int index, int* width, int* height)
{
    if (!info || !width || !height)
        return E_POINTER;
    // The count comes from the caller's record, so the index is held to kNetMaxSizes as well. With
    // a sizeCount of 3, the indexes 0 to 2 pass and 3 gives E_INVALIDARG.
    if (index < 0 || index >= camsdk::kNetMaxSizes || unsigned(index) >= info->sizeCount)
        return E_INVALIDARG;
    *width = int(info->sizes[index].width);
    *height = int(info->sizes[index].height);
    return 0;
}

QUORBEL_EXPORT int Quorbel_get_Codec(QuorbelCamera* camera, const char** names)
{
    return camera ? camera->camera.getCodecs(names) : E_POINTER;
}

QUORBEL_EXPORT int Quorbel_Capture(QuorbelCamera* camera, int, QuorbelStillCallback callback, void* context)
{
    // The unnamed int parameter is accepted but has no effect.
    return camera ? camera->camera.capture(callback, context) : E_POINTER;
}

QUORBEL_EXPORT int Quorbel_Dfc(QuorbelCamera* camera, void* bits, int width, int height)
{
    return camera ? camera->camera.darkField(bits, width, height) : E_POINTER;
}

// Not part of the SDK: what happens to a camera's network link, as a user pulls
// its cable, another client takes the camera, its stream stalls or the network
// garbles a frame (the numbers of wrenlox::LineFault; 0 plugs it in again). `id`
// is the camera's id as Quorbel_Enum lists it. 0, or E_INVALIDARG for an unknown
// fault or no id.
QUORBEL_EXPORT int QuorbelSim_Fault(const char* id, int fault)
{
    if (!id || !*id || !wrenlox::ApplyLineFault(id, fault))
        return E_INVALIDARG;
    return 0;
}

QUORBEL_EXPORT unsigned Quorbel_PriFlag(unsigned value, unsigned mask)
{
    unsigned current = g_privateFlags.load();
    // Replaces only the bits in `mask`: flags 0x0C with value 0x06 and mask 0x03 become 0x0E. A
    // failed exchange reloads `current`, so a change by another thread in between is kept. A mask
    // of 0 just reads the flags.
    while (!g_privateFlags.compare_exchange_weak(current, (current & ~mask) | (value & mask))) {
    }
    return g_privateFlags.load();
}

// --- File player ---

QUORBEL_EXPORT QuorbelPlayer* Quorbel_Open(const char* path)
{
    if (!path || !*path)
        return nullptr;
    auto player = FilePlayer::open(path);
    if (!player)
        return nullptr;
    // If this allocation fails, the local unique_ptr frees the opened player on return and the
    // caller gets null.
    auto* handle = new (std::nothrow) QuorbelPlayer;
    if (handle)
        handle->player = std::move(player);
    return handle;
}

QUORBEL_EXPORT int Quorbel_StartPushMode(QuorbelPlayer* player, QuorbelPushCallback callback, int, void* context)
{
    return player ? player->player->start(callback, context) : E_POINTER;
}

QUORBEL_EXPORT int Quorbel_Step(QuorbelPlayer* player)
{
    return player ? player->player->step() : E_POINTER;
}

QUORBEL_EXPORT int Quorbel_get_Pos(QuorbelPlayer* player, int* milliseconds)
{
    return player ? player->player->position(milliseconds) : E_POINTER;
}

QUORBEL_EXPORT int Quorbel_get_Duration(QuorbelPlayer* player, int* milliseconds)
{
    return player ? player->player->duration(milliseconds) : E_POINTER;
}

QUORBEL_EXPORT int Quorbel_Stop(QuorbelPlayer* player)
{
    if (!player)
        return E_POINTER;
    // Stops playback while the player still exists, then frees it together with the handle. The
    // handle is invalid afterwards, for a second Quorbel_Stop too.
    player->player->stop();
    delete player;
    return 0;
}
