/*
 * Builds the undo pane, a toolbar above a list, and connects both to whichever history is being
 * shown. The content is made late: the link's callback, List() or ToolBar() asks for it, and
 * BuildBody then hands the list to the link. From there rows come from the history, while clicks,
 * drags and toolbar commands go to the history that m_link reports at that moment. The list's
 * contentChanged and each handled command lead to UpdateCommandStates, which sets the buttons from
 * the history's Can... answers.
 */
#include "view/UrImplPane.h"

#include "platform/Dpi.h"
#include "res/CommandIds.h"
#include "ui/CommandTable.h"
#include "ui/DibMimeData.h"
#include "ui/DragSource.h"
#include "ui/MenuResource.h"
#include "ui/Texts.h"
#include "ui/ToolBarEx.h"
#include "ui/UiStyle.h"
#include "ui/VisualManager.h"
#include "view/UndoHistory.h"
#include "view/UndoListCtrl.h"
#include "view/ViewEvents.h"

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QIcon>
#include <QPainter>

#include <functional>

namespace {

constexpr UINT kUndoToolbarId = 288;

// The pane's client area: it lays out the toolbar and the list and draws the
// list's 1-pixel frame.
class UndoPaneBody : public QWidget
{
public:
    UndoPaneBody(QWidget* parent, std::function<void()> layout) : QWidget(parent), m_layout(std::move(layout)) {}
    QWidget* framed = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        m_layout();
    }
    void paintEvent(QPaintEvent*) override
    {
        // The frame lies just outside the list, so the body has to paint it. In a body 200 wide
        // the list covers x 1 to 198, and the rectangle, moved out by one pixel at the left and
        // top, is drawn at x 0 and 199.
        if (!framed)
            return;
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(framed->geometry().adjusted(-1, -1, 0, 0));
    }

private:
    std::function<void()> m_layout;
};

// The tooltip keys of the toolbar's buttons.
const ToolTipEntry kUndoToolTips[] = {
    {ID_UNDO_BACKWARD, u"ids_backward"},
    {ID_UNDO_FORWARD, u"ids_forward"},
    {ID_UNDO_OPEN_COPY, u"ids_urtoolbarcopy"},
    {ID_UNDO_REMOVE, u"ids_remove"},
    {0, nullptr},
};

} // namespace

CUrImplPane::CUrImplPane(QWidget* parent)
    : CDockablePaneEx(Text(u"ids_undoredo"), parent), m_link([this] { Content(); })
{
    SetContentOnDemand([this](CDockablePaneEx*) { return BuildBody(); });
}

QWidget* CUrImplPane::BuildBody()
{
    // LayoutContent uses m_body, m_toolBar and m_list unchecked, so all three must be set before
    // the body gets its first resize event.
    auto* body = new UndoPaneBody(this, [this] { LayoutContent(); });
    // The frame sized the pane's body before the body was made.
    if (widget())
        body->setMinimumWidth(widget()->minimumWidth());
    m_body = body;
    m_toolBar = new CMFCToolBarEx(m_body);
    m_list = new CUndoListCtrl(m_body);
    body->framed = m_list;
    m_body->setFocusProxy(m_list);
    setFocusProxy(m_list);

    m_list->setHorizontalHeaderLabels({Text(u"ids_current"), Text(u"ids_index"), Text(u"ids_urimploperation")});
    m_list->horizontalHeaderItem(2)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Over the list the context menu only takes the focus there; elsewhere the
    // docking pane shows its own.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, m_list, [this] { m_list->setFocus(); });
    // The history is looked up at each click, not captured, so the connection stays right when
    // another history is shown.
    connect(m_list, &CUndoListCtrl::jumpRequested, this, [this](int row) {
        if (UndoHistory* history = m_link.Shown())
            history->JumpTo(row);
    });
    connect(m_list, &CUndoListCtrl::dragRequested, this, &CUrImplPane::DragRowOut);
    connect(m_list, &CUndoListCtrl::contentChanged, this, &CUrImplPane::UpdateCommandStates);

    BuildToolBar();
    SetColumnWidths();
    UpdateListColors();
    m_styleListener = AddStyleChangeListener([this] { UpdateListColors(); });
    // Comes after the toolbar and the connections, because rows written to the list emit
    // contentChanged, and that handler looks for the toolbar's actions.
    m_link.SetList(m_list);
    // New actions start enabled; this call disables those that have nothing to act on, even if no
    // row was written.
    UpdateCommandStates();
    return m_body;
}

CUrImplPane::~CUrImplPane()
{
    // The listener's callback captures this pane, so it must not outlive it. It is registered in
    // BuildBody; a negative value means there is none to remove.
    if (m_styleListener >= 0)
        RemoveStyleChangeListener(m_styleListener);
}

CUndoListCtrl* CUrImplPane::List() const
{
    // The content is made on first need; the pane looks the same from outside.
    const_cast<CUrImplPane*>(this)->Content();
    return m_list;
}

CMFCToolBarEx* CUrImplPane::ToolBar() const
{
    const_cast<CUrImplPane*>(this)->Content();
    return m_toolBar;
}

void CUrImplPane::BuildToolBar()
{
    // The toolbar is locked: its buttons are the table's, its commands the pane's,
    // and nothing of it is customised or saved.
    m_toolBar->SetPermanent(true);
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(DpiScaleX(16), DpiScaleY(16)));
    // The entry with command 0 ends the table. The tips are registered before the actions below
    // ask ToolbarTooltip for theirs.
    for (const ToolTipEntry* e = kUndoToolTips; e->commandId != 0; ++e)
        AddToolbarTooltip(e->commandId, Text(e->key));

    QFile file(QStringLiteral(":/toolbars/%1.txt").arg(kUndoToolbarId));
    std::vector<ToolbarTableRow> rows;
    // Without a readable table the toolbar stays empty; Action then returns null and
    // UpdateCommandStates skips the missing buttons.
    if (!file.open(QIODevice::ReadOnly) || !ParseToolbarTable(QString::fromUtf8(file.readAll()), rows))
        return;
    for (const ToolbarTableRow& row : rows) {
        if (row.commandId == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        auto* action = new QAction(ToolbarIcon(row.icon), ToolbarTooltip(row.commandId), m_toolBar);
        // Action() finds a button again by this id.
        action->setData(row.commandId);
        action->setToolTip(ToolbarTooltip(row.commandId));
        // The id is captured by value, since the rows are gone when this function returns.
        connect(action, &QAction::triggered, this, [this, id = row.commandId] { OnCommand(id); });
        m_toolBar->addAction(action);
    }
}

QAction* CUrImplPane::Action(UINT commandId) const
{
    for (QAction* action : ToolBar()->actions())
        if (!action->isSeparator() && action->data().toUInt() == commandId)
            return action;
    return nullptr;
}

void CUrImplPane::SetColumnWidths()
{
    const QFontMetrics metrics(m_list->font());
    const int minimum = DpiScaleX(24);
    int widths[2];
    for (int column = 0; column < 2; ++column) {
        const QString title = m_list->horizontalHeaderItem(column)->text();
        // With a scale of 1, a title 30 pixels wide gives 36, and one 10 wide gives the minimum of
        // 24.
        widths[column] = std::max(minimum, metrics.horizontalAdvance(title) + DpiScaleX(6));
        m_list->setColumnWidth(column, widths[column]);
    }
    // The label column takes what is left: a body 300 wide with columns of 36 and 24 leaves 236. A
    // body too narrow for them, such as one 50 wide, gives a negative rest and the fixed width
    // instead.
    const int rest = m_body->width() - widths[0] - widths[1] - DpiScaleX(4);
    m_list->setColumnWidth(2, rest < 0 ? DpiScaleX(128) : rest);
}

void CUrImplPane::LayoutContent()
{
    const int width = m_body->width();
    const int toolBarHeight = m_toolBar->sizeHint().height();
    m_toolBar->setGeometry(0, 0, width, toolBarHeight);
    // Leaves one pixel free on every side for the frame. The sizes stop at 0 when the pane is
    // smaller than its toolbar.
    m_list->setGeometry(1, toolBarHeight + 1, std::max(0, width - 2),
                        std::max(0, m_body->height() - toolBarHeight - 2));
    // Column 0's width is taken twice, once for each narrow column. With a scale of 1, a width of
    // 300 and a column of 40, the label gets 214; at a width of 140 it would get 54, so it keeps
    // its former width.
    const int labelWidth = width - DpiScaleX(6) - 2 * m_list->columnWidth(0);
    if (labelWidth > DpiScaleX(64))
        m_list->setColumnWidth(2, labelWidth);
    // The frame belongs to the body, so moving the list alone would not redraw it.
    m_body->update();
}

void CUrImplPane::UpdateListColors()
{
    // Starts from the list's own palette, so roles not set here keep their colours. Runs again at
    // each style change.
    QPalette palette = m_list->palette();
    const QColor back = ToQColor(GetThemeBackColor());
    const QColor text = ToQColor(GetThemeTextColor());
    palette.setColor(QPalette::Base, back);
    palette.setColor(QPalette::Window, back);
    palette.setColor(QPalette::Text, text);
    m_list->setPalette(palette);
}

void CUrImplPane::UpdateCommandStates()
{
    // With no history shown every state comes out false. The list is used directly, so this must
    // not run before BuildBody has made it.
    const UndoHistory* history = m_link.Shown();
    const int selected = int(m_list->SelectedRows().size());
    const std::pair<UINT, bool> states[] = {
        {ID_UNDO_BACKWARD, history && history->CanUndo()},
        {ID_UNDO_FORWARD, history && history->CanRedo()},
        {ID_UNDO_OPEN_COPY, history && history->CanOpenCurrent()},
        {ID_UNDO_REMOVE, history && history->CanDeleteRows(selected)},
    };
    for (const auto& [id, enabled] : states)
        if (QAction* action = Action(id))
            action->setEnabled(enabled);
}

void CUrImplPane::OnCommand(UINT commandId)
{
    // The pane acts on the history it shows: the active view's document's.
    UndoHistory* history = m_link.Shown();
    if (!history)
        return;
    switch (commandId) {
    case ID_UNDO_BACKWARD:
        history->StepBack();
        break;
    case ID_UNDO_FORWARD:
        history->StepForward();
        break;
    case ID_UNDO_OPEN_COPY:
        history->OpenCurrent();
        break;
    case ID_UNDO_REMOVE:
        history->DeleteSelected();
        break;
    default:
        return;
    }
    // Refreshed here as well, so the buttons are right even after a command that changed nothing
    // in the list.
    UpdateCommandStates();
}

bool CUrImplPane::DragRowOut(int row, const QPoint& point)
{
    UndoHistory* history = m_link.Shown();
    // DragEntry may first have to make the entry's copy; null means the row has no image to carry.
    const UndoEntry* entry = history ? history->DragEntry(row) : nullptr;
    if (!entry)
        return false;
    auto* data = new CIDataObject;
    // The entry is read only here, before the drag runs, so changes to the history during the drag
    // cannot matter to this data.
    data->SetData(kDibMimeType, DibFileBytes(entry->image.get()));
    // Without a helper the drag simply has no picture.
    QPixmap image;
    QPoint hotSpot;
    // The call is made even with a null helper and must not return S_OK then, because the branch
    // reads the picture through the helper.
    if (std::unique_ptr<CDragImageHelper> helper = CreateDragSourceHelper();
        InitDragImageFromWindow(helper.get(), m_list->viewport(), point) == S_OK) {
        image = helper->image;
        hotSpot = helper->hotSpot;
    }
    CIDropSource source(m_dragRunner);
    return source.DoDragDrop(m_list, data, image, hotSpot);
}

void CUrImplPane::ShowHistory(UndoHistory* history)
{
    m_link.Show(history);
}

void DetachUndoPane()
{
    // Sends null as the history to show, so the caller needs no pointer to the pane; ShowHistory
    // with null only empties the list.
    emit ViewEvents::Instance().undoHistoryShown(nullptr);
}
