/*
 * Judges what is dragged over the main window and acts on it when it is dropped. OnDragOver only
 * reports an effect and changes nothing, while OnDrop posts a message for a file and opens a
 * picture directly. Both look at the data in the same order: local files, packed image, other
 * picture, live picture. Once a drop holds a local file, its other contents are ignored.
 */
#include "app/DropTarget.h"

#include "core/BrandInfo.h"
#include "app/CommandLineFiles.h"
#include "core/LiveFrameSlot.h"
#include "app/OpenFiles.h"
#include "core/OpenFilter.h"
#include "platform/FileNames.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "res/CommandIds.h"
#include "ui/DibMimeData.h"
#include "view/LiveDragFormat.h"
#include "view/ScopeFrame.h"

#include <QApplication>
#include <QMimeData>
#include <QUrl>

#include <cstring>

const QString kVideoFilePatterns =
    QStringLiteral("*.wmv;*.asf;*.avi;*.mp4;*.m4v;*.3gp;*.3g2;*.3gp2;*.3gpp;*.mov;*.mkv;*.flv;*.rm;*.rmvb;"
                   "*.264;*.h264;*.265;*.h265");

namespace {

bool IsVideoFile(const QString& path)
{
    return PathMatchSpecNoCase(path, kVideoFilePatterns);
}

bool HasLiveDragRecord(const QMimeData* data)
{
    return data && data->hasFormat(kLiveDragFormat);
}

} // namespace

QList<QString> DroppedFiles(const QMimeData* data)
{
    QList<QString> files;
    if (!data || !data->hasUrls())
        return files;
    // Web addresses are left out, so a drop that holds only links gives an empty list and the
    // callers go on to the picture tests.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

bool COleDropTargetEx::IsAcceptableFile(const QString& path) const
{
    if (PathMatchSpecNoCase(path, EditionFilePatterns(m_telescopeFiles)) || IsEditionLibraryFile(path, m_telescopeFiles))
        return true;
    // Only one live window may exist, and a video file would open a second.
    return IsVideoFile(path) && !m_liveFrame.Get();
}

int COleDropTargetEx::OnDragOver(const QMimeData* data) const
{
    if (!data || QApplication::activeModalWidget())
        return DROPEFFECT_NONE;
    const QList<QString> files = DroppedFiles(data);
    if (!files.isEmpty()) {
        // One usable file is enough: a .txt and a .tft file together give MOVE when
        // m_telescopeFiles is false. A list with no usable file gives NONE, even if the data also
        // holds a picture.
        for (const QString& file : files)
            if (IsAcceptableFile(file))
                return DROPEFFECT_MOVE;
        return DROPEFFECT_NONE;
    }
    if (HasDibMimeData(data) || HasPictureMimeData(data) || HasLiveDragRecord(data))
        return DROPEFFECT_COPY;
    return DROPEFFECT_NONE;
}

bool COleDropTargetEx::OnDrop(const QMimeData* data)
{
    if (!data)
        return false;
    const QList<QString> files = DroppedFiles(data);
    if (!files.isEmpty()) {
        bool posted = false;
        for (const QString& file : files) {
            if (PathMatchSpecNoCase(file, EditionFilePatterns(m_telescopeFiles)))
                posted |= PostMessage(m_receiver, wm::OpenPath, 0, 0, MakeBlock(file));
            if (IsEditionLibraryFile(file, m_telescopeFiles))
                posted |= PostMessage(m_receiver, wm::OpenPath, 0, 0, MakeBlock(file));
            else if (IsVideoFile(file))
                posted |= PostMessage(m_receiver, wm::CreatePlaybackFrame, 0, 0, MakeBlock(file));
        }
        return posted;
    }
    if (HasDibMimeData(data)) {
        OpenClipboardDib(DibBytesFromMimeData(data));
        return true;
    }
    // The handle keeps ownership of the rendered picture and lends only its pointer to the call.
    // An empty handle falls through to the live picture test.
    if (DibHandle picture{RenderPictureFromMimeData(data)}) {
        OpenDibCopyInImageWindow(picture.get(), 0, QString());
        return true;
    }
    if (HasLiveDragRecord(data)) {
        // Dropping the live picture on the main window takes a capture in the live
        // window; nothing opens here.
        const QByteArray record = data->data(kLiveDragFormat);
        std::uint32_t handle = 0;
        // At least 8 bytes are required although only the first 4 are read. The length is tested
        // again below, so a short record cannot match with the zero handle. The copy also avoids
        // reading an integer from an unaligned address.
        if (record.size() > 7)
            std::memcpy(&handle, record.constData(), sizeof handle);
        CScopeFrame* live = m_liveFrame.Get();
        // The handle must belong to the live frame registered here, so a record naming another
        // frame triggers no capture.
        if (live && record.size() > 7 && handle == FrameDragHandle(live))
            PostMessage(live, WM_COMMAND, ID_CAPTURE_IMAGE);
        return false;
    }
    return false;
}
