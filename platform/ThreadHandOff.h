#pragma once
// Marks objects handed from one thread to another through Qt's event queues. Qt
// is not built with the thread sanitizer, so the locks inside its queues are
// invisible to it and every message would look like a race between the poster and
// the receiver. The sender marks the object handed off before queueing it; the
// receiver marks it taken over before touching it. Outside a sanitizer build both
// are nothing.

#if defined(__SANITIZE_THREAD__)
#define NORVANE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define NORVANE_THREAD_SANITIZER 1
#endif
#endif

#if defined(NORVANE_THREAD_SANITIZER)
#include <sanitizer/tsan_interface.h>

inline void MarkHandedOff(const void* object)
{
    __tsan_release(const_cast<void*>(object));
}
inline void MarkTakenOver(const void* object)
{
    __tsan_acquire(const_cast<void*>(object));
}
#else
inline void MarkHandedOff(const void*) {}
inline void MarkTakenOver(const void*) {}
#endif
