/*
 * Wraps a CPropertyList in a dockable pane and keeps it in step with the selection. The latest
 * pane built is the one Instance() returns and the one registered as receiver; hiding empties the
 * list's groups, and showing rebuilds them from the current selection.
 */
#include "measure/layers/PropertyPane.h"

#include "libs/parlo/parlo.h"
#include "measure/layers/PropertyList.h"

#include <QVBoxLayout>

namespace {

CPropertyPane* g_instance = nullptr;
constexpr int kGridControlId = 1;

} // namespace

CPropertyPane::CPropertyPane(QWidget* parent)
    : CDockablePaneEx(parlo_string(QStringLiteral("ids_measurement")), parent)
{
    g_instance = this;
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(1, 1, 1, 1);
    m_list = new CPropertyList(body);
    m_list->setObjectName(QString::number(kGridControlId));
    layout->addWidget(m_list);
    setWidget(body);
    // Focus given to the body goes on to the list.
    body->setFocusProxy(m_list);
    RegisterPropertyPaneReceiver(this);
}

CPropertyPane::~CPropertyPane()
{
    // Both pointers are cleared only if they still name this pane, so a newer one stays
    // registered.
    if (RegisteredPropertyPane() == this)
        RegisterPropertyPaneReceiver(nullptr);
    if (g_instance == this)
        g_instance = nullptr;
}

CPropertyPane* CPropertyPane::Instance()
{
    return g_instance;
}

bool CPropertyPane::IsPaneVisible() const
{
    return isVisible();
}

void CPropertyPane::RebuildFromSelection()
{
    m_list->UpdateFromSelection();
}

void CPropertyPane::Refresh(int code, const void* detail)
{
    m_list->OnMeasureChange(code, detail);
}

void CPropertyPane::showEvent(QShowEvent* event)
{
    CDockablePaneEx::showEvent(event);
    // Whatever was shown before is built again from the selection as it is now.
    m_list->EmptyGroups(true);
    m_list->ForgetShown();
    m_list->UpdateFromSelection();
}

void CPropertyPane::hideEvent(QHideEvent* event)
{
    CDockablePaneEx::hideEvent(event);
    m_list->EmptyGroups(true);
}
