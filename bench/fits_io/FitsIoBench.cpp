// FITS reading and writing: our reader followed by our writer against CFITSIO's
// fitscopy copying the same file, for a 6000 x 4000 three-plane 16-bit file and a
// one-plane 8-bit file that astropy writes. Best of five runs each, in one
// temporary folder. The Rice-compressed write is shown for information.

#include "browse/FitsWriter.h"
#include "browse/fits/FitsReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

double BestOfFive(const std::function<bool()>& run)
{
    double best = 1e30;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!run())
            return -1;
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

bool RunQuiet(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

int Write(const QString& path, const PackedDib* image, int compression)
{
    return WriteFitsImage(path, image, false, 0, nullptr, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, compression, 0, 0, 0, false, 0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const char* script = R"PY(
import os, sys
import numpy as np
from astropy.io import fits
d = sys.argv[1]
rng = np.random.default_rng(1)
fits.PrimaryHDU(rng.integers(0, 65536, (3, 4000, 6000), dtype=np.uint16)).writeto(os.path.join(d, 'rgb16.fits'))
fits.PrimaryHDU(rng.integers(0, 256, (4000, 6000), dtype=np.uint8)).writeto(os.path.join(d, 'grey8.fits'))
)PY";
    if (!RunQuiet(QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3", {"-c", script, dir.path()})) {
        std::fprintf(stderr, "astropy could not write the files\n");
        return 1;
    }
    for (const char* name : {"rgb16.fits", "grey8.fits"}) {
        const QString in = dir.filePath(name);
        const QString ours = dir.filePath(QStringLiteral("ours_%1").arg(name));
        const QString theirs = dir.filePath(QStringLiteral("theirs_%1").arg(name));
        const QString rice = dir.filePath(QStringLiteral("rice_%1").arg(name));
        const double oursMs = BestOfFive([&] {
            DibHandle image(ReadFitsImage(in));
            return image && Write(ours, image.get(), 0) == 0;
        });
        const double theirsMs = BestOfFive([&] {
            QFile::remove(theirs);
            return RunQuiet("fitscopy", {in, theirs});
        });
        const double readMs = BestOfFive([&] { return DibHandle(ReadFitsImage(in)) != nullptr; });
        DibHandle image(ReadFitsImage(in));
        const double writeMs = BestOfFive([&] { return image && Write(ours, image.get(), 0) == 0; });
        const double riceMs = BestOfFive([&] { return image && Write(rice, image.get(), 2) == 0; });
        std::printf("%-11s ours (read + write) %8.1f ms   fitscopy %8.1f ms   ratio %.2f   "
                    "(read %.1f ms, write %.1f ms, Rice write %.1f ms)\n",
                    name, oursMs, theirsMs, theirsMs > 0 ? oursMs / theirsMs : 0.0, readMs, writeMs, riceMs);
    }
    return 0;
}
