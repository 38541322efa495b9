/*
 * Builds the pane around the result list and turns toolbar clicks into calls on the list or on the
 * attached view's counting. The mode flag lives here and the list reads it through a pointer, so a
 * change of mode has to be followed by new columns and rows. Every command goes through
 * RunCommand, which ends by refreshing the buttons; a timer refreshes them as well, because the
 * view's state can change without the pane being told.
 */
#include "counting/results/CountResultPane.h"

#include "core/ProgramSettings.h"
#include "counting/auto/CountOptionDlg.h"
#include "counting/results/MFCListCtrlCountResult.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "ui/CommandTable.h"
#include "ui/Texts.h"
#include "view/ScopeView.h"
#include "view/ViewCounting.h"
#include "view/ViewKind.h"

#include <QAction>
#include <QFile>
#include <QIcon>
#include <QPainter>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QToolBar>

namespace {

constexpr unsigned kCountToolbarId = 340;

CCountResultPane* g_countResultPane = nullptr;

const QString kCountResult = QStringLiteral("CountResult");

struct ButtonTip
{
    unsigned id;
    const char16_t* key;
};
// Only the commands listed here get a tooltip text of their own; the buttons themselves come from
// the toolbar table.
const ButtonTip kTips[] = {
    {ID_PROCESS_COUNT_AUTO, u"ids_auto"},      {ID_OBJECT_SPLIT, u"ids_objsplit"},
    {ID_COUNT_ROI, u"ids_roi"},                {ID_COUNT_PER_OBJECT, u"ids_object"},
    {ID_COUNT_PER_CATEGORY, u"ids_cate"},      {ID_COUNT_EXPORT_EXCEL, u"ids_exportexcel"},
    {ID_COUNT_EXPORT_CSV, u"ids_exportcsv"},   {ID_COUNT_SETTINGS, u"ids_settings"},
};

} // namespace

CCountResultPane* CountResultPane()
{
    // A pane still waiting to be shown is made with its list.
    if (!g_countResultPane)
        CountResultList();
    return g_countResultPane;
}

std::function<bool(QWidget*)>& CCountResultPane::GlobalSettingsDialog()
{
    static std::function<bool(QWidget*)> run;
    return run;
}

// The stored mode is read before the list is made, as the list keeps a pointer to m_perObject.
// Without a stored value the pane starts per object.
CCountResultPane::CCountResultPane(CountGlobals& counting, QWidget* parent)
    : QWidget(parent),
      m_counting(counting),
      m_perObject(AppProfile().GetInt(kCountResult, QStringLiteral("Object"), 1) != 0),
      m_list(new CMFCListCtrlCountResult(&m_perObject, counting, this)),
      m_toolBar(new QToolBar(this))
{
    g_countResultPane = this;
    m_list->setObjectName(QStringLiteral("1"));
    m_toolBar->setObjectName(QStringLiteral("2"));
    m_toolBar->setOrientation(Qt::Vertical);
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(16, 16));

    QFile file(QStringLiteral(":/toolbars/%1.txt").arg(kCountToolbarId));
    std::vector<ToolbarTableRow> rows;
    // If the resource does not open, the rows stay empty and the toolbar has no buttons.
    if (file.open(QIODevice::ReadOnly))
        ParseToolbarTable(QString::fromUtf8(file.readAll()), rows);
    for (const ToolbarTableRow& row : rows) {
        // A command id of 0 marks a separator in the table.
        if (row.commandId == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        const unsigned id = row.commandId;
        QAction* action = m_toolBar->addAction(QIcon(QStringLiteral(":/icons/%1.svg").arg(row.icon)), QString());
        // The id stored here is how Button and UpdateButtons recognise the action later.
        action->setData(id);
        for (const ButtonTip& tip : kTips)
            if (tip.id == id)
                action->setToolTip(Text(tip.key));
        // Connected to triggered, not toggled: setChecked in UpdateButtons emits toggled, which
        // would run the command again on a refresh.
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
    }

    // Columns come first, as setting them empties the table that FillList then fills.
    m_list->SetColumns();
    m_list->FillList();
    AdjustLayout();

    // The buttons follow the attached view as the frame's idle update does.
    auto* idle = new QTimer(this);
    connect(idle, &QTimer::timeout, this, [this] { UpdateButtons(); });
    // Four refreshes a second. The timer is a child of the pane and ends with it.
    idle->start(250);
    UpdateButtons();
}

CCountResultPane::~CCountResultPane()
{
    // The comparison keeps the pointer of another pane that has registered itself in the meantime.
    if (g_countResultPane == this)
        g_countResultPane = nullptr;
}

QAction* CCountResultPane::Button(unsigned id) const
{
    for (QAction* action : m_toolBar->actions())
        if (!action->isSeparator() && action->data().toUInt() == id)
            return action;
    return nullptr;
}

// A button with an id not named here stays disabled. Without an attached view only the two mode
// buttons and the settings remain usable.
void CCountResultPane::UpdateButtons()
{
    CScopeView* view = m_list->AttachedView();
    for (QAction* action : m_toolBar->actions()) {
        if (action->isSeparator())
            continue;
        const unsigned id = action->data().toUInt();
        bool enabled = false;
        bool checked = false;
        switch (id) {
        case ID_PROCESS_COUNT_AUTO:
            enabled = view && !IsVideoViewKind(view->Kind()) && view->Counting().CanCountAuto();
            break;
        case ID_OBJECT_SPLIT:
            enabled = view && view->Counting().CanSplitObjects();
            checked = view && view->Counting().IsSplitStrokeMode();
            break;
        case ID_COUNT_ROI:
            enabled = view != nullptr;
            checked = view && view->Counting().RoiEnabled();
            break;
        case ID_COUNT_PER_OBJECT:
            enabled = true;
            checked = m_perObject;
            break;
        case ID_COUNT_PER_CATEGORY:
            enabled = true;
            checked = !m_perObject;
            break;
        case ID_COUNT_EXPORT_EXCEL:
        case ID_COUNT_EXPORT_CSV:
            enabled = view && m_list->GetRowCount() > 0;
            break;
        case ID_COUNT_SETTINGS:
            enabled = true;
            break;
        default:
            break;
        }
        action->setEnabled(enabled);
        const bool checkable = id == ID_OBJECT_SPLIT || id == ID_COUNT_ROI || id == ID_COUNT_PER_OBJECT
                               || id == ID_COUNT_PER_CATEGORY;
        // Has to precede setChecked, which Qt ignores on an action that is not checkable.
        action->setCheckable(checkable);
        if (checkable)
            action->setChecked(checked);
    }
}

// The view is tested again here, since callers can reach this without going through a button and
// its enabled state.
void CCountResultPane::RunCommand(unsigned id)
{
    CScopeView* view = m_list->AttachedView();
    switch (id) {
    case ID_PROCESS_COUNT_AUTO:
        if (view && !IsVideoViewKind(view->Kind()))
            view->Counting().OnCountAuto();
        break;
    case ID_OBJECT_SPLIT:
        if (view && view->Counting().CanSplitObjects())
            view->Counting().SetSplitStrokeMode(!view->Counting().IsSplitStrokeMode());
        break;
    case ID_COUNT_ROI:
        if (view) {
            view->Counting().SetRoiEnabled(!view->Counting().RoiEnabled());
            view->Counting().ApplyRoi();
        }
        break;
    case ID_COUNT_PER_OBJECT:
        SwitchMode(true);
        break;
    case ID_COUNT_PER_CATEGORY:
        SwitchMode(false);
        break;
    case ID_COUNT_SETTINGS:
        OnSettings();
        break;
    case ID_COUNT_EXPORT_EXCEL:
        m_list->ExportExcel();
        break;
    case ID_COUNT_EXPORT_CSV:
        m_list->ExportCsv();
        break;
    default:
        break;
    }
    // Qt flips a checkable button on the click itself. Clicking the mode that is already active
    // would leave its button released, and this call presses it again.
    UpdateButtons();
}

void CCountResultPane::SwitchMode(bool perObject)
{
    if (m_perObject == perObject)
        return;
    // Has to run while the header still shows the old columns, because their number picks the
    // entry to write: 7 for objects without a shape, 10 for categories.
    m_list->SaveColumnWidths();
    m_perObject = perObject;
    AppProfile().WriteInt(kCountResult, QStringLiteral("Object"), perObject ? 1 : 0);
    m_list->SetColumns();
    // Forced, because the list's width has not changed and the widths would otherwise be left
    // alone.
    m_list->ApplyColumnWidths(true);
    if (CScopeView* view = m_list->AttachedView()) {
        // Each mode remembers its own sort. Sorting also refills the rows that SetColumns dropped.
        m_list->Sort(m_list->RememberedSortColumn(perObject), m_list->RememberedSortAscending(perObject), false);
        // FillList tells the view about the selection only in per object mode, so this call covers
        // the switch to categories.
        view->Counting().SelectObjectsFromList();
    }
}

void CCountResultPane::OnSettings()
{
    // Taken before the dialog, which may change the shape in m_counting; ApplyGlobalSettings needs
    // both values to see whether the columns change.
    const int previousShape = m_counting.shape;
    CScopeView* view = m_list->AttachedView();
    // The view is not interactive while the dialog runs, and is made so again for OK and Cancel
    // alike.
    if (view)
        view->Dialogs().interactive = false;
    bool ok = false;
    if (GlobalSettingsDialog()) {
        ok = GlobalSettingsDialog()(this);
    } else {
        CCountGlobalDlg dialog(m_counting, this);
        ok = dialog.DoModal() == IDOK;
    }
    if (view)
        view->Dialogs().interactive = true;
    if (ok)
        m_list->ApplyGlobalSettings(previousShape);
}

void CCountResultPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    AdjustLayout();
}

void CCountResultPane::AdjustLayout()
{
    const QRect client = rect();
    const int toolWidth = m_toolBar->sizeHint().width();
    m_toolBar->setGeometry(client.left(), client.top(), toolWidth, client.height());
    // Leaves one pixel on each side for the frame. With a client width of 300 and a toolbar of 30,
    // the list covers x 31 to 298 and the frame takes 30 and 299.
    m_list->setGeometry(client.left() + toolWidth + 1, client.top() + 1, client.width() - toolWidth - 2,
                        client.height() - 2);
    // Column widths wait until the window is visible, so they are not worked out from a size that
    // layout has yet to settle.
    if (window() && window()->isVisible())
        m_list->ApplyColumnWidths(false);
}

void CCountResultPane::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // A one-pixel frame in the edit border's style around the list.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so only the left
    // and top edges are moved outwards.
    painter.drawRect(m_list->geometry().adjusted(-1, -1, 0, 0));
}
