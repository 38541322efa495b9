#pragma once
// The progress dialog over a worker thread: it shows the percent the worker
// posts (wm::Progress) and ends when the worker reports more than 100, or when
// the user cancels, in which case it asks the worker to stop and waits for its
// thread while the window keeps answering. Either way the result is IDCANCEL.

#include "core/ProcessContextBase.h"
#include "platform/PostedMessage.h"
#include "ui/Dialog.h"
#include "ui/ProgressTemplate.h"

class QProgressBar;

class CProgressDlg : public MessageReceiver<CDialog>
{
    Q_OBJECT
public:
    static constexpr int kProgressBarId = kProgressTemplateBarId;

    // The context's worker thread was made suspended; the dialog resumes it when
    // it opens. The dialog holds a reference to the context while it exists.
    explicit CProgressDlg(ProcessContextBase* context, QWidget* parent = nullptr);
    ~CProgressDlg() override;

    QProgressBar* ProgressBar() const { return m_bar; }
    bool IsCancelling() const { return m_cancelling; }

    LRESULT OnMessage(Message& m) override;

protected:
    void OnInitDialog() override;
    // Cancel and Escape: stop the worker and wait for it (once, however often
    // the user cancels meanwhile).
    void OnCancel() override;
    // Return does not end the dialog while the worker runs.
    void OnOK() override {}

private:
    void WaitForWorker();

    kelt_ref<ProcessContextBase> m_context;
    QProgressBar* m_bar;
    bool m_cancelling = false;
};
