/*
 * Ties a window to a worker thread through their shared context. Opening the dialog resumes the
 * worker, whose posted progress moves the bar; a percent above 100 or a cancel ends it. Cancelling
 * raises the context's flag, runs a nested event loop until the thread has finished, and then
 * joins it.
 */
#include "dialogs/ProgressDlg.h"

#include "libs/parlo/parlo.h"
#include "platform/Messages.h"
#include "ui/ProgressTemplate.h"

#include <QEventLoop>
#include <QProgressBar>
#include <QTimer>

CProgressDlg::CProgressDlg(ProcessContextBase* context, QWidget* parent)
    : MessageReceiver<CDialog>(parent), m_context(context)
{
    m_bar = BuildProgressTemplate(this);
}

CProgressDlg::~CProgressDlg()
{
    // No progress may be posted to this window once it is gone.
    if (m_context && m_context->ProgressWindow() == this)
        m_context->SetProgressWindow(nullptr);
}

void CProgressDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_PROGRESS"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    if (m_context) {
        // The window is registered before the worker runs, so its first progress already has a
        // target.
        m_context->SetProgressWindow(this);
        m_context->ResumeWorker();
    }
}

LRESULT CProgressDlg::OnMessage(Message& m)
{
    if (m.id != wm::Progress)
        return 0;
    const int percent = int(m.wParam);
    // A report of 101 fills the bar to 100 and then ends the dialog.
    m_bar->setValue(std::min(percent, 100));
    if (percent > 100)
        EndDialog(IDCANCEL);
    return 0;
}

void CProgressDlg::OnCancel()
{
    // The nested loop in WaitForWorker can deliver another cancel, which must not wait and join
    // again.
    if (m_cancelling)
        return;
    m_cancelling = true;
    if (m_context && m_context->HasWorker()) {
        m_context->cancel.store(1);
        WaitForWorker();
    }
    EndDialog(IDCANCEL);
    m_cancelling = false;
}

void CProgressDlg::WaitForWorker()
{
    // The window goes on painting and taking messages (also the worker's last
    // progress) until the worker thread has ended.
    if (!m_context->WorkerFinished()) {
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, &loop, [&] {
            if (m_context->WorkerFinished())
                loop.quit();
        });
        poll.start();
        loop.exec();
    }
    m_context->JoinWorker();
}
