// Feeds arbitrary bytes to the reading of an update manifest: its signature check
// against the program's key record (the bytes as they came), and the manifest text
// signed with the development key pair, so that the check lets it through and its
// version, installer and patterns are read as the updater reads them. Built with
// libFuzzer, or linked into the corpus replay test.

#include "tools/brandfile/BrandKeyPair.h"
#include "tools/brandfile/ManifestSigner.h"
#include "update/ManifestSignature.h"
#include "update/Updater.h"

#include <pugixml.hpp>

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

void ReadManifest(const QByteArray& text)
{
    pugi::xml_document document;
    if (!document.load_buffer(text.constData(), std::size_t(text.size()), pugi::parse_default))
        return;
    const pugi::xml_node root = document.child("version");
    const QString version = QString::fromUtf8(root.attribute("ver").value());
    QByteArray digest;
    dvupdate::hex_to_sha256(QString::fromUtf8(root.attribute("sha256").value()), digest);
    dvupdate::version_less(QStringLiteral("2.4.1"), version);
    dvupdate::version_less(version, QStringLiteral("2.4.1"));
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        const QString pattern = QString::fromUtf8(child.attribute("ver").value());
        dvupdate::match_pattern(pattern, QStringLiteral("2.4.1"));
        dvupdate::match_pattern(pattern, version);
        std::uint8_t md5[16];
        dvupdate::hex_to_md5(QString::fromUtf8(child.attribute("md5").value()), md5);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (64u << 10))
        return 0;
    const BrandKeyPair& keys = DevelopmentKeys();
    static const QByteArray key = keys.PublicRecord();
    const auto* record = reinterpret_cast<const std::uint8_t*>(key.constData());
    QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    // The updater reads the text up to its first NUL byte.
    if (const qsizetype nul = text.indexOf('\0'); nul >= 0)
        text.truncate(nul);
    QByteArray signedText;
    if (VerifyManifest(text, record, std::size_t(key.size()), signedText) == ManifestCheck::Verified)
        ReadManifest(signedText);

    const QByteArray signedManifest = SignManifest(keys, text);
    if (signedManifest.isEmpty())
        return 0;
    Require(VerifyManifest(signedManifest, record, std::size_t(key.size()), signedText) == ManifestCheck::Verified,
            "a manifest signed with the key does not verify");
    ReadManifest(signedText);
    return 0;
}
