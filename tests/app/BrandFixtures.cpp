/*
 * Turns brand data into a BrandOutcome in steps: XML is enciphered with the development key, the
 * bytes go to a temporary file, and that path is read with the program's key record. A test may
 * enter at each step, and a failure comes back as message text.
 */
#include "tests/app/BrandFixtures.h"

#include "core/BrandCipher.h"
#include "core/BrandFile.h"
#include "core/BrandStartup.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

const BrandKeyPair& DevelopmentKey()
{
    // Loaded on first use and then shared; qFatal ends the test program if loading fails.
    static const BrandKeyPair pair = [] {
        BrandKeyPair key;
        QString error;
        if (!key.Load(SourceDir() + "/tools/brandfile/dev/development.key", error))
            qFatal("%s", qUtf8Printable(error));
        return key;
    }();
    return pair;
}

bool WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as failure too.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

BrandOutcome ReadBrandPath(const QString& path)
{
    BrandOutcome outcome;
    outcome.message = ReadBrandFile(path, ProgramBrandKey(), kBrandKeyRecordSize, outcome.info,
                                    outcome.lists, outcome.astronomy);
    return outcome;
}

BrandOutcome ReadBrandBytes(const QByteArray& fileBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("norvane.exml");
    if (!WriteFileBytes(path, fileBytes)) {
        BrandOutcome failed;
        failed.message = QStringLiteral("fixture not written");
        return failed;
    }
    return ReadBrandPath(path);
}

BrandOutcome ReadBrandXml(const QByteArray& xml)
{
    return ReadBrandBytes(DevelopmentKey().Encipher(xml));
}
