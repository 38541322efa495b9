#pragma once
// Writes an image document to a file: its record with the document's measurement
// block (or its calibration alone) through the one save road of view/ImageSave.h,
// then the modified flags and the name that follow a save. No dialog: a caller
// that has to ask for a name (Save As) does so itself.

#include <QString>

#include <memory>

class ImageDocument;
struct DbImage;
struct ImageFileInfo;

class DocumentSaver
{
public:
    // The saver holds the document for as long as it writes.
    explicit DocumentSaver(std::shared_ptr<ImageDocument> document);

    // What a save came to: saved, or refused and why. Only NotStored is left for
    // the caller to tell the user; the other refusals were seen already (the save
    // road's message, the user's own answer) or have nothing to tell.
    enum class Outcome
    {
        Saved,        // written (Save: or nothing to write: no image, a camera RAW file)
        NeedsSaveAs,  // Save: no file of its own, or its format cannot keep the measurements
        Failed,       // not written; the save road said why
        NoImage,      // SaveTo, SaveToBytes: the document holds no image
        Declined,     // SaveTo: the user kept the file that is there
        NotStored,    // SaveToBytes: no bytes (the quiet save or the read-back failed)
    };
    // File > Save to the document's own file. A JPEG file whose picture did not
    // change gets only its measurement segment replaced.
    Outcome Save();
    // The batch save: to `path` (empty: the document's own file, with the
    // extension a measurement block needs) with the format and options of
    // `formatOptions` when given. A document without a file takes `path` as its
    // name. Saved when something was written.
    Outcome SaveTo(const QString& path, const ImageFileInfo* formatOptions);
    // The image with its measurement block as the bytes of a file (a quiet save to
    // a temporary file, removed once read); Saved when `record` holds them.
    Outcome SaveToBytes(DbImage& record);

private:
    std::shared_ptr<ImageDocument> m_document;
};
