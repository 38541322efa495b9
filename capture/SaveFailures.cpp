#include "capture/SaveFailures.h"

#include "core/ErrorBoxes.h"
#include "core/TextFormat.h"
#include "capture/SaveQueue.h"
#include "capture/TimedCapture.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <chrono>

namespace {

// The files the application's save workers have written.
std::uint64_t SavedSoFar()
{
    const CaptureQueues* queues = AppCaptureQueues();
    return queues ? queues->SavedFiles.load() : 0;
}

std::int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString Reason(int error)
{
    return error != 0 ? GetSystemErrorText(std::uint32_t(error)) : QString();
}

// The box of the burst, once its gathering time is over: the one file, or the
// count with the first file, and the reason.
void ShowBurstBox()
{
    SaveFailureBurst& b = LiveSaveFailures();
    b.boxDue = false;
    if (b.lost == 0 || b.boxOpen)
        return;
    const QString path = QDir::toNativeSeparators(b.firstPath);
    const QString reason = Reason(b.error);
    QString text;
    if (b.lost == 1) {
        text = FillTextFields(parlo_string(QStringLiteral("ids_savefilefail2")), {path});
        if (!reason.isEmpty())
            text += u'\n' + reason;
    } else {
        text = parlo_string(QStringLiteral("ids_savesfailed"))
                   .arg(QString::number(b.lost), reason.isEmpty() ? parlo_string(QStringLiteral("ids_errgeneric")) : reason,
                        path);
    }
    b.boxOpen = true;
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    b.boxOpen = false;
}

} // namespace

SaveFailureBurst& LiveSaveFailures()
{
    static SaveFailureBurst burst;
    return burst;
}

bool SaveFailureBurstRuns()
{
    const SaveFailureBurst& b = LiveSaveFailures();
    return b.lost > 0 && SavedSoFar() == b.savedAtStart && NowMs() - b.lastFailureMs < kSaveFailureQuietMs;
}

QString SaveFailurePaneText()
{
    const SaveFailureBurst& b = LiveSaveFailures();
    QString text = parlo_string(QStringLiteral("ids_discard")) + QStringLiteral(": ") + QString::number(b.lost);
    if (const QString reason = Reason(b.error); !reason.isEmpty())
        text += QStringLiteral("; ") + reason;
    return text;
}

void ReportCaptureSaveFailure(CScopeFrame* liveFrame, const QString& path, int error)
{
    // A time-lapse stops at its first failed write and says so at once; the
    // frames of that run still being saved are counted as discarded.
    TimedCaptureState& run = LiveTimedCapture();
    const bool runFailedBefore = run.failedWrite;
    if (!OnCaptureSaveFailed(liveFrame))
        return;
    if (!runFailedBefore && run.failedWrite) {
        QString text = FillTextFields(parlo_string(QStringLiteral("ids_savefilefail2")), {QDir::toNativeSeparators(path)});
        if (const QString reason = Reason(error); !reason.isEmpty())
            text += u'\n' + reason;
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    SaveFailureBurst& b = LiveSaveFailures();
    if (SaveFailureBurstRuns() || b.boxOpen) {
        // Told by the box of the burst, or by the pane; a new burst while the last
        // one's box is still open is counted with it.
        ++b.lost;
        b.lastFailureMs = NowMs();
        b.savedAtStart = SavedSoFar();
        return;
    }
    b = SaveFailureBurst();
    b.lost = 1;
    b.firstPath = path;
    b.error = error;
    b.savedAtStart = SavedSoFar();
    b.lastFailureMs = NowMs();
    b.boxDue = true;
    QTimer::singleShot(kSaveFailureGatherMs, QCoreApplication::instance(), &ShowBurstBox);
}
