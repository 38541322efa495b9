/*
 * Opens zlib by its soname through LazyLibrary and looks up functions by name, checking the
 * results and the error texts. No test needs a separate load step, as Bind and Symbol open the
 * library themselves.
 */
#include "platform/LazyLibrary.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using ZlibVersionFn = const char* (*)();

TEST(LazyLibrary, OpensTheFirstNameThatLoadsAndBindsItsFunctions)
{
    // Names are tried in order, so the first may fail without failing the bind.
    platform::LazyLibrary zlib{"libno-such-library.so.9", "libz.so.1"};
    ZlibVersionFn version = nullptr;
    ASSERT_TRUE(zlib.Bind(version, "zlibVersion")) << zlib.Error();
    EXPECT_STRNE(version(), "");

    ZlibVersionFn missing = nullptr;
    EXPECT_FALSE(zlib.Bind(missing, "noSuchFunction"));
    EXPECT_EQ(missing, nullptr);
    EXPECT_NE(zlib.Error().find("noSuchFunction is missing from libz.so.1"), std::string::npos);
}

TEST(LazyLibrary, AMissingLibrarySaysWhyAndBindsNothing)
{
    platform::LazyLibrary absent{"libno-such-library.so.9"};
    EXPECT_FALSE(absent.Load());
    EXPECT_EQ(absent.Symbol("zlibVersion"), nullptr);
    EXPECT_NE(absent.Error().find("libno-such-library.so.9"), std::string::npos);
}

TEST(LazyLibrary, ThreadsLoadingAtOnceShareOneHandle)
{
    platform::LazyLibrary zlib{"libz.so.1"};
    std::vector<void*> seen(8);
    std::vector<std::thread> threads;
    // The vector has its full size before any thread starts, and each thread writes only its own
    // element, so no lock is needed.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = zlib.Symbol("zlibVersion"); });
    for (auto& t : threads)
        t.join();
    for (void* address : seen) {
        EXPECT_NE(address, nullptr);
        EXPECT_EQ(address, seen.front());
    }
}

} // namespace
