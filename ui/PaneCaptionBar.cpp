#include "ui/PaneCaptionBar.h"

#include "ui/UiStyle.h"
#include "ui/VisualManager.h"

#include <QLabel>
#include <QPainter>

PaneCaptionBar::PaneCaptionBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("paneCaption"));
}

void PaneCaptionBar::SetTitle(QLabel* title)
{
    m_title = title;
    ColourTitle();
}

void PaneCaptionBar::SetActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    ColourTitle();
    update();
}

void PaneCaptionBar::Restyle()
{
    ColourTitle();
    update();
}

void PaneCaptionBar::paintEvent(QPaintEvent*)
{
    const VisualColors& c = InstalledVisualManager().Colors();
    QPainter(this).fillRect(rect(), m_active ? c.captionActive : c.captionInactive);
}

void PaneCaptionBar::ColourTitle()
{
    if (!m_title)
        return;
    const VisualColors& c = InstalledVisualManager().Colors();
    // Only the text colour is the title's own; every group, as the title keeps its
    // colour in a window that is not active.
    QPalette palette;
    palette.setColor(QPalette::WindowText, m_active ? c.captionText : c.captionInactiveText);
    m_title->setPalette(palette);
}
