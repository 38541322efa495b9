#pragma once
// Dragging data out of the program: a data object that keeps (format, bytes) pairs
// in the order they were given, an enumerator over its formats, the drop source
// that runs the drag with copy as the only action, and the drag image taken from
// the window the drag starts in.
//
// Other programs see the pairs as MIME types. A packed image travels as a BMP file
// ("image/bmp"): the 14-byte file header, then the packed image byte for byte, so
// that a deep image keeps its own bit count.

#include "imaging/PackedDib.h"
#include "platform/WinTypes.h"

#include <QByteArray>
#include <QMimeData>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QWidget;

// Walks the formats of a data object, as they were when it was made.
class CIEnumFORMATETC
{
public:
    explicit CIEnumFORMATETC(QStringList formats, int position = 0);

    // Copies up to `count` formats from the current position into `out` and moves
    // on. S_OK when all were copied, else S_FALSE; a request for more than one
    // format needs `fetched`, which always tells how many were copied.
    HRESULT Next(int count, QStringList* out, int* fetched);
    // S_FALSE, without moving, when fewer than `count` formats are left.
    HRESULT Skip(int count);
    HRESULT Reset();
    std::unique_ptr<CIEnumFORMATETC> Clone() const;

    int Position() const { return m_position; }

private:
    QStringList m_formats;
    int m_position;
};

class CIDataObject : public QMimeData
{
    Q_OBJECT
public:
    // Appends a pair; a later pair of the same format is kept but never answers.
    void SetData(const QString& format, const QByteArray& bytes);
    // The formats in the order of their first pair.
    QStringList formats() const override;
    bool hasFormat(const QString& format) const override;
    std::unique_ptr<CIEnumFORMATETC> EnumFormatEtc() const;

protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override;

private:
    std::vector<std::pair<QString, QByteArray>> m_pairs;
};

// How the drag ended, as the drop source sees the mouse and the keyboard.
enum class DragContinuation
{
    Continue,
    Drop,
    Cancel,
};

class CIDropSource
{
public:
    // Runs one drag and reports the action taken. Given one, the source plays the
    // drag through it instead of the pointer's drag loop (a test has no pointer).
    using Runner = std::function<Qt::DropAction(QWidget* source, CIDataObject* data, const QPixmap& image,
                                                const QPoint& hotSpot)>;
    explicit CIDropSource(Runner runner = {}) : m_runner(std::move(runner)) {}

    // Escape cancels; with neither the left nor the right button down, the data is
    // dropped.
    DragContinuation QueryContinueDrag(bool escapePressed, Qt::MouseButtons buttons);
    // Runs the drag of `data` (taken over) from `source` with copy as the only
    // action; the dropped flag follows what the drag reports. True when dropped.
    bool DoDragDrop(QWidget* source, CIDataObject* data, const QPixmap& image, const QPoint& hotSpot);
    bool Dropped() const { return m_dropped; }

private:
    Runner m_runner;
    bool m_dropped = false;
};

// Builds the picture shown under the pointer while dragging.
class CDragImageHelper
{
public:
    QPixmap image;
    QPoint hotSpot;
};

// A helper while there is a screen to draw on, else null.
std::unique_ptr<CDragImageHelper> CreateDragSourceHelper();
// The drag image becomes what `window` shows, held at `point`. E_FAIL without a
// helper or a window, which leaves the drag without an image.
HRESULT InitDragImageFromWindow(CDragImageHelper* helper, QWidget* window, const QPoint& point);

// A packed image as a BMP file: the file header, then the block byte for byte.
// Empty for no image.
QByteArray DibFileBytes(const PackedDib* dib);
