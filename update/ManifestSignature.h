#pragma once
// The signature of an update manifest. The manifest's text ends with one comment
// that holds the signature of everything before it:
//
//   <?xml version="1.0"?>
//   <version ver="2.4" sha256="..." setup="norvane-2.4.tar.gz">...</version>
//   <!-- signature: 0123...ef -->
//
// The signature is one 128-byte RSA block (as hexadecimal digits) made with the
// private key of a 1024-bit key pair of the brand file's kind: the SHA-256 of the
// signed text in the DigestInfo form, padded to block type 1 (RSASSA-PKCS1-v1_5).
// The program holds the pair's 260-byte public key record (BrandCipher.h). As the
// manifest names each installer's SHA-256, the signature covers the installers too.

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace manifest_signature {

// What opens the signature comment and what closes it.
inline constexpr char kOpen[] = "<!-- signature: ";
inline constexpr char kClose[] = " -->";
// The DER prefix of a SHA-256 DigestInfo; the 32 digest bytes follow it.
inline constexpr unsigned char kSha256DigestInfo[] = {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60,
                                                      0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02,
                                                      0x01, 0x05, 0x00, 0x04, 0x20};

// The block payload that signs `text`: the DigestInfo of its SHA-256.
QByteArray SignedDigest(const QByteArray& text);

// The text a signature covers: everything before the last signature comment.
// Null when the text holds no signature comment.
QByteArray SignedPart(const QByteArray& manifest);

} // namespace manifest_signature

enum class ManifestCheck {
    Verified,    // signed with the key
    Unsigned,    // no signature comment (a manifest of an older server)
    Malformed,   // a comment that holds no 128-byte block
    BadSignature // a block that the key does not open to the text's digest
};

// Checks the manifest's signature against the public key record; on Verified,
// `signedText` is the text the signature covers (the manifest without its comment).
ManifestCheck VerifyManifest(const QByteArray& manifest, const std::uint8_t* keyRecord, std::size_t keyRecordLength,
                             QByteArray& signedText);
