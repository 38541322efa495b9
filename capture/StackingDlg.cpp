/*
 * Drives a file player frame by frame and sums the frames, with the work split between the
 * player's thread and the UI thread. OnInitDialog posts a start message, Start opens the player
 * and requests the first frame, and OnFrame adds that frame to the stack on the player's thread.
 * OnFrame then posts the outcome, and OnFrameAdded answers on the UI thread by requesting the next
 * frame. This strict alternation is what lets both threads use m_stack without a lock. The end, a
 * failure, a cancel and the destructor all go through StopPlayer.
 */
#include "capture/StackingDlg.h"

#include "libs/parlo/parlo.h"
#include "platform/Messages.h"
#include "platform/MessageBox.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// The wParam values of wm::VideoStackingStep, which OnMessage dispatches.
enum StackingStep : WPARAM
{
    kStepStart = 0,
    kStepFailed = 1,
    kStepEnd = 2,
    kStepAdded = 3,
};

} // namespace

CStackingDlg::CStackingDlg(const QuorbelEntryPoints& player, const QString& path, QWidget* parent)
    : MessageReceiver<CDialog>(parent), m_sdk(player), m_path(path)
{
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(ControlName(kProgressBarId));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setMinimumWidth(280);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(ControlName(IDCANCEL));
    connect(buttons, &QDialogButtonBox::rejected, this, &CStackingDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// The player holds this dialog as its callback context, so it is stopped before the members go.
CStackingDlg::~CStackingDlg() { StopPlayer(); }

void CStackingDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_STACKING"));
    // Posted and not called, so that opening the file waits until initialisation has returned.
    PostMessage(this, wm::VideoStackingStep, kStepStart);
}

LRESULT CStackingDlg::OnMessage(Message& m)
{
    if (m.id != wm::VideoStackingStep)
        return 0;
    switch (m.wParam) {
    case kStepStart:
        Start();
        break;
    case kStepFailed:
        StopPlayer();
        AfxMessageBox(QStringLiteral("%1\n%2").arg(parlo_string(QStringLiteral("ids_videofilestartfail")), m_path),
                      MB_OK | MB_ICONEXCLAMATION);
        OnCancel();
        break;
    case kStepEnd:
        OnEnd();
        break;
    case kStepAdded:
        OnFrameAdded();
        break;
    default:
        break;
    }
    return 0;
}

void CStackingDlg::Start()
{
    if (m_sdk.Open)
        m_player = m_sdk.Open(QFile::encodeName(m_path).constData());
    int duration = 0;
    // A missing entry, a failed call or a length of zero or less falls back to kFallbackTotal,
    // which keeps the progress division meaningful.
    m_total = m_player && m_sdk.get_Duration && m_sdk.get_Duration(m_player, &duration) >= 0 && duration > 0
        ? duration
        : kFallbackTotal;
    // The tests run left to right, so push mode is started before the first Step, and a missing
    // entry is found before it would be called.
    if (!m_player || !m_sdk.StartPushMode || !m_sdk.Step || m_sdk.StartPushMode(m_player, &OnFrame, 0, this) < 0
        || m_sdk.Step(m_player) < 0)
        PostMessage(this, wm::VideoStackingStep, kStepFailed);
}

void CStackingDlg::OnFrame(const void* bits, const BITMAPINFOHEADER* header, void* context)
{
    auto* self = static_cast<CStackingDlg*>(context);
    if (!bits || !header) {
        PostMessage(self, wm::VideoStackingStep, kStepEnd);
        return;
    }
    // One frame at a time: the UI thread asks for the next one only after this
    // one was added, so the sums are never used by both threads at once.
    switch (self->m_stack.Add(bits, *header)) {
    case VideoStack::Outcome::Refused:
        // A first frame that cannot be summed ends the stacking as too short.
        PostMessage(self, wm::VideoStackingStep, kStepEnd);
        break;
    case VideoStack::Outcome::NoMemory:
        PostMessage(self, wm::VideoStackingStep, kStepFailed);
        break;
    // A skipped frame is reported like an added one, because the next frame is requested only in
    // reply to this message.
    case VideoStack::Outcome::Added:
    case VideoStack::Outcome::Skipped:
        PostMessage(self, wm::VideoStackingStep, kStepAdded);
        break;
    }
}

void CStackingDlg::OnFrameAdded()
{
    // A frame message may still be waiting when the player has been stopped.
    if (!m_player || m_finished)
        return;
    m_sdk.Step(m_player);
    int position = 0;
    // Widened to 64 bits because the product can exceed an int. Position 45000 of 90000 shows 50,
    // and a position past the total stays at 100.
    if (m_sdk.get_Pos && m_sdk.get_Pos(m_player, &position) >= 0)
        m_bar->setValue(int(std::min<qint64>(qint64(position) * 100 / std::max(m_total, 1), 100)));
}

void CStackingDlg::OnEnd()
{
    if (m_finished)
        return;
    // Set before the message box, so that step messages handled while it is open cannot end the
    // dialog again or request a frame.
    m_finished = true;
    StopPlayer();
    if (m_stack.FramesAdded() < 2) {
        AfxMessageBox(parlo_string(QStringLiteral("ids_stackingfail")), MB_OK | MB_ICONEXCLAMATION);
        EndDialog(IDCANCEL);
        return;
    }
    EndDialog(IDOK);
}

void CStackingDlg::OnCancel()
{
    StopPlayer();
    CDialog::OnCancel();
}

void CStackingDlg::StopPlayer()
{
    // The exchange clears m_player before Stop is entered, so a repeated or nested call finds null
    // and does not stop the same player twice.
    if (m_player && m_sdk.Stop)
        m_sdk.Stop(std::exchange(m_player, nullptr));
    m_player = nullptr;
}
