#include "app/SplashWnd.h"

#include "app/SplashPicture.h"
#include "app/StartupWarmUp.h"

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

} // namespace

void SetSplashClock(SplashClock clock)
{
    g_clock = std::move(clock);
}

CSplashWnd::CSplashWnd(DibHandle picture, qint64 createdAt)
    : CSplashWnd(PrepareSplash(std::move(picture)), createdAt)
{
}

CSplashWnd::CSplashWnd(PreparedSplash splash, qint64 createdAt)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint),
      m_image(std::move(splash.image)),
      m_stored(std::move(splash.stored)),
      m_createdAt(createdAt)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    // The picture (opaque, the window's size) covers every pixel: no background is
    // filled under it first, which on the first showing cost as much as drawing it.
    setAttribute(Qt::WA_OpaquePaintEvent);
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
    if (m_image.isNull())
        m_image = SplashImageOf(m_stored);
    {
        QPainter painter(this);
        painter.drawImage(0, 0, m_image);
    }
    // The window's backing store now holds the picture, and showing the window
    // again after it was covered takes it from there. The image, hundreds of
    // kilobytes for the whole time the splash shows (beside the main window's first
    // paint), is made again from the file's bytes on the rare paint that needs it.
    if (!m_stored.isEmpty())
        m_image = QImage();
}

namespace {

void ShowPreparedSplash(PreparedSplash splash)
{
    if (g_pSplash || !splash.picture)
        return;
    g_pSplash = new CSplashWnd(std::move(splash), SplashNow());
    g_pSplash->show();
    // Start-up keeps the UI thread busy: the picture is painted now, not when the
    // event loop first runs.
    g_pSplash->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

void ShowSplash()
{
    if (g_pSplash)
        return;
    std::optional<PreparedSplash> read = TakeStartupSplash();
    ShowPreparedSplash(read ? std::move(*read) : PrepareProgramSplash());
}

void ShowSplashPicture(DibHandle picture)
{
    if (!g_pSplash)
        ShowPreparedSplash(PrepareSplash(std::move(picture)));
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
