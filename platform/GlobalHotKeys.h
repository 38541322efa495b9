#pragma once
// System-wide hot keys: keys that reach the program whichever program has the
// keyboard. On an X11 display they are passive key grabs on the root windows; where
// there is none (Wayland, offscreen) application-wide shortcuts of the window stand
// in, which work while one of the program's windows is active. A key another program
// holds cannot be registered; the other keys are not affected.

#include <QKeyCombination>
#include <QObject>

#include <memory>

class QWidget;

class GlobalHotKeys : public QObject
{
    Q_OBJECT
public:
    // The hot keys of `window`'s program: X11 key grabs when the application runs
    // on X11, else shortcuts of the window.
    static std::unique_ptr<GlobalHotKeys> Create(QWidget* window);

    // Registers the key under a non-zero id; false when it cannot be had (taken by
    // another program, or no key of the keyboard makes it).
    virtual bool Register(int id, QKeyCombination key) = 0;
    virtual void Unregister(int id) = 0;

signals:
    // Once per press: holding the key down does not repeat it.
    void activated(int id);
};
