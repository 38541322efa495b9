/*
 * Reads the dye list and does the colour arithmetic around it. ReadDyeFile picks a file through
 * DyeFileToRead and hands its bytes to ParseDyeText, which scans the numbers by hand and decodes
 * each name as UTF-8 or Windows-1252. A line that breaks a rule ends the parse and the dyes before
 * it are kept. The remaining functions stand apart from the file: they tint pixels in place, test
 * whether an image suits the composite and build or search a table of 360 hues.
 */
#include "compose/composite/Dyes.h"

#include "core/AppDataPath.h"
#include "core/SideFile.h"
#include "imaging/DibTone.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Windows-1252 bytes 0x80..0x9F; the five it leaves undefined become U+FFFD.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD,
    0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A,
    0x0153, 0xFFFD, 0x017E, 0x0178};

QString FromWindows1252(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        // Outside 0x80..0x9F a Windows-1252 byte equals its Unicode code point; inside, 0x80 reads
        // entry 0, the euro sign U+20AC.
        out.append(c >= 0x80 && c < 0xA0 ? QChar(kCp1252High[c - 0x80]) : QChar(c));
    }
    return out;
}

bool DecodeUtf8(QByteArrayView bytes, QString& out)
{
    // Stateless makes an incomplete sequence at the end count as an error, which DecodeName needs
    // to notice a name cut inside a character.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    out = decoder(bytes);
    return !decoder.hasError();
}

// A stored name: UTF-8 when it is valid (a sequence cut by the length limit is
// dropped), else Windows-1252.
QString DecodeName(QByteArrayView bytes, bool cut)
{
    QString text;
    if (DecodeUtf8(bytes, text))
        return text;
    // A UTF-8 character has at most four bytes, so a cut leaves at most three stray ones. A name
    // that was not cut gets no such retry: its bad ending points to Windows-1252.
    for (int drop = 1; cut && drop <= 3 && drop < bytes.size(); ++drop)
        if (DecodeUtf8(bytes.first(bytes.size() - drop), text))
            return text;
    return FromWindows1252(bytes);
}

// Scans one decimal integer as %d does: leading blanks, an optional sign, digits.
bool ScanInt(QByteArrayView line, qsizetype& pos, int& value)
{
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
    qsizetype start = pos;
    if (pos < line.size() && (line[pos] == '-' || line[pos] == '+'))
        ++pos;
    const qsizetype digits = pos;
    long long v = 0;
    while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9') {
        // Held at 2^31 so that a long run of digits cannot overflow; the clamp below then brings
        // it into int. 99999999999 comes out as 2147483647.
        v = std::min<long long>(v * 10 + (line[pos] - '0'), std::numeric_limits<int>::max() + 1LL);
        ++pos;
    }
    // No digit: the caller's value stays unset, though pos may have moved past blanks and a sign.
    if (pos == digits)
        return false;
    if (line[start] == '-')
        v = -v;
    value = int(std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    return true;
}

QByteArrayView WithoutLineEnd(QByteArrayView line)
{
    while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r'))
        line.chop(1);
    return line;
}

bool InRange(int nm) { return nm >= 300 && nm <= 800; }

} // namespace

std::vector<DyeRecord> ParseDyeText(const QByteArray& text, DyeStopRule stop)
{
    std::vector<DyeRecord> dyes;
    // The header line, however long, is not interpreted.
    qsizetype pos = text.indexOf('\n');
    // Without a line break there is a header at most, so the list is empty.
    if (pos < 0)
        return dyes;
    ++pos;
    while (pos < text.size()) {
        qsizetype end = text.indexOf('\n', pos);
        if (end < 0)
            end = text.size();
        const QByteArrayView line = WithoutLineEnd(QByteArrayView(text).sliced(pos, end - pos));
        pos = end + 1;

        DyeRecord dye;
        qsizetype at = 0;
        if (!ScanInt(line, at, dye.emission) || !ScanInt(line, at, dye.excitation) || !ScanInt(line, at, dye.red) ||
            !ScanInt(line, at, dye.green) || !ScanInt(line, at, dye.blue))
            break;
        // The end line of five -1 stops here under either rule, before the wavelengths are looked
        // at.
        if (dye.red == -1 || dye.green == -1 || dye.blue == -1)
            break;
        if (stop == DyeStopRule::WavelengthRange ? !InRange(dye.emission) || !InRange(dye.excitation)
                                                 : dye.emission == -1 || dye.excitation == -1)
            break;
        // The tab after the fifth number (and blanks before the name) are separators.
        while (at < line.size() && (line[at] == '\t' || line[at] == ' '))
            ++at;
        QByteArrayView name = line.sliced(at);
        // Whether the limit removed bytes must be known by DecodeName, so it is noted before the
        // name is shortened.
        const bool cut = name.size() > kDyeNameBytes;
        if (cut)
            name = name.first(kDyeNameBytes);
        dye.name = DecodeName(name, cut);
        dyes.push_back(std::move(dye));
    }
    return dyes;
}

QByteArray DyeNameBytes(const QString& name)
{
    QString flat = name;
    flat.replace(u'\r', u' ').replace(u'\n', u' ');
    QByteArray bytes = flat.toUtf8();
    if (bytes.size() <= kDyeNameBytes)
        return bytes;
    // Cut on a character boundary.
    qsizetype size = kDyeNameBytes;
    // bytes[size] is the first byte to be dropped. While it is a continuation byte (10xxxxxx) the
    // cut lies inside a character: with a two-byte character at 198 and 199 the size goes from 199
    // to 198.
    while (size > 0 && (static_cast<unsigned char>(bytes[size]) & 0xC0) == 0x80)
        --size;
    return bytes.left(size);
}

QString DyeFileToRead()
{
    QString user;
    if (!GetAppDataFilePath(user, QStringLiteral(".dye")))
        return {};
    // Opening is only a probe and the file closes again at once, so ReadDyeFile opens the path
    // itself and handles a failure there.
    if (QFile file(user); file.open(QIODevice::ReadOnly))
        return user;
    QString installed;
    if (FindSideFile(installed, QStringLiteral(".dye")))
        if (QFile file(installed); file.open(QIODevice::ReadOnly))
            return installed;
    return {};
}

std::vector<DyeRecord> ReadDyeFile(DyeStopRule stop)
{
    const QString path = DyeFileToRead();
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ParseDyeText(file.readAll(), stop);
}

void LoadDyeNames(std::map<COLORREF, QString>& names)
{
    // emplace does not overwrite, so names already in the map on entry stay as well.
    for (const DyeRecord& dye : ReadDyeFile(DyeStopRule::WavelengthRange))
        if (!dye.name.isEmpty())
            names.emplace(dye.Colour(), dye.name);
}

void TintImageWithDye(std::uint8_t* pixels, int width, int height, int bitsPerChannel, COLORREF colour)
{
    if (!pixels || width <= 0 || height <= 0 || (colour & 0xFFFFFF) == kWhiteColor)
        return;
    const std::uint32_t factor[3] = {(colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF}; // B, G, R
    if (bitsPerChannel == 8) {
        // Rows are padded to four bytes: a width of 5 takes 15 bytes and has a stride of 16.
        const std::size_t stride = ((std::size_t(width) * 24 + 31) / 32) * 4;
        // One lookup per channel saves a division per sample. No limit is needed, as a factor of
        // at most 255 cannot raise a value.
        std::array<std::array<std::uint8_t, 256>, 3> scaled;
        for (int k = 0; k < 3; ++k)
            for (std::uint32_t v = 0; v < 256; ++v)
                scaled[k][v] = std::uint8_t(v * factor[k] / 255);
        for (int r = 0; r < height; ++r) {
            std::uint8_t* p = pixels + std::size_t(r) * stride;
            for (int c = 0; c < width; ++c, p += 3)
                for (int k = 0; k < 3; ++k)
                    p[k] = scaled[k][p[k]];
        }
        return;
    }
    // A depth of 10 gives 1023; a depth outside 1..16 falls back to the full 16-bit range.
    const std::uint32_t maximum = bitsPerChannel >= 1 && bitsPerChannel <= 16 ? (1u << bitsPerChannel) - 1 : 0xFFFF;
    const std::size_t stride = ((std::size_t(width) * 48 + 31) / 32) * 4;
    for (int r = 0; r < height; ++r) {
        auto* p = reinterpret_cast<std::uint16_t*>(pixels + std::size_t(r) * stride);
        for (int c = 0; c < width; ++c, p += 3)
            for (int k = 0; k < 3; ++k)
                p[k] = std::uint16_t(std::min(maximum, p[k] * factor[k] / 255));
    }
}

bool CheckCompositeSourceImage(const PackedDib* image)
{
    if (!image)
        return false;
    const int bits = image->biBitCount;
    if (bits == 24 || DibIsHighDepth(bits))
        return true;
    // Eight-bit pixels pass only if entry i is the grey i, so that an index can be read directly
    // as an intensity.
    if (bits != 8 || DibColorTableSize(image) < 256)
        return false;
    const RGBQUAD* table = DibColorTable(image);
    for (int i = 0; i < 256; ++i)
        if (table[i].rgbBlue != i || table[i].rgbGreen != i || table[i].rgbRed != i)
            return false;
    return true;
}

std::array<COLORREF, 360> BuildHueTable(COLORREF base)
{
    RgbHls colour;
    colour.red = std::uint8_t(base & 0xFF);
    colour.green = std::uint8_t((base >> 8) & 0xFF);
    colour.blue = std::uint8_t((base >> 16) & 0xFF);
    RgbToHls(&colour);
    const float baseHue = std::clamp(colour.hue, 0.0f, 360.0f);
    const float lightness = std::clamp(colour.lightness, 0.0f, 1.0f);
    const float saturation = std::clamp(colour.saturation, 0.0f, 1.0f);
    std::array<COLORREF, 360> table{};
    for (int i = 0; i < 360; ++i) {
        RgbHls entry;
        // Wraps past the full circle: a base hue of 350 puts entry 20 at hue 10.
        entry.hue = std::fmod(float(i) + baseHue, 360.0f);
        entry.lightness = lightness;
        entry.saturation = saturation;
        HlsToRgb(&entry);
        table[i] = COLORREF(entry.red) | COLORREF(entry.green) << 8 | COLORREF(entry.blue) << 16;
    }
    return table;
}

int NearestHueIndex(COLORREF colour)
{
    // Built on the first call and kept, since the red base does not depend on the argument.
    static const std::array<COLORREF, 360> table = BuildHueTable(0x0000FF);
    auto component = [](COLORREF c, int shift) { return int((c >> shift) & 0xFF); };
    int best = 0;
    long long bestDistance = std::numeric_limits<long long>::max();
    for (int i = 0; i < 360; ++i) {
        // Squared distance over the three channels; 0 marks an exact table colour.
        long long distance = 0;
        for (int shift : {0, 8, 16}) {
            const long long d = component(table[i], shift) - component(colour, shift);
            distance += d * d;
        }
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}
