#pragma once
// The core library's log. Each user names its sink; without one (the program's
// choice) it writes nothing.

#include <cstdio>

// The sink value that sends lines to the debugger output (standard error here).
#define KELT_LOG_DEBUGGER (reinterpret_cast<std::FILE*>(1))

// One line "[yy-mm-dd HH:MM:SS]<thread>[...] <file>(<line>): <message>\r\n" to
// the sink: KELT_LOG_DEBUGGER or an open file; null writes nothing. The message is
// cut to 4 KB, the whole line to 8 KB.
void kelt_log(std::FILE* sink, const char* source_file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
