/*
 * Builds one log line on the stack from the local time, thread id, bare file name and formatted
 * message, then writes and flushes it under the stream's lock. A null sink returns before any
 * formatting.
 */
#include "core/brevo/core/kelt_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <sys/syscall.h>
#include <unistd.h>

void kelt_log(std::FILE* sink, const char* source_file, int line, const char* format, ...)
{
    if (!sink)
        return;

    char message[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);

    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "[%y-%m-%d %H:%M:%S]", &local);

    // A backslash path such as brevo\core\kelt_reactor is tried first and logs as kelt_reactor; a
    // name without separators is kept whole.
    const char* name = std::strrchr(source_file, '\\');
    if (!name)
        name = std::strrchr(source_file, '/');
    name = name ? name + 1 : source_file;

    char text[8192];
    std::snprintf(text, sizeof text, "%s[%u] %s(%d): %s\r\n", stamp,
                  unsigned(::syscall(SYS_gettid)), name, line, message);

    std::FILE* out = sink == KELT_LOG_DEBUGGER ? stderr : sink;
    // The stream's own lock keeps each line whole, and its flush with it, between
    // threads that log to one sink.
    ::flockfile(out);
    std::fputs(text, out);
    std::fflush(out);
    ::funlockfile(out);
}
