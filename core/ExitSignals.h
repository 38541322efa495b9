#pragma once
// The signals that ask a program to end (SIGTERM from a logout or a shutdown,
// SIGHUP when its terminal goes, SIGINT from Ctrl+C) reach the event loop as a
// call, so that the program ends the way its own exit command ends it: files being
// written are finished and the settings are written out.

#include <QObject>

#include <functional>

class QSocketNotifier;

class ExitSignals : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(int signal, int count)>;

    // Routes SIGTERM, SIGHUP and SIGINT to `onSignal` on the thread that makes this
    // (it needs a running event loop there), with the number of signals received
    // so far. The signals stay routed to the process's last one.
    explicit ExitSignals(Handler onSignal, QObject* parent = nullptr);

    // The callback; empty when the signals could not be routed here.
    const Handler& OnSignal() const { return m_onSignal; }

private:
    void ReadSignals();

    Handler m_onSignal;
    QSocketNotifier* m_notifier = nullptr;
    int m_count = 0;
};
