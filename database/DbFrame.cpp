#include "database/DbFrame.h"

#include "database/Db.h"
#include "libs/parlo/parlo.h"
#include "platform/Messages.h"

#include <QCloseEvent>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

CDbFrame::CDbFrame()
{
    setWindowTitle(parlo_string(QStringLiteral("ids_db")));
}

CDbFrame::~CDbFrame()
{
    if (CurrentDbFrame == this)
        CurrentDbFrame = nullptr;
    if (QWidget* main = MainWindow())
        PostMessage(main, wm::ChildFrameDestroyed);
}

void CDbFrame::Activate()
{
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
}

LRESULT CDbFrame::OnMessage(Message& m)
{
    switch (m.id) {
    case WM_CLOSE:
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
        return 0;
    case WM_COMMAND:
        RunCommand(LOWORD(m.wParam));
        return 0;
    default:
        return 0;
    }
}

void CDbFrame::closeEvent(QCloseEvent* e)
{
    if (CurrentDbFrame == this)
        CurrentDbFrame = nullptr;
    e->accept();
}

bool CDbFrame::event(QEvent* e)
{
    if (e->type() == QEvent::ParentChange)
        WatchSubWindow();
    else if (e->type() == QEvent::Show)
        MainWindow();
    return MessageReceiver<QWidget>::event(e);
}

void CDbFrame::WatchSubWindow()
{
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (sub == m_subWindow)
        return;
    if (m_subWindow)
        disconnect(m_subWindow, nullptr, this, nullptr);
    m_subWindow = sub;
    if (!sub)
        return;
    sub->setWindowTitle(windowTitle());
    connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates, Qt::WindowStates now) {
        const bool active = now.testFlag(Qt::WindowActive);
        if (active != m_active)
            OnMdiActivate(active);
    });
}

QWidget* CDbFrame::MainWindow()
{
    // Remembered while the child is in its area: the frame still finds the main
    // window while it is being destroyed.
    if (m_subWindow && m_subWindow->window() != m_subWindow)
        m_mainWindow = m_subWindow->window();
    return m_mainWindow;
}

void CDbFrame::OnMdiActivate(bool active)
{
    m_active = active;
    if (QWidget* main = MainWindow())
        SendMessage(main, wm::StatusLayoutDatabase, active ? 1 : 0);
}
