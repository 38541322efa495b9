#pragma once
// Which of its roads a filter with a faster path (vector instructions, runs of
// cells) takes. Both give the very same bytes: tests and benchmarks compare them.

#include <cstdint>

enum class DibPath : std::uint8_t
{
    Fastest, // the faster path where the processor and the input allow it
    Plain,   // the plain path always
};
