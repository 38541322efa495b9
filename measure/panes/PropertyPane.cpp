#include "measure/panes/PropertyPane.h"

#include "libs/parlo/parlo.h"
#include "measure/panes/PropertyList.h"
#include "ui/UiStyle.h"
#include "ui/VisualManager.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kGridControlId = 1;

// The pane's client area: the grid inside a one-pixel margin that shows the bar
// background of the installed style. A right click into the grid only gives it the
// focus; elsewhere it opens the pane menu.
class PropertyPaneBody : public QWidget
{
public:
    PropertyPaneBody(CPropertyPane* pane, QWidget* parent) : QWidget(parent), m_pane(pane) {}

    void SetGrid(QWidget* grid) { m_grid = grid; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect area = m_grid ? m_grid->geometry().adjusted(-1, -1, 1, 1) : rect();
        painter.fillRect(area, InstalledVisualManager().Colors().face);
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (m_grid && m_grid->geometry().contains(event->pos())) {
            m_grid->setFocus(Qt::OtherFocusReason);
            event->accept();
            return;
        }
        if (QMenu* menu = m_pane->BuildPaneMenu(this)) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(event->globalPos());
        }
        event->accept();
    }

private:
    CPropertyPane* m_pane;
    QWidget* m_grid = nullptr;
};

} // namespace

CPropertyPane::CPropertyPane(QWidget* parent)
    : CDockablePaneEx(parlo_string(QStringLiteral("ids_measurement")), parent)
{
    SetContentOnDemand([this](CDockablePaneEx*) { return BuildBody(); });
    RegisterPropertyPaneReceiver(this);
}

QWidget* CPropertyPane::BuildBody()
{
    auto* body = new PropertyPaneBody(this, this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(1, 1, 1, 1);
    m_list = new CPropertyList(body);
    body->SetGrid(m_list);
    m_list->setObjectName(QString::number(kGridControlId));
    layout->addWidget(m_list);
    body->setFocusProxy(m_list);
    // Focus given to the pane goes to the grid.
    setFocusProxy(m_list);
    // A pane shown before its grid was made rebuilt its grid then; so it does now.
    if (isVisible())
        RebuildShownGrid();
    return body;
}

CPropertyPane::~CPropertyPane()
{
    if (RegisteredPropertyPane() == this)
        RegisterPropertyPaneReceiver(nullptr);
}

CPropertyList* CPropertyPane::List() const
{
    // Made on first need; from outside the pane looks the same.
    const_cast<CPropertyPane*>(this)->Content();
    return m_list;
}

bool CPropertyPane::IsPaneVisible() const
{
    return isVisible();
}

void CPropertyPane::RebuildFromSelection()
{
    List()->UpdateFromSelection();
}

void CPropertyPane::Refresh(int code, const void* detail)
{
    List()->OnMeasureChange(code, detail);
}

void CPropertyPane::RebuildShownGrid()
{
    // Whatever was shown before is built again from the selection as it is now.
    m_list->EmptyGroups(true);
    m_list->ForgetShown();
    m_list->UpdateFromSelection();
}

void CPropertyPane::showEvent(QShowEvent* event)
{
    CDockablePaneEx::showEvent(event);
    if (m_list)
        RebuildShownGrid();
}

void CPropertyPane::hideEvent(QHideEvent* event)
{
    CDockablePaneEx::hideEvent(event);
    if (m_list)
        m_list->EmptyGroups(true);
}
