#pragma once
// Sizes of the view's drawing and mouse handling, given at 96 dpi and scaled to the
// screen's DPI, and the cursors of the view's mouse modes.

#include <QCursor>

#include <array>

struct ViewMetrics
{
    int drawingMargin = 3;   // the 3-pixel constant of the view and scale-bar drawing (horizontal DPI)
    int frameLayout = 20;    // frame layout
    int rulerSize = 20;      // rulers
    int rulerMark = 5;
    int mouseSlop = 6;       // view mouse handling
    int handleHalfSize = 5;  // half size of the hit boxes of a rectangle's handles
};
// The sizes at the screen's DPI: the drawing margin scales with the horizontal DPI,
// the rest with the vertical. Made from the DPI at each call, so they follow it
// without a copy to keep in step.
ViewMetrics CurrentViewMetrics();

// The cursors of the view's mouse modes, loaded once at start-up: the system's
// arrow, size-all, size-we, size-ns, size-nwse, size-nesw and cross, then the
// program's own cursors 145, 143, 194, 172, 153, 490 and 491.
enum ViewCursorSlot : int
{
    CursorArrow,
    CursorSizeAll,
    CursorSizeWE,
    CursorSizeNS,
    CursorSizeNWSE,
    CursorSizeNESW,
    CursorCross,
    CursorHand,            // 145: mode 0, and mode 6 off the image
    CursorGrab,            // 143: while scrolling by drag
    CursorLine,            // 194: over the calibration line
    CursorCountMark,       // 172: manual counting adds a mark
    CursorCountDelete,     // 153: manual counting deletes marks
    CursorSplit,           // 490: the split stroke
    CursorPipette,         // 491: the pipette and colour picking
};
constexpr int kViewCursorCount = 14;
using ViewCursorTable = std::array<QCursor, kViewCursorCount>;
// The views' cursors, made once at first use.
const ViewCursorTable& ViewCursors();
// Makes them now rather than at first use.
void LoadViewCursors();
