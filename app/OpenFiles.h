#pragma once
// Opening images into windows.

#include <QString>

#include <cstddef>

struct BITMAPINFOHEADER;
class CScopeView;

// True for a URL ("scheme://..."): it is opened as it stands, never looked for on
// disk.
bool IsUrl(const QString& path);

// Opens a copy of a packed image in a new image window (size 0: the block's own
// size); the new view, or null. The caller keeps its image.
CScopeView* OpenDibCopyInImageWindow(const BITMAPINFOHEADER* image, std::size_t size, const QString& title);
