// The program's entry point.

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Norvane"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Norvane"));
    auto* mdi = new QMdiArea(&window);
    mdi->setViewMode(QMdiArea::TabbedView);
    window.setCentralWidget(mdi);
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
