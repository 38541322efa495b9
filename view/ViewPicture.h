#pragma once
// What a view shows: a still picture (its document's image) or the live window's
// picture (a camera's frames or a video played back). The view asks its picture,
// not its kind, wherever the two differ: the picture's size, painting it, keys and
// messages, and the camera rectangles the mouse grabs over a live picture. A
// still view makes its own; the live window hands its view the live part.

#include "platform/PostedMessage.h"
#include "view/ViewOverlays.h"

#include <QSize>
#include <Qt>

#include <span>

class QPainter;
class QPoint;
class QRect;

class ViewPicture
{
public:
    ViewPicture(const ViewPicture&) = delete;
    ViewPicture& operator=(const ViewPicture&) = delete;

    // Whether there is a picture to show, and whether the view has a source at all
    // (a live window's source may be open before its first frame).
    virtual bool HasContent() const = 0;
    virtual bool HasSource() const = 0;
    // The picture's size in its own pixels, and at the view's zoom.
    virtual QSize PictureSize() const = 0;
    virtual QSize ZoomedSize() const = 0;
    // Paints the visible part of the picture whose display rectangle is `display`.
    virtual void PaintPicture(QPainter& painter, const QRect& display) = 0;
    // After every paint of the view.
    virtual void OnPainted() {}
    // The overlays that show over this picture only, in their order, after those
    // over every picture (none over a still image).
    virtual std::span<const ViewOverlaySlot> OwnOverlays() const { return {}; }
    // A key the picture handles itself; false when it leaves it to the view.
    virtual bool OnPictureKey(int key, Qt::KeyboardModifiers modifiers) { return false; }
    // A message of the view's window that the picture follows.
    virtual bool OnMessage(const Message& m) { return false; }

    // --- Rectangles over the picture that the mouse moves -------------------------
    // A click on the picture (not in drawing mode).
    virtual void OnPictureClick(const QPoint& point) {}
    // A press near the picture grabs a rectangle's handle; false when none is hit.
    virtual bool GrabRect(const QPoint& point) { return false; }
    // Whether a rectangle is held, moving it to the point, letting it go (applied
    // when `released`), or dropping the hold without applying anything.
    virtual bool HoldsRect() const { return false; }
    virtual void DragRect(const QPoint& point) {}
    virtual void ReleaseRect(bool released, const QPoint& point) {}
    virtual void DropRect() {}
    // Hover feedback over a rectangle's handles; false when none is under the mouse.
    virtual bool UpdateRectCursor(const QPoint& point) { return false; }

protected:
    ViewPicture() = default;
    ~ViewPicture() = default;
};
