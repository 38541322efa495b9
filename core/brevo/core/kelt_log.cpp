#include "core/brevo/core/kelt_log.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <mutex>

#include <sys/syscall.h>
#include <unistd.h>

namespace {
std::atomic<std::FILE*> g_sink{nullptr};
std::mutex g_write;
} // namespace

void kelt_log_set_sink(std::FILE* sink)
{
    g_sink = sink;
}

void kelt_log(const char* source_file, int line, const char* format, ...)
{
    std::FILE* sink = g_sink;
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

    const char* name = std::strrchr(source_file, '\\');
    if (!name)
        name = std::strrchr(source_file, '/');
    name = name ? name + 1 : source_file;

    char text[8192];
    std::snprintf(text, sizeof text, "%s[%u] %s(%d): %s\r\n", stamp,
                  unsigned(::syscall(SYS_gettid)), name, line, message);

    std::lock_guard lock(g_write);
    std::FILE* out = sink == KELT_LOG_DEBUGGER ? stderr : sink;
    std::fputs(text, out);
    std::fflush(out);
}
