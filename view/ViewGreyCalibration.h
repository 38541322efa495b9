#pragma once
// Setup > Gray Calibration: the mean grey of the thirds area of the picture, shown
// as a labelled rectangle over still images and live pictures alike. The view owns
// one and registers its command.

#include "view/ViewCollaborator.h"

#include <QRect>
#include <QString>

class QPainter;

class ViewGreyCalibration : private ViewCollaborator
{
public:
    explicit ViewGreyCalibration(CScopeView& view);

    // ID_VIEW_GRAY_CALIBRATION and its check mark.
    void RegisterCommand();
    // The command: shows the label, or hides it when shown.
    void Toggle();
    bool CanStart() const;
    bool IsOn() const { return m_on; }
    // The label: "<Gray Scale> (<Average>: value)"; false when nothing could be
    // measured (then neither label nor rectangle is drawn).
    bool FormatText(QString& text) const;
    // The measured area (the thirds guides of the picture) in its pixels.
    QRect Rect() const;
    // The labelled rectangle over the picture whose display rectangle is `imageRect`.
    void Draw(QPainter& painter, const QRect& imageRect) const;

private:
    bool m_on = false;
};
