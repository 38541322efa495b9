#pragma once
// The maker's side of the brand file: a 1024-bit RSA key pair, its public record
// for the program, and enciphering a text into brand-file blocks with the private
// key (the program opens them with BrandCipher.h).

#include <QByteArray>
#include <QString>

#include <optional>

class BrandKeyPair
{
public:
    // A new pair from the system's random source: a 1024-bit modulus, public
    // exponent 65537. Nothing, with `error` set, when the key cannot be made.
    static std::optional<BrandKeyPair> Generate(QString& error);

    // The key file: "bits", "modulus", "public" and "private" as hexadecimal
    // lines. False with `error` set when it cannot be read or is not a 1024-bit key.
    bool Load(const QString& path, QString& error);
    bool Save(const QString& path, QString& error) const;

    // The 260-byte public key record the program holds.
    QByteArray PublicRecord() const;

    // The whole text as blocks, each of at most 117 bytes padded to type 1. Empty
    // when a block cannot be enciphered (a modulus that is no RSA modulus).
    QByteArray Encipher(const QByteArray& text) const;
    // One 128-byte plain block as it stands, padding included (for tests that
    // need blocks the program must refuse). Empty when the block is not below the
    // modulus.
    QByteArray EncipherRawBlock(const QByteArray& plainBlock) const;

private:
    // Big-endian magnitudes.
    QByteArray m_modulus;
    QByteArray m_publicExponent;
    QByteArray m_privateExponent;
};
