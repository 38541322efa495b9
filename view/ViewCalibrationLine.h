#pragma once
// The calibration line of a view: the line in image pixels that the calibration
// dialog measures, the picture size it was placed for, its drag by either end or
// as a whole, and the Calibrate command that places it and opens the dialog. The
// view owns one and routes the left button to it while the dialog is open.

#include "view/ViewCollaborator.h"
#include "view/WindowServices.h"

#include <QLine>
#include <QLineF>
#include <QPoint>
#include <QSize>

class ICalibrationDialog;

class ViewZoom;

class ViewCalibrationLine : private ViewCollaborator
{
public:
    // `zoom` is the view's: the overlay maps its image points with it.
    ViewCalibrationLine(CScopeView& view, const ViewZoom& zoom);

    // ID_OPTIONS_CALIBRATE, registered on the view.
    void RegisterCommand();
    // The calibration command: a new line and the dialog.
    void OnCalibrate();
    bool CanCalibrate() const;
    // Closes the calibration dialog unless it is pinned or shows a message box,
    // and forgets the line's drag (window switches, full screen, closing).
    void CloseDialog();
    // The calibration dialog ended by itself: the view forgets it and the drag,
    // and repaints without the line.
    void OnDialogClosed(ICalibrationDialog* dialog);
    // The picture changed: while the dialog is open, a picture of another size
    // gets a new line, which the dialog is shown, and no picture closes the dialog.
    void FollowImage();

    // The line in image pixels.
    QLineF Line() const { return m_line; }
    void SetLine(const QLineF& line) { m_line = line; }
    // A new line at mid height from 10 % to 90 % of the visible width, for the
    // picture's present size.
    void Reset();
    // The line's end points in view pixels (times the zoom, truncated).
    QLine ViewLine() const;
    // The picture size the line was placed for.
    QSize ImageSize() const { return m_imageSize; }
    // The part a drag holds (CalibrationPart), CalibrationNone without a drag.
    int HeldPart() const { return m_part; }
    // Forgets the drag without ending it (a new click starts afresh).
    void DropDrag();

    // A left click while the dialog is open: grabs an end or the whole line under
    // the client point, takes the mouse and shows the part's cursor. False when
    // nothing was hit.
    bool Grab(const QPoint& point);
    // Moves the held part to the client point.
    void Drag(const QPoint& point);
    // Ends a drag; `released` moves to the point first. False without a drag.
    bool Release(bool released, const QPoint& point);
    // Hover feedback over the line while the dialog is open; false when not over it.
    bool UpdateHoverCursor(const QPoint& point);
    // Moves one end (0 or 1) by a step in image pixels (the arrow keys).
    void NudgeEnd(int end, double dx, double dy);

private:
    // The program's opener of the dialog, which the view's frame was lent; null
    // without one.
    decltype(WindowServices::openCalibrationDialog) Opener() const;
    // Which part of the line lies under a client point (CalibrationPart).
    int HitTest(const QPoint& point) const;
    // The dialog shows the line as it stands.
    void TellDialog() const;

    const ViewZoom& m_zoom;
    QLineF m_line;
    QSize m_imageSize;
    int m_part = -1;
    QPoint m_dragLast; // document coordinates
};
