/*
 * Hosts the histogram control beside a toolbar and decides when a camera feeds it. SetSource
 * remembers the camera, and InstallCallback connects it to the control while the pane is visible
 * and not paused; showing, hiding and the pause button make that decision anew. SetData fills the
 * control with given counts instead, and Bins and ExportTo read back what it currently holds.
 * Toolbar clicks arrive in OnCommand, where zooming and fitting post a message that ends in
 * UpdateToolBar.
 */
#include "histogram/HistogramPane.h"

#include "core/ErrorBoxes.h"
#include "histogram/HistogramCtrl.h"
#include "histogram/HistogramExport.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/parlo/parlo.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "ui/MenuResource.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QToolBar>

namespace {

// The options of the control: the scale of the counts and the statistics line.
class CHistogramOptionDlg : public QDialog
{
public:
    explicit CHistogramOptionDlg(CHistogramCtrl* ctrl, QWidget* parent) : QDialog(parent), m_ctrl(ctrl)
    {
        // The order of the two entries matters: index 0 means linear both in the preselection here
        // and in accept.
        m_scale.addItem(parlo_string(QStringLiteral("ids_linear")));
        m_scale.addItem(parlo_string(QStringLiteral("ids_log")));
        m_scale.setCurrentIndex(ctrl->Linear() ? 0 : 1);
        m_stats.setObjectName(QString::number(CHistogramPane::kOptionStatsId));
        m_scale.setObjectName(QString::number(CHistogramPane::kOptionScaleId));
        m_stats.setChecked(ctrl->ShowStats());
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto* form = new QFormLayout(this);
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("yAxisLabel"));
        form->addRow(label, &m_scale);
        form->addRow(&m_stats);
        form->addRow(buttons);
        parlo_dialog(this, QStringLiteral("IDD_HISTOGRAM_OPTION"));
    }

    // Runs on OK only, so Cancel leaves both the control and the stored settings as they were. The
    // profile is written from the control after the setters, so it records the state the control
    // really took.
    void accept() override
    {
        m_ctrl->SetLinear(m_scale.currentIndex() == 0);
        m_ctrl->SetShowStats(m_stats.isChecked());
        AppProfile().WriteInt(QStringLiteral("Histogram"), QStringLiteral("Linear"), m_ctrl->Linear() ? 1 : 0);
        AppProfile().WriteInt(QStringLiteral("Histogram"), QStringLiteral("Var"), m_ctrl->ShowStats() ? 1 : 0);
        m_ctrl->update();
        QDialog::accept();
    }

    // These widgets are members although the form layout makes them children of the dialog.
    // Members are destroyed before the QDialog base, so they leave its child list before it
    // deletes the remaining children.
    QComboBox m_scale;
    QCheckBox m_stats;

private:
    CHistogramCtrl* m_ctrl;
};

// One row of the toolbar table. A separator row has null strings, so id must be tested before any
// of the texts is used.
struct ToolButton
{
    unsigned id;     // 0: a separator
    const char* key; // its tooltip
    const char* prefix;
    const char* icon;
};

// The buttons in their order; the zoom tooltips carry the axis in front.
constexpr ToolButton kButtons[] = {
    {ID_HISTOGRAM_PAUSE, "ids_pause", "", "pause"},
    {0, nullptr, nullptr, nullptr},
    {ID_HISTOGRAM_OPTIONS, "ids_options", "", "countsettings"},
    {0, nullptr, nullptr, nullptr},
    {ID_HISTOGRAM_FIT, "ids_pdbestfit", "", "bestfit"},
    {ID_HISTOGRAM_ZOOMIN_X, "ids_zoomin", "X ", "histzoominx"},
    {ID_HISTOGRAM_ZOOMOUT_X, "ids_zoomout", "X ", "histzoomoutx"},
    {ID_HISTOGRAM_ZOOMIN_Y, "ids_zoomin", "Y ", "histzoominy"},
    {ID_HISTOGRAM_ZOOMOUT_Y, "ids_zoomout", "Y ", "histzoomouty"},
    {0, nullptr, nullptr, nullptr},
    {ID_HISTOGRAM_EXPORT, "ids_export", "", "prefexport"},
};
} // namespace

// The callback passed in is kept for OnShowWindow, which calls it when the pane appears without a
// camera; it may be empty.
CHistogramPane::CHistogramPane(QWidget* parent, std::function<void()> shownWithoutCamera)
    : MessageReceiver<QWidget>(parent), m_shownWithoutCamera(std::move(shownWithoutCamera))
{
    setObjectName(QStringLiteral("histogram"));
    setMinimumHeight(60);

    m_ctrl = new CHistogramCtrl(this);
    m_toolBar = new QToolBar(this);
    m_toolBar->setOrientation(Qt::Vertical);
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(16, 16));
    for (const ToolButton& button : kButtons) {
        if (!button.id) {
            m_toolBar->addSeparator();
            continue;
        }
        const QString tip = QString::fromLatin1(button.prefix) + parlo_string(QString::fromLatin1(button.key));
        QAction* action = m_toolBar->addAction(ToolbarIcon(QString::fromLatin1(button.icon)), tip);
        action->setToolTip(tip);
        // The command id stored here is what Action searches for later, so an action without it
        // could not be enabled, disabled or checked.
        action->setData(button.id);
        action->setCheckable(button.id == ID_HISTOGRAM_PAUSE);
        const unsigned id = button.id;
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }

    // The toolbar down the left edge, the control in a one-pixel frame beside it.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(m_toolBar);
    auto* frame = new QWidget(this);
    auto* frameLayout = new QHBoxLayout(frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    frameLayout->addWidget(m_ctrl);
    frame->setAutoFillBackground(true);
    frame->setBackgroundRole(QPalette::Mid);
    layout->addWidget(frame, 1);
    // Brings the zoom, fit and export buttons into line with the control from the start, before
    // any command has posted an update.
    UpdateToolBar();
}

CHistogramPane::~CHistogramPane()
{
    // The camera was given m_ctrl as the callback's context. It has to be disconnected here,
    // because the QWidget base deletes the control right after this body and a later frame would
    // reach a destroyed object.
    if (m_source)
        m_source->SetLiveHistogramCallback(nullptr, nullptr);
}

// Separators are actions too and carry no data, which reads as 0; skipping them keeps them from
// matching an id of 0. Callers must expect null for an unknown id.
QAction* CHistogramPane::Action(unsigned id) const
{
    for (QAction* action : m_toolBar->actions())
        if (action->data().toUInt() == id && !action->isSeparator())
            return action;
    return nullptr;
}

void CHistogramPane::InstallCallback(bool install)
{
    if (!m_source)
        return;
    if (install)
        m_source->SetLiveHistogramCallback(&HistogramFrameCallback, m_ctrl);
    else
        m_source->SetLiveHistogramCallback(nullptr, nullptr);
}

// Handles three cases. A camera with kind 0 is detached while its last counts stay on show, a
// camera with kind 1 becomes the source, and any other combination, such as a null camera, drops
// the source and clears the control.
void CHistogramPane::SetSource(camsdk::ICameraDevice* camera, int sourceKind)
{
    if (camera && sourceKind == 0) {
        // Without an attached source there is nothing to undo, so repeated detaching has no
        // effect.
        if (!m_source)
            return;
        m_source = nullptr;
        m_sourceKind = 0;
        camera->SetLiveHistogramCallback(nullptr, nullptr);
        return;
    }
    if (camera && sourceKind == 1) {
        m_source = camera;
        m_sourceKind = sourceKind;
        // The option is a switch: eight bits, or the sensor's own depth.
        int high = 0;
        if (camera->GetOption(camsdk::kOptionHighBitDepth, &high) >= 0) {
            // With the switch off the format is 8 bits whatever the sensor could deliver.
            const int bits = high ? camera->GetMaxBitDepth() : 8;
            bool mono = camera->IsMonochrome() != 0;
            if (!mono) {
                int grey = 0;
                // A colour camera switched to grey counts as monochrome as well, provided the
                // query succeeds; a failed query leaves it a colour source.
                mono = camera->GetChrome(&grey) >= 0 && grey != 0;
            }
            m_ctrl->SetFormat(bits, mono, true);
        }
        // A hidden or paused pane only remembers the camera here; OnShowWindow or the pause
        // command connects it later.
        InstallCallback(m_visible && !m_paused);
        return;
    }
    // The counts of a camera detached earlier (its window deactivated) go as well:
    // no camera feeds them any more.
    if (m_source || m_ctrl->IsLive()) {
        if (m_source)
            m_source->SetLiveHistogramCallback(nullptr, nullptr);
        m_source = nullptr;
        m_sourceKind = 0;
        m_ctrl->SetFormat(0, false, false);
    }
}

void CHistogramPane::SetData(int bitsPerChannel, int monochrome, std::vector<std::uint32_t> bins)
{
    m_ctrl->SetFormat(bitsPerChannel, monochrome != 0, false);
    // Levels and Planes follow from the format, so SetFormat has to come first. For 256 levels and
    // three planes 768 counts are needed: a shorter vector clears the control rather than being
    // read past its end, and surplus entries are ignored.
    const std::size_t needed = std::size_t(m_ctrl->Levels()) * std::size_t(m_ctrl->Planes());
    if (m_ctrl->Bits() && bins.size() >= needed)
        m_ctrl->PushBins(bins.data());
    else
        m_ctrl->SetFormat(0, false, false);
    m_ctrl->update();
}

// Returns 0 when there are no counts, even if the control already has a format.
int CHistogramPane::BitsPerChannel() const { return m_ctrl->HasData() ? m_ctrl->Bits() : 0; }

int CHistogramPane::Monochrome() const { return m_ctrl->Mono() ? 1 : 0; }

std::vector<std::uint32_t> CHistogramPane::Bins() const
{
    if (!m_ctrl->HasData() || !m_ctrl->Bits())
        return {};
    const std::uint32_t* counts = m_ctrl->Current();
    // The caller gets its own copy, plane after plane, which later frames cannot change.
    return std::vector<std::uint32_t>(counts, counts + std::size_t(m_ctrl->Levels()) * m_ctrl->Planes());
}

void CHistogramPane::OnCommand(unsigned id)
{
    switch (id) {
    case ID_HISTOGRAM_PAUSE:
        m_paused = !m_paused;
        // Sets the check mark from m_paused, so button and state agree even when the command did
        // not come from a click. setChecked does not emit triggered, so this cannot call OnCommand
        // again.
        if (QAction* pause = Action(ID_HISTOGRAM_PAUSE))
            pause->setChecked(m_paused);
        InstallCallback(m_visible && !m_paused);
        return;
    case ID_HISTOGRAM_OPTIONS:
        Options();
        return;
    case ID_HISTOGRAM_FIT:
        m_ctrl->ResetView();
        m_ctrl->update();
        break;
    case ID_HISTOGRAM_ZOOMIN_X:
    case ID_HISTOGRAM_ZOOMIN_Y:
        m_ctrl->ZoomIn(id == ID_HISTOGRAM_ZOOMIN_X);
        break;
    case ID_HISTOGRAM_ZOOMOUT_X:
    case ID_HISTOGRAM_ZOOMOUT_Y:
        m_ctrl->ZoomOut(id == ID_HISTOGRAM_ZOOMOUT_X);
        break;
    case ID_HISTOGRAM_EXPORT:
        Export();
        return;
    default:
        return;
    }
    // Reached only by fit and the zoom commands, since they change the zoom on which the enabled
    // state of the buttons depends.
    PostToolBarUpdate();
}

// The message comes back through OnMessage, which does the actual update.
void CHistogramPane::PostToolBarUpdate() { PostMessage(this, wm::HistogramToolbar, 0, 0); }

LRESULT CHistogramPane::OnMessage(Message& m)
{
    if (m.id == wm::HistogramToolbar)
        UpdateToolBar();
    return 0;
}

void CHistogramPane::UpdateToolBar()
{
    const bool shown = m_ctrl->HasData();
    // Looks the action up by id and quietly ignores one that is not on the toolbar.
    const auto enable = [this](unsigned id, bool on) {
        if (QAction* action = Action(id))
            action->setEnabled(on);
    };
    // Each zoom button is disabled at its own limit, 100 percent or MaxZoom, and separately for
    // each axis.
    enable(ID_HISTOGRAM_ZOOMIN_X, shown && m_ctrl->ZoomX() < CHistogramCtrl::MaxZoom());
    enable(ID_HISTOGRAM_ZOOMOUT_X, shown && m_ctrl->ZoomX() > 100);
    enable(ID_HISTOGRAM_ZOOMIN_Y, shown && m_ctrl->ZoomY() < CHistogramCtrl::MaxZoom());
    enable(ID_HISTOGRAM_ZOOMOUT_Y, shown && m_ctrl->ZoomY() > 100);
    enable(ID_HISTOGRAM_FIT, shown && m_ctrl->Bits() != 0);
    enable(ID_HISTOGRAM_EXPORT, shown && m_ctrl->Bits() != 0);
}

void CHistogramPane::Options()
{
    CHistogramOptionDlg dialog(m_ctrl, this);
    // The result of exec is not needed, because the dialog applies and stores the settings itself
    // in accept.
    dialog.exec();
}

// Writes without asking for a path. False means either that there was nothing to write or that
// writing failed.
bool CHistogramPane::ExportTo(const QString& path) const
{
    if (!m_ctrl->HasData() || !m_ctrl->Bits())
        return false;
    return WriteHistogramText(path, m_ctrl->Current(), m_ctrl->Planes(), m_ctrl->Levels());
}

void CHistogramPane::Export()
{
    // Checked before the file dialog so that nobody is asked for a name when there is nothing to
    // save.
    if (!m_ctrl->HasData() || !m_ctrl->Bits())
        return;
    QString path = QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral("TXT Files (*.txt)"));
    if (path.isEmpty())
        return;
    // Only a name without any extension gets one: "run" becomes "run.txt", while "run.5" stays,
    // since "5" counts as its suffix.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".txt");
    // Frames may keep arriving while the file dialog is open, so ExportTo tests again and writes
    // the counts held at this moment, not those shown when the command was given.
    if (!ExportTo(path))
        ShowLastErrorBox();
}

void CHistogramPane::showEvent(QShowEvent* event)
{
    MessageReceiver<QWidget>::showEvent(event);
    OnShowWindow(true);
}

void CHistogramPane::hideEvent(QHideEvent* event)
{
    MessageReceiver<QWidget>::hideEvent(event);
    OnShowWindow(false);
}

void CHistogramPane::OnShowWindow(bool shown)
{
    // Stored before the decision below, and also without a source, because SetSource reads it when
    // a camera is attached later.
    m_visible = shown;
    // Hiding disconnects the camera but keeps m_source, so showing the pane again resumes the
    // feed, unless it is paused.
    if (m_source)
        InstallCallback(m_visible && !m_paused);
    else if (shown && m_shownWithoutCamera)
        m_shownWithoutCamera();
}
