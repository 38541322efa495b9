#pragma once
// Alignment and the Fourier method of the focus-stacking engine.

#include "compose/edf/EdfJob.h"

#include <atomic>
#include <cstdint>

// Fuses `count` images (bottom-up 24-bit rows of one size) into `output` by the
// Fourier method, aligning them to the first. Reports progress within
// `progressShare` percent through the callback; stops with a cancel once `runFlag`
// is cleared. False when it has reported its failure (one negative status).
bool EdfAlignAndFilter(const std::uint8_t* const* images, int count, int width, int height,
                       std::uint8_t* output, const EdfParams& params, EdfCallback callback,
                       std::uintptr_t user, int progressShare, const std::atomic<int>& runFlag);
