// Writes and reads back the measurement block of 20,000 objects, as a layer holds
// them after automatic counting, beside md5sum of the same file in the same run.
// Goal: writing (records and digest) within 3x and reading with parsing within 5x
// of md5sum's time.

#include "bench/BenchFigures.h"
#include "measure/objects/Circle.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/Poly.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kObjects = 20000;
constexpr int kRuns = 5;

void Fill(LayerSet* set)
{
    auto* layer = new CLayer(set, QStringLiteral("Counted"));
    set->layers.push_back(layer);
    set->currentIndex = 0;
    set->currentLayer = layer;
    set->imageRect = ShapeRect{0, 0, 4096, 4096};
    for (int i = 0; i < kObjects; ++i) {
        const QPoint at((i * 37) % 4000, (i * 91) % 4000);
        Shape* shape = nullptr;
        if (i % 2) {
            auto* poly = new Poly(ShapeRect{}, PolyType::Polygon, 0);
            for (int k = 0; k < 12; ++k)
                poly->vertices.push_back(at + QPoint(k * 3, (k * k) % 17));
            poly->UpdateBounds();
            shape = poly;
        } else {
            auto* circle = new Circle(at, CircleSubKind::CenterRadius);
            circle->pt[1] = at + QPoint(9, 0);
            shape = circle;
        }
        shape->layer = layer;
        layer->shapes.push_back(shape);
    }
}

double Best(const std::function<void()>& work)
{
    double best = 1e30;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    SetMessageBoxHandler([](const MessageBoxRequest& box) {
        std::fprintf(stderr, "box: %s\n", qPrintable(box.text));
        return DefaultMessageBoxResult(box.type);
    });
    LayerSet set;
    Fill(&set);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("counted.msm"));

    QByteArray block;
    const double write = Best([&] {
        block = LayerSetMsmBytes(&set);
        QFile file(path);
        if (block.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(block) != block.size())
            BenchFail("the block was not written");
    });
    const double read = Best([&] {
        LayerSet readBack;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || !LayerSetReadMsmFile(&readBack, &file))
            BenchFail("the block did not read back");
    });
    const double md5 = Best([&] {
        QProcess md5sum;
        md5sum.start(QStringLiteral("md5sum"), {path});
        if (!md5sum.waitForFinished(-1) || md5sum.exitCode() != 0)
            BenchFail("md5sum failed");
    });
    std::printf("measurement block of %d objects, %lld bytes (best of %d)\n", kObjects, qint64(block.size()), kRuns);
    std::printf("  write (records, digest, file): %8.2f ms  (%.2fx md5sum)\n", write, write / md5);
    std::printf("  read and parse:                %8.2f ms  (%.2fx md5sum)\n", read, read / md5);
    std::printf("  md5sum of the file:            %8.2f ms\n", md5);
    return 0;
}
