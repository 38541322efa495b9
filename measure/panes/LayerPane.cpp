/*
 * Puts a toolbar above a layer list and turns the toolbar's commands into operations on the active
 * layer set. The constructor only registers commands and callbacks; BuildBody makes the widgets
 * later, when Content() is first asked for them. The handlers look up the active set and the
 * selected row each time they run, so no layer state is held here. List rows are one ahead of
 * layer indices, and the handlers convert between the two.
 */
#include "measure/panes/LayerPane.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureChange.h"
#include "measure/panes/LayerDialogs.h"
#include "measure/panes/LayerList.h"
#include "platform/Dpi.h"
#include "res/CommandIds.h"
#include "ui/MenuResource.h"
#include "ui/ToolBarEx.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>

namespace {

constexpr UINT kLayerPaneToolbarId = 304;
constexpr int kLayerPaneToolbarControlId = 2;

// The entry with id 0 closes the table and has to stay last.
const ToolTipEntry kLayerPaneToolTips[] = {
    {ID_LTOOLBAR_NEW, u"ids_new"},
    {ID_LTOOLBAR_REMOVE, u"ids_remove"},
    {ID_LTOOLBAR_CURRENT, u"ids_current"},
    {ID_LTOOLBAR_SHOW, u"ids_ltoolbarshow"},
    {ID_LTOOLBAR_RENAME, u"ids_rename"},
    {ID_LTOOLBAR_CLEAR, u"ids_layercleartip"},
    {ID_LTOOLBAR_CLEAR_OBJECTS, u"ids_layerclearobjtip"},
    {0, nullptr},
};

// 0 without an active set. As row 0 is the background entry, this is also the highest valid row:
// three layers give rows 0 to 3.
int LayerTotal()
{
    const LayerSet* set = ActiveLayerSet();
    return set ? int(set->layers.size()) : 0;
}

} // namespace

CLayerPane::CLayerPane(QWidget* parent) : CDockablePaneEx(parlo_string(QStringLiteral("ids_layer")), parent)
{
    // Done here and not in BuildBody, so the commands can run before the toolbar exists.
    RegisterToolbarCommands();
    SetContentOnDemand([this](CDockablePaneEx*) { return BuildBody(); });
    // The change hub tells the list of every change; the first one makes it.
    SetLayerListMaker(this, [this] { Content(); });
}

QWidget* CLayerPane::BuildBody()
{
    m_body = new QWidget(this);
    m_toolBar = new CMFCToolBarEx(m_body);
    m_list = new CLayerList(m_body);
    // The body is a plain QWidget, so its resize and paint events are handled in eventFilter.
    m_body->installEventFilter(this);
    m_body->setFocusProxy(m_list);
    // The pane stands even when the list's columns cannot be made.
    m_list->SetUpList();

    m_toolBar->setObjectName(QString::number(kLayerPaneToolbarControlId));
    m_toolBar->setIconSize(QSize(16, 16));
    if (LoadToolbarTable(kLayerPaneToolbarId))
        m_toolBar->LoadWithTooltips(kLayerPaneToolbarId, true, kLayerPaneToolTips);
    ShowHandledCommands(m_toolBar);
    AppCommands().WatchToolBar(m_toolBar, [this] { return std::vector<CommandTarget*>{this}; });
    AdjustLayout();
    return m_body;
}

CLayerPane::~CLayerPane()
{
    // The maker captures this pane, so it must be withdrawn before the pane is gone.
    ForgetLayerListMaker(this);
}

CLayerList* CLayerPane::List() const
{
    // Made on first need; from outside the pane looks the same.
    const_cast<CLayerPane*>(this)->Content();
    return m_list;
}

CMFCToolBarEx* CLayerPane::ToolBar() const
{
    const_cast<CLayerPane*>(this)->Content();
    return m_toolBar;
}

// Goes through List(), so even this query can build the pane's body. Row 0 is a valid answer:
// compare with -1 for "none".
int CLayerPane::SingleSelectedRow() const
{
    const std::vector<int> rows = List()->SelectedRows();
    return rows.size() == 1 ? rows.front() : -1;
}

void CLayerPane::RegisterToolbarCommands()
{
    // Remove and Show/Hide: one layer row selected that is not the current layer's.
    const auto otherLayerRow = [this] {
        // currentIndex counts layers, so + 1 makes it a row. With currentIndex 2, row 3 is refused
        // and rows 1, 2 and 4 pass; an index of -1 gives row 0, so every layer row passes.
        const LayerSet* set = ActiveLayerSet();
        const int row = SingleSelectedRow();
        return set && row >= 1 && row <= LayerTotal() && row != set->currentIndex + 1 ? row : -1;
    };
    OnCommand(ID_LTOOLBAR_NEW, [this] { NewLayerDialog(this); });
    OnUpdateCommand(ID_LTOOLBAR_NEW, [](CommandUi& ui) { ui.Enable(ActiveLayerSet() != nullptr); });

    OnCommand(ID_LTOOLBAR_REMOVE, [this] {
        const int row = SingleSelectedRow();
        if (ActiveLayerSet() && row >= 1 && row <= LayerTotal())
            LayerSetDeleteLayer(ActiveLayerSet(), row - 1, true);
    });
    OnUpdateCommand(ID_LTOOLBAR_REMOVE, [otherLayerRow](CommandUi& ui) { ui.Enable(otherLayerRow() >= 1); });

    // Row 0 is accepted here and passes -1, the index for the background entry without a layer.
    OnCommand(ID_LTOOLBAR_CURRENT, [this] {
        const int row = SingleSelectedRow();
        if (ActiveLayerSet() && row >= 0 && row <= LayerTotal())
            LayerSetSetCurrentLayer(ActiveLayerSet(), row - 1);
    });
    OnUpdateCommand(ID_LTOOLBAR_CURRENT,
                    [this](CommandUi& ui) { ui.Enable(ActiveLayerSet() && SingleSelectedRow() >= 0); });

    OnCommand(ID_LTOOLBAR_SHOW, [this] {
        const int row = SingleSelectedRow();
        if (ActiveLayerSet() && row >= 1 && row <= LayerTotal())
            LayerSetToggleLayerVisible(row - 1);
    });
    OnUpdateCommand(ID_LTOOLBAR_SHOW, [otherLayerRow](CommandUi& ui) { ui.Enable(otherLayerRow() >= 1); });

    OnCommand(ID_LTOOLBAR_RENAME, [this] {
        const int row = SingleSelectedRow();
        if (ActiveLayerSet() && row >= 1)
            LayerSetRenameLayerDialog(ActiveLayerSet(), this, row - 1);
    });
    // The current layer may be renamed too, so otherLayerRow is not used here.
    OnUpdateCommand(ID_LTOOLBAR_RENAME,
                    [this](CommandUi& ui) { ui.Enable(LayerTotal() > 0 && SingleSelectedRow() >= 1); });

    OnCommand(ID_LTOOLBAR_CLEAR, [] { ClearLayersCommand(false); });
    OnUpdateCommand(ID_LTOOLBAR_CLEAR, [](CommandUi& ui) { ui.Enable(LayerTotal() > 0); });

    OnCommand(ID_LTOOLBAR_CLEAR_OBJECTS, [] { ClearLayersCommand(true); });
    OnUpdateCommand(ID_LTOOLBAR_CLEAR_OBJECTS, [](CommandUi& ui) {
        const LayerSet* set = ActiveLayerSet();
        ui.Enable(set && LayerTotal() > 0 && LayerSetCountShapes(set) > 0);
    });
}

void CLayerPane::AdjustLayout()
{
    // The function is public and may be called before BuildBody has made the widgets.
    if (!m_body)
        return;
    const QRect client = m_body->rect();
    const int h = m_toolBar->sizeHint().height();
    m_toolBar->setGeometry(client.left(), client.top(), client.width(), h);
    // One pixel is left free on each side for the frame. A body of 200 x 300 with a toolbar 26
    // high puts the list at (1, 27) with a size of 198 x 272.
    m_list->setGeometry(client.left() + 1, client.top() + h + 1, client.width() - 2, client.height() - h - 2);
    // At 96 dpi, a body 200 wide with two box columns of 40 leaves 200 - 6 - 80 = 114 for the
    // name. At 64 or less the name column keeps the width it has.
    const int remaining = client.width() - DpiScaleX(6) - m_list->columnWidth(CLayerList::ColumnVisible)
                          - m_list->columnWidth(CLayerList::ColumnCurrent);
    if (remaining > DpiScaleX(64))
        m_list->setColumnWidth(CLayerList::ColumnName, remaining);
}

bool CLayerPane::eventFilter(QObject* watched, QEvent* event)
{
    if (m_body && watched == m_body) {
        if (event->type() == QEvent::Resize) {
            AdjustLayout();
        } else if (event->type() == QEvent::Paint) {
            QPainter painter(m_body);
            painter.setPen(m_body->palette().color(QPalette::Dark));
            // A one-pixel pen draws one pixel beyond the rectangle's width and height, so moving
            // only the left and top edges out is enough to enclose the list on all four sides.
            painter.drawRect(m_list->geometry().adjusted(-1, -1, 0, 0));
        }
    }
    return CDockablePaneEx::eventFilter(watched, event);
}
