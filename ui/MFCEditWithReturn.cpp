/*
 * Turns Return and the keypad's Enter into a message to the widget that MessageParent finds.
 */
#include "ui/MFCEditWithReturn.h"

#include "platform/PostedMessage.h"
#include "ui/MessageParent.h"

#include <QKeyEvent>

CMFCEditWithReturn::CMFCEditWithReturn(UINT message, QWidget* parent) : QLineEdit(parent), m_message(message)
{
}

void CMFCEditWithReturn::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        SendMessage(MessageParent(this), m_message, 0, 0);
        // QLineEdit does not get the key, so returnPressed is not emitted.
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
