// The program's entry point.

#include "app/BrandInfo.h"
#include "app/BrandLists.h"
#include "app/BrandStartup.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);

    // Who the program is comes first: the brand file, the names and the texts.
    BrandLists brandLists;
    LoadBrandFile(brandLists);
    InitNamesAndLanguage(Brand(), g_bAstronomy);
    ApplyEditionDefaults(Brand(), g_bAstronomy);

    QMainWindow window;
    window.setWindowTitle(Brand().productName);
    auto* mdi = new QMdiArea(&window);
    mdi->setViewMode(QMdiArea::TabbedView);
    window.setCentralWidget(mdi);
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
