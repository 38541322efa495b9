#pragma once
// Where a camera's parameter notice goes: the one group that shows the value, and
// what that group does with it. Pure; the pane carries the route out.

#include "camera/CameraGroups.h"
#include "libs/camsdk/NetDeviceInfo.h"

#include <QChar>
#include <QString>

#include <cstdint>

enum class NoticeAction {
    Ignore,
    NetParam,          // the group's OnNetParamChanged (id, value)
    NetGain,           // the gain white-balance group's OnNetGainChanged (id, value)
    NetLevel,          // the light-source group's OnNetLevelChanged (id, value)
    FocusChanged,      // the autofocus group's OnFocusChanged (id, value)
    TemperatureSlider, // slider 1170 and edit 1180
    SamplingRadios,    // radios 1394 (bin) and 1395 (skip)
    AntiFlickerRadios, // radios 1124, 1127, 1121
    BitRate,           // slider 1409 and the bit-rate text 1576
    Codec,             // combo 1143 and the live codec
    FocusSlider,       // the inverted focus slider 1585, edit 1141 and the lens-reset wait
    FlipBoxes,         // boxes 1398 (36) and 1396 (37)
    ColourRadios,      // radios 1016 (colour) and 1018 (grey)
    Resolution,        // the preview group's resolution combo 1143
    ZoomSlider,        // the inverted zoom slider 1726 and the zoom text
};

struct NoticeRoute
{
    CameraDialog dialog = CameraDialog::None;
    NoticeAction action = NoticeAction::Ignore;
};

// The route of a notice (id, value) from a camera of `kind`. A network camera's
// notice for a parameter its record marks as not supported, or for an id outside
// the record's 64 entries, goes nowhere.
NoticeRoute RouteCameraNotice(int kind, const camsdk::NetDeviceInfo& record, int id, bool astronomy);

// The text of a bit rate: 0 as "0"; with bridge flag 0x10 the value as it is;
// otherwise value / 1024 with one decimal and the user's decimal separator.
QString BitRateText(int value, std::uint32_t bridgeFlags, QChar decimalSeparator);

// A camera event that repaints the live view before it is routed: 28 from a
// network camera, 131 from a camera of the camera SDK.
bool CameraEventRepaintsLiveView(int event, int kind);
