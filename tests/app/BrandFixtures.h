#pragma once
// Brand files for tests, enciphered with the development key pair (whose public
// record the program is built with) or with a key of the test's own.

#include "core/BrandInfo.h"
#include "core/BrandLists.h"
#include "tools/brandfile/BrandKeyPair.h"

#include <QByteArray>
#include <QString>

// The development key pair from the source tree.
const BrandKeyPair& DevelopmentKey();

// Writes the bytes to the path, creating its folder; false when that fails.
bool WriteFileBytes(const QString& path, const QByteArray& bytes);

// What reading a brand file gave.
struct BrandOutcome
{
    QString message; // empty when the file was read
    BrandInfo info;
    BrandLists lists;
    bool astronomy = false;
};

// Reads the file at `path` with the program's key record.
BrandOutcome ReadBrandPath(const QString& path);
// Writes the bytes as a brand file in a temporary folder and reads it.
BrandOutcome ReadBrandBytes(const QByteArray& fileBytes);
// Enciphers the XML with the development key and reads it.
BrandOutcome ReadBrandXml(const QByteArray& xml);
