#pragma once
// The camera's own presets as the preset manager moves them: 480-byte records
// whose first 256 bytes hold the name and whose rest belongs to the camera, and
// the ".pgt" file that carries a list of them for one camera model. The file is
// read in all its layouts (older records are widened to 480 bytes) and written in
// the current one only.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// One preset: UTF-16LE name (NUL-terminated) in bytes 0-255, the camera's
// parameter block after it, copied whole and never interpreted.
struct CameraPreset
{
    static constexpr int kSize = 480;
    static constexpr int kNameBytes = 256;
    // A name entered in the program is trimmed and cut to this many characters.
    static constexpr int kMaxNameLength = 127;

    std::array<std::uint8_t, kSize> bytes{};

    // The name up to its NUL, at most kMaxNameLength units: a record from a file
    // may lack its NUL.
    QString Name() const;
    // Writes the name (cut to kMaxNameLength units) with its NUL; the rest of the
    // name field is zeroed.
    void SetName(const QString& name);
};
static_assert(sizeof(CameraPreset) == CameraPreset::kSize);

using CameraPresetList = std::vector<CameraPreset>;

// The camera's model-name buffer (NUL-terminated UTF-16LE, zero-filled), kept as
// the camera hands it out.
using CameraModelNameBuffer = std::array<std::uint8_t, 128>;
QString ModelNameText(const CameraModelNameBuffer& buffer);
CameraModelNameBuffer ModelNameBuffer(const QString& name);

// Results besides 0; they are the preset error codes that ShowPresetError shows.
constexpr int kPresetOutOfMemory = -1;
constexpr int kPresetNoName = -2;
constexpr int kPresetNameInUse = -3;
constexpr int kPresetFileError = -4;
constexpr int kPresetBadFormat = -5;
constexpr int kPresetOtherProduct = -6;
constexpr int kPresetOtherUsb = -7;
constexpr int kPresetOtherMode = -8;

// The most presets a file may hold: a larger file is refused before it is read.
constexpr int kMaxCameraPresetsInFile = 4096;
constexpr qint64 kMaxCameraPresetFileSize = 148 + qint64(kMaxCameraPresetsInFile) * CameraPreset::kSize;

// Parses a whole ".pgt" file: 0 with `presets` replaced, or a negative code with
// `presets` unchanged. The checks run in this order: length, format id, model name
// (its result is returned before any size check), exact size, CRC-32.
int ReadCameraPresets(QByteArrayView data, const CameraModelNameBuffer& cameraModel, CameraPresetList& presets);
// The current-format file of a list: id, the model-name buffer as it is, the
// records and the CRC-32 of everything before it.
QByteArray CameraPresetFileImage(const CameraPresetList& presets, const CameraModelNameBuffer& cameraModel);
// Writes the file image whole or not at all: 0, or kPresetFileError when the file
// cannot be created or written (an existing file then stays as it was).
int WriteCameraPresets(const CameraPresetList& presets, const QString& path, const CameraModelNameBuffer& cameraModel);
// Reads a whole preset file from disk for ReadCameraPresets: kPresetFileError when
// it cannot be opened, kPresetBadFormat when it is empty, larger than any list or
// cannot be read whole.
int ReadCameraPresetFile(const QString& path, CameraPresetList& presets, const CameraModelNameBuffer& cameraModel);

// 0 for equal names; kPresetOtherMode when they differ only by a trailing
// "@WBRGB"; kPresetOtherUsb when then only by a trailing "(USB2.0)"/"(USB3.0)";
// else kPresetOtherProduct. All comparisons exact and case-sensitive.
int CompareModelNames(const QString& fileModel, const QString& cameraModel);
// Cuts `suffix` off the end of `name` when the name is strictly longer and ends
// with it.
void StripModelSuffix(QString& name, QStringView suffix);
