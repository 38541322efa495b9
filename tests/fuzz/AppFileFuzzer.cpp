// Feeds arbitrary bytes to the application's small files: the splash picture
// (".dis"), the magnification table (".magn"), the target list (".tgt") and the
// length units (".unit"). Built
// with libFuzzer, or linked into the corpus replay test.

#include "core/Magnifications.h"
#include "core/SplashPicture.h"
#include "measure/units/LengthUnitTable.h"
#include "tests/fuzz/FuzzFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    ParseSplashPicture(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const FuzzFile file(data, size);
    if (!file.Ok())
        return 0;
    MagnificationTable table{};
    int index = -1;
    ReadMagnificationFile(table, index, file.Path());
    QStringList names;
    ReadTargetFile(file.Path(), names);
    LoadLengthUnits(file.Path());
    return 0;
}
