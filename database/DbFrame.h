#pragma once
// The database window: the MDI child in which the user browses the records of the
// image database. At most one exists (CurrentDbFrame). It tells the main frame when
// it becomes active or inactive (the status bar takes its two panes) and when it
// is gone.

#include "platform/CommandRouter.h"
#include "platform/PostedMessage.h"

#include <QPointer>
#include <QWidget>

class CDbFrame : public MessageReceiver<QWidget>, public CommandTarget
{
    Q_OBJECT
public:
    CDbFrame();
    ~CDbFrame() override;

    static QWidget* CreateObject() { return new CDbFrame; }

    // Makes this window the active MDI child.
    void Activate();

    LRESULT OnMessage(Message& m) override;

protected:
    bool event(QEvent* e) override;
    // A closed window is no longer the database window, even before it is deleted.
    void closeEvent(QCloseEvent* e) override;

private:
    void WatchSubWindow();
    void OnMdiActivate(bool active);
    QWidget* MainWindow();

    QPointer<QWidget> m_subWindow;
    QPointer<QWidget> m_mainWindow;
    bool m_active = false;
};
