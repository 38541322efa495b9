// Feeds arbitrary bytes as a file to the view's own readers: the ".tft" image
// file (its image, then its measurement block) and the ".grid" presets. Built with
// libFuzzer, or linked into the corpus replay test.

#include "tests/fuzz/FuzzFile.h"
#include "view/GridPresets.h"
#include "view/TftFileReader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const FuzzFile file(data, size);
    if (!file.Ok())
        return 0;
    {
        TftFileReader reader(file.Path());
        if (reader.ReadImage()) {
            QByteArray block;
            reader.ReadMeasurements(&block);
        }
    }
    std::vector<GridPreset> presets;
    LoadGridFile(file.Path(), presets);
    return 0;
}
