#pragma once
// The maker's side of the brand file: a 1024-bit RSA key pair, its public record
// for the program, and enciphering a text into brand-file blocks with the private
// key (the program opens them with BrandCipher.h).

#include <QByteArray>
#include <QString>

class BrandKeyPair
{
public:
    // A new pair from the system's random source: two 512-bit primes, public
    // exponent 65537.
    static BrandKeyPair Generate();

    // The key file: "bits", "modulus", "public" and "private" as hexadecimal
    // lines. False with `error` set when it cannot be read or is not a 1024-bit key.
    bool Load(const QString& path, QString& error);
    bool Save(const QString& path, QString& error) const;

    // The 260-byte public key record the program holds.
    QByteArray PublicRecord() const;

    // The whole text as blocks, each of at most 117 bytes padded to type 1.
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
