#include "app/StartupWarmUp.h"

#include <QFontDatabase>
#include <QIcon>
#include <QImageReader>

#include <system_error>
#include <thread>

namespace {

std::thread& Worker()
{
    static std::thread worker;
    return worker;
}

} // namespace

void StartStartupWarmUp()
{
    if (Worker().joinable())
        return;
    try {
        Worker() = std::thread([] {
            // Filling the font database reads the fontconfig set-up and caches: the
            // first text the main window measures (its status bar) waited for it.
            (void)QFontDatabase::families();
            // The first standard icon a pane asks for reads the icon theme's index;
            // the loader keeps the theme for every later icon.
            (void)QIcon::fromTheme(QStringLiteral("window-close"));
            // The first image read (the style's own icons, which the menu bar and the
            // panes' buttons ask for) opened every image-format plugin.
            (void)QImageReader::supportedImageFormats();
            // And the first icon made from an SVG file (the capture group's Snap
            // button) opened the icon engines' plugin.
            (void)QIcon(QStringLiteral(":/icons/457.svg"));
        });
    } catch (const std::system_error&) {
    }
}

void FinishStartupWarmUp()
{
    if (Worker().joinable())
        Worker().join();
}
