#include "app/SplashWnd.h"

#include "app/SplashPicture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>
#include <QWindow>

CSplashWnd* g_pSplash = nullptr;

namespace {

SplashClock g_clock;

qint64 SplashNow()
{
    if (g_clock)
        return g_clock();
    static QElapsedTimer sinceStart;
    if (!sinceStart.isValid())
        sinceStart.start();
    return sinceStart.elapsed();
}

// The picture as the screen draws it: top row first, in the screen's own pixel
// format, so that painting it is a plain copy.
QImage ImageOf(const PackedDib* picture)
{
    const int width = picture->biWidth;
    const int bytesPerPixel = picture->biBitCount / 8;
    QImage image(width, picture->biHeight, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* from = DibRow(picture, y);
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x, from += bytesPerPixel)
            to[x] = qRgb(from[2], from[1], from[0]);
    }
    return image;
}

} // namespace

void SetSplashClock(SplashClock clock)
{
    g_clock = std::move(clock);
}

CSplashWnd::CSplashWnd(DibHandle picture, qint64 createdAt)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint),
      m_picture(std::move(picture)),
      m_image(ImageOf(m_picture.get())),
      m_createdAt(createdAt)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(m_image.size());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    m_closeTimer.setSingleShot(true);
    connect(&m_closeTimer, &QTimer::timeout, this, &QWidget::close);
}

CSplashWnd::~CSplashWnd()
{
    if (g_pSplash == this)
        g_pSplash = nullptr;
}

void CSplashWnd::StartCloseTimer(int milliseconds)
{
    m_closeTimer.start(milliseconds);
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_image);
}

void ShowSplash()
{
    if (!g_pSplash)
        ShowSplashPicture(ReadSplashPicture());
}

void ShowSplashPicture(DibHandle picture)
{
    if (g_pSplash || !picture)
        return;
    g_pSplash = new CSplashWnd(std::move(picture), SplashNow());
    g_pSplash->show();
    // Start-up keeps the UI thread busy: the picture is painted now, not when the
    // event loop first runs.
    g_pSplash->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ArmSplashTimer()
{
    if (!g_pSplash)
        return;
    g_pSplash->StartCloseTimer(kSplashMinimumMs);
    if (QWindow* window = g_pSplash->windowHandle())
        window->setFlags(window->flags() | Qt::WindowStaysOnTopHint);
    g_pSplash->raise();
}

void CloseSplash(bool force)
{
    if (!g_pSplash)
        return;
    if (!force && SplashNow() - g_pSplash->CreatedAt() < kSplashMinimumMs)
        return;
    CSplashWnd* splash = g_pSplash;
    g_pSplash = nullptr;
    // The filter may close it from inside one of its own events.
    splash->hide();
    splash->deleteLater();
}
