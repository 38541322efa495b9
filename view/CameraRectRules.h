#pragma once
// The arithmetic of the live view's camera rectangles, without any window: the
// mapping between the camera's sensor orientation and the displayed one, the
// default areas, the validity rules of the bridge chips' windows and the mapping to
// view pixels. Rectangles are four floats {left, top, right, bottom}.

#include <array>

using CameraRectF = std::array<float, 4>;

// The camera's flips and rotation as the source reports them.
struct SensorOrientation
{
    int hflip = 0;
    int vflip = 0;
    int rotation = 0; // degrees
};

// Maps a rectangle from sensor to display orientation (toSensor false) or back.
// `width` and `height` are the live size before rotation; `liveRotation` the turn
// the live picture is shown with. All three zero leaves the rectangle as it is.
CameraRectF TransformSensorRect(const CameraRectF& rect, bool toSensor, const SensorOrientation& orientation,
                                int width, int height, int liveRotation);

// {0.4 w, 0.4 h, 0.6 w, 0.6 h}: where an area goes when the camera has none.
CameraRectF CentralArea(int width, int height);

// The share of a ROI side left free on each side of a centred area: the smaller
// side decides (below 64, 128, 256 and above: 0.1, 0.2, 0.3, 0.4).
double MarginFraction(int roiWidth, int roiHeight);
// The area centred in the ROI {left, top, right, bottom} with that margin.
CameraRectF CentredInRoi(const CameraRectF& roi);

// The rule-of-thirds guides of a live image of this size.
CameraRectF ThirdsRect(int width, int height);

// Whether `rect` lies inside `roi` (edges may touch).
bool LiesInside(const CameraRectF& rect, const CameraRectF& roi);

// The fbs chip's white-balance window {l, t, r, b} within a video of (vw, vh).
bool IsValidFbsWindow(int left, int top, int right, int bottom, int videoWidth, int videoHeight);
// A sam window within the live size (w, h) at the ROI offset (x, y).
bool IsValidSamWindow(int left, int top, int right, int bottom, int width, int height, int roiX, int roiY);
// The his chip's white-balance window given as position and size.
bool IsValidHisWindow(int x, int y, int width, int height, int videoWidth, int videoHeight);

// A rectangle in view pixels: each coordinate times num / (den x divisor),
// truncated.
std::array<int, 4> OverlayToViewPixels(const CameraRectF& rect, int num, int den, int divisor);

// The size shown in the ROI label: the even-aligned sensor selection, swapped at a
// quarter turn, divided by the binning above 1 and made even.
struct RoiLabelSize
{
    unsigned width = 0;
    unsigned height = 0;
};
RoiLabelSize ComputeRoiLabelSize(const CameraRectF& selection, int liveRotation, int binning);

// The white-balance rectangle mirrored after a flip: horizontally (bit 0 of
// `flipBits`) or vertically, across a live size of (w, h).
CameraRectF MirrorWhiteBalanceRect(const CameraRectF& rect, unsigned flipBits, int width, int height);

// Which of the live view's four show flags a WM_USER+128 notice may set for a
// source; -1 for none. The numbers are 0 exposure, 1 white balance, 2 ROI, 3 black
// balance.
struct OverlaySourceTraits
{
    int kind = 0;
    int subKind = 0;
    int bridgeVersion = 0;
    bool supportsSensorRoi = false;
    bool networkWhiteBalanceArea = false; // record flag 0x800
};
bool OverlayNoticeApplies(const OverlaySourceTraits& source, int overlay);

// The sensor region a ROI selection of the live view asks for: the selection
// (displayed orientation, live pixels) with edges made even, turned back to the
// sensor's orientation, moved by the region in force and mirrored by the flips.
struct SensorRoiSource
{
    int kind = 0;                       // live source kind: 1 needs 17 pixels, others 33
    int hflip = 0;
    int vflip = 0;
    int rotation = 0;                   // the live rotation in degrees
    bool roiOn = false;                 // a region is in force
    int roiX = 0, roiY = 0, roiWidth = 0, roiHeight = 0;
    int videoWidth = 0, videoHeight = 0;
};
// False when the selection is smaller than the source's minimum in either side.
bool ComputeSensorRoiRect(const CameraRectF& selection, const SensorRoiSource& source, std::array<int, 4>& out);

// The selection in sensor pixels for the ROI group and dialog, reckoned as Apply
// sends it to the camera (ComputeSensorRoiRect), so that the group shows the size
// the camera then delivers: the origin and the size divided by the binning divisor
// and truncated, the origin rounded down and the size up to even numbers. (Rounding
// the far edges instead made an odd left edge grow the width by two.)
struct SensorRoiPixels
{
    int x = 0, y = 0, width = 0, height = 0;
};
SensorRoiPixels RoiSelectionInSensorPixels(const CameraRectF& selection, int divisor);
