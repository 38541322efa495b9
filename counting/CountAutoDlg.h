#pragma once
// The automatic counting dialog. Until its window is built it holds what its view
// reads (the picking mode, the HSV page, an open child dialog) and hands the
// colours under the mouse to the handlers its pages set.

#include "view/ViewDialogs.h"

#include <functional>

class CCountAutoDlg : public IAutoCountDialog
{
public:
    enum PickingMode
    {
        PickNone = 0,
        PickColor = 1,   // a click adds a colour range around the pixel's colour
    };

    bool IsPicking() const override { return m_pickingMode != PickNone; }
    void SetPickingMode(int mode) { m_pickingMode = mode; }
    bool ShowsHsvPage() const override { return m_hsvPage; }
    void SetHsvPageShown(bool shown) { m_hsvPage = shown; }
    bool HasChildDialog() const override { return m_childDialog; }
    void SetChildDialogOpen(bool open) { m_childDialog = open; }

    void ShowPixelColor(const PixelColor& color) override
    {
        if (m_showPixelColor)
            m_showPixelColor(color);
    }
    void AddPickedColor(const PixelColor& color) override
    {
        if (m_addPickedColor)
            m_addPickedColor(color);
    }
    void SetColorHandlers(std::function<void(const PixelColor&)> show, std::function<void(const PixelColor&)> add)
    {
        m_showPixelColor = std::move(show);
        m_addPickedColor = std::move(add);
    }
    void Close() override { m_open = false; }
    bool IsOpen() const { return m_open; }

private:
    int m_pickingMode = PickNone;
    bool m_hsvPage = false;
    bool m_childDialog = false;
    bool m_open = true;
    std::function<void(const PixelColor&)> m_showPixelColor;
    std::function<void(const PixelColor&)> m_addPickedColor;
};
