#pragma once
// The program needs a processor with SSE2; it checks before anything else runs.

// True when the processor has SSE2 (always on x86-64; a processor of another
// family has no such requirement).
bool ProcessorHasSse2();

inline constexpr char kNoSse2Message[] =
    "This program cannot run on this computer because the processor does not support the SSE2 instruction set.";
