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

// The space bar is held down (the filter follows its presses and releases); the
// service commands answer only then.
bool IsSpaceBarHeld();

class QEvent;
class QWidget;

class AppMessageFilter : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // True when the event is used up here and must not reach its window.
    static bool PreTranslateMessage(QWidget* window, QEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
