// brandfile: makes the key pair of brand files, enciphers brand files with it and
// signs update manifests.
//
//   brandfile genkey <key file> <public record file>
//   brandfile encipher <key file> <brand.xml> <brand.exml>
//   brandfile signmanifest <key file> <version.xml> <signed version.xml>
//
// A manifest names each installer by its SHA-256 ("sha256" attributes); signing
// it covers the installers too. The program checks manifests with the brand key
// record it is built with, or with the record a brand file gives ("dvupdatekey").
//
// The public record (260 bytes) is what the program is built with; the key file
// holds the private exponent and stays with the maker.

#include "core/BrandCipher.h"
#include "tools/brandfile/BrandKeyPair.h"
#include "tools/brandfile/ManifestSigner.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cstdio>
#include <optional>

namespace {

int Fail(const QString& message)
{
    std::fprintf(stderr, "brandfile: %s\n", qUtf8Printable(message));
    return 1;
}

bool WriteWhole(const QString& path, const QByteArray& bytes, QString& error)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return false;
}

int GenerateKey(const QString& keyPath, const QString& recordPath)
{
    QString error;
    const std::optional<BrandKeyPair> pair = BrandKeyPair::Generate(error);
    if (!pair || !pair->Save(keyPath, error) || !WriteWhole(recordPath, pair->PublicRecord(), error))
        return Fail(error);
    return 0;
}

// True when the program, holding the pair's public record, opens the blocks to
// exactly the text.
bool OpensTo(const BrandKeyPair& pair, const QByteArray& blocks, const QByteArray& text)
{
    const QByteArray record = pair.PublicRecord();
    char* opened = nullptr;
    std::size_t length = 0;
    const int result = DecryptBrandFile(reinterpret_cast<const std::uint8_t*>(blocks.constData()),
                                        std::size_t(blocks.size()),
                                        reinterpret_cast<const std::uint8_t*>(record.constData()),
                                        std::size_t(record.size()), &opened, &length);
    const bool same = result == 0 && QByteArray(opened, qsizetype(length)) == text;
    FreeBrandText(opened);
    return same;
}

int Encipher(const QString& keyPath, const QString& xmlPath, const QString& outPath)
{
    BrandKeyPair pair;
    QString error;
    if (!pair.Load(keyPath, error))
        return Fail(error);
    QFile xml(xmlPath);
    if (!xml.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("cannot open %1: %2").arg(xmlPath, xml.errorString()));
    const QByteArray text = xml.readAll();
    if (text.isEmpty())
        return Fail(QStringLiteral("%1 is empty").arg(xmlPath));
    const QByteArray blocks = pair.Encipher(text);
    if (blocks.isEmpty())
        return Fail(QStringLiteral("%1 holds no RSA key that can encipher").arg(keyPath));
    if (blocks.size() > 1024 * 1024)
        return Fail(QStringLiteral("%1 makes a brand file above 1 MiB").arg(xmlPath));
    if (!OpensTo(pair, blocks, text))
        return Fail(QStringLiteral("%1 does not open with its own public key").arg(keyPath));
    if (!WriteWhole(outPath, blocks, error))
        return Fail(error);
    return 0;
}

int SignManifestFile(const QString& keyPath, const QString& manifestPath, const QString& outPath)
{
    BrandKeyPair pair;
    QString error;
    if (!pair.Load(keyPath, error))
        return Fail(error);
    QFile manifest(manifestPath);
    if (!manifest.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("cannot open %1: %2").arg(manifestPath, manifest.errorString()));
    const QByteArray text = manifest.readAll();
    if (text.trimmed().isEmpty())
        return Fail(QStringLiteral("%1 is empty").arg(manifestPath));
    const QByteArray signedText = SignManifest(pair, text);
    if (signedText.isEmpty())
        return Fail(QStringLiteral("%1 holds no RSA key that can sign").arg(keyPath));
    if (!WriteWhole(outPath, signedText, error))
        return Fail(error);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && args[0] == QLatin1String("genkey"))
        return GenerateKey(args[1], args[2]);
    if (args.size() == 4 && args[0] == QLatin1String("encipher"))
        return Encipher(args[1], args[2], args[3]);
    if (args.size() == 4 && args[0] == QLatin1String("signmanifest"))
        return SignManifestFile(args[1], args[2], args[3]);
    std::fprintf(stderr, "usage: brandfile genkey <key file> <public record file>\n"
                         "       brandfile encipher <key file> <brand.xml> <brand.exml>\n"
                         "       brandfile signmanifest <key file> <version.xml> <signed version.xml>\n");
    return 2;
}
