/*
 * Shows message boxes and plays beeps, either of which an installed function can take over.
 * ShowMessageBox asks the handler first, then falls back to standard error without a QApplication,
 * and only then builds a QMessageBox. ButtonsOf supplies the ids for the box, its default and its
 * result, so these agree with each other.
 */
#include "platform/MessageBox.h"

#include <utility>

#include <QApplication>
#include <QMessageBox>
#include <mutex>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

std::mutex g_handlerMutex;
MessageBoxHandler g_handler;

// The order matters: DefaultMessageBoxResult indexes this list, and the first entry is the
// fallback answer.
std::vector<int> ButtonsOf(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

QMessageBox::StandardButton StandardButtonOf(int id)
{
    switch (id) {
    case IDOK: return QMessageBox::Ok;
    case IDCANCEL: return QMessageBox::Cancel;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    default: return QMessageBox::NoButton;
    }
}

QMessageBox::Icon IconOf(UINT type)
{
    // The icon field is compared as a number, not bit by bit: MB_ICONEXCLAMATION (0x30) contains
    // the bits of both MB_ICONHAND (0x10) and MB_ICONQUESTION (0x20).
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard lock(g_handlerMutex);
    // After the swap the parameter holds the previous handler, which is returned so that the
    // caller can restore it.
    std::swap(g_handler, handler);
    return handler;
}

int DefaultMessageBoxResult(UINT type)
{
    const std::vector<int> buttons = ButtonsOf(type);
    // MB_YESNOCANCEL | MB_DEFBUTTON2 is 0x103, giving index 1 and IDNO. An index past the end, as
    // in MB_YESNO | MB_DEFBUTTON3, gives the first button.
    const size_t index = (type & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons.front();
}

int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, UINT type)
{
    // The handler is copied under the lock but called outside it, so it may open another box or
    // replace itself without a deadlock.
    MessageBoxHandler handler;
    {
        std::lock_guard lock(g_handlerMutex);
        handler = g_handler;
    }
    if (handler)
        return handler({owner, text, caption, type});

    // Widgets need a QApplication; a plain QCoreApplication, or none, takes this way out.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(text));
        return DefaultMessageBoxResult(type);
    }

    QMessageBox box(IconOf(type), caption, text, QMessageBox::NoButton, owner);
    const std::vector<int> buttons = ButtonsOf(type);
    for (int id : buttons)
        box.addButton(StandardButtonOf(id));
    box.setDefaultButton(StandardButtonOf(DefaultMessageBoxResult(type)));
    const bool hasCancel = std::find(buttons.begin(), buttons.end(), IDCANCEL) != buttons.end();
    if (hasCancel)
        box.setEscapeButton(QMessageBox::Cancel);
    else if (buttons.size() == 1)
        box.setEscapeButton(StandardButtonOf(buttons.front()));
    if (type & (MB_TOPMOST | MB_SETFOREGROUND))
        box.setWindowFlag(Qt::WindowStaysOnTopHint, (type & MB_TOPMOST) != 0);
    box.exec();
    const auto pressed = box.standardButton(box.clickedButton());
    for (int id : buttons)
        if (StandardButtonOf(id) == pressed)
            return id;
    // Reached when the clicked button matches none of the ids.
    return hasCancel ? IDCANCEL : buttons.front();
}

int AfxMessageBox(const QString& text, UINT type)
{
    QWidget* owner = qobject_cast<QApplication*>(QCoreApplication::instance())
                         ? QApplication::activeWindow()
                         : nullptr;
    return ShowMessageBox(owner, text, QGuiApplication::applicationDisplayName(), type);
}

namespace {
std::function<void()>& BeepHook()
{
    // Built on first use, so a hook can be set even while other static objects are being
    // initialised. No lock guards it: set it and beep from the same thread.
    static std::function<void()> hook;
    return hook;
}
} // namespace

std::function<void()> SetMessageBeepHook(std::function<void()> hook)
{
    return std::exchange(BeepHook(), std::move(hook));
}

void MessageBeep()
{
    // The hook comes before the QApplication test, so beeps can be counted without a GUI.
    if (BeepHook()) {
        BeepHook()();
        return;
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}
