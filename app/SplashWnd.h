#pragma once
// The splash window: the picture of the splash file, centred on the screen while
// the program starts. It closes on the first key or click anywhere (the
// application's message filter), on its timer once the main window is up, or at the
// end of start-up when it has been shown long enough. It is never shown twice in a
// run.

#include "core/SplashPicture.h"
#include "imaging/PackedDib.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class CSplashWnd : public QWidget
{
    Q_OBJECT
public:
    // Takes the picture (a 40-byte header followed by 24- or 32-bit rows); the
    // window keeps only its converted image, which it paints. Made from a splash
    // file, it keeps the file's bytes instead and makes the image when it paints.
    CSplashWnd(DibHandle picture, qint64 createdAt);
    CSplashWnd(PreparedSplash splash, qint64 createdAt);
    ~CSplashWnd() override;

    qint64 CreatedAt() const { return m_createdAt; }
    // Timer 1: closes the window when it fires.
    void StartCloseTimer(int milliseconds);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;      // null between paints where the file's bytes are kept
    QByteArray m_stored; // the splash file's bytes; empty for a picture given
    qint64 m_createdAt;
    QTimer m_closeTimer;
};

// How long the splash shows at least, in milliseconds.
constexpr int kSplashMinimumMs = 2000;

// The clock of the splash, in milliseconds (a monotonic clock unless a test sets
// its own).
using SplashClock = std::function<qint64()>;

// The splash of one run: at most one splash window at a time. The application owns
// it; its message filter closes it on the first key or click.
class SplashScreen
{
public:
    SplashScreen();
    ~SplashScreen();
    SplashScreen(const SplashScreen&) = delete;
    SplashScreen& operator=(const SplashScreen&) = delete;

    // The splash window; null when there is none.
    CSplashWnd* Window() const { return m_window; }

    // Shows the splash unless one exists or there is no splash picture. The picture
    // is `read`, the one the start-up worker read, when it did; else it is read now.
    void Show(std::optional<PreparedSplash> read = std::nullopt);
    // Shows the picture as the splash unless one exists or there is no picture.
    void ShowPicture(DibHandle picture);
    // Arms the splash's close timer and keeps it above the main window.
    void Arm();
    // Closes the splash; without force only when it has shown for kSplashMinimumMs.
    void Close(bool force);

    // Replaces the clock (an empty one is the monotonic clock).
    void SetClock(SplashClock clock) { m_clock = std::move(clock); }

private:
    qint64 Now() const;
    void ShowPrepared(PreparedSplash splash);

    QPointer<CSplashWnd> m_window;
    SplashClock m_clock;
    QElapsedTimer m_sinceStart;
};
