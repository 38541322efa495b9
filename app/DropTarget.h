#pragma once
// Drops on the main window: image and video files, packed images, other pictures,
// and the live picture dragged out of the live window. What a drop opens is posted
// to the main window, so that nothing opens while the drag is still in progress.

#include <QList>
#include <QString>

class LiveFrameSlot;
class QMimeData;
class QObject;

// The effects a drop may have, as the drag source sees them.
constexpr int DROPEFFECT_NONE = 0;
constexpr int DROPEFFECT_COPY = 1;
constexpr int DROPEFFECT_MOVE = 2;

class COleDropTargetEx
{
public:
    // `receiver` is the main window, which opens the posted files; with
    // `telescopeFiles` the files of the telescope program are opened instead of the
    // microscopy program's. `liveFrame` is the main window's live frame, which takes
    // its own picture dropped back as a capture.
    COleDropTargetEx(QObject* receiver, bool telescopeFiles, const LiveFrameSlot& liveFrame)
        : m_receiver(receiver), m_telescopeFiles(telescopeFiles), m_liveFrame(liveFrame)
    {
    }

    int OnDragEnter(const QMimeData* data) const { return OnDragOver(data); }
    // MOVE for a list of files of which one at least can be opened, COPY for a
    // packed image, another picture or the live picture; NONE otherwise and while a
    // modal window is open.
    int OnDragOver(const QMimeData* data) const;
    // True when something was posted or opened.
    bool OnDrop(const QMimeData* data);
    bool OnDropEx(const QMimeData* data) { return OnDrop(data); }
    // The main window never scrolls while something is dragged over it.
    int OnDragScroll() const { return DROPEFFECT_NONE; }

private:
    bool IsAcceptableFile(const QString& path) const;

    QObject* m_receiver;
    bool m_telescopeFiles;
    const LiveFrameSlot& m_liveFrame;
};

// The local files of a drop, in the drop's order.
QList<QString> DroppedFiles(const QMimeData* data);

// The 18 patterns of video files, in their order.
extern const QString kVideoFilePatterns;
