#pragma once
// Message boxes with the program's flags and results. Every box goes through
// ShowMessageBox, so tests can answer boxes without a modal window by installing a
// handler.

#include "platform/WinTypes.h"

#include <QString>

#include <functional>

class QWidget;

// Buttons.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_TYPEMASK = 0xF;
// Icons.
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_ICONASTERISK = MB_ICONINFORMATION;
constexpr UINT MB_ICONMASK = 0xF0;
// Default button.
constexpr UINT MB_DEFBUTTON1 = 0x000;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_DEFMASK = 0xF00;
constexpr UINT MB_SETFOREGROUND = 0x10000;
constexpr UINT MB_TOPMOST = 0x40000;

// Results.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

struct MessageBoxRequest
{
    QWidget* owner = nullptr;
    QString text;
    QString caption;
    UINT type = MB_OK;
};

using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;

// Installs a handler that answers every box instead of the user; returns the one it
// replaces. An empty handler restores the real boxes.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// Shows the box modally and returns the button pressed (IDOK, IDYES, ...). Closing
// the box without a button gives IDCANCEL where there is a Cancel button, else the
// box's only or first button. Without a GUI the text goes to standard error and the
// default button is the answer.
int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, UINT type);

// A box owned by the active window, captioned with the application's display name.
int AfxMessageBox(const QString& text, UINT type = MB_OK);

// The button a box of this type answers when nobody presses one.
int DefaultMessageBoxResult(UINT type);

// The short alert sound (MessageBeep).
void MessageBeep();
// Installs a hook that takes every beep instead of the sound (tests count them);
// returns the one it replaces. An empty hook restores the sound.
std::function<void()> SetMessageBeepHook(std::function<void()> hook);
