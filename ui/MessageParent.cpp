#include "ui/MessageParent.h"

#include "platform/PostedMessage.h"

#include <QWidget>

QObject* MessageParent(const QWidget* control)
{
    if (!control)
        return nullptr;
    for (QWidget* w = control->parentWidget(); w; w = w->parentWidget()) {
        if (dynamic_cast<MessageTarget*>(w))
            return w;
        if (w->isWindow())
            break;
    }
    // No ancestor takes messages: the direct parent (posting to it is harmless).
    return control->parentWidget();
}
