#pragma once
// What the image-processing library loads on its first use rather than at the
// program's start, loaded ahead of that use.

extern "C" {

// Loads now what the library otherwise loads on its first use (the library's own
// module, where the program reaches it through its stubs, and OpenCV's video
// module, for the rotation refinement of alignment), so that no live thread waits
// for the system's loader on its first frame. Safe from any thread; nothing to do
// once done.
void olvo_preload();

} // extern "C"
