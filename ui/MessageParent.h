#pragma once
// The window that receives a control's messages: its nearest ancestor that takes
// messages. Dialogs built with layouts may put a control inside group boxes or
// frames, which stand between it and the dialog.

class QObject;
class QWidget;

QObject* MessageParent(const QWidget* control);
