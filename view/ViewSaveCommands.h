#pragma once
// The save and export commands of an image or live window: File > Save, Save As
// and Quick Save, the close question, the database insert, Merge to Image and the
// rendering of the picture with its overlays for export. The document writes
// itself (view/DocumentSaver.h); the dialogs and message boxes these commands
// need stay here. The view owns one and the commands register on it.

#include "imaging/PackedDib.h"
#include "view/DocumentSaver.h"
#include "view/ExportRender.h"
#include "view/ViewCollaborator.h"

#include <QString>

#include <cstdint>
#include <optional>

class ImageDocument;
class QDateTime;
struct DbImage;
struct ImageMetadata;

class ViewSaveCommands : private ViewCollaborator
{
public:
    // Registers File > Save, Save As, Quick Save and Layer > Merge to Image on the
    // view.
    explicit ViewSaveCommands(CScopeView& view);

    // File > Save: false only when a save failed or was cancelled.
    bool Save();
    // File > Save As of the view's own image: true when saved.
    bool SaveAs();
    // Save As of an image that is not the view's (a grabbed live frame).
    bool SaveAsInteractive(PackedDib* image, bool fitsOnePlane, bool still, const ImageMetadata* metadata,
                           double resolution);
    // Grabs the live frame (or the last still) and saves it through the save dialog.
    bool SaveLiveFrameAs(bool still);
    // The Quick Save command, and whether it is possible now.
    void QuickSave();
    bool CanQuickSave() const;
    // Writes an image under an automatic name in the quick-save folder; true when
    // written, with the path in `outPath` when given. `time` names it (null: now).
    bool QuickSaveImage(PackedDib* image, const ImageMetadata* metadata, bool captured, QString* outPath,
                        bool still, const QDateTime* time, double resolution);
    bool QuickSaveLiveFrame(QString* outPath, bool still);
    // The close check: false when the user cancelled or a save failed. While a
    // group of windows closes, the answer given once for the group decides instead
    // of a question of the window's own.
    bool PromptSaveChanges();
    // The group's answer (save_prompt, dialogs/PromptSaveDlg.h) for the close
    // that follows; the closing loop sets it back to none once the window was
    // asked.
    void SetGroupAnswer(std::int32_t answer) { m_groupAnswer = answer; }

    // The image with its measurement block as the bytes of a file (a quiet save to
    // a temporary file, removed once read); Saved when `record` holds them. A live
    // window has no image of its own to store (NoImage).
    DocumentSaver::Outcome SaveToDatabase(DbImage& record);
    // View > Database > Insert: stores the image as a new database record.
    void OnDatabaseInsert();
    bool CanInsertIntoDatabase() const;

    // The label font of an export of `image`: the export options dialog asks for
    // it when the settings say so and the layers hold objects, else the font last
    // chosen. Empty when the user cancelled.
    std::optional<ExportOptions> AskExportOptions(const PackedDib* image);
    // `image` (the document's or a live frame) with the document's overlays burnt
    // in, as a new 24-bit image; null when none. Asks nothing.
    DibHandle RenderForExport(const PackedDib* image, const ExportOptions& options);
    // The window's image (or a fresh live frame) rendered for export, with its
    // resolution, metadata and capture flag. Without `options` the command asks
    // for them first; null when there is no picture or the user cancelled.
    DibHandle GetExportImage(double* resolution, const ExportOptions* options, ImageMetadata* metadata,
                             bool* captured);
    // The image with the manual count marks burnt in, after the export dialog of
    // the manual count; null when cancelled.
    DibHandle ExportManualCount(bool* captured, ImageMetadata* metadata);
    // Layer > Merge to Image.
    void OnMergeToImage();

private:
    void Register();
    ImageDocument& Document() const;
    // What Save, Save As and Quick Save do and allow for the document's image (the
    // picture decides whether they apply: view/ViewPicture.h).
    bool CanSaveDocument() const;
    bool CanQuickSaveDocument() const;
    void QuickSaveDocument();
    // The image could not be turned into the bytes a database record stores.
    void ShowNotStored() const;
    // Brings the view's window to the front of its MDI area (before the close question).
    void ActivateFrame();

    std::int32_t m_groupAnswer = 0; // save_prompt::None: the window asks for itself
};
