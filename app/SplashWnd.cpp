#include "app/SplashWnd.h"

#include "core/SplashPicture.h"

#include <QApplication>
#include <QCommonStyle>
#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>
#include <QWindow>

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
    // The window shows its picture and nothing of the style, the palette or the
    // fonts. The program installs its style and palette while the splash shows,
    // which repaints every window that follows the application's: here that paint
    // would expand the file's bytes again on the UI thread just before the main
    // window's first paint. A style and a palette of its own keep it out of that.
    setStyle(new QCommonStyle);
    style()->setParent(this);
    QPalette own;
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        for (int role = 0; role < QPalette::NColorRoles; ++role)
            own.setBrush(QPalette::ColorGroup(group), QPalette::ColorRole(role),
                         palette().brush(QPalette::ColorGroup(group), QPalette::ColorRole(role)));
    setPalette(own);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    m_closeTimer.setSingleShot(true);
    connect(&m_closeTimer, &QTimer::timeout, this, &QWidget::close);
}

CSplashWnd::~CSplashWnd() = default;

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

SplashScreen::SplashScreen()
{
    m_sinceStart.start();
}

SplashScreen::~SplashScreen()
{
    delete m_window.data();
}

qint64 SplashScreen::Now() const
{
    return m_clock ? m_clock() : m_sinceStart.elapsed();
}

void SplashScreen::ShowPrepared(PreparedSplash splash)
{
    if (m_window || !splash.picture)
        return;
    m_window = new CSplashWnd(std::move(splash), Now());
    m_window->show();
    // Start-up keeps the UI thread busy: the picture is painted now, not when the
    // event loop first runs.
    m_window->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void SplashScreen::Show(std::optional<PreparedSplash> read)
{
    if (m_window)
        return;
    ShowPrepared(read ? std::move(*read) : PrepareProgramSplash());
}

void SplashScreen::ShowPicture(DibHandle picture)
{
    if (!m_window)
        ShowPrepared(PrepareSplash(std::move(picture)));
}

void SplashScreen::Arm()
{
    if (!m_window)
        return;
    m_window->StartCloseTimer(kSplashMinimumMs);
    if (QWindow* window = m_window->windowHandle())
        window->setFlags(window->flags() | Qt::WindowStaysOnTopHint);
    m_window->raise();
}

void SplashScreen::Close(bool force)
{
    if (!m_window)
        return;
    if (!force && Now() - m_window->CreatedAt() < kSplashMinimumMs)
        return;
    CSplashWnd* splash = m_window;
    m_window = nullptr;
    // The filter may close it from inside one of its own events.
    splash->hide();
    splash->deleteLater();
}
