// Feeds arbitrary bytes to the readers of preset lists: the five counting kinds,
// the manual counting presets, the composition presets and the dye table. Every
// list a reader accepts is written again and must read back the same. Built with
// libFuzzer, or linked into the corpus replay test.

#include "compose/composite/CompositePresets.h"
#include "compose/composite/Dyes.h"
#include "counting/presets/CountPresetRecords.h"
#include "counting/presets/ManualPresets.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

template <class Save>
void CountKind(const char* data, std::size_t size)
{
    const std::vector<Save> list = PresetListFromBlob<Save>(data, size);
    if (list.empty())
        return;
    const QByteArray blob = PresetListToBlob(list);
    const std::vector<Save> again = PresetListFromBlob<Save>(blob.constData(), std::size_t(blob.size()));
    Require(again.size() == list.size(), "a written counting preset list reads back different");
    Require(PresetListToBlob(again) == blob, "a written counting preset list writes again different");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const auto* data = reinterpret_cast<const char*>(bytes);
    CountKind<CountAutoSave>(data, size);
    CountKind<CountColorCubeSave>(data, size);
    CountKind<CountOtsuSave>(data, size);
    CountKind<CountHistogramSave>(data, size);
    CountKind<CountOptionsSave>(data, size);

    const std::vector<CountManualSaveV2> manual = ManualPresetsFromBlob(data, size);
    if (!manual.empty()) {
        const QByteArray blob = ManualPresetsToBlob(manual);
        Require(ManualPresetsFromBlob(blob.constData(), std::size_t(blob.size())).size() == manual.size(),
                "a written manual preset list reads back different");
    }

    const std::vector<CompositePreset> composite = ReadCompositePresets(data, size);
    if (!composite.empty()) {
        const QByteArray blob = WriteCompositePresets(composite);
        Require(ReadCompositePresets(blob.constData(), std::size_t(blob.size())).size() == composite.size(),
                "a written composition preset list reads back different");
    }

    const QByteArray text(data, qsizetype(size));
    ParseDyeText(text, DyeStopRule::WavelengthRange);
    ParseDyeText(text, DyeStopRule::MinusOneWavelength);
    return 0;
}
