/*
 * Signs a manifest by appending a closing comment that holds, in hex, the RSA block made over the
 * SHA-256 of all text before it.
 */
#include "tools/brandfile/ManifestSigner.h"

#include "update/ManifestSignature.h"

#include <QCryptographicHash>

QByteArray SignManifest(const BrandKeyPair& pair, const QByteArray& manifest)
{
    using namespace manifest_signature;
    QByteArray text = manifest;
    const qsizetype old = text.lastIndexOf(kOpen);
    if (old >= 0)
        text.truncate(old);
    // This newline must go in before hashing, since the digest covers every byte ahead of kOpen.
    if (!text.endsWith('\n'))
        text += '\n';
    const QByteArray payload = QByteArray(reinterpret_cast<const char*>(kSha256DigestInfo), sizeof kSha256DigestInfo) +
                               QCryptographicHash::hash(text, QCryptographicHash::Sha256);
    // One block: the digest fits, padded to type 1 as a signature is.
    const QByteArray block = pair.Encipher(payload);
    if (block.isEmpty())
        return {};
    return text + kOpen + block.toHex() + kClose + '\n';
}
