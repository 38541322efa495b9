#pragma once
// The calibration dialog. Until its window is built it holds what its view reads
// (open and pinned) and the line the user draws on the image, from which it will
// compute the calibration.

#include "view/ViewDialogs.h"

#include <QLineF>

class CCalibrateDlg : public ICalibrationDialog
{
public:
    bool IsPinned() const override { return m_pinned; }
    void SetPinned(bool pinned) { m_pinned = pinned; }
    void SetLine(const QPointF& first, const QPointF& second) override { m_line = QLineF(first, second); }
    QLineF Line() const { return m_line; }
    void Close() override { m_open = false; }
    bool IsOpen() const { return m_open; }

private:
    bool m_pinned = false;
    bool m_open = true;
    QLineF m_line;
};
