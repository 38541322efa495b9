#pragma once
// Fetching one URL into memory: a worker thread runs the transfer with libcurl
// while a modal progress dialog shows the percent received and offers Cancel.
//
// The caller owns the job record and zeroes it (a fresh DlGetJob), sets the URL,
// runs the dialog, then waits for the worker thread and only after that reads the
// data and the result. The worker touches nothing but the job and posts its
// progress to the dialog.

#include "platform/PostedMessage.h"
#include "ui/Dialog.h"
#include "ui/ProgressTemplate.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

class QProgressBar;

// libcurl's code for a transfer that the progress callback ended: the user
// cancelled.
inline constexpr int kDownloadAborted = 42;

struct DlGetJob
{
    QObject* dialog = nullptr;        // receives the progress messages
    QByteArray data;                  // what arrived so far; null until data arrive
    std::thread thread;               // the worker, started by the dialog
    QByteArray url;                   // in the local 8-bit encoding
    std::atomic<int> cancel{0};       // 1: stop the transfer
    int result = 0;                   // libcurl's code of the transfer (0 success)
    int reportedPercent = -1;         // the worker's last progress message
    qint64 limit = -1;                // the most bytes kept, as they arrive decoded; -1 none
    bool tooLarge = false;            // the body passed `limit` and the transfer was ended
    QByteArray redirect;              // where a redirect answer pointed (not followed)
};

// libcurl's code for a body above the size cap, which the download reports in
// place of the write error that ended the transfer.
inline constexpr int kDownloadTooLarge = 63; // CURLE_FILESIZE_EXCEEDED
// libcurl's code for too many redirects: the download follows none, and reports an
// answer that sends elsewhere with this code, its body dropped.
inline constexpr int kDownloadRedirected = 47; // CURLE_TOO_MANY_REDIRECTS

// The cap on one download's decoded bytes, in megabytes: "DownloadLimitMB" in the
// profile's "Settings" (at least 1), by default the size of the largest image the
// image library opens, rounded to a few hundred megabytes.
inline constexpr int kDefaultDownloadLimitMB = 512;
qint64 DownloadLimitBytes();

class CDlGetProgressDlg : public MessageReceiver<CDialog>
{
    Q_OBJECT
public:
    static constexpr int kProgressBarId = kProgressTemplateBarId;

    explicit CDlGetProgressDlg(DlGetJob* job, QWidget* parent = nullptr);

    QProgressBar* ProgressBar() const { return m_bar; }

    // WM_USER+905: wParam the percent; lParam 1 when the transfer has ended.
    LRESULT OnMessage(Message& m) override;

protected:
    // Translates the dialog and starts the worker.
    void OnInitDialog() override;
    // Asks the worker to stop (it notices at its next progress callback) and ends.
    void OnCancel() override;
    void OnOK() override {}

private:
    DlGetJob* m_job;
    QProgressBar* m_bar;
};

// The worker's transfer, run on the job's thread.
void RunDownload(DlGetJob* job);

// The whole road for the image view: libcurl opened once per process, the dialog
// run over a fresh job, the worker waited for. Only http and https addresses are
// fetched, redirects are not followed, and the body is capped at
// DownloadLimitBytes(). Returns libcurl's code (0 success, kDownloadAborted when the
// user cancelled, kDownloadTooLarge above the cap, kDownloadRedirected for an
// answer that sends elsewhere, CURLE_UNSUPPORTED_PROTOCOL for another scheme) and,
// on success, the bytes received (empty for an empty body). On failure `errorText`,
// when given, gets the text for the user (DownloadErrorText, or for a redirect
// where it pointed).
int DownloadUrlWithProgress(const QString& url, QWidget* parent, QByteArray* data, QString* errorText = nullptr);

// The text for a result code: the program's own for the cap and for a scheme
// other than http and https, otherwise libcurl's.
QString DownloadErrorText(int result);
