/*
 * Holds off idle sleep and the screen saver through two independent D-Bus inhibitions, so a
 * desktop that offers only one of the services still gets that one. Hold and Release merely state
 * the wanted condition; DbusInhibition::Set compares it with what is held and calls the bus only
 * on a change. The cookie from Inhibit is kept because UnInhibit needs it to end the same
 * inhibition.
 */
#include "platform/KeepAwake.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>

namespace {

// One inhibition over a freedesktop interface that answers Inhibit with a cookie
// and takes it back with UnInhibit.
class DbusInhibition
{
public:
    DbusInhibition(QString service, QString path, QString interface)
        : m_service(std::move(service)), m_path(std::move(path)), m_interface(std::move(interface))
    {
    }
    void Set(bool on)
    {
        if (on == m_held)
            return;
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Without a session bus or a registered service the state stays as it was, so a later Hold
        // tries again.
        if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(m_service))
            return;
        QDBusInterface target(m_service, m_path, m_interface, bus);
        if (on) {
            const QDBusReply<unsigned> cookie = target.call(QStringLiteral("Inhibit"), QCoreApplication::applicationName(),
                                                            QStringLiteral("Live video"));
            // Only a valid reply counts as held; after an error there is no cookie to give back,
            // and the next Set(true) asks anew.
            if (cookie.isValid()) {
                m_cookie = cookie.value();
                m_held = true;
            }
        } else {
            target.call(QStringLiteral("UnInhibit"), m_cookie);
            m_held = false;
        }
    }

private:
    QString m_service, m_path, m_interface;
    unsigned m_cookie = 0;
    bool m_held = false;
};

class SessionBusKeepAwake final : public KeepAwake
{
public:
    ~SessionBusKeepAwake() override { Release(); }
    void Hold(bool screenSaver) override
    {
        m_sleep.Set(true);
        // Passing the flag on, rather than testing it, lets Hold(false) after Hold(true) free the
        // screen saver while sleep stays inhibited.
        m_screenSaver.Set(screenSaver);
    }
    void Release() override
    {
        m_sleep.Set(false);
        m_screenSaver.Set(false);
    }

private:
    DbusInhibition m_sleep{QStringLiteral("org.freedesktop.PowerManagement"),
                           QStringLiteral("/org/freedesktop/PowerManagement/Inhibit"),
                           QStringLiteral("org.freedesktop.PowerManagement.Inhibit")};
    DbusInhibition m_screenSaver{QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/ScreenSaver"),
                                 QStringLiteral("org.freedesktop.ScreenSaver")};
};

} // namespace

std::unique_ptr<KeepAwake> MakeSessionKeepAwake()
{
    return std::make_unique<SessionBusKeepAwake>();
}
