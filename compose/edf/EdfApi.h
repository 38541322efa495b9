#pragma once
// The focus-stacking engine's entry points: one job thread for the whole run, started
// at start-up and stopped at exit, that runs one job at a time and reports through
// the job's callback.

#include "compose/edf/EdfJob.h"

#include <atomic>
#include <cstdint>

// 1 while a job may run on; cleared to make the running job stop at its next check.
extern std::atomic<int> EdfRunFlag;

// Starts the engine (once, at start-up).
void EdfInit();
// Stops it: the current job ends at its next check, then the job thread.
void EdfShutdown();
// Cancels the running job, if any; returns after it has ended.
void EdfCancel();

// Fuses `count` images in memory (bottom-up 24-bit rows of width x height) into
// `output`. Waits until the previous job has ended, then returns at once.
void EdfSubmitImages(const std::uint8_t* const* images, std::uint32_t count, std::int32_t width,
                     std::int32_t height, std::uint32_t mode, const EdfParams* params,
                     std::uint8_t* output, EdfCallback callback, std::uintptr_t user);
// Fuses `count` image files; the result block is asked for with status 1000. The
// names must stay valid until the job has ended.
void EdfSubmitFiles(const char16_t* const* files, std::uint32_t count, std::uint32_t mode,
                     const EdfParams* params, EdfCallback callback, std::uintptr_t user);

// Posts a job record as the submit functions do (after the previous job has ended).
void EdfPostJob(const EdfJob& job);
