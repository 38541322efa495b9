/*
 * Carries data out of the program by drag and drop. A CIDataObject holds format and bytes pairs
 * and serves them through QMimeData's virtual methods, while CIEnumFORMATETC steps through a copy
 * of its format names. CIDropSource::DoDragDrop takes over a heap-allocated data object, runs the
 * drag and records whether it ended in a copy. The remaining functions prepare the drag picture
 * and turn a packed image into BMP file bytes.
 */
#include "ui/DragSource.h"

#include <QDrag>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int kDragSourceBmpFileHeaderSize = 14;

Qt::DropAction RunQtDrag(QWidget* source, CIDataObject* data, const QPixmap& image, const QPoint& hotSpot)
{
    auto* drag = new QDrag(source);
    drag->setMimeData(data);
    if (!image.isNull()) {
        drag->setPixmap(image);
        drag->setHotSpot(hotSpot);
    }
    // Qt follows the buttons and Escape itself, as QueryContinueDrag describes.
    return drag->exec(Qt::CopyAction, Qt::CopyAction);
}

// Low byte first whatever the host's byte order: 1078 (0x436) in four bytes becomes 36 04 00 00.
void AppendLe(QByteArray& bytes, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

} // namespace

// --- CIEnumFORMATETC ---------------------------------------------------------

CIEnumFORMATETC::CIEnumFORMATETC(QStringList formats, int position)
    : m_formats(std::move(formats)), m_position(std::clamp(position, 0, int(m_formats.size())))
{
}

HRESULT CIEnumFORMATETC::Next(int count, QStringList* out, int* fetched)
{
    if (fetched)
        *fetched = 0;
    if (count <= 0 || !out)
        return S_FALSE;
    // A request for several names needs `fetched`, since that is how the caller learns of a short
    // answer. With three formats and the position at 2, Next(2) appends one name, sets `fetched`
    // to 1 and returns S_FALSE.
    if (m_position >= m_formats.size() || (count > 1 && !fetched))
        return S_FALSE;
    int copied = 0;
    while (copied < count && m_position < m_formats.size()) {
        out->append(m_formats[m_position++]);
        ++copied;
    }
    if (fetched)
        *fetched = copied;
    return copied == count ? S_OK : S_FALSE;
}

HRESULT CIEnumFORMATETC::Skip(int count)
{
    // A skip past the end fails without moving. With three formats and the position at 1, Skip(2)
    // reaches the end and succeeds, but Skip(3) leaves the position at 1.
    if (count < 0 || m_position + count > m_formats.size())
        return S_FALSE;
    m_position += count;
    return S_OK;
}

HRESULT CIEnumFORMATETC::Reset()
{
    m_position = 0;
    return S_OK;
}

std::unique_ptr<CIEnumFORMATETC> CIEnumFORMATETC::Clone() const
{
    // The copy starts at the current position, and the two then advance independently.
    return std::make_unique<CIEnumFORMATETC>(m_formats, m_position);
}

// --- CIDataObject ------------------------------------------------------------

void CIDataObject::SetData(const QString& format, const QByteArray& bytes)
{
    // A repeated format is added, not replaced: formats() lists it once and retrieveData answers
    // with the bytes set first.
    m_pairs.emplace_back(format, bytes);
}

QStringList CIDataObject::formats() const
{
    QStringList list;
    for (const auto& pair : m_pairs)
        if (!list.contains(pair.first))
            list << pair.first;
    return list;
}

bool CIDataObject::hasFormat(const QString& format) const
{
    return std::any_of(m_pairs.begin(), m_pairs.end(), [&](const auto& pair) { return pair.first == format; });
}

std::unique_ptr<CIEnumFORMATETC> CIDataObject::EnumFormatEtc() const
{
    return std::make_unique<CIEnumFORMATETC>(formats());
}

QVariant CIDataObject::retrieveData(const QString& format, QMetaType type) const
{
    // The stored QByteArray is returned whatever type is asked for; QMimeData's own getters
    // convert it.
    Q_UNUSED(type);
    for (const auto& pair : m_pairs)
        if (pair.first == format)
            return pair.second;
    return {};
}

// --- CIDropSource ------------------------------------------------------------

DragContinuation CIDropSource::QueryContinueDrag(bool escapePressed, Qt::MouseButtons buttons)
{
    // Escape is tested first, so it cancels even when the buttons are already up. The middle
    // button alone does not keep a drag going.
    if (escapePressed)
        return DragContinuation::Cancel;
    if (!(buttons & (Qt::LeftButton | Qt::RightButton))) {
        m_dropped = true;
        return DragContinuation::Drop;
    }
    return DragContinuation::Continue;
}

bool CIDropSource::DoDragDrop(QWidget* source, CIDataObject* data, const QPixmap& image, const QPoint& hotSpot)
{
    // A runner that is set replaces the Qt drag. It may use the data only during the call and must
    // not free it, because it is deleted just below.
    const Qt::DropAction action = m_runner ? m_runner(source, data, image, hotSpot)
                                           : RunQtDrag(source, data, image, hotSpot);
    if (m_runner)
        delete data; // a real drag hands the data to QDrag, which frees it
    // The drag's result overwrites whatever QueryContinueDrag noted.
    m_dropped = action == Qt::CopyAction;
    return m_dropped;
}

// --- Drag image --------------------------------------------------------------

std::unique_ptr<CDragImageHelper> CreateDragSourceHelper()
{
    // The helper holds a pixmap, which needs a GUI application; with a plain QCoreApplication or
    // none at all the answer is null.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    return std::make_unique<CDragImageHelper>();
}

HRESULT InitDragImageFromWindow(CDragImageHelper* helper, QWidget* window, const QPoint& point)
{
    if (!helper || !window)
        return E_FAIL;
    helper->image = window->grab();
    // The point is in the window's own coordinates, matching the grabbed picture, so the picture
    // stays under the cursor where it was gripped.
    helper->hotSpot = point;
    return S_OK;
}

QByteArray DibFileBytes(const PackedDib* dib)
{
    const std::size_t size = dib ? DibBlockSize(dib) : 0;
    if (size == 0)
        return {};
    QByteArray bytes;
    bytes.reserve(qsizetype(kDragSourceBmpFileHeaderSize + size));
    bytes.append("BM", 2);
    AppendLe(bytes, std::uint32_t(kDragSourceBmpFileHeaderSize + size), 4);
    AppendLe(bytes, 0, 4); // two reserved words
    // With a 40-byte header and 256 palette entries of 4 bytes, the pixels start at 14 + 40 + 1024
    // = 1078.
    AppendLe(bytes, std::uint32_t(kDragSourceBmpFileHeaderSize + DibPixelOffset(dib)), 4);
    bytes.append(reinterpret_cast<const char*>(dib), qsizetype(size));
    return bytes;
}
