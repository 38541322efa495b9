/*
 * Divides a frame's client area into two rulers, the view and, where asked for, a seek row whose
 * height is taken off the view. With a client of 800 x 600, ruler 20, slider height 24 and no
 * toolbar, the slider is (20, 576, 780, 24) and the view (20, 20, 780, 556).
 */
#include "view/FrameLayout.h"

FrameLayout ComputeFrameLayout(const QSize& client, int ruler, int sliderHeight, const FrameParts& parts)
{
    const int w = client.width();
    const int h = client.height();
    const int r = ruler;
    FrameLayout l;
    l.horizontalRuler = QRect(0, 0, w, r);
    if (!parts.slider) {
        l.verticalRuler = QRect(0, r, r, h - r);
        l.view = QRect(r, r, w - r, h - r);
        return l;
    }

    // The vertical ruler runs to the bottom, filling the corner left of the seek row.
    l.verticalRuler = QRect(0, r, r, h);
    if (!parts.toolBar) {
        // A client no taller than the row gets none; seekRowHeight stays 0 and the view loses
        // nothing to it.
        if (h > sliderHeight) {
            l.slider = QRect(r, h - sliderHeight, w - r, sliderHeight);
            l.seekRowHeight = sliderHeight;
        }
    } else {
        const int tw = parts.toolBarSize.width();
        const int th = parts.toolBarSize.height();
        if (h > th) {
            l.toolBar = QRect(r, h - th, tw, th);
            if (parts.backdrop && th > sliderHeight) {
                l.backdrop = QRect(r + tw, h - th, w - r - tw, th);
                // Centres the slider in a taller toolbar row: heights 40 and 24 put it 8 below the
                // row's top.
                l.slider = QRect(r + tw, h - th + (th - sliderHeight) / 2, w - r - tw, sliderHeight);
            } else {
                l.slider = QRect(r + tw, h - th, w - r - tw, th);
            }
            l.seekRowHeight = th;
        }
    }
    l.view = QRect(r, r, w - r, h - r - l.seekRowHeight);
    return l;
}
