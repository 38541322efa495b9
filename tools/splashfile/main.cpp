// splashfile: makes the splash picture file (".dis") the program shows while it
// starts, from a picture such as a PNG.
//
//   splashfile <picture> <output.dis>

#include "core/SplashPicture.h"
#include "imaging/PackedDib.h"

#include <QCoreApplication>
#include <QImage>
#include <QSaveFile>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: splashfile <picture> <output.dis>\n");
        return 2;
    }
    QImage image(args.at(1));
    if (image.isNull()) {
        std::fprintf(stderr, "splashfile: cannot read %s\n", qUtf8Printable(args.at(1)));
        return 1;
    }
    image = image.convertToFormat(QImage::Format_BGR888);

    // A packed image keeps its rows bottom-up.
    DibHandle picture(DibCreate(image.width(), image.height(), 24));
    if (!picture) {
        std::fprintf(stderr, "splashfile: %s is too large\n", qUtf8Printable(args.at(1)));
        return 1;
    }
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(DibRow(picture.get(), y), image.constScanLine(y), std::size_t(image.width()) * 3);

    const QByteArray bytes = MakeSplashPicture(picture.get());
    QSaveFile out(args.at(2));
    if (bytes.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        std::fprintf(stderr, "splashfile: cannot write %s\n", qUtf8Printable(args.at(2)));
        return 1;
    }
    return 0;
}
