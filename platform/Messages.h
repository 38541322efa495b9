#pragma once
// The program's window messages. The numbers are part of its contracts with the
// capture library, the image-processing library and between windows, so they stay
// as the Windows program numbered them (WM_USER + N). One number may carry
// different meanings for different receivers; each meaning gets its own name.

#include "platform/WinTypes.h"

constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_COPYDATA = 0x004A;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_DEVICECHANGE = 0x0219;
constexpr UINT WM_HOTKEY = 0x0312;

// dwData of WM_COPYDATA from a second instance ("OPEN").
constexpr std::uintptr_t COPYDATA_OPEN = 0x4E45504F;

namespace wm {
// Tree and group editors.
constexpr UINT TreeFocusEditor = WM_USER + 1;
constexpr UINT TreeReopenEditors = WM_USER + 2;
constexpr UINT OnePushDone = WM_USER + 3;
// Camera balance groups: the camera's one push finished.
constexpr UINT WhiteBalanceDone = WM_USER + 1;       // wParam temperature, lParam tint
constexpr UINT WhiteBalanceGainDone = WM_USER + 2;
constexpr UINT BlackBalanceDone = WM_USER + 3;

// Views, frames and the main frame.
constexpr UINT OpenPath = WM_USER + 101;             // wParam: heap path (view or main frame)
constexpr UINT EditReturn = WM_USER + 101;           // Return pressed in an edit that reports it
constexpr UINT CameraGroupReread = WM_USER + 101;    // a camera group re-reads its exposure values
constexpr UINT CameraGroupRanges = WM_USER + 105;    // a camera group re-reads its ranges
constexpr UINT EditReturnHigh = WM_USER + 102;       // Return in the camera histogram's high-level edit
constexpr UINT CameraHistogramBuffer = WM_USER + 103; // camera histogram group: wParam the buffer to show
constexpr UINT CameraChromeChanged = WM_USER + 104;  // camera histogram group: grey or colour changed
constexpr UINT PreciseReload = WM_USER + 106;        // precise frame-rate group: reload after a depth change
constexpr UINT BrowsePassDone = WM_USER + 105;       // browse view: the thumbnail worker's pass ended
constexpr UINT StartSource = WM_USER + 106;          // live frame: start the source
constexpr UINT StatusLayoutLive = WM_USER + 108;     // child-frame status layouts to the main frame
constexpr UINT StatusLayoutBrowse = WM_USER + 109;
constexpr UINT StatusLayoutImage = WM_USER + 110;
constexpr UINT BrowseDropFiles = WM_USER + 111;     // browse view: block of a drop (folder, file list)
constexpr UINT RepaintRulersAndView = WM_USER + 112;
constexpr UINT MagnificationChanged = WM_USER + 114;
constexpr UINT OpenDibInNewWindow = WM_USER + 117;   // lParam/block: a PackedDib owned by the receiver
constexpr UINT CancelDrawing = WM_USER + 120;
constexpr UINT UpdateCommandStates = WM_USER + 121;
constexpr UINT CompositeResult = WM_USER + 122;
constexpr UINT CloseWithoutCheck = WM_USER + 123;
constexpr UINT OpenCaptureDevice = WM_USER + 125;    // source record
constexpr UINT OpenVideoFile = WM_USER + 126;        // source record
constexpr UINT CameraOverlayVisibility = WM_USER + 128;
constexpr UINT LiveResolution = WM_USER + 129;
constexpr UINT LiveFlip = WM_USER + 130;
constexpr UINT StitchResult = WM_USER + 131;       // main frame: stitching of open images finished
constexpr UINT StitchFilesResult = WM_USER + 132;  // main frame: stitching of files finished
constexpr UINT OpenStream = WM_USER + 134;           // source record
constexpr UINT HdrResult = WM_USER + 135;          // main frame: HDR of files finished
constexpr UINT VideoStackingStep = WM_USER + 136;   // 0 start, 1 failed, 2 end of file, 3 frame added
constexpr UINT StatusLayoutThumbnails = WM_USER + 137;
constexpr UINT StatusLayoutLiveStitch = WM_USER + 138;
constexpr UINT StatusLayoutLiveEdf = WM_USER + 139;
constexpr UINT EnumerateCameras = WM_USER + 140;
constexpr UINT RunUpdate = WM_USER + 141;
constexpr UINT StatusLayoutCompare = WM_USER + 142;
constexpr UINT StatusLayoutDatabase = WM_USER + 143;
constexpr UINT DbRequery = WM_USER + 144;
constexpr UINT DbValueRefused = WM_USER + 145;
constexpr UINT DbConnect = WM_USER + 146;
constexpr UINT DbColumnsReordered = WM_USER + 147;
constexpr UINT CountRerun = WM_USER + 148;
constexpr UINT FocusEditComplete = WM_USER + 150;
constexpr UINT LiveStackStatus = WM_USER + 151;
constexpr UINT HistogramData = WM_USER + 103;       // histogram control: (0, 0) new counts, else (bits, one plane)
constexpr UINT HistogramToolbar = WM_USER + 153;
constexpr UINT ProfileToolbar = WM_USER + 153;         // line profile dialog: update the toolbar states
constexpr UINT ShowHintBox = WM_USER + 154;
constexpr UINT RulerOrigin = WM_USER + 200;
constexpr UINT RulerCursor = WM_USER + 201;          // (-1, -1) off the image
constexpr UINT ZoomChanged = WM_USER + 202;
constexpr UINT ClearPointerMark = WM_USER + 205;
constexpr UINT UnitOrScaleChanged = WM_USER + 206;
constexpr UINT StatusPaneRightClick = WM_USER + 300;
// Browse view: the folders pane's selection changed (a registered message there).
constexpr UINT ChangeCurrentFolder = 0xC000;
// Browse view: the worker asks for a cell to be painted again (lParam: the item).
constexpr UINT BrowseInvalidateItem = 0xC001;
constexpr UINT ChildFrameDestroyed = WM_USER + 301;
constexpr UINT TimedCaptureNotice = WM_USER + 302;
constexpr UINT RefillDeviceList = WM_USER + 402;
constexpr UINT CreateLiveFrame = WM_USER + 403;
constexpr UINT CreatePlaybackFrame = WM_USER + 404;
constexpr UINT LiveSourceFailed = WM_USER + 405;
constexpr UINT RebuildCameraGroups = WM_USER + 500;
constexpr UINT OptionsTreeChanged = WM_USER + 800;
constexpr UINT CloseAllChildrenBut = WM_USER + 900;
constexpr UINT VideoOverlaySettings = WM_USER + 902;
constexpr UINT ShowPane = WM_USER + 903;             // wParam: pane id, -1 re-lays out the bars
constexpr UINT Progress = WM_USER + 905;             // percent; 101 = finished
constexpr UINT SerFramePosition = WM_USER + 906;
constexpr UINT LiveDataReady = WM_USER + 907;
constexpr UINT StitchError = WM_USER + 908;
constexpr UINT WorkerError = WM_USER + 909;          // main frame: wParam code, block: optional path
constexpr UINT EdfInsetChanged = WM_USER + 910;
constexpr UINT EdfError = WM_USER + 909;             // live focus-stacking view: wParam the library's code
constexpr UINT StitchFollow = WM_USER + 106;         // live stitching view: follow the live frame
constexpr UINT LiveCompositionRepaint = WM_USER + 911; // live composition views: a frame was fed
constexpr UINT CompositeWorker = WM_USER + 1000;
constexpr UINT EdfResult = WM_USER + 1004;
constexpr UINT EdfProgress = WM_USER + 1006;
constexpr UINT SaveFailed = WM_USER + 1102;
constexpr UINT StillResult = WM_USER + 1113;
constexpr UINT RecordingClosed = WM_USER + 1115;

// The ten notices the capture library posts, in the order of its contract record.
constexpr UINT CaptureCameraEvent = WM_USER + 104;
constexpr UINT CaptureStreamStarted = WM_USER + 107;
constexpr UINT CaptureMessage3 = WM_USER + 102;
constexpr UINT CaptureDarkFieldProgress = WM_USER + 103;
constexpr UINT CaptureFlatFieldProgress = WM_USER + 113;
constexpr UINT CaptureNewFrame = WM_USER + 1100;
constexpr UINT CaptureDeviceTrigger = WM_USER + 1101;
constexpr UINT CaptureBridgeNotify = WM_USER + 1114;
constexpr UINT CaptureCameraRename = WM_USER + 499;
constexpr UINT CaptureEnumerate = WM_USER + 140;
} // namespace wm
