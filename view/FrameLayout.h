#pragma once
// Where a frame places its children: the top and left rulers, the view, and for
// playback and SER windows the seek row along the bottom (a playback toolbar, a
// backdrop and the seek slider). Sizes are device-independent pixels already
// scaled for the screen.

#include <QRect>
#include <QSize>

struct FrameParts
{
    bool slider = false;   // playback and SER windows
    bool toolBar = false;  // playback windows
    bool backdrop = false; // playback windows: fills the seek row behind the slider
    QSize toolBarSize;     // the toolbar's fixed horizontal size
};

// A part that is not placed keeps an empty rectangle.
struct FrameLayout
{
    QRect horizontalRuler;
    QRect verticalRuler;
    QRect view;
    QRect slider;
    QRect backdrop;
    QRect toolBar;
    int seekRowHeight = 0;
};

// `ruler` is the rulers' thickness, `sliderHeight` the slider's height.
FrameLayout ComputeFrameLayout(const QSize& client, int ruler, int sliderHeight, const FrameParts& parts);
