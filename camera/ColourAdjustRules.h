#pragma once
// What the colour-adjustment, miscellaneous, HDR and dynamic-defect groups decide
// without a window: the standard ranges, which video-class controls count as
// offered, the value texts, the list items and how packed options are split.

#include <QChar>
#include <QString>

#include <array>
#include <cstdint>

namespace colour {

struct StandardRange
{
    int minimum, maximum, neutral;
};

// Used for SDK cameras, as creation ranges and for anything a camera does not offer.
constexpr StandardRange kHue{-180, 180, 0};
constexpr StandardRange kSaturation{0, 255, 128};
constexpr StandardRange kBrightness{-64, 64, 0};
constexpr StandardRange kContrast{-100, 100, 0};
constexpr StandardRange kGamma{20, 180, 100};

// The capability flag of a video-class control that is set by hand only. A control
// that also has an automatic mode (flags 3) is not offered.
constexpr int kCapsManual = 2;
inline bool VideoClassOffered(bool rangeRead, int caps)
{
    return rangeRead && caps == kCapsManual;
}

// Bridge flags of the video-class chips.
constexpr std::uint32_t kBridgeFbs = 0x1, kBridgeNxp = 0x2, kBridgeSam = 0x8, kBridgeHis = 0x10;

// Gamma: two decimals of value / 100 with the user's separator in the SDK and
// network group, the plain integer in the others.
QString GammaText(int value, bool decimal, QChar separator);

// Demosaic list: bilinear, EA, VNG, AHD with their option values.
constexpr std::array<int, 4> kDemosaicValues{0, 4, 1, 3};
// The item of an option value; a value matching none selects the first.
int DemosaicIndex(int value);

// Tone-mapping list: logarithmic, polynomial, off (option values 2, 1, 0).
inline int ToneValueOfIndex(int index)
{
    return 2 - index;
}
// The item of an option value; anything else selects the first.
inline int ToneIndexOfValue(int value)
{
    return value >= 0 && value <= 2 ? 2 - value : 0;
}

// Option 86: threshold x 10 in bits 16-31, value x 100 in bits 0-15.
// Option 87: threshold x 100 in bits 16-31, K in bits 0-15.
inline int HighHalf(int packed)
{
    return int((std::uint32_t(packed) >> 16) & 0xFFFF);
}
inline int LowHalf(int packed)
{
    return int(std::uint32_t(packed) & 0xFFFF);
}
inline int Pack(int high, int low)
{
    return int((std::uint32_t(high & 0xFFFF) << 16) | std::uint32_t(low & 0xFFFF));
}
constexpr int kDefectThresholdDefault = 13, kDefectValueDefault = 100;
constexpr int kDefectThresholdOff = 10, kDefectValueOff = 0;

QString DefectThresholdText(int threshold); // "%.1f" of threshold / 10
QString DefectValueText(int value);         // "%.2f" of value / 100
QString HdrThresholdText(int threshold);    // "%.2f" of threshold / 100

} // namespace colour
