#pragma once
// The core library's log. Without a sink (the program's state) it writes nothing.

#include <cstdio>

// The sink value that sends lines to the debugger output (standard error here).
#define KELT_LOG_DEBUGGER (reinterpret_cast<std::FILE*>(1))

// Null switches the log off; KELT_LOG_DEBUGGER or an open file switches it on.
void kelt_log_set_sink(std::FILE* sink);

// One line "[yy-mm-dd HH:MM:SS]<thread>[...] <file>(<line>): <message>\r\n" when a
// sink is set. The message is cut to 4 KB, the whole line to 8 KB.
void kelt_log(const char* source_file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
