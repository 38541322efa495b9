#pragma once
// The setters through which the camera groups and the main frame change the live
// source's codec, resolution, region of interest, binning and rotation. Each acts
// on the live window it is given (null while there is none) and its view, changes
// the camera or the capture library, keeps the live geometry consistent and
// re-lays out the view. Each does nothing without a live window, for source kinds
// it does not serve and for the value the camera already has (unless forced).

class CScopeFrame;

// Codec of a network camera (an index) or video format of a video-class camera
// (a FourCC).
void SetLiveCodec(CScopeFrame* window, int codec);
// Preview (still false) or still resolution: the resolution index of a camera-SDK
// or network camera, the packed size (width in the low word) of a video-class one.
void SetLiveResolution(CScopeFrame* window, int index, bool still);
// Camera option 23; the divisor of the displayed size is value & 0xf.
void SetLiveBinning(CScopeFrame* window, int value, bool force);
// Camera option 24: 0, 90, 180 or 270 degrees.
void SetLiveRotation(CScopeFrame* window, int degrees, bool force);
#include <QRectF>

#include <array>

// The ROI command: applies the view's ROI selection (set) or clears the region, for
// a camera-SDK source with a camera object or a video-class source.
void ApplyRoiToView(CScopeFrame* window, bool set);
// The live view's ROI selection in sensor pixels, made even; false without a live
// camera view that has a selection and a source that takes a region.
bool GetRoiInSensorPixels(CScopeFrame* window, int* x, int* y, int* width, int* height);
// The factory settings were loaded into the live camera of the SDK: the region
// of interest off, binning 1, rotation 0 and the video size of the camera's
// current resolution. False (nothing changed) without such a source.
bool ResetLiveGeometryForFactory(CScopeFrame* window);
// Once the groups re-read their values: the view's overlays cleared, the geometry
// reset again, the camera rectangles re-read and the view and calibration laid
// out for the full video.
void RelayoutLiveAfterFactory(CScopeFrame* window);
// A sensor region {left, top, right, bottom} for the live view's camera
// (LiveViewPart::ApplyRoi); nothing without a live view.
void ApplyLiveSensorRoi(CScopeFrame* window, const std::array<int, 4>& sensorRect);
// The live view's ROI selection from a region typed in sensor pixels: scaled by
// the binning divisor and pushed back inside the limits (the region in force, else
// the video; swapped for a quarter turn). The view repaints; the camera keeps its
// region until the selection is applied.
void SetLiveRoiSelection(CScopeFrame* window, unsigned x, unsigned y, unsigned width, unsigned height);
// The selection rectangle of that rule, for a divisor and limits.
QRectF RoiSelectionFromSensor(unsigned x, unsigned y, unsigned width, unsigned height, int binning, int limitX,
                              int limitY);
