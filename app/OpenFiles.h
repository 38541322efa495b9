#pragma once
// Opening images into windows: every image window of the program is made here,
// from a path (File > Open, the recent files, the command line, a second copy of
// the program, a drop) or from a packed image (a capture, a paste, a drop, the
// results of the composition tools).

#include "imaging/PackedDib.h"
#include "platform/FileNames.h"

#include <QByteArray>
#include <QString>

#include <cstddef>

struct BITMAPINFOHEADER;
struct ImageMetadata;
class CScopeView;
class QWidget;

// The icon of image and SER windows.
constexpr unsigned kImageFrameIcon = 130;

// True when both paths name one file: the same file on disk (also through a link
// or, where the file system ignores it, another letter case), or, for URLs, the
// same text without regard to case.
bool IsSameImagePath(const QString& a, const QString& b);

// The open view that shows the path, or null.
CScopeView* FindViewOfPath(const QString& path);

// Opens a packed image in a new image window, which owns it from then on; false
// when no window could be made (the image is freed).
bool OpenDibInImageWindow(DibHandle image, double resolution, const ImageMetadata* metadata, bool captured);

// Opens a copy of a packed image in a new image window (size 0: the block's own
// size); the new view, or null. The caller keeps its image.
CScopeView* OpenDibCopyInImageWindow(const BITMAPINFOHEADER* image, std::size_t size, const QString& title);

// Opens a captured image in a new window, behind the active one when
// ("Settings", "FousNew") is 0. The resolution is the current magnification's,
// scaled by b / a when both are non-zero. The image is freed when no window could
// be made.
void ShowCapturedImage(DibHandle image, const QByteArray& measurements, const ImageMetadata* metadata, int a, int b,
                       int zoomDen, int zoomNum);

// The image of a pasted or dropped packed image, opened in a new window; false
// when the bytes hold no usable image.
bool OpenClipboardDib(const QByteArray& bytes);

// True when the view's window is the active tab of the MDI area.
bool IsViewFrameActiveTab(const CScopeView* view);
