#include "view/ImageDocument.h"

#include "core/BrandInfo.h"
#include "imaging/DibGeometry.h"
#include "platform/FileNames.h"
#include "view/ImageSave.h"
#include "view/LoadedImage.h"
#include "view/UndoHistory.h"
#include "view/UntitledNumbers.h"

#include <QThread>
#include <QUrl>

#include <cfloat>
#include <cstring>


std::shared_ptr<ImageDocument> ImageDocument::Create(bool marksImageChanges, QWidget* layerOwner,
                                                     LayerSetChangeCallback layerChanged, const WindowOffers& offers,
                                                     MeasurementContext* measurement)
{
    // A worker may hold the last reference; the document, a QObject, then goes on
    // its own thread's event loop instead of under that thread's feet.
    return std::shared_ptr<ImageDocument>(
        new ImageDocument(marksImageChanges, layerOwner, layerChanged, offers, measurement),
        [](ImageDocument* document) {
            if (QThread::currentThread() == document->thread())
                delete document;
            else
                document->deleteLater();
        });
}

ImageDocument::ImageDocument(bool marksImageChanges, QWidget* layerOwner, LayerSetChangeCallback layerChanged,
                             const WindowOffers& offers, MeasurementContext* measurement)
    : m_marksImageChanges(marksImageChanges), m_offers(offers), m_undo(std::make_unique<UndoHistory>())
{
    ClearImageFileInfo(m_fileInfo);
    LayerSetInit(&m_layerSet, layerOwner, layerChanged, measurement);
}

ImageDocument::~ImageDocument()
{
    if (!m_closed)
        LayerSetDestroy(&m_layerSet);
    m_fileInfo.FreeExtra();
}

// --- The image -------------------------------------------------------------------

void ImageDocument::SetImage(DibHandle image)
{
    if (image.get() == m_image.get())
        (void)image.release(); // the same block: keep it, free nothing
    else
        m_image = std::move(image);
    emit imageChanged();
}

bool ImageDocument::RunOnImageSlot(const std::function<int(PackedDib**)>& operation, int& result)
{
    const PackedDib* before = m_image.get();
    result = operation(m_image.Slot());
    if (m_image.get() == before)
        return false;
    // The old block is gone: the layers must not keep pointing at it.
    LayerSetSetImage(&m_layerSet, m_image.get());
    emit imageChanged();
    return true;
}

void ImageDocument::NotifyPixelsChanged()
{
    MarkImageChanged();
    // The objects' pixel statistics were taken from the old pixels.
    if (CarriesMeasurements())
        LayerSetSetImage(&m_layerSet, m_image.get());
    emit pixelsChanged();
}

bool ImageDocument::IsRgb24Image() const { return m_image && m_image->biBitCount == 24; }
bool ImageDocument::IsDeepRgbImage() const { return m_image && DibIsHighDepth(m_image->biBitCount); }

// --- Name --------------------------------------------------------------------------

QString ImageDocument::Caption() const
{
    QString caption;
    if (m_isUrl) {
        QString url = QUrl::fromPercentEncoding(m_path.toUtf8());
        const qsizetype query = url.lastIndexOf(u'?');
        if (query >= 0)
            url.truncate(query);
        caption = url.mid(url.lastIndexOf(u'/') + 1);
    } else if (!m_title.isEmpty() && !m_hasFileExtension && m_untitledNumber != 0) {
        // An untitled image stored in the database is known by its key there.
        caption = m_title;
    } else {
        caption = m_path.mid(m_path.lastIndexOf(u'/') + 1);
    }
    if (IsModified())
        caption += u'*';
    return caption;
}

void ImageDocument::BeginLoad(const QString& path)
{
    Clear();
    m_hasFileExtension = true;
    m_isUrl = ::IsUrl(path);
    m_path = path;
    emit titleChanged();
}

void ImageDocument::NameNewImage(const QString& name, UntitledNumbers& numbers)
{
    if (name.startsWith(u'*')) {
        m_path = name.mid(1);
    } else if (!name.isEmpty()) {
        m_path = name;
        m_hasFileExtension = !FileExtension(name).isEmpty();
    } else {
        m_untitledNumber = numbers.Next();
        m_path = QString::asprintf("%04u", m_untitledNumber);
    }
    emit titleChanged();
}

void ImageDocument::SetDisplayPath(const QString& name)
{
    m_path = name;
    m_hasFileExtension = false;
    emit titleChanged();
}

void ImageDocument::SetTitle(const QString& title)
{
    if (m_hasFileExtension)
        return;
    m_title = title;
    if (m_marksImageChanges)
        SetImageModifiedFlag(false);
    SetLayersModifiedFlag(false);
    emit titleChanged();
}

void ImageDocument::Rename(const QString& name)
{
    m_namedByUser = true;
    m_path = name;
    emit titleChanged();
}

void ImageDocument::TakeFileName(const QString& path)
{
    m_path = path;
    m_hasFileExtension = true;
    emit titleChanged();
}

// --- Loading -----------------------------------------------------------------------

void ImageDocument::TakeLoadedImage(LoadedImage& loaded)
{
    m_fileInfo = loaded.fileInfo;
    if (loaded.source == ImageSource::Tft)
        m_tftVariant = loaded.tftVariant;
    m_image = std::move(loaded.image);
    emit imageChanged();
}

bool ImageDocument::TakeLoadedContent(LoadedImage& loaded)
{
    bool blockSound = true;
    const auto takeBlock = [&] {
        // A block that is missing or fails its checks never costs the image.
        if (loaded.measurementState == MeasurementBlockState::Damaged)
            blockSound = false;
        else if (loaded.measurementState == MeasurementBlockState::Read)
            LayerSetParseMsm(&m_layerSet, loaded.measurements.constData(), std::size_t(loaded.measurements.size()));
    };
    switch (loaded.source) {
    case ImageSource::Ser:
        m_serState = std::move(loaded.ser);
        m_flags |= FlagLoadedFromFile;
        break;
    case ImageSource::Fits:
        m_flags |= FlagLoadedFromFile;
        break;
    case ImageSource::Library:
        if (loaded.measurementState == MeasurementBlockState::Read) {
            takeBlock();
            if (m_layerSet.resolution >= DBL_EPSILON)
                m_fileInfo.resolution = m_layerSet.resolution;
        }
        m_flags |= FlagLoadedFromFile;
        break;
    case ImageSource::Tft:
        // Layers read from the program's own file do not count as loaded from a
        // file, so that edits to them still ask to be saved.
        takeBlock();
        // The file's calibration wins; a file without one takes the document's.
        if (m_layerSet.resolution >= DBL_EPSILON)
            m_fileInfo.resolution = m_layerSet.resolution;
        else
            LayerSetSetResolution(&m_layerSet, m_fileInfo.resolution);
        break;
    }
    return blockSound;
}

// --- Modified flags ------------------------------------------------------------------

bool ImageDocument::HasUnsavedLayers() const
{
    return CarriesMeasurements() && (m_flags & FlagLayersModified) &&
           (!(m_flags & FlagLoadedFromFile) || LayerSetLayerCount(&m_layerSet) > 0);
}

void ImageDocument::SetFlags(std::uint32_t flags)
{
    if (flags == m_flags)
        return;
    const bool wasModified = IsModified();
    m_flags = flags;
    if (IsModified() != wasModified)
        emit modifiedChanged(IsModified());
    emit titleChanged();
}

void ImageDocument::SetImageModifiedFlag(bool modified)
{
    SetFlags(modified ? m_flags | FlagImageModified : m_flags & ~FlagImageModified);
}

void ImageDocument::SetLayersModifiedFlag(bool modified)
{
    SetFlags(modified ? m_flags | FlagLayersModified : m_flags & ~FlagLayersModified);
}

void ImageDocument::MarkImageChanged()
{
    // A SER movie's pixels belong to the file's frames, which it never marks.
    if (m_marksImageChanges)
        SetImageModifiedFlag(true);
}

void ImageDocument::TakeSaveResult(int result, bool imageFlag)
{
    std::uint32_t flags = m_flags;
    if (imageFlag && (result & save_result::ImageBit))
        flags &= ~FlagImageModified;
    if (result & save_result::LayersBit)
        flags &= ~FlagLayersModified;
    SetFlags(flags);
}

ImageFileInfo ImageDocument::SaveRecord() const
{
    ImageFileInfo record = m_fileInfo;
    record.ExtraData = nullptr;
    record.ExtraSize = 0;
    return record;
}

void ImageDocument::Clear()
{
    m_path.clear();
    m_flags = 0;
    m_fileInfo.FreeExtra();
    ClearImageFileInfo(m_fileInfo);
    m_image.reset();
    m_serState = SerState();
}

void ImageDocument::Close()
{
    if (m_closed)
        return;
    emit closing();
    m_closed = true;
    // The states were the window's to step through; nobody steps through them now.
    m_undo->Clear();
    // Leaving the list also makes the set inactive when it was the active one; no
    // window is told of its changes any more.
    LayerSetDestroy(&m_layerSet);
    m_layerSet.ownerWindow = nullptr;
    m_layerSet.changeCallback = nullptr;
}

// --- Undo ------------------------------------------------------------------------

UndoHistoryCallbacks ImageDocument::ImageUndoCallbacks()
{
    UndoHistoryCallbacks callbacks;
    callbacks.applyEntry = [this](const UndoEntry& entry) {
        // States of the segmentation live in the counting of a window, not here.
        if (entry.kind != UndoImageState || !entry.image)
            return 0;
        DibHandle copy(DibDuplicate(entry.image.get()));
        if (!copy)
            return 1; // the image stays; the history moves on as asked
        SetImage(std::move(copy));
        SetImageOrigin(QPoint(entry.originX, entry.originY));
        MarkImageChanged();
        return 1;
    };
    callbacks.restoreImage = [this](const std::uint8_t* bytes, std::size_t size) {
        if (!bytes || size == 0)
            return 0;
        DibHandle image(DibAllocate(size));
        if (!image)
            return 0;
        std::memcpy(image.get(), bytes, size);
        SetImage(std::move(image));
        MarkImageChanged();
        return 1;
    };
    callbacks.copyImage = [this]() -> PackedDib* { return Image() ? DibDuplicate(Image()) : nullptr; };
    callbacks.imageOrigin = [this] { return ImageOrigin(); };
    return callbacks;
}
