// Feeds arbitrary bytes to the camera's preset readers: the ".pgt" preset file (as
// it stands and with its CRC made right, so that the records are reached), and the
// region presets' blob. A list a reader accepts is written again and must read back
// the same. Built with libFuzzer, or linked into the corpus replay test.

#include "camera/CameraPresetFile.h"
#include "camera/RoiPresets.h"
#include "libs/camsdk/CameraModel.h"

#include <boost/crc.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

// The file's own model name (bytes 16 on), so that the name check lets it through.
CameraModelNameBuffer ModelOf(const QByteArray& file)
{
    CameraModelNameBuffer model{};
    if (file.size() > 16)
        std::memcpy(model.data(), file.constData() + 16, std::min<std::size_t>(model.size(), std::size_t(file.size() - 16)));
    return model;
}

void PresetFile(const QByteArray& file)
{
    const CameraModelNameBuffer model = ModelOf(file);
    CameraPresetList presets;
    if (ReadCameraPresets(file, model, presets) != 0)
        return;
    const QByteArray written = CameraPresetFileImage(presets, model);
    CameraPresetList again;
    Require(ReadCameraPresets(written, model, again) == 0, "a written preset file does not read");
    Require(again.size() == presets.size(), "a written preset file reads back another count");
    for (std::size_t i = 0; i < presets.size(); ++i)
        Require(again[i].bytes == presets[i].bytes, "a written preset reads back different");
}

camsdk::CameraModel Model()
{
    camsdk::CameraModel m{};
    m.name = u"SCM1200C";
    m.previewCount = 3;
    m.res[0] = {2048, 1536};
    m.res[1] = {1024, 768};
    m.res[2] = {680, 510};
    return m;
}

void RegionPresets(const QByteArray& blob)
{
    static const camsdk::CameraModel model = Model();
    // The resolution index as the blob states it (past the id and the name).
    const qsizetype at = 16 + 2 * qsizetype(std::char_traits<char16_t>::length(model.name) + 1);
    unsigned index = 1;
    if (blob.size() >= at + 4)
        std::memcpy(&index, blob.constData() + at, 4);
    RoiPresetList list;
    if (ReadRoiPresets(blob, model, index, list) != 0)
        return;
    RoiPresetList again;
    Require(ReadRoiPresets(WriteRoiPresets(model, index, list), model, index, again) == 0,
            "a written region preset list does not read");
    Require(again.size() == list.size(), "a written region preset list reads back another count");
    for (std::size_t i = 0; i < list.size(); ++i)
        Require(again[i].left == list[i].left && again[i].top == list[i].top && again[i].right == list[i].right
                    && again[i].bottom == list[i].bottom && again[i].def == list[i].def && again[i].name == list[i].name,
                "a written region preset reads back different");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    PresetFile(bytes);
    if (bytes.size() > 4) {
        QByteArray fixed = bytes;
        boost::crc_32_type crc;
        crc.process_bytes(fixed.constData(), std::size_t(fixed.size() - 4));
        const std::uint32_t sum = crc.checksum();
        for (int i = 0; i < 4; ++i)
            fixed[fixed.size() - 4 + i] = char(sum >> (8 * i));
        PresetFile(fixed);
    }
    RegionPresets(bytes);
    return 0;
}
