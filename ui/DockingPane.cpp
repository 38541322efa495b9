#include "ui/DockingPane.h"

#include "ui/DockablePaneEx.h"
#include "ui/SvgResource.h"
#include "ui/Texts.h"

#include <QIcon>
#include <QMainWindow>

namespace {
const QString kNamePrefix = QStringLiteral("pane");
} // namespace

CDockablePaneEx* CreateDockingPane(QMainWindow* frame, UINT paneId, const QString& captionKey, int width)
{
    auto* pane = new CDockablePaneEx(Text(captionKey), frame);
    // The subsystem that owns the pane puts its content here.
    auto* body = new QWidget(pane);
    body->setMinimumWidth(width / 4);
    pane->setWidget(body);
    SetUpDockingPane(pane, paneId, width);
    return pane;
}

void SetUpDockingPane(CDockablePaneEx* pane, UINT paneId, int width)
{
    pane->setObjectName(kNamePrefix + QString::number(paneId));
    pane->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                      QDockWidget::DockWidgetFloatable);
    pane->setAllowedAreas(Qt::AllDockWidgetAreas);
    // Drawn when first shown (an auto-hide tab, a floating pane's title), at the
    // size shown: most panes' icons are never drawn in a run.
    const QIcon icon = SvgResourceIcon(QStringLiteral(":/svg/%1.svg").arg(paneId));
    if (!icon.isNull())
        pane->setWindowIcon(icon);
    if (QWidget* body = pane->widget())
        body->setMinimumWidth(width / 4);
    pane->resize(width, pane->height());
}

UINT DockingPaneId(const QDockWidget* pane)
{
    if (!pane || !pane->objectName().startsWith(kNamePrefix))
        return 0;
    return pane->objectName().mid(kNamePrefix.size()).toUInt();
}
