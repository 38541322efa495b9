/*
 * Converts lists of grid presets to and from a digest-protected binary file. Both readable forms
 * go through one parser, which differs only in the identifier it expects and the bytes per line;
 * writing produces the current form alone. Parsing fills a local list that replaces the caller's
 * only after the digest matches. The last two functions apply this to the ".grid" file in the
 * application data folder and drop the result codes.
 */
#include "view/GridPresets.h"

#include "core/AppDataPath.h"
#include "core/DigestFile.h"

#include <cstdint>

namespace {

const char kGridFileId[] = "\xe9\x94\x19\x29\x10\x63\x65\x45\x99\x90\x23\x61\x48\x4c\x99\xca";
const char kOldGridFileId[] = "\xc6\x05\x5b\x1e\x76\x92\x05\x49\xbe\x75\xad\xc1\xf4\xe8\x49\x13";
// Leaves out the terminating null that the string literals add as a 17th byte.
constexpr qsizetype kIdSize = 16;
// Far above any list of presets a user makes; a larger file is not one of ours.
constexpr qint64 kMaxGridFileSize = 64 * 1024 * 1024;

// Reads either form; `lineBytes` is 16 for the current one and 8 for the old.
int ReadPresets(const QString& path, const char* id, int lineBytes, std::vector<GridPreset>& presets)
{
    QByteArray file;
    if (!ReadSideFile(path, kMaxGridFileSize, file))
        return kGridFileCannotOpen;
    DigestReader reader(file);
    std::uint32_t count = 0;
    if (!reader.ExpectPlain(QByteArrayView(id, kIdSize)) || !reader.Read(count))
        return kGridFileBadFormat;
    // Every count and length is checked against the bytes left (less the digest)
    // before anything is sized by it.
    auto fits = [&](std::uint64_t bytes) { return bytes <= std::uint64_t(std::max<qsizetype>(reader.Remaining() - kDigestSize, 0)); };
    // A preset takes at least 8 bytes, a 32-bit name length and a 32-bit line count, so a count of
    // 3 needs 24 bytes left. The 64-bit product cannot wrap round.
    if (!fits(std::uint64_t(count) * 8))
        return kGridFileBadFormat;
    std::vector<GridPreset> read(count);
    for (GridPreset& preset : read) {
        std::uint32_t length = 0;
        // Lengths count UTF-16 units of two bytes, not bytes: a name of 5 takes 10.
        if (!reader.Read(length) || !fits(std::uint64_t(length) * 2))
            return kGridFileBadFormat;
        preset.name.resize(qsizetype(length));
        if (!reader.ReadBytes(preset.name.data(), qsizetype(length) * 2))
            return kGridFileBadFormat;
        std::uint32_t lines = 0;
        if (!reader.Read(lines) || !fits(std::uint64_t(lines) * lineBytes))
            return kGridFileBadFormat;
        preset.lines.resize(lines);
        for (GridLine& line : preset.lines) {
            if (!reader.Read(line.flags) || !reader.Read(line.position))
                return kGridFileBadFormat;
            // The old form stores no spacing, so the value from the resize stays.
            if (lineBytes == kGridLineBytes && !reader.Read(line.spacing))
                return kGridFileBadFormat;
        }
    }
    if (!reader.VerifyDigest())
        return kGridFileBadFormat;
    presets = std::move(read);
    return kGridFileOk;
}

} // namespace

int ReadGridFile(const QString& path, std::vector<GridPreset>& presets)
{
    return ReadPresets(path, kGridFileId, kGridLineBytes, presets);
}

int ReadOldGridFile(const QString& path, std::vector<GridPreset>& presets)
{
    return ReadPresets(path, kOldGridFileId, 8, presets);
}

int LoadGridFile(const QString& path, std::vector<GridPreset>& presets)
{
    int result = ReadGridFile(path, presets);
    if (result == kGridFileOk)
        return result;
    // The reader leaves the list untouched on failure, so it is emptied here. Only a format error
    // leads to a try at the old form; a file that cannot be opened is not tried again.
    presets.clear();
    if (result == kGridFileBadFormat)
        result = ReadOldGridFile(path, presets);
    return result;
}

QByteArray GridFileBytes(const std::vector<GridPreset>& presets)
{
    DigestWriter writer;
    writer.WritePlain(QByteArrayView(kGridFileId, kIdSize));
    // The order and widths of these fields must match what ReadPresets reads.
    writer.Write(std::uint32_t(presets.size()));
    for (const GridPreset& preset : presets) {
        writer.Write(std::uint32_t(preset.name.size()));
        writer.WriteBytes(preset.name.utf16(), preset.name.size() * 2);
        writer.Write(std::uint32_t(preset.lines.size()));
        for (const GridLine& line : preset.lines) {
            writer.Write(line.flags);
            writer.Write(line.position);
            writer.Write(line.spacing);
        }
    }
    return writer.Finish();
}

int WriteGridPresets(const QString& path, const std::vector<GridPreset>& presets)
{
    return WriteSideFile(path, GridFileBytes(presets)) ? kGridFileOk : kGridFileCannotOpen;
}

void LoadGridPresets(std::vector<GridPreset>& presets)
{
    QString path;
    // Without a path the list stays as it was; a failed load empties it.
    if (GetAppDataFilePath(path, QStringLiteral(".grid")))
        LoadGridFile(path, presets);
}

void SaveGridPresets(const std::vector<GridPreset>& presets)
{
    QString path;
    if (GetAppDataFilePath(path, QStringLiteral(".grid")))
        WriteGridPresets(path, presets);
}
