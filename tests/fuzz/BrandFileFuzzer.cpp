// Feeds arbitrary bytes to the brand file reader, the first reader of every start:
// once as the enciphered file itself (blocks the public key must refuse or open),
// and once as the XML text, enciphered with the development key pair so that the
// document reader is reached. Either way the reader ends with its message or the
// read brand, never a fault. Built with libFuzzer, or linked into the corpus
// replay test.

#include "core/BrandCipher.h"
#include "core/BrandFile.h"
#include "tests/fuzz/FuzzFile.h"
#include "tools/brandfile/BrandKeyPair.h"

#include <QHash>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const BrandKeyPair& DevelopmentKeys()
{
    static const BrandKeyPair pair = [] {
        BrandKeyPair keys;
        QString error;
        if (!keys.Load(QStringLiteral(NORVANE_BRAND_DEV_KEY), error)) {
            std::fprintf(stderr, "the development key: %s\n", qPrintable(error));
            std::abort();
        }
        return keys;
    }();
    return pair;
}

void ReadAsBrandFile(const QByteArray& file, const QByteArray& key)
{
    const FuzzFile fuzz(reinterpret_cast<const std::uint8_t*>(file.constData()), std::size_t(file.size()));
    if (!fuzz.Ok())
        return;
    BrandInfo info;
    BrandLists lists;
    bool astronomy = false;
    ReadBrandFile(fuzz.Path(), reinterpret_cast<const std::uint8_t*>(key.constData()), std::size_t(key.size()), info,
                  lists, astronomy);
}

// The private key's exponentiation (a fraction of a millisecond a block, in the
// constant-time form) is most of an input's time, and a mutation changes a block or
// two of an input: each payload is enciphered once and its block kept. Enciphering
// is deterministic (type 1 padding) and block by block, so the blocks put together
// are the whole text enciphered at once.
QByteArray Encipher(const BrandKeyPair& keys, const QByteArray& text)
{
    // Payloads of at most 117 bytes each (the key's block less its padding).
    constexpr qsizetype kPayload = 117;
    static QHash<QByteArray, QByteArray> blocks;
    if (blocks.size() > 200000)
        blocks.clear();
    QByteArray out;
    for (qsizetype at = 0; at < text.size(); at += kPayload) {
        const QByteArray payload = text.mid(at, kPayload);
        auto found = blocks.constFind(payload);
        if (found == blocks.constEnd()) {
            const QByteArray block = keys.Encipher(payload);
            if (block.isEmpty())
                return {};
            found = blocks.insert(payload, block);
        }
        out += *found;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (64u << 10))
        return 0;
    const BrandKeyPair& keys = DevelopmentKeys();
    static const QByteArray key = keys.PublicRecord();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    ReadAsBrandFile(bytes, key);

    char* text = nullptr;
    std::size_t length = 0;
    if (DecryptBrandFile(data, size, reinterpret_cast<const std::uint8_t*>(key.constData()), key.size(), &text,
                         &length) == 0)
        FreeBrandText(text);

    const QByteArray enciphered = Encipher(keys, bytes);
    if (!enciphered.isEmpty())
        ReadAsBrandFile(enciphered, key);
    return 0;
}
