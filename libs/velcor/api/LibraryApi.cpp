// The library-wide entries: initialisation, the overlay settings, devices,
// opening and freeing sources, the video writer and the service settings.

#include "libs/velcor/CaptureErrors.h"
#include "libs/velcor/api/Handle.h"
#include "libs/velcor/core/LibrarySettings.h"
#include "libs/velcor/core/PixelOps.h"
#include "libs/velcor/overlay/MarkerSettings.h"
#include "libs/velcor/record/RecordSettings.h"
#include "libs/velcor/record/VideoWriter.h"
#include "libs/velcor/sources/DeviceCatalog.h"
#include "libs/velcor/sources/V4l2Device.h"

#include <QDir>
#include <QFileInfo>

#include <cstdlib>
#include <cstring>
#include <new>

using namespace velcor;

namespace velcor {
// Lengths count UTF-16 units, and one unit is kept back for the terminator: with capacity 4,
// "abcdef" gives n = 3, so "abc" is copied and buffer[3] becomes 0.
void CopyWide(const QString& text, char16_t* buffer, int capacity)
{
    // With no room for even the terminator nothing is written, so capacity - 1 below is at least
    // 0.
    if (!buffer || capacity <= 0)
        return;
    const int n = std::min<int>(int(text.size()), capacity - 1);
    std::memcpy(buffer, text.utf16(), std::size_t(n) * 2);
    buffer[n] = 0;
}
} // namespace velcor

// What the C caller holds between velcor_avi_open and velcor_avi_close; the caller owns it until
// close deletes it.
struct VelcorAviWriter
{
    VideoWriter writer;
};

namespace {

// Gives the C side its own copy, taken from calloc because velcor_free_dsvi releases it with
// std::free. The extra zeroed unit ends the string, and an empty text still yields a non-null
// pointer, which matters because a null path ends the device list.
char16_t* HeapWide(const QString& text)
{
    auto* copy = static_cast<char16_t*>(std::calloc(std::size_t(text.size()) + 1, sizeof(char16_t)));
    if (copy)
        std::memcpy(copy, text.utf16(), std::size_t(text.size()) * 2);
    return copy;
}
} // namespace

extern "C" {

VELCOR_HRESULT velcor_init(const VelcorInitRecord* record)
{
    if (!record)
        return E_POINTER;
    Library::Instance().Init(*record);
    return S_OK;
}

void velcor_fini() { Library::Instance().Fini(); }

VELCOR_HRESULT marker_init(std::uintptr_t root, const char16_t* maker, const char16_t* product)
{
    (void)root; // the user's store is the only one there is
    // The store is opened under these names before the marker settings are loaded; a null name
    // arrives as an empty string.
    LibrarySettings::Instance().Open(FromWide(maker), FromWide(product));
    MarkerSettings::Instance().Load();
    return S_OK;
}

void marker_fini() { MarkerSettings::Instance().Save(); }

void marker_get_geo(MarkerGeo* out)
{
    if (out)
        *out = MarkerSettings::Instance().Geo();
}

void marker_set_geo(const MarkerGeo* geo)
{
    if (geo)
        MarkerSettings::Instance().SetGeo(*geo);
}

// Hands out a pointer from the settings singleton where marker_get_geo fills the caller's struct,
// so the caller must not free it.
const MarkerText* marker_get_txt() { return MarkerSettings::Instance().TextPointer(); }

void marker_set_txt(const MarkerText* text)
{
    if (text)
        MarkerSettings::Instance().SetText(*text);
}

std::int32_t marker_get_captureafter() { return MarkerSettings::Instance().CaptureAfter() ? 1 : 0; }

void marker_set_captureafter(std::int32_t on) { MarkerSettings::Instance().SetCaptureAfter(on != 0); }

void marker_grey(std::uint8_t* bits, std::int32_t width, std::int32_t height, std::int32_t bitCount)
{
    // Accepts 24 and 48 bits only, while the negative and the flip also take 8. Unfit arguments
    // leave the pixels as they are, and the caller gets no error.
    if (bits && width > 0 && height > 0 && (bitCount == 24 || bitCount == 48))
        MakeGrey(bits, width, height, bitCount);
}

void marker_negative(std::uint8_t* bits, std::int32_t width, std::int32_t height, std::int32_t bitCount)
{
    if (bits && width > 0 && height > 0 && (bitCount == 8 || bitCount == 24 || bitCount == 48))
        MakeNegative(bits, width, height, bitCount);
}

void marker_flip(std::uint8_t* bits, std::int32_t width, std::int32_t height, std::int32_t bitCount,
                 std::int32_t mode)
{
    // Bits 0 and 1 of mode are passed on as two separate flags, so mode 3 sets both and mode 0
    // sets neither.
    if (bits && width > 0 && height > 0 && (bitCount == 8 || bitCount == 24 || bitCount == 48))
        FlipRows(bits, width, height, bitCount, mode & 1, mode & 2);
}

// Returns an array the caller must give back to velcor_free_dsvi. Null means either that no device
// was found or that memory ran out.
VelcorSourceDesc* velcor_enum_device()
{
    const std::vector<DeviceEntry> devices = EnumerateCaptureDevices();
    if (devices.empty())
        return nullptr;
    // One entry more than there are devices: calloc leaves its path null, and that marks the end.
    // Two devices give three entries.
    auto* list = static_cast<VelcorSourceDesc*>(std::calloc(devices.size() + 1, sizeof(VelcorSourceDesc)));
    if (!list)
        return nullptr;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        list[i].path = HeapWide(devices[i].path);
        list[i].name = HeapWide(devices[i].name);
        list[i].kind = devices[i].kind;
        list[i].subKind = devices[i].subKind;
        list[i].model = devices[i].model;
    }
    return list;
}

void velcor_free_dsvi(VelcorSourceDesc* devices)
{
    if (!devices)
        return;
    // Walks to the entry with the null path, so the caller must not clear or replace the strings
    // in the list before freeing it.
    for (VelcorSourceDesc* d = devices; d->path; ++d) {
        std::free(d->path);
        std::free(d->name);
    }
    std::free(devices);
}

// Answers 1 for a link of 5000 Mbps or more and 0 for a slower one, so 480 gives 0. Both are
// success codes: callers must compare the value, not just test for failure. A listed speed of 0
// counts as unknown and gives E_FAIL.
VELCOR_HRESULT velcor_usb3_sam(const char16_t* devicePath)
{
    const QString node = V4l2NodeFromPath(FromWide(devicePath));
    if (node.isEmpty())
        return E_INVALIDARG;
    for (const V4l2DeviceInfo& info : EnumerateV4l2Devices())
        if (info.node == node)
            return info.usbSpeedMbps == 0 ? E_FAIL : (info.usbSpeedMbps >= 5000 ? 1 : 0);
    return VELCOR_E_NOT_FOUND;
}

HVELCOR velcor_device(QObject* frame, QObject* view, const VelcorSourceDesc* source)
{
    // Files lie inside the range of kinds but are turned away here, since velcor_file opens them.
    if (!source || !source->path || source->kind < VELCOR_KIND_CAMERA_SDK || source->kind > VELCOR_KIND_URL ||
        source->kind == VELCOR_KIND_FILE)
        return nullptr;
    SessionIdentity identity;
    identity.kind = source->kind;
    identity.subKind = source->subKind;
    identity.path = FromWide(source->path);
    identity.name = FromWide(source->name);
    identity.model = source->model;
    auto* session = new (std::nothrow) LiveSession(frame, view, identity);
    if (!session)
        return nullptr;
    HResult error = 0;
    // A source that can't be opened still yields a session, with the reason stored in it. A
    // non-null handle therefore does not prove that the device opened, and it has to be freed
    // either way.
    std::unique_ptr<FrameSource> src = CreateDeviceSource(identity, error);
    if (src)
        session->SetSource(std::move(src));
    else
        session->SetOpenError(error);
    return HandleOf(session);
}

HVELCOR velcor_file(QObject* frame, QObject* view, const char16_t* path)
{
    if (!path)
        return nullptr;
    SessionIdentity identity;
    identity.kind = VELCOR_KIND_FILE;
    identity.path = FromWide(path);
    // The display name is the last part of the path: "/data/run/a.avi" gives "a.avi".
    identity.name = QFileInfo(identity.path).fileName();
    auto* session = new (std::nothrow) LiveSession(frame, view, identity);
    if (!session)
        return nullptr;
    session->SetSource(CreateFileSource(identity.path));
    return HandleOf(session);
}

void velcor_free(HVELCOR h)
{
    // A handle that is null or no longer open resolves to null, and deleting null does nothing.
    delete SessionOf(h);
}

VelcorAviWriter* velcor_avi_open(const char16_t* path, std::int32_t width, std::int32_t height, std::int32_t quality,
                                 std::int32_t frameRate)
{
    auto* w = new (std::nothrow) VelcorAviWriter;
    if (!w)
        return nullptr;
    VideoWriterSettings s;
    s.width = width;
    s.height = height;
    // Any negative quality is folded into the single value -1 before it reaches the writer.
    s.quality = quality < 0 ? -1 : quality;
    s.frameRate = frameRate;
    // On failure the writer is deleted at once, so the caller gets null and has nothing to close.
    if (w->writer.Open(FromWide(path), s) < 0) {
        delete w;
        return nullptr;
    }
    return w;
}

VELCOR_HRESULT velcor_avi_write(VelcorAviWriter* writer, const std::uint8_t* pixels)
{
    if (!writer)
        return E_POINTER;
    return writer->writer.Write(pixels);
}

std::int32_t velcor_avi_error(const VelcorAviWriter* writer)
{
    return writer ? writer->writer.SystemError() : 0;
}

VELCOR_HRESULT velcor_avi_close(VelcorAviWriter* writer)
{
    if (!writer)
        return E_POINTER;
    // The result is fetched before the delete, which destroys the writer it comes from. The
    // pointer is dead afterwards even when closing failed.
    const HResult r = writer->writer.Close();
    delete writer;
    return r;
}

VELCOR_HRESULT velcor_factorymode(std::int32_t on)
{
    Library::Instance().SetFactoryMode(on != 0);
    return S_OK;
}

std::uint32_t velcor_get_framerate() { return Library::Instance().RatePercent(); }

VELCOR_HRESULT velcor_set_framerate(std::uint32_t percent)
{
    // Both ends are allowed: 1 and 10000 pass, 0 and 10001 are refused and the old rate stays.
    if (percent < 1 || percent > 10000)
        return E_INVALIDARG;
    Library::Instance().SetRatePercent(percent);
    return S_OK;
}

// The caller's buffer must hold 260 units; a longer folder is cut to 259 and the terminator. With
// no folder set, the buffer receives an empty string and the result is S_FALSE.
VELCOR_HRESULT velcor_record_dir(char16_t* folder)
{
    if (!folder)
        return E_POINTER;
    const QString dir = RecordSettings::Load().folder;
    CopyWide(dir, folder, 260);
    return dir.isEmpty() ? S_FALSE : S_OK;
}

} // extern "C"
