#include "ui/ResizableDialog.h"

#include "platform/ProfileStore.h"

#include <QEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QSizeGrip>

namespace {
const QString kPlacementEntry = QStringLiteral("WindowPlacement");
}

CResizableDialog::CResizableDialog(QWidget* parent) : CDialog(parent)
{
    // The dialog positions the grip itself, so no layout may own it.
    setSizeGripEnabled(false);
    m_grip = new QSizeGrip(this);
    m_grip->resize(m_grip->sizeHint());
    m_grip->hide();
}

void CResizableDialog::OnFirstShow()
{
    if (!isWindow())
        return; // a child dialog: no minimum, no grip
    // The opening size is the smallest the user can make the dialog.
    m_minTrackSize = size();
    setMinimumSize(m_minTrackSize);
    if (!m_placementSection.isEmpty()) {
        if (const auto saved = AppProfile().GetBinary(m_placementSection, kPlacementEntry))
            restoreGeometry(*saved);
    }
    UpdateGripForState();
}

void CResizableDialog::showEvent(QShowEvent* event)
{
    if (!m_shown) {
        m_shown = true;
        OnFirstShow();
    }
    CDialog::showEvent(event);
}

void CResizableDialog::hideEvent(QHideEvent* event)
{
    if (isWindow() && !m_placementSection.isEmpty())
        AppProfile().WriteBinary(m_placementSection, kPlacementEntry, saveGeometry());
    CDialog::hideEvent(event);
}

void CResizableDialog::resizeEvent(QResizeEvent* event)
{
    CDialog::resizeEvent(event);
    PlaceSizeGrip();
    ApplyLayout();
}

void CResizableDialog::changeEvent(QEvent* event)
{
    CDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        UpdateGripForState();
}

void CResizableDialog::UpdateGripForState()
{
    if (!m_shown || !isWindow())
        return;
    // A maximised dialog cannot be resized by its corner.
    m_gripShown = !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    PlaceSizeGrip();
}

void CResizableDialog::PlaceSizeGrip()
{
    const QSize gripSize = m_grip->size();
    m_grip->move(width() - gripSize.width(), height() - gripSize.height());
    m_grip->lower(); // under the controls, so none is hidden by it
    m_grip->setVisible(m_gripShown);
}
