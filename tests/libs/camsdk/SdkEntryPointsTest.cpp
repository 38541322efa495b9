// The one table of each SDK's entry points, as both loaders fill it: every entry
// is found in the simulated SDKs under the name it is looked up by, and the
// prefixed names follow what DllPrefix reports.

#include "libs/camsdk/SdkEntryPoints.h"
#include "tests/libs/SdkLibrary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// The table's entries as addresses, in declaration order. Every member is a
// function pointer, so a member added to a table is counted here without a
// change to this test.
template <class Table>
std::vector<std::uintptr_t> Entries(const Table& table)
{
    static_assert(sizeof(Table) % sizeof(void (*)()) == 0);
    std::vector<std::uintptr_t> entries(sizeof(Table) / sizeof(void (*)()));
    std::memcpy(entries.data(), &table, sizeof(Table));
    return entries;
}

template <class Table>
void ExpectEveryEntryFound(const char* fileName)
{
    SCOPED_TRACE(fileName);
    SdkLibrary library(fileName);
    ASSERT_TRUE(library.loaded()) << library.error();
    Table table;
    std::vector<std::string> asked;
    camsdk::ResolveEntryPoints(table, [&](const char* name) {
        asked.push_back(name);
        return library.entry<void*>(name);
    });
    const std::vector<std::uintptr_t> entries = Entries(table);
    EXPECT_EQ(asked.size(), entries.size()) << "each entry is looked up once";
    EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()).size(), asked.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_NE(entries[i], 0u) << "entry " << i;
}

const char* ReportedPrefix()
{
    return "Cam";
}

const char* NoPrefix()
{
    return nullptr;
}

// Stands in for every other entry point the look-up finds.
void Found() {}

} // namespace

TEST(SdkEntryPoints, EveryEntryIsFoundInTheSimulatedSdks)
{
    ExpectEveryEntryFound<WrenloxEntryPoints>("libwrenlox.so");
    ExpectEveryEntryFound<QuorbelEntryPoints>("libquorbel.so");
}

TEST(SdkEntryPoints, PrefixedNamesFollowTheReportedPrefix)
{
    struct Row
    {
        const char* what;
        WrenloxDllPrefixFn prefix;
        bool prefixedFound;
    };
    const Row rows[] = {
        {"a prefix", &ReportedPrefix, true},
        {"a null prefix", &NoPrefix, false},
        {"no DllPrefix", nullptr, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::set<std::string> asked;
        WrenloxEntryPoints table;
        // Left from an earlier library: resolving starts from an empty table.
        table.read_UART = reinterpret_cast<WrenloxReadUartFn>(&Found);
        camsdk::ResolveEntryPoints(table, [&](const char* name) -> void* {
            asked.insert(name);
            if (std::string(name) == "DllPrefix")
                return reinterpret_cast<void*>(row.prefix);
            return reinterpret_cast<void*>(&Found);
        });
        EXPECT_EQ(table.deBayerV2 != nullptr, row.prefixedFound);
        EXPECT_EQ(table.write_UART != nullptr, row.prefixedFound);
        EXPECT_EQ(table.read_UART != nullptr, row.prefixedFound);
        EXPECT_EQ(asked.count("Cam_deBayerV2") + asked.count("Cam_write_UART") + asked.count("Cam_read_UART"),
                  row.prefixedFound ? 3u : 0u);
        EXPECT_NE(table.Open, nullptr) << "the unprefixed names do not depend on the prefix";
    }
}
