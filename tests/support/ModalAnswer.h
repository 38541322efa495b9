#pragma once
// Answers the program's modal dialogs as a user would, while the object lives:
// each dialog of type T that shows is handed to `answer` once, inside its own
// modal loop, and the answer ends it (accept, reject, a click on a button).
// A dialog the answer leaves open is handed over again.

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include <functional>

template <class T>
class ModalAnswer
{
public:
    explicit ModalAnswer(std::function<void(T&)> answer)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [answer = std::move(answer)] {
            // A dialog that was answered stays the modal widget, hidden, until its
            // loop returns.
            auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget());
            if (dialog && dialog->isVisible())
                answer(*dialog);
        });
        m_poll.start(10);
    }
    ModalAnswer(const ModalAnswer&) = delete;
    ModalAnswer& operator=(const ModalAnswer&) = delete;

private:
    QTimer m_poll;
};

// Answers the popup menus that open while the object lives, as a user would:
// each is handed to `choose`, and the action it returns is picked with the keys
// (the menu's exec returns it); none closes the menu with Escape.
class PopupMenuAnswer
{
public:
    explicit PopupMenuAnswer(std::function<QAction*(QMenu&)> choose)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [choose = std::move(choose)] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            QAction* action = choose(*menu);
            if (action)
                menu->setActiveAction(action);
            QKeyEvent key(QEvent::KeyPress, action ? Qt::Key_Return : Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(menu, &key);
        });
        m_poll.start(10);
    }
    PopupMenuAnswer(const PopupMenuAnswer&) = delete;
    PopupMenuAnswer& operator=(const PopupMenuAnswer&) = delete;

private:
    QTimer m_poll;
};
