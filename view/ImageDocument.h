#pragma once
// What an image window shows, apart from how it shows it: the image, its file
// record, the measurement layers drawn on it, the SER movie it came from, its
// name (path, title, untitled number), where it lies in the image as opened and
// whether it changed since it was last saved. The window's view presents one
// document; a worker that reads it (a save, a thumbnail, an export) holds a
// shared reference, so a window that closes meanwhile frees nothing under it.
// No widget here: the document is read, changed and saved without a display.

#include "imaging/PackedDib.h"
#include "libs/tessaro/ImageFileInfo.h"
#include "measure/objects/LayerSet.h"
#include "view/ViewImage.h"
#include "view/ViewServices.h"
#include "view/WindowOffers.h"

#include <QDateTime>
#include <QObject>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

struct LoadedImage;
enum class MeasurementBlockState;
class UndoHistory;
struct UndoHistoryCallbacks;
class UntitledNumbers;

class ImageDocument : public QObject
{
    Q_OBJECT

public:
    // The document's flags (the view's own flags use other bits).
    enum : std::uint32_t
    {
        FlagLoadedFromFile = 0x4,
        FlagImageModified = 0x10000000,
        FlagLayersModified = 0x20000000,
    };

    // `marksImageChanges`: changes of the image count as unsaved (a still image or
    // a composed one; a SER movie's frames and live pictures never do). The layer
    // set reports its changes to `layerOwner` (may be null) through `layerChanged`.
    // The last reference lets the document go on the thread it was made on. The
    // window's offers decide whether its layers hold measurements and how it is saved;
    // the layers' objects read the measurement settings (the factory ones without).
    static std::shared_ptr<ImageDocument> Create(bool marksImageChanges, QWidget* layerOwner = nullptr,
                                                 LayerSetChangeCallback layerChanged = nullptr,
                                                 const WindowOffers& offers = {},
                                                 MeasurementContext* measurement = nullptr);
    ~ImageDocument() override;

    // --- The image ---------------------------------------------------------------
    PackedDib* Image() const { return m_image.get(); }
    // The slot itself: an operation may free the block and store another one in it,
    // which the document then holds.
    PackedDib** ImageSlot() { return m_image.Slot(); }
    // Holds `image` (null clears); the same block again is kept as it is.
    void SetImage(DibHandle image);
    // Runs an operation on the image slot; true when it left another block there
    // (the layers then measure the new one).
    bool RunOnImageSlot(const std::function<int(PackedDib**)>& operation, int& result);
    // The pixels of the block held were edited in place (a filter, a fill, marks
    // burnt in, a state put back): the change counts as unsaved where the document
    // counts image changes, the layers measure the new pixels, and `pixelsChanged`
    // tells everything that shows them.
    void NotifyPixelsChanged();
    // The pixels show something else for a while (a preview drawn into them, a
    // live composition's new data) without being an edit: only `pixelsChanged`.
    void NotifyPixelsRedrawn() { emit pixelsChanged(); }
    bool IsRgb24Image() const;
    bool IsDeepRgbImage() const;

    // --- The file record, the layers, the SER movie --------------------------------
    const ImageFileInfo& FileInfo() const { return m_fileInfo; }
    ImageFileInfo& FileInfo() { return m_fileInfo; }
    // Pixels per unit; below DBL_EPSILON uncalibrated.
    double Resolution() const { return m_fileInfo.resolution; }
    LayerSet& Layers() { return m_layerSet; }
    const LayerSet& Layers() const { return m_layerSet; }
    SerState& Ser() { return m_serState; }
    const SerState& Ser() const { return m_serState; }
    // The ".tft" compression a save uses (0 bitmap, 1 bzip2, 2 JPEG).
    int TftVariant() const { return m_tftVariant; }
    void SetTftVariant(int variant) { m_tftVariant = variant; }
    // Where the image's top-left lies in the image as opened; a crop moves it.
    QPoint ImageOrigin() const { return m_imageOrigin; }
    void SetImageOrigin(const QPoint& origin) { m_imageOrigin = origin; }
    bool IsCaptured() const { return m_captured; }
    void SetCaptured(bool captured) { m_captured = captured; }
    // Bits of the jobs that feed on the image (a composition, a strip fold): while
    // any is set the window keeps its image and does not close.
    int Locked() const { return m_locked; }
    void SetLocked(int locked) { m_locked = locked; }
    // When the document was made: the time in the names of its automatic saves.
    QDateTime CreatedAt() const { return m_createdAt; }

    // --- Name ---------------------------------------------------------------------
    QString Path() const { return m_path; }
    // The key of the image in the database (a view without a file), else empty.
    QString Title() const { return m_title; }
    bool PathIsUrl() const { return m_isUrl; }
    bool HasFileExtension() const { return m_hasFileExtension; }
    unsigned UntitledNumber() const { return m_untitledNumber; }
    bool IsNamedByUser() const { return m_namedByUser; }
    // The window's caption: the file (or URL) name or the database key, with '*'
    // while something is unsaved.
    QString Caption() const;
    // A load of this file or URL begins: everything held goes, the name is set.
    void BeginLoad(const QString& path);
    // An image made elsewhere: a name beginning with '*' is only shown, an empty
    // one makes the document untitled with the next of the numbers.
    void NameNewImage(const QString& name, UntitledNumbers& numbers);
    // An image made here (a live composition) is shown under this name, without a
    // file behind it.
    void SetDisplayPath(const QString& name);
    // A document without a file takes the text as its title (its database key) and
    // counts as saved; one with a file keeps its own.
    void SetTitle(const QString& title);
    // The user named an untitled image: the name becomes its path.
    void Rename(const QString& name);
    // A save gave the document this file.
    void TakeFileName(const QString& path);

    // --- Loading ------------------------------------------------------------------
    // Takes what the loader read in two steps, so that a window can show the image
    // before the layers arrive on it: first the image with its record (and the
    // ".tft" variant), then the SER movie, the measurement block and its
    // calibration. The second is false when a measurement block was damaged (the
    // image stays; the caller says so).
    void TakeLoadedImage(LoadedImage& loaded);
    bool TakeLoadedContent(LoadedImage& loaded);

    // --- Undo -------------------------------------------------------------------------
    // The states of the image that Undo and Redo step through. Every window that
    // shows the document shows this one history; it starts when a window first
    // receives the image and its copies go when the document closes.
    UndoHistory& Undo() { return *m_undo; }
    const UndoHistory& Undo() const { return *m_undo; }
    // How the history puts a state back into this document alone: the image and its
    // origin, marked as changed. A window adds its own refresh to these.
    UndoHistoryCallbacks ImageUndoCallbacks();

    // --- Modified flags -------------------------------------------------------------
    std::uint32_t Flags() const { return m_flags; }
    bool IsImageModified() const { return (m_flags & FlagImageModified) != 0; }
    bool IsLoadedFromFile() const { return (m_flags & FlagLoadedFromFile) != 0; }
    // A document that measures: the layers changed since the last save, and they are more
    // than a block read with the image that holds no layer.
    bool HasUnsavedLayers() const;
    bool IsModified() const { return IsImageModified() || HasUnsavedLayers(); }
    bool MarksImageChanges() const { return m_marksImageChanges; }
    // What the window it was made for offers; whether its layers hold measurements.
    const WindowOffers& Offers() const { return m_offers; }
    bool CarriesMeasurements() const { return m_offers.measures; }
    void SetImageModifiedFlag(bool modified);
    void SetLayersModifiedFlag(bool modified);
    // A change of the image: marked when this document counts image changes.
    void MarkImageChanged();
    // Bit 0x2 of a save result clears image-modified (when `imageFlag`), bit 0x1
    // layers-modified.
    void TakeSaveResult(int result, bool imageFlag);
    // A copy of the file record without its block, for a save.
    ImageFileInfo SaveRecord() const;
    // A save wrote the document to `path`.
    void NotifySaved(const QString& path) { emit saved(path); }

    // Drops the content: path, flags, file record, image and the SER file.
    void Clear();
    // The window goes: `closing` is sent and the layers leave the program's list.
    // What a worker still reads (image, record, name) stays until it lets go.
    void Close();
    bool IsClosed() const { return m_closed; }

signals:
    // Another block (or none) is held now.
    void imageChanged();
    // The pixels of the same block changed.
    void pixelsChanged();
    void modifiedChanged(bool modified);
    void titleChanged();
    void saved(const QString& path);
    void closing();

private:
    ImageDocument(bool marksImageChanges, QWidget* layerOwner, LayerSetChangeCallback layerChanged,
                  const WindowOffers& offers, MeasurementContext* measurement);
    void SetFlags(std::uint32_t flags);

    bool m_marksImageChanges;
    const WindowOffers m_offers;
    bool m_closed = false;
    ViewImage m_image;
    ImageFileInfo m_fileInfo{};
    LayerSet m_layerSet;
    SerState m_serState;
    std::uint32_t m_flags = 0;
    QString m_path;
    QString m_title;
    unsigned m_untitledNumber = 0;
    bool m_hasFileExtension = false;
    bool m_namedByUser = false;
    bool m_isUrl = false;
    bool m_captured = false;
    int m_locked = 0;
    QDateTime m_createdAt = QDateTime::currentDateTime();
    int m_tftVariant = 0;
    QPoint m_imageOrigin;
    std::unique_ptr<UndoHistory> m_undo;
};
