#include "update/DlGetProgressDlg.h"

#include "libs/parlo/parlo.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "ui/ProgressTemplate.h"
#include "update/CurlLibrary.h"

#include <QProgressBar>

#include <algorithm>
#include <limits>
#include <new>

namespace {

std::size_t WriteReceived(char* data, std::size_t size, std::size_t count, void* user)
{
    if (!data || size == 0 || count == 0)
        return size * count;
    auto* job = static_cast<DlGetJob*>(user);
    const std::size_t bytes = size * count;
    if (job->cancel.load() != 0)
        return 0;
    // A body beyond what one block can hold ends the transfer with an error
    // rather than the program.
    if (bytes > std::size_t(std::numeric_limits<qsizetype>::max() - job->data.size()))
        return 0;
    // The cap counts the bytes as they arrive decoded: a small compressed answer
    // may expand without end.
    if (job->limit >= 0 && job->data.size() + qint64(bytes) > job->limit) {
        job->tooLarge = true;
        return 0;
    }
    try {
        job->data.append(data, qsizetype(bytes));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return bytes;
}

int ReportProgress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t)
{
    auto* job = static_cast<DlGetJob*>(user);
    if (job->cancel.load() != 0)
        return -1;
    if (total <= 0)
        return 0;
    // libcurl calls back many times a second: the dialog hears only of a new percentage.
    const int percent = int(std::int64_t(received) * 100 / std::int64_t(total));
    if (percent != job->reportedPercent) {
        job->reportedPercent = percent;
        PostMessage(job->dialog, wm::Progress, WPARAM(percent), 0);
    }
    return 0;
}

} // namespace

void RunDownload(DlGetJob* job)
{
    const CurlLibrary* lib = Curl();
    CURL* curl = lib ? lib->easy_init() : nullptr;
    if (!curl) {
        job->result = CURLE_FAILED_INIT;
    } else {
        lib->easy_setopt(curl, CURLOPT_URL, job->url.constData());
        // Web addresses only: libcurl also knows file://, dict://, smb:// and
        // more, none of which a picture on the web needs.
        lib->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        lib->easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        if (job->limit >= 0)
            lib->easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(job->limit));
        lib->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        lib->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        lib->easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
        lib->easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteReceived);
        lib->easy_setopt(curl, CURLOPT_WRITEDATA, job);
        lib->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &ReportProgress);
        lib->easy_setopt(curl, CURLOPT_XFERINFODATA, job);
        job->result = int(lib->easy_perform(curl));
        // An answer that sends elsewhere arrives whole (its body is no picture):
        // it fails with where it pointed, so that the user hears why.
        char* target = nullptr;
        if (job->result == CURLE_OK && lib->easy_getinfo(curl, CURLINFO_REDIRECT_URL, &target) == CURLE_OK &&
            target) {
            job->redirect = QByteArray(target);
            job->result = kDownloadRedirected;
        }
        if (job->tooLarge)
            job->result = kDownloadTooLarge;
        // The user's Cancel ends the transfer from whichever callback sees it
        // first: refused by the write callback it is a write error to libcurl,
        // but still the user's cancel, not a failed download.
        else if (job->result != CURLE_OK && job->cancel.load() != 0)
            job->result = kDownloadAborted;
        lib->easy_cleanup(curl);
    }
    PostMessage(job->dialog, wm::Progress, 0, 1);
}

CDlGetProgressDlg::CDlGetProgressDlg(DlGetJob* job, QWidget* parent)
    : MessageReceiver<CDialog>(parent), m_job(job), m_bar(BuildProgressTemplate(this))
{
}

void CDlGetProgressDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_PROGRESS"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_job->dialog = this;
    m_job->thread = std::thread(&RunDownload, m_job);
}

LRESULT CDlGetProgressDlg::OnMessage(Message& m)
{
    if (m.id != wm::Progress)
        return 0;
    if (m.lParam != 0) {
        m_job->cancel.store(1);
        EndDialog(IDCANCEL);
    } else {
        m_bar->setValue(int(m.wParam));
    }
    return 0;
}

void CDlGetProgressDlg::OnCancel()
{
    m_job->cancel.store(1);
    EndDialog(IDCANCEL);
}

int DownloadUrlWithProgress(const QString& url, QWidget* parent, QByteArray* data, QString* errorText)
{
    // libcurl is opened and set up by the first worker that needs it.
    DlGetJob job;
    job.url = url.toLocal8Bit();
    job.limit = DownloadLimitBytes();
    {
        CDlGetProgressDlg dialog(&job, parent);
        dialog.DoModal();
        // The dialog ended; the worker may still be between two callbacks. Its
        // last messages are dropped with the dialog.
        if (job.thread.joinable())
            job.thread.join();
    }
    if (job.result != 0) {
        job.data.clear();
        if (errorText) {
            *errorText = job.result == kDownloadRedirected
                             ? parlo_string(QStringLiteral("ids_dlredirect"))
                                   .replace(QStringLiteral("%s"), QString::fromUtf8(job.redirect))
                             : DownloadErrorText(job.result);
        }
    }
    *data = std::move(job.data);
    return job.result;
}

qint64 DownloadLimitBytes()
{
    const int megabytes = AppProfile().GetInt(QStringLiteral("Settings"), QStringLiteral("DownloadLimitMB"),
                                              kDefaultDownloadLimitMB);
    return qint64(std::max(megabytes, 1)) << 20;
}

QString DownloadErrorText(int result)
{
    if (result == kDownloadTooLarge)
        return parlo_string(QStringLiteral("ids_dltoolarge")).replace(QStringLiteral("%d"),
                                                                      QString::number(DownloadLimitBytes() >> 20));
    if (result == CURLE_UNSUPPORTED_PROTOCOL)
        return parlo_string(QStringLiteral("ids_dlprotocol"));
    if (const CurlLibrary* lib = Curl())
        return QString::fromUtf8(lib->easy_strerror(CURLcode(result)));
    // Without libcurl every transfer ends before it starts: libcurl's own text for
    // that code.
    return QStringLiteral("Failed initialization");
}
