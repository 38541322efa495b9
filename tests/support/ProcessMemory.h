#pragma once
// The process's own memory figures from /proc/self, for the probes and benches
// that measure what an operation holds at its peak.

#include <cstdio>
#include <cstdlib>
#include <cstring>

// A field of /proc/self/status ("VmRSS", "VmHWM") in bytes; -1 when missing.
inline long long ProcessStatusBytes(const char* field)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long long kb = -1;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            kb = std::atoll(line + length + 1);
            break;
        }
    }
    std::fclose(status);
    return kb < 0 ? -1 : kb * 1024;
}

// Sets the peak resident size (VmHWM) to the present one; false where the
// system does not allow it.
inline bool ResetPeakResident()
{
    std::FILE* refs = std::fopen("/proc/self/clear_refs", "w");
    if (!refs)
        return false;
    const bool ok = std::fputs("5", refs) >= 0;
    return std::fclose(refs) == 0 && ok;
}
