#pragma once
// The application's message filter. Every event of the UI thread's windows passes
// it before it reaches its window; it does what no single window could:
//
// - a double click on the tab strip (or, without tabs, on the empty MDI area) closes
//   the active image window;
// - while a measurement object is being drawn (ordinary edition), input to any
//   other window than the drawing one is dropped, with a beep for a click, except
//   input to the toolbar's zoom box; keys to the drawing window reach it without
//   acting as shortcuts;
// - any key or click closes the splash window;
// - F8 goes to the live colour-composite dialog while it is open, from any window.

#include <QObject>

class ColorComposites;
class QEvent;
class QWidget;
class SplashScreen;

class AppMessageFilter : public QObject
{
    Q_OBJECT
public:
    // The filter closes the splash on the first key or click, and hands F8 to the
    // live composite of `composites` while its window is open.
    AppMessageFilter(SplashScreen& splash, ColorComposites& composites, QObject* parent = nullptr);

    // True when the event is used up here and must not reach its window.
    bool PreTranslateMessage(QWidget* window, QEvent* event);

    // The space bar is held down (the filter follows its presses and releases); the
    // service commands answer only then.
    bool IsSpaceBarHeld() const { return m_spaceBarHeld; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Follows the space bar; a release that another program took is made good by
    // the next press or release.
    void TrackSpaceBar(const QEvent* event);

    SplashScreen& m_splash;
    ColorComposites& m_composites;
    bool m_spaceBarHeld = false;
};
