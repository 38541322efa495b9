/*
 * Maps a camera's parameter notice to the group that shows the value and the action to take there,
 * without keeping any state. RouteCameraNotice sorts by the kind of camera and passes a network
 * camera's supported ids to NetworkRoute, where the flags of its record choose between groups that
 * show the same parameter. An empty NoticeRoute means that the notice goes nowhere. The bit-rate
 * text and the repaint test stand apart from the routing.
 */
#include "camera/CameraNoticeRoutes.h"

namespace {

constexpr int kFocusMoved = 132;

constexpr std::uint32_t kNetWbCheck = 0x10;
constexpr std::uint32_t kNetUvc = 0x20;
constexpr std::uint32_t kNetWbGain = 0x40;
constexpr std::uint32_t kNetWbHis = 0x800;
constexpr std::uint32_t kNetAutoFocusZoom = 0x8000;

NoticeRoute NetworkRoute(std::uint32_t f, int id, bool astronomy)
{
    using D = CameraDialog;
    using A = NoticeAction;
    switch (id) {
    case 1: case 2: case 3: case 11: case 17:
        return {(f & kNetUvc) ? D::ExposureUvc : D::Exposure, A::NetParam};
    case 4: case 5:
        // With flag 0x20, id 4 moves the temperature slider and id 5 goes nowhere. Without it,
        // flag 0x40 hands white balance to the gain ids: flags 0x50 drop id 4 here but send id 19
        // to NetCheckGainWB.
        if (f & kNetUvc)
            return id == 4 ? NoticeRoute{D::WBUvc, A::TemperatureSlider} : NoticeRoute{};
        if (f & kNetWbGain)
            return {};
        return {(f & kNetWbCheck) ? D::NetCheckWB : D::NetOnceWB, A::NetParam};
    case 6: case 7: case 8: case 9: case 10:
        return {(f & kNetUvc) ? D::HSBUvc : D::HSB, A::NetParam};
    case 13:
        return {D::Sample, A::SamplingRadios};
    case 14:
        return astronomy ? NoticeRoute{} : NoticeRoute{D::LsUvc, A::AntiFlickerRadios};
    case 15:
        return {D::Bps, A::BitRate};
    case 18: case 22:
        return astronomy ? NoticeRoute{} : NoticeRoute{D::MiscUvcNet, A::NetParam};
    case 19: case 20: case 21:
        if (!(f & kNetWbGain))
            return {};
        // Flag 0x10 wins over 0x800: flags 0x850 give NetCheckGainWB, 0x840 NetHisWB and 0x40
        // alone NetOnceGainWB.
        return {(f & kNetWbCheck) ? D::NetCheckGainWB : (f & kNetWbHis) ? D::NetHisWB : D::NetOnceGainWB,
                A::NetGain};
    case 24:
        return {D::Codec, A::Codec};
    case 25:
        return (f & kNetAutoFocusZoom) ? NoticeRoute{D::Afdm, A::FocusSlider} : NoticeRoute{D::Af, A::FocusChanged};
    case 36: case 37:
        return {D::Flip, A::FlipBoxes};
    case 38:
        return {D::Mode, A::ColourRadios};
    case 39:
        return {D::Preview, A::Resolution};
    case 40:
        return {D::LightSource, A::NetLevel};
    case 41:
        return (f & kNetAutoFocusZoom) ? NoticeRoute{D::Afdm, A::ZoomSlider} : NoticeRoute{};
    default:
        return {};
    }
}

} // namespace

NoticeRoute RouteCameraNotice(int kind, const camsdk::NetDeviceInfo& record, int id, bool astronomy)
{
    if (kind == 1)
        return id == kFocusMoved ? NoticeRoute{CameraDialog::Af, NoticeAction::FocusChanged} : NoticeRoute{};
    if (kind != 2)
        return {};
    // The record has entries for ids 0 to 63 only.
    if (!camsdk::NetParamSupported(record, id))
        return {};
    return NetworkRoute(record.flags, id, astronomy);
}

QString BitRateText(int value, std::uint32_t bridgeFlags, QChar decimalSeparator)
{
    if (value == 0)
        return QStringLiteral("0");
    if (bridgeFlags & 0x10)
        return QString::number(value);
    // asprintf writes a point in every locale, hence the replacement: 1536 gives 1.5, or 1,5 with
    // a comma as separator.
    QString text = QString::asprintf("%.1f", value / 1024.0);
    text.replace(QLatin1Char('.'), decimalSeparator);
    return text;
}

bool CameraEventRepaintsLiveView(int event, int kind)
{
    return (event == 28 && kind == 2) || (event == 131 && kind == 1);
}
