#pragma once
// What the view lets the parts that lay it out do to its scroll bars, beyond what
// everyone may: the zoom and full screen are given it when the view makes them.

class QPoint;
class QSize;

class IViewScrolling
{
public:
    // The scrollable size: the zoomed picture's.
    virtual void SetScrollSizes(const QSize& total) = 0;
    // Moves the bars without telling the rulers or the cross hair.
    virtual void ScrollTo(const QPoint& position) = 0;
    // Takes the position the bars stand at as the one the next scroll change is
    // measured from, after a move the rulers were told of otherwise.
    virtual void KeepScrollPosition() = 0;

protected:
    ~IViewScrolling() = default;
};
