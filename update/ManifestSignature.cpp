/*
 * Checks that a manifest was signed with the key the caller passes in. VerifyManifest splits the
 * text at its last signature comment, turns the hex digits into a block, opens the block with the
 * public key and compares the payload with SignedDigest of the text before the comment. The
 * caller's signedText is written only when all of these checks have passed.
 */
#include "update/ManifestSignature.h"

#include "core/BrandCipher.h"

#include <QCryptographicHash>

namespace manifest_signature {

QByteArray SignedDigest(const QByteArray& text)
{
    return QByteArray(reinterpret_cast<const char*>(kSha256DigestInfo), sizeof kSha256DigestInfo) +
           QCryptographicHash::hash(text, QCryptographicHash::Sha256);
}

QByteArray SignedPart(const QByteArray& manifest)
{
    const qsizetype at = manifest.lastIndexOf(kOpen);
    if (at < 0)
        return {};
    return manifest.left(at);
}

} // namespace manifest_signature

ManifestCheck VerifyManifest(const QByteArray& manifest, const std::uint8_t* keyRecord, std::size_t keyRecordLength,
                             QByteArray& signedText)
{
    using namespace manifest_signature;
    const qsizetype at = manifest.lastIndexOf(kOpen);
    if (at < 0)
        return ManifestCheck::Unsigned;
    // sizeof counts the terminating NUL of the literal, hence the minus one.
    const qsizetype from = at + qsizetype(sizeof kOpen - 1);
    const qsizetype end = manifest.indexOf(kClose, from);
    // Only blanks may follow the comment: nothing unsigned is read.
    if (end < 0 || !manifest.mid(end + qsizetype(sizeof kClose - 1)).trimmed().isEmpty())
        return ManifestCheck::Malformed;
    const QByteArray hex = manifest.mid(from, end - from).trimmed();
    const QByteArray block = QByteArray::fromHex(hex);
    // QByteArray::fromHex skips characters that are not hex digits, so the block is turned back
    // into hex and must give the same digits, in either letter case.
    if (hex.size() != 2 * qsizetype(kBrandBlockSize) || block.size() != qsizetype(kBrandBlockSize) ||
        block.toHex() != hex.toLower())
        return ManifestCheck::Malformed;
    char* opened = nullptr;
    std::size_t length = 0;
    if (DecryptBrandFile(reinterpret_cast<const std::uint8_t*>(block.constData()), std::size_t(block.size()),
                         keyRecord, keyRecordLength, &opened, &length) != 0)
        return ManifestCheck::BadSignature;
    // Copied out first, because FreeBrandText releases the buffer.
    const QByteArray payload(opened, qsizetype(length));
    FreeBrandText(opened);
    const QByteArray text = manifest.left(at);
    if (payload != SignedDigest(text))
        return ManifestCheck::BadSignature;
    signedText = text;
    return ManifestCheck::Verified;
}
