// Feeds arbitrary bytes to the profile as its file. Whatever the store reads, the
// text it writes reads back to the same text. Built with libFuzzer, or linked into
// the corpus replay test.

#include "platform/RegistryFile.h"
#include "tests/fuzz/FuzzFile.h"

#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const FuzzFile file(data, size);
    if (!file.Ok())
        return 0;
    const QByteArray text = RegistryFile(file.Path(), RegistryFile::Mode::ReadOnly).Serialize();
    const FuzzFile again(reinterpret_cast<const std::uint8_t*>(text.constData()), std::size_t(text.size()));
    if (again.Ok() && RegistryFile(again.Path(), RegistryFile::Mode::ReadOnly).Serialize() != text) {
        std::fprintf(stderr, "a written profile reads back different\n");
        std::abort();
    }
    return 0;
}
