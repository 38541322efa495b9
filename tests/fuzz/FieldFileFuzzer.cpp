// Feeds arbitrary bytes to the readers of dark- and flat-field files: the capture
// library's dark field (a bitmap) and flat field (".ffc", as it stands and with its
// digest made right, so that the samples are reached), and the camera library's
// ".dfc" and ".ffc" files. Data that imports is exported again and must import
// again. Built with libFuzzer, or linked into the corpus replay test.

#include "libs/velcor/correction/FieldCorrection.h"
#include "libs/wrenlox/FieldFile.h"
#include "tests/fuzz/FuzzFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>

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

void Import(velcor::FieldCorrection::Kind kind, const QByteArray& bytes)
{
    const FuzzFile file(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
    if (!file.Ok())
        return;
    velcor::FieldCorrection field(kind);
    if (field.Import(file.Path()) != 0)
        return;
    Require(field.HasData(), "an imported field holds no data");
    static QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/fieldfuzz-XXXXXX")
                                                                         : QDir::tempPath() + QStringLiteral("/fieldfuzz-XXXXXX"));
    const QString path = folder.filePath(QStringLiteral("field"));
    Require(field.Export(path) == 0, "an imported field does not export");
    velcor::FieldCorrection again(kind);
    Require(again.Import(path) == 0, "an exported field does not import");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    Import(velcor::FieldCorrection::Kind::Dark, bytes);
    Import(velcor::FieldCorrection::Kind::Flat, bytes);
    if (bytes.size() > 16) {
        QByteArray fixed = bytes.left(bytes.size() - 16);
        fixed += QCryptographicHash::hash(fixed, QCryptographicHash::Md5);
        Import(velcor::FieldCorrection::Kind::Flat, fixed);
    }
    const FuzzFile file(data, size);
    if (!file.Ok())
        return 0;
    const std::filesystem::path path(file.Path().toStdString());
    for (bool dark : {true, false}) {
        wrenlox::FieldData field;
        ReadFieldFile(path, dark, field);
    }
    return 0;
}
