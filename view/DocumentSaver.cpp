/*
 * Saves a document's picture and measurements to its own file, to a chosen file or into a byte
 * record, all through SaveImageFile. Each way fills a local save record, attaches the measurement
 * block if the document carries measurements, writes, and then reads the result bits. Saves to the
 * user's files finish by telling the document, the recent files and the listeners, in that order;
 * the byte form goes through a temporary file and tells none of them. Outcomes that need the user,
 * such as NeedsSaveAs and Declined, return before anything is written.
 */
#include "view/DocumentSaver.h"

#include "core/AutoSavePath.h"
#include "core/BrandInfo.h"
#include "core/DbImage.h"
#include "core/ImageFormatRules.h"
#include "core/TextFormat.h"
#include "libs/tessaro/Tessaro.h"
#include "platform/FileNames.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "ui/Texts.h"
#include "view/ImageDocument.h"
#include "view/ImageSave.h"
#include "view/JpegBlockSegment.h"
#include "view/ViewEvents.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

void DocumentSaverAddToRecentFiles(const QString& path)
{
    emit ViewEvents::Instance().fileUsed(path);
}

// Writes the record's measurement block (none: removes it) into the JPEG file
// at `path` without touching its picture; false when that cannot be done, and
// the ordinary save then says what is wrong.
bool RewriteJpegBlockOf(const QString& path, const ImageFileInfo& record)
{
    // A path with no file yet or a block over the segment limit is turned down here, before the
    // file is touched.
    if (!QFileInfo(path).isFile() || record.ExtraSize > TESSARO_JPEG_MEASUREMENT_LIMIT)
        return false;
    const QByteArray block = record.ExtraSize != 0
                                 ? QByteArray(static_cast<const char*>(record.ExtraData), qsizetype(record.ExtraSize))
                                 : QByteArray();
    return RewriteJpegMeasurementBlock(path, block, nullptr);
}

// A save that compressed a JPEG file's picture again, which loses a little
// detail each time, says so: once a file a session, so a user who goes on saving
// the same picture is not told at every save.
void TellJpegCompressedAgain(const QString& path)
{
    // One set serves all documents for as long as the program runs. Absolute paths make a relative
    // and a full spelling of the same file count as one.
    static QSet<QString> told;
    const QString file = QFileInfo(path).absoluteFilePath();
    if (told.contains(file))
        return;
    // Entered before the box opens, so a further save while it is showing does not ask for a
    // second one.
    told.insert(file);
    AfxMessageBox(Text(u"ids_jpegagain").arg(file), MB_OK | MB_ICONINFORMATION);
}

// The path with its extension (after the last dot of the file name) replaced.
QString ReplaceExtension(const QString& path, const QString& extension)
{
    // Only a dot after the last slash counts: in "a.b/photo" the dot belongs to the folder, so the
    // extension is appended. The old dot is cut off with the old extension, so the new one must
    // bring its own.
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    return (dot > slash ? path.left(dot) : path) + extension;
}

// Either bit is enough: a save that stored only the measurements counts as stored.
bool Stored(int result) { return (result & (save_result::ImageBit | save_result::LayersBit)) != 0; }

} // namespace

// Shares ownership, so the document lives at least as long as the saver. It must not be null, as
// the methods dereference it unchecked.
DocumentSaver::DocumentSaver(std::shared_ptr<ImageDocument> document)
    : m_document(std::move(document))
{
}

DocumentSaver::Outcome DocumentSaver::Save()
{
    ImageDocument& document = *m_document;
    // A camera raw picture is not written back, and an empty document has nothing to write; both
    // report Saved so that the caller can carry on.
    if (document.FileInfo().format == TESSARO_FMT_CAMERA_RAW || !document.Image())
        return Outcome::Saved;
    const QString path = document.Path();
    if (path.isEmpty() || !document.HasFileExtension())
        return Outcome::NeedsSaveAs;
    LayerSet& layers = document.Layers();
    if (document.CarriesMeasurements() && LayerSetHasContent(&layers)) {
        const std::uint32_t size = LayerSetGetMsmSize(&layers);
        // Measurements that the file's format cannot hold at this size send the user to Save As,
        // instead of being lost in a save that looks successful.
        if (size != 0 && !CanEmbedMeasurements(path, size))
            return Outcome::NeedsSaveAs;
    }

    ImageFileInfo record = document.SaveRecord();
    // Declared after the record, so it is destroyed first, on every return path, while the record
    // still exists.
    const AttachedBlockGuard guard(record);
    record.TftCompress = document.TftVariant();
    record.TftCompressRatio = 100;
    record.saveFlag = 1;
    if (document.CarriesMeasurements()) {
        AttachMeasurementBlock(record, layers);
        // Without a measurement block, a captured picture of known resolution carries its
        // calibration instead.
        if (record.ExtraSize == 0 && document.IsCaptured() && record.resolution > 0)
            AttachCalibrationBlock(record, record.resolution);
    }
    // Only the measurements changed in a JPEG the window read: its segment is
    // replaced and the picture's bytes stay, instead of a lossy encoding again.
    if (!document.IsImageModified() && document.FileInfo().format == TESSARO_FMT_JPEG &&
        RewriteJpegBlockOf(path, record)) {
        // Reports only the layers bit, since the picture was not written. With no block attached,
        // the rewrite has removed the old one from the file.
        document.TakeSaveResult(save_result::LayersBit, true);
        DocumentSaverAddToRecentFiles(path);
        document.NotifySaved(path);
        return Outcome::Saved;
    }
    // The steps after the save use this variable and not path, so that they name the file as
    // SaveImageFile leaves it.
    QString written = path;
    const int result =
        SaveImageFile(document.Offers().saveTypes, written, document.Image(), &record, document.IsCaptured(), document.HasFileExtension(), false, false);
    // Leaves before the document takes the result, so a failed save changes none of its saved
    // marks here.
    if (!Stored(result))
        return Outcome::Failed;
    document.TakeSaveResult(result, true);
    DocumentSaverAddToRecentFiles(written);
    // All three must hold: the picture came from a JPEG, its pixels were written in this save, and
    // the file written is a JPEG. Saving it as another format, or storing only the layers, says
    // nothing.
    if (document.FileInfo().format == TESSARO_FMT_JPEG && (result & save_result::ImageBit) &&
        Tessaro_GetExtFmt(FileExtension(written)) == TESSARO_FMT_JPEG)
        TellJpegCompressedAgain(written);
    document.NotifySaved(written);
    return Outcome::Saved;
}

// An empty givenPath means the document's own path. From formatOptions only the format and its
// options are taken; the rest of the record comes from the document.
DocumentSaver::Outcome DocumentSaver::SaveTo(const QString& givenPath, const ImageFileInfo* formatOptions)
{
    ImageDocument& document = *m_document;
    if (!document.Image())
        return Outcome::NoImage;
    ImageFileInfo record = document.SaveRecord();
    const AttachedBlockGuard guard(record);
    if (formatOptions) {
        record.format = formatOptions->format;
        record.options = formatOptions->options;
    }
    // Clears an error text left by an earlier save, so that it is not mistaken for one of this
    // save.
    record.SetError(QString());
    record.TftCompressRatio = 100;
    record.TftCompress = document.TftVariant();
    record.fitsCompression = 0;
    record.fitsStretch = AppProfile().GetInt(QStringLiteral("Settings"), QStringLiteral("FitsStretch"), 1);
    // Unlike Save, this gives the calibration to any document of known resolution without layer
    // content, captured or not.
    if (document.CarriesMeasurements()) {
        if (LayerSetHasContent(&document.Layers()))
            AttachMeasurementBlock(record, document.Layers());
        else if (record.resolution > 0)
            AttachCalibrationBlock(record, record.resolution);
    }

    QString path = givenPath;
    if (path.isEmpty()) {
        path = document.Path();
        if (record.ExtraSize != 0) {
            // The extension is settled before the question, so the user is asked about the file
            // that would really be replaced.
            if (!CanEmbedMeasurements(path, record.ExtraSize))
                path = ReplaceExtension(path, GetDefaultSaveExtension(document.Offers().saveTypes, record.ExtraSize, false));
            if (QFileInfo::exists(path) &&
                AfxMessageBox(FillTextFields(Text(u"ids_savedlgreplace"), {path}), MB_YESNO | MB_ICONEXCLAMATION) !=
                    IDYES)
                return Outcome::Declined;
        }
    }
    const int result =
        SaveImageFile(document.Offers().saveTypes, path, document.Image(), &record, document.IsCaptured(), document.HasFileExtension(), false, false);
    // Passed on before the test below, so the document also learns of a failed result.
    document.TakeSaveResult(result, document.MarksImageChanges());
    const bool saved = Stored(result);
    // The document takes the new name only once the file is stored; after a failure it keeps the
    // old one.
    if (!givenPath.isEmpty() && saved)
        document.TakeFileName(givenPath);
    if (!saved)
        return Outcome::Failed;
    DocumentSaverAddToRecentFiles(path);
    document.NotifySaved(path);
    return Outcome::Saved;
}

// The document is not told of this save, so its modified state and name stay as they were.
DocumentSaver::Outcome DocumentSaver::SaveToBytes(DbImage& record)
{
    ImageDocument& document = *m_document;
    if (!document.Image())
        return Outcome::NoImage;
    ImageFileInfo info = document.SaveRecord();
    const AttachedBlockGuard guard(info);
    info.TftCompress = document.TftVariant();
    info.TftCompressRatio = 100;
    info.saveFlag = 1;
    QString path;
    if (!GetUniqueTempPath(path))
        return Outcome::NotStored;
    const QString own = document.Path();
    // The temporary file gets the document's own extension, so that the bytes are written under
    // the same file type.
    if (document.HasFileExtension() && !own.isEmpty()) {
        const QString extension = FileExtension(own);
        if (!extension.isEmpty())
            path += u'.' + extension;
    }
    if (document.CarriesMeasurements())
        AttachMeasurementBlock(info, document.Layers());
    const int result = SaveImageFile(document.Offers().saveTypes, path, document.Image(), &info, document.IsCaptured(), false, false, true);
    if (!Stored(result))
        return Outcome::NotStored;
    // The bytes must be read before the file is removed; the file goes even if reading failed, and
    // the return value still reports that.
    const bool loaded = LoadFileBytes(record, path);
    // Removed only after a successful save: a failed one may have left nothing.
    QFile::remove(path);
    // Stores the bare name: "pics/cell.tif" gives "cell.tif". Without a slash, lastIndexOf gives
    // -1 and the whole name is kept.
    if (document.HasFileExtension())
        record.fileName = own.mid(own.lastIndexOf(u'/') + 1);
    return loaded ? Outcome::Saved : Outcome::NotStored;
}
