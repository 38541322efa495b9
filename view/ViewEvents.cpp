/*
 * Keeps one connection per name on a process-wide object and finds unconnected signals through the
 * class's meta-object.
 */
#include "view/ViewEvents.h"

#include <QMetaMethod>

ViewEvents& ViewEvents::Instance()
{
    static ViewEvents events;
    return events;
}

QStringList ViewEvents::Unheard() const
{
    QStringList unheard;
    const QMetaObject& meta = staticMetaObject;
    // Starting at methodOffset leaves out the signals inherited from QObject, such as destroyed.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.methodType() == QMetaMethod::Signal && !isSignalConnected(method))
            unheard << QString::fromLatin1(method.name());
    }
    return unheard;
}

void ViewEvents::Forget(const char* name)
{
    const auto found = m_listeners.find(QByteArray(name));
    // An unknown name is normal: Listen comes here before its first connect too.
    if (found == m_listeners.end())
        return;
    disconnect(found->second);
    m_listeners.erase(found);
}
