// Camera preset files: reading the largest file the manager accepts (4096
// presets, about 2 MB) in the current layout and in an old one, which is the
// checksum and the widening of every record, against zlib's crc32 over the same
// bytes, the public checksum alone. Best of twenty runs each.

#include "bench/BenchFigures.h"
#include "camera/CameraPresetFile.h"
#include "platform/BinaryIo.h"

#include <zlib.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

double BestOf(const std::function<bool()>& run)
{
    double best = 1e30;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!run())
            return -1;
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

// A whole file: id, model name field, `count` records of `length` bytes, CRC-32.
QByteArray MakeFile(const QString& id, int nameUnits, int length, int count)
{
    BinaryWriter w;
    w.WriteGuid(GuidFromString(id));
    w.WriteUtf16Fixed(QStringLiteral("SCM1200C"), nameUnits);
    for (int i = 0; i < count * length; ++i)
        w.Write(std::uint8_t(i * 7 + 1));
    QByteArray bytes = w.Take();
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size()));
    for (int i = 0; i < 4; ++i)
        bytes.append(char(crc >> (8 * i)));
    return bytes;
}

} // namespace

int main()
{
    const CameraModelNameBuffer model = ModelNameBuffer(QStringLiteral("SCM1200C"));
    const struct
    {
        const char* what;
        QByteArray file;
    } files[] = {
        {"current layout", MakeFile(QStringLiteral("{261CEAF3-0D57-4E15-ABA1-838B13719CD1}"), 64, 480,
                                    kMaxCameraPresetsInFile)},
        {"oldest layout", MakeFile(QStringLiteral("{46DF005E-5A10-496D-A8DB-3D6EDC00742D}"), 32, 376,
                                   kMaxCameraPresetsInFile)},
    };
    std::printf("%-16s %10s %14s %14s\n", "file", "bytes", "ours (ms)", "zlib crc32 (ms)");
    for (const auto& f : files) {
        const double ours = BestOf([&] {
            CameraPresetList presets;
            return ReadCameraPresets(f.file, model, presets) == 0 && presets.size() == kMaxCameraPresetsInFile;
        });
        if (ours < 0)
            BenchFail("%s: our reader did not read the file's %d presets", f.what, int(kMaxCameraPresetsInFile));
        volatile uLong sink = 0;
        const double zlib = BestOf([&] {
            sink = crc32(0, reinterpret_cast<const Bytef*>(f.file.constData()), uInt(f.file.size() - 4));
            return true;
        });
        std::printf("%-16s %10lld %14.3f %14.3f\n", f.what, static_cast<long long>(f.file.size()), ours, zlib);
    }
    return 0;
}
