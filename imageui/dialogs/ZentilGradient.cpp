/*
 * Paints a horizontal bar that blends two stored colours and derives a colour table from the same
 * pair. Both go through Of, which keeps the 8-bit red, green and blue and drops alpha.
 */
#include "imageui/dialogs/ZentilGradient.h"

#include <QPainter>

namespace {

GradientColor Of(const QColor& c) { return {std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue())}; }

} // namespace

CZentilGradient::CZentilGradient(QWidget* parent) : QWidget(parent) {}

void CZentilGradient::SetColors(const QColor& first, const QColor& last)
{
    m_first = first;
    m_last = last;
    update();
}

std::vector<RGBQUAD> CZentilGradient::MakePalette(int count) const
{
    return GradientPalette(Of(m_first), Of(m_last), count);
}

void CZentilGradient::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect r = rect();
    // Computed afresh at every paint, so a resized bar gets a gradient that fits its new width
    // without any cached state.
    const std::vector<GradientColor> colors = GradientColors(Of(m_first), Of(m_last), r.width());
    for (int x = 0; x < int(colors.size()); ++x) {
        const GradientColor& c = colors[std::size_t(x)];
        painter.setPen(QColor(c.red, c.green, c.blue));
        painter.drawLine(r.left() + x, r.top(), r.left() + x, r.bottom());
    }
}
