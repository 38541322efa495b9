/*
 * Measures and paints its text with one set of wrap flags, so the height reported to the layout
 * matches what is drawn. Width decides height: sizeHint picks a width and asks heightForWidth for
 * the rest.
 */
#include "ui/PathLabel.h"

#include <QPainter>

#include <algorithm>

namespace {
constexpr int kFlags = Qt::TextWrapAnywhere | Qt::AlignLeft | Qt::AlignTop;
// A height of 1048576 pixels, so that only the width limits the measured text.
constexpr int kTallest = 1 << 20;
} // namespace

CPathLabel::CPathLabel(QWidget* parent) : QLabel(parent)
{
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QRect CPathLabel::TextRect(int width) const
{
    const int frame = 2 * (frameWidth() + margin());
    // At least one pixel of width remains when the frame and margins use up the label.
    return fontMetrics().boundingRect(QRect(0, 0, std::max(1, width - frame), kTallest), kFlags, text());
}

int CPathLabel::heightForWidth(int width) const
{
    const int frame = 2 * (frameWidth() + margin());
    return std::max(fontMetrics().height(), TextRect(width).height()) + frame;
}

QSize CPathLabel::sizeHint() const
{
    // As wide as the path up to a reasonable width; as tall as it then wraps.
    const int frame = 2 * (frameWidth() + margin());
    // With an average character of 7 pixels the cap is 280: a 700-pixel path wraps at 280, while a
    // 100-pixel one stays on one line.
    const int width = std::min(fontMetrics().horizontalAdvance(text()) + frame, 40 * fontMetrics().averageCharWidth());
    return QSize(width, heightForWidth(width));
}

QSize CPathLabel::minimumSizeHint() const
{
    const int frame = 2 * (frameWidth() + margin());
    return QSize(8 * fontMetrics().averageCharWidth() + frame, fontMetrics().height() + frame);
}

void CPathLabel::paintEvent(QPaintEvent* event)
{
    // Draws the frame only; QLabel's own paintEvent would draw the text a second time.
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.drawText(contentsRect().adjusted(margin(), margin(), -margin(), -margin()), kFlags, text());
}
