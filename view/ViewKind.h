#pragma once
// The kind of an image or video window, shared by a frame and its view and fixed
// when they are made.

enum ViewKind : int
{
    ViewKindImage = 0,       // still image
    ViewKindLive = 1,        // live camera or stream
    ViewKindPlayback = 2,    // video-file playback
    ViewKindSer = 3,         // SER sequence
    ViewKindLiveStitch = 4,  // live stitching
    ViewKindLiveEdf = 5,     // live focus stacking
};

// Kinds 0, 3, 4 and 5 show an image the view owns; 1 and 2 show live video.
constexpr bool IsImageViewKind(int kind)
{
    return kind == ViewKindImage || kind == ViewKindSer || kind == ViewKindLiveStitch || kind == ViewKindLiveEdf;
}
constexpr bool IsVideoViewKind(int kind) { return kind == ViewKindLive || kind == ViewKindPlayback; }
