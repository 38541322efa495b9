// Feeds arbitrary bytes to the language file reader: the whole catalog, its header
// alone, and a catalog filled from it. Built with libFuzzer, or linked into the
// corpus replay test.

#include "libs/parlo/TextCatalog.h"
#include "tests/fuzz/FuzzFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const FuzzFile file(data, size);
    if (!file.Ok())
        return 0;
    TextCatalog catalog;
    catalog.Load(file.Path());
    ReadLanguageHeader(file.Path());
    TextCatalog english;
    english.Parse(QStringLiteral("[language]\ncode = en\n[strings]\nids_ok = OK\n[menu]\nmenu_file = &File\n"));
    english.FillFrom(catalog);
    catalog.FillFrom(english);
    return 0;
}
