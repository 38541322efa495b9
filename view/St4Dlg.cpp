/*
 * Sends timed pulses to a camera's ST4 port from a modeless dialog. A direction click checks the
 * duration, locks the direction buttons and starts the pulse; a timer polls the port and unlocks
 * them once it is idle. Stop stays enabled throughout. The duration last used goes to the profile
 * when the dialog is destroyed.
 */
#include "view/St4Dlg.h"

#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "ui/SpinButtonCtrl.h"
#include "view/ScopeView.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kSt4DlgSection = QStringLiteral("Settings");
const QString kDurationEntry = QStringLiteral("St4DlgDuration");
constexpr int kTimer1Interval = 100;
// The small icons of the four directions and of stop.
constexpr int kDirectionIcons[4] = {224, 231, 219, 220};
constexpr int kStopIcon = 456;
// Follows the four directions, 0 to 3, which are the button indexes passed to Pulse().
constexpr int kStopDirection = 4;

QIcon SmallIcon(int resource) { return QIcon(QStringLiteral(":/icons/%1.svg").arg(resource)); }

} // namespace

CSt4Dlg::CSt4Dlg(camsdk::ICameraSt4* st4, CScopeView* view, int duration, QWidget* parent)
    : CDialog(parent), m_st4(st4), m_view(view), m_duration(duration)
{
    // close() deletes the dialog, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    if (st4)
        st4->AddRef();

    auto* arrows = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        m_directions[std::size_t(i)] = new QPushButton(this);
        QPushButton* button = m_directions[std::size_t(i)];
        button->setObjectName(ControlName(kDirectionIds[std::size_t(i)]));
        button->setIcon(SmallIcon(kDirectionIcons[i]));
        // Push buttons in a dialog are auto-default otherwise, and Enter in the duration field
        // could then start a pulse.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, i] { OnDirection(i); });
        arrows->addWidget(button);
    }
    m_stop = new QPushButton(this);
    m_stop->setObjectName(ControlName(kStopId));
    m_stop->setIcon(SmallIcon(kStopIcon));
    m_stop->setAutoDefault(false);
    connect(m_stop, &QPushButton::clicked, this, &CSt4Dlg::OnStop);
    arrows->addWidget(m_stop);

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(ControlName(kDurationEditId));
    m_spin = new CSpinButtonCtrl(this);
    m_spin->setObjectName(ControlName(kDurationSpinId));
    m_spin->SetBuddy(m_edit);
    auto* durationRow = new QHBoxLayout;
    durationRow->addWidget(m_edit);
    durationRow->addWidget(m_spin);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(arrows);
    layout->addLayout(durationRow);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_timer1.setInterval(kTimer1Interval);
    connect(&m_timer1, &QTimer::timeout, this, &CSt4Dlg::OnTimer1);
}

CSt4Dlg::~CSt4Dlg()
{
    if (m_view) {
        ViewDialogs& dialogs = m_view->Dialogs();
        if (dialogs.guiding == this)
            dialogs.guiding = nullptr;
    }
    // A pulse still running ends with the dialog.
    if (m_st4)
        m_st4->Pulse(kStopDirection, 0);
    // m_duration changes only when a pulse starts, so text typed but not used isn't stored.
    AppProfile().WriteInt(kSt4DlgSection, kDurationEntry, m_duration);
}

int CSt4Dlg::StoredDuration()
{
    // A stored value outside the range is pulled to the nearer limit.
    return std::clamp(AppProfile().GetInt(kSt4DlgSection, kDurationEntry, kDefaultDuration), kMinimumDuration,
                      kMaximumDuration);
}

void CSt4Dlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_ST4"));
    m_edit->setText(QString::number(m_duration));
    m_spin->SetRange32(kMinimumDuration, kMaximumDuration);
    // A pulse may already be running when the dialog opens; the timer unlocks the buttons after
    // it.
    if (m_st4 && !PortIdle())
        EnableDirections(false);
    m_timer1.start();
}

// Only ever enables, so the buttons come back at the first tick after the pulse ends, whether it
// ran out or was stopped.
void CSt4Dlg::OnTimer1()
{
    if (m_st4 && PortIdle())
        EnableDirections(true);
}

void CSt4Dlg::OnDirection(int direction)
{
    bool ok = false;
    // toUInt() also refuses empty text, letters and negative numbers, so these get the range
    // message too.
    const uint value = m_edit->text().trimmed().toUInt(&ok);
    if (!ok || value < uint(kMinimumDuration) || value > uint(kMaximumDuration)) {
        m_edit->setFocus();
        m_showingMessage = true;
        AfxMessageBox(QString::asprintf(parlo_string(QStringLiteral("ids_intminmax")).toUtf8().constData(),
                                        static_cast<long long>(kMinimumDuration),
                                        static_cast<long long>(kMaximumDuration)),
                      MB_OK | MB_ICONEXCLAMATION);
        m_showingMessage = false;
        return;
    }
    // Asks the port itself, as it may be busy while the buttons are still enabled.
    if (!m_st4 || !PortIdle())
        return;
    EnableDirections(false);
    m_duration = int(value);
    m_st4->Pulse(direction, m_duration);
}

void CSt4Dlg::OnStop()
{
    if (m_st4)
        m_st4->Pulse(kStopDirection, 0);
}

void CSt4Dlg::EnableDirections(bool enable)
{
    for (QPushButton* button : m_directions)
        button->setEnabled(enable);
}

// Needs a port: each caller tests m_st4 first.
bool CSt4Dlg::PortIdle() const { return m_st4->IsIdle() != 0; }

void CSt4Dlg::Close()
{
    m_timer1.stop();
    close();
}

void CSt4Dlg::OnCancel()
{
    m_timer1.stop();
    CDialog::OnCancel();
    close();
}
