// Camera preset files: reading the largest file the manager accepts (4096
// presets, about 2 MB) in the current layout and in an old one, beside the
// plainest public route to the same records: zlib's crc32 over the file, checked
// against its stored checksum, and each record copied into a zeroed record of the
// current size. Ours also compares the model name and, for the old layout, moves
// the fields to where the current layout has them and fills in the defaults.
//
//   cmake --build build --target bench_preset_files && build/bin/bench_preset_files [rounds]
//
// The two sides alternate, one run each a round (default 200 rounds); best and
// median of the rounds. The current layout's records must come out byte for byte
// alike on both sides, or the bench stops with a message and prints no ratio; the
// old layout's differ by the widening, and the row says so.

#include "bench/BenchFigures.h"
#include "camera/CameraPresetFile.h"
#include "platform/BinaryIo.h"

#include <zlib.h>

#include <QElapsedTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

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

using Record = std::array<std::uint8_t, CameraPreset::kSize>;

// The public route: the checksum checked with zlib, the records copied out.
bool PlainRead(const QByteArray& file, int header, int length, std::vector<Record>& records)
{
    const auto* bytes = reinterpret_cast<const Bytef*>(file.constData());
    const qsizetype covered = file.size() - 4;
    std::uint32_t stored = 0;
    std::memcpy(&stored, bytes + covered, 4);
    if (crc32_z(0, bytes, z_size_t(covered)) != stored)
        return false;
    const qsizetype count = (covered - header) / length;
    std::vector<Record> read;
    read.reserve(std::size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        Record& record = read.emplace_back();
        std::memcpy(record.data(), bytes + header + i * length, std::size_t(std::min(length, CameraPreset::kSize)));
    }
    records = std::move(read);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const CameraModelNameBuffer model = ModelNameBuffer(QStringLiteral("SCM1200C"));
    const struct
    {
        const char* what;
        QByteArray file;
        int header;
        int length;
        const char* differs; // why the records differ by design, or null
    } files[] = {
        {"current layout",
         MakeFile(QStringLiteral("{261CEAF3-0D57-4E15-ABA1-838B13719CD1}"), 64, CameraPreset::kSize,
                  kMaxCameraPresetsInFile),
         16 + 128, CameraPreset::kSize, nullptr},
        {"oldest layout",
         MakeFile(QStringLiteral("{46DF005E-5A10-496D-A8DB-3D6EDC00742D}"), 32, 376, kMaxCameraPresetsInFile), 16 + 64,
         376, "ours widens each record to the current layout"},
    };
    std::printf("%d alternating rounds, load average %.1f; milliseconds, best and median\n\n", rounds, LoadAverage());
    std::printf("%-16s %10s %9s %9s %9s %9s %7s %7s  %s\n", "file", "bytes", "ours", "median", "plain", "median",
                "best/", "med/", "records");
    for (const auto& f : files) {
        std::vector<double> ours, plain;
        CameraPresetList presets;
        std::vector<Record> records;
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            const int status = ReadCameraPresets(f.file, model, presets);
            ours.push_back(timer.nsecsElapsed() / 1e6);
            if (status != 0 || presets.size() != std::size_t(kMaxCameraPresetsInFile))
                BenchFail("%s: our reader did not read the file's %d presets (status %d, %zu read)", f.what,
                          int(kMaxCameraPresetsInFile), status, presets.size());
            timer.start();
            const bool read = PlainRead(f.file, f.header, f.length, records);
            plain.push_back(timer.nsecsElapsed() / 1e6);
            if (!read || records.size() != presets.size())
                BenchFail("%s: the plain read did not read the file's records", f.what);
        }
        bool same = true;
        for (std::size_t i = 0; i < records.size() && same; ++i)
            same = records[i] == presets[i].bytes;
        if (!same && !f.differs)
            BenchFail("%s: our records differ from the file's", f.what);
        const double best = *std::min_element(ours.begin(), ours.end());
        const double plainBest = *std::min_element(plain.begin(), plain.end());
        std::printf("%-16s %10lld %9.3f %9.3f %9.3f %9.3f %7.2f %7.2f  %s\n", f.what,
                    static_cast<long long>(f.file.size()), best, Median(ours), plainBest, Median(plain),
                    best / plainBest, Median(ours) / Median(plain),
                    same ? "the same bytes" : f.differs);
    }
    return 0;
}
