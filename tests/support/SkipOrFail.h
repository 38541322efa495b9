// Tests that need something outside the program: a tool, a driver, a server, a
// display or a device. On a developer's machine without it such a test skips; on
// CI (CI=true), where scripts/packages.txt installs everything, a skip would hide
// a broken set-up, so the test fails instead.
//
//   if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
//       SkipOrFailWithoutTool("ffmpeg is not installed");
//
// The reason may be streamed like a GoogleTest message ("driver " << name). Like
// GTEST_SKIP, it returns from the current function, which must return void. A test
// that does not apply to an edition or a case is no such test: it uses GTEST_SKIP.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace norvane_test {

// True on a continuous-integration run.
inline bool RunningOnCi()
{
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

} // namespace norvane_test

#define SkipOrFailWithoutTool(reason)                                                                  \
    do {                                                                                               \
        if (::norvane_test::RunningOnCi())                                                             \
            GTEST_FAIL() << "CI=true, so this test may not skip: " << reason;                         \
        else                                                                                           \
            GTEST_SKIP() << reason;                                                                    \
    } while (false)
