#pragma once
// The colour bar of the pseudo-colour dialog: a gradient from the first to the
// last colour in hue, lightness and saturation, one column per pixel, and the
// colour table of the same gradient for a grey image.

#include "imageui/dialogs/GradientColors.h"

#include <QColor>
#include <QWidget>

class CZentilGradient : public QWidget
{
public:
    explicit CZentilGradient(QWidget* parent = nullptr);

    void SetColors(const QColor& first, const QColor& last);
    QColor FirstColor() const { return m_first; }
    QColor LastColor() const { return m_last; }

    // 256 entries; the first `count` (256 for 0, at most 256) hold the gradient.
    std::vector<RGBQUAD> MakePalette(int count) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_last = Qt::white;
    QColor m_first = Qt::black;
};
