// Feeds arbitrary bytes to the brand file reader, the first reader of every start:
// once as the enciphered file itself (blocks the public key must refuse or open),
// and once as the XML text, enciphered with the development key pair so that the
// document reader is reached. Either way the reader ends with its message or the
// read brand, never a fault. Built with libFuzzer, or linked into the corpus
// replay test.

#include "app/BrandCipher.h"
#include "app/BrandFile.h"
#include "tests/fuzz/FuzzFile.h"
#include "tools/brandfile/BrandKeyPair.h"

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

    const QByteArray enciphered = keys.Encipher(bytes);
    if (!enciphered.isEmpty())
        ReadAsBrandFile(enciphered, key);
    return 0;
}
