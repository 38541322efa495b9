#pragma once
// The capture devices found by the last enumeration, in the order the capture
// library listed them. The application keeps one list for the run and hands it to
// the camera pane, which shows it as its device tasks.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// One open request of a live source, and one entry of the device list.
struct LiveSourceDesc
{
    QString path;             // device path (for USB devices "...vid_xxxx&pid_yyyy..."), file or URL
    QString name;             // display name
    std::int32_t kind = 0;    // source kind: 1 camera SDK, 2 network, 3 video class, 4 file, 5 and 6 streams
    std::int32_t subKind = 0; // bridge chip of a video-class camera
    // The camera SDK's model record of a kind-1 camera, owned by the SDK; null for
    // other kinds.
    const void* model = nullptr;
};
using CaptureDevice = LiveSourceDesc;

// No value until an enumeration has run; an empty list when it found nothing.
using CaptureDeviceList = std::optional<std::vector<CaptureDevice>>;

// The list of one run, read and replaced on the UI thread.
class CaptureDevices
{
public:
    const CaptureDeviceList& List() const { return m_list; }
    // Replaces the list; true when the paths or names differ from the old list's.
    bool Replace(CaptureDeviceList devices);

private:
    CaptureDeviceList m_list;
};
