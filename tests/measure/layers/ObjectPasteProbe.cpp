// A second instance of the program as far as the clipboard goes: it pastes the
// clipboard's objects into a set of its own, writes that set's block to the file
// named by its argument and prints how many objects the paste selected. The exit
// code is 0 when something was pasted.

#include "measure/objects/LayerSet.h"

#include <QApplication>
#include <QFile>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QWidget window;
    LayerSet set;
    LayerSetInit(&set, &window, nullptr);
    CLayer* layer = LayerSetAddLayer(&set);
    layer->Paste();
    const int pasted = int(layer->shapes.size());
    std::printf("selected %d\n", int(set.selection->selected.size()));
    QFile out(QString::fromLocal8Bit(argv[1]));
    const bool written = out.open(QIODevice::WriteOnly) && out.write(LayerSetMsmBytes(&set)) > 0;
    LayerSetDestroy(&set);
    return pasted > 0 && written ? 0 : 1;
}
