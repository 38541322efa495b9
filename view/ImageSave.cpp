/*
 * Writes an image to disk and returns what was stored. SaveImageFile sends FITS names to the FITS
 * writer and other names to the image-file library, after settling the extension and whether the
 * format can hold the measurement block in ExtraData and ExtraSize. The attach functions fill
 * those two fields before a save with a std::malloc block, and an AttachedBlockGuard in the
 * caller's scope frees it afterwards. A failed write shows its message box here, before the result
 * goes back.
 */
#include "view/ImageSave.h"

#include "core/AutoSavePath.h"
#include "core/BrandInfo.h"
#include "core/ImageFormatRules.h"
#include "measure/objects/LayerSet.h"
#include "core/TextFormat.h"
#include "dialogs/SftDlg.h"
#include "imagefiles/MetadataDefs.h"
#include "imagefiles/fits/FitsWriter.h"
#include "libs/tessaro/ImageFileInfo.h"
#include "libs/tessaro/ImageMetadata.h"
#include "libs/tessaro/Tessaro.h"
#include "platform/FileNames.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "ui/MetadataConversion.h"
#include "ui/Texts.h"
#include "view/SaveServices.h"

#include <QApplication>
#include <QCursor>

#include <cfloat>
#include <cstdlib>
#include <cstring>

namespace {

const QString kImageSaveSettings = QStringLiteral("Settings");

// Holds the wait cursor while it lives.
class WaitCursor
{
public:
    explicit WaitCursor(bool on) : m_on(on)
    {
        if (m_on)
            QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor()
    {
        if (m_on)
            QApplication::restoreOverrideCursor();
    }
    // Qt keeps override cursors on a stack, so a copy would restore once too often.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_on;
};

void ShowSaveFailure(const QString& path, bool quiet, const QString& libraryText = QString())
{
    // The quiet text does not name the path; the library's own words, if there are some, follow on
    // a new line.
    QString text = quiet ? Text(u"ids_savefilefail3") : FillTextFields(Text(u"ids_savefilefail2"), {path});
    if (!libraryText.isEmpty())
        text += QStringLiteral("\r\n") + libraryText;
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

// The automatic extension without its dot: the application's, else the stored one.
QString AutoSaveExtension(const SaveTypes& types)
{
    const SaveServices& services = SaveServicesTable();
    if (services.autoSaveState)
        return services.autoSaveState().extension;
    return AppProfile().GetString(QStringLiteral("titleext"), QStringLiteral("ext"),
                                  types.autoSaveType);
}

int SaveFits(const QString& path, const PackedDib* image, const ImageFileInfo& info, bool captured, bool onePlane)
{
    ImageMetadata meta;
    ClearImageMetadata(meta);
    FileInfoToMetadataWithFits(&meta, &info);
    // Testing both parts for at least 1 also keeps the division away from zero: 1 and 50 give
    // 0.02, and an image that was not captured gets 0.
    const double exposure = captured && meta.exposureNumerator >= 1 && meta.exposureDenominator >= 1
        ? double(meta.exposureNumerator) / double(meta.exposureDenominator)
        : 0.0;
    FitsWriteOptions options = CaptureFitsOptions(meta, info.fitsCompression, info.fitsStretch, exposure);
    options.onePlaneIfGrey = info.monoSwitch != 0;
    return onePlane ? WriteFitsMono(path, image, options) : WriteFitsImage(path, image, options);
}

} // namespace

bool SaveShowsWaitCursor(int width, int height)
{
    // Widening before the product avoids int overflow, and the absolute value covers the negative
    // height of a top-down bitmap. An image of 2560 x 2048 has exactly 5242880 pixels and does not
    // pass.
    return std::abs(std::int64_t(width) * std::int64_t(height)) > kWaitCursorPixels;
}

int SaveWithImageFileLibrary(const QString& path, const PackedDib* image, ImageFileInfo* info, bool waitCursor)
{
    if (!image)
        return 0;
    // The cursor needs a name: it must live until the library's save below has returned.
    const WaitCursor cursor(waitCursor && SaveShowsWaitCursor(image->biWidth, image->biHeight));
    // These edits are made in the caller's record, so a dropped time stamp or mono switch stays
    // dropped after the save.
    if (info) {
        if ((info->timeStamp1 || info->timeStamp2) && !IsMetadataFieldEnabled(QStringLiteral("timestamp"))) {
            info->timeStamp1 = 0;
            info->timeStamp2 = 0;
        }
        if (AppProfile().GetInt(kImageSaveSettings, QStringLiteral("CaptureMono"), 1) == 0)
            info->monoSwitch = 0;
    }
    return Tessaro_Save(path, image, info);
}

void FillPaletteColourCount(PackedDib* image)
{
    if (!image || image->biClrUsed != 0)
        return;
    switch (image->biBitCount) {
    case 1: image->biClrUsed = 2; break;
    case 4: image->biClrUsed = 16; break;
    case 8: image->biClrUsed = 256; break;
    default: break;
    }
}

bool IsFitsSaveName(const QString& path, bool telescopeFiles)
{
    return PathMatchSpecNoCase(path, telescopeFiles ? QStringLiteral("*.fit;*.fits") : QStringLiteral("*.fits"));
}

int SaveImageFile(const SaveTypes& types, QString& path, PackedDib* image, ImageFileInfo* info, bool captured,
                  bool keepName, bool fitsOnePlane, bool quiet)
{
    using namespace save_result;
    FillPaletteColourCount(image);

    // This road returns before the extension and block steps, so a FITS save neither gets an added
    // extension nor warns about measurements. The record is dereferenced here and must not be
    // null.
    if (IsFitsSaveName(path, types.telescopeFiles)) {
        // The FITS writers report success as 0, the library as non-zero.
        if (SaveFits(path, image, *info, captured, fitsOnePlane) == 0)
            return ImageOnly;
        ShowSaveFailure(path, quiet);
        return save_result::Failed;
    }

    // The extension must be in place before the format check below, which judges by the name.
    // Being a reference, the path also carries the new name back to the caller.
    if (quiet && !keepName && FileExtension(path).isEmpty())
        path += SaveExtensionForMeasurements(types, AutoSaveExtension(types), info->ExtraSize);

    if (info->ExtraSize != 0) {
        if (FormatCanEmbedMeasurements(path, info->ExtraSize)) {
            if (SaveWithImageFileLibrary(path, image, info, true))
                return ImageAndLayers;
            ShowSaveFailure(path, quiet, info->Error());
            return save_result::Failed;
        }
        // Any answer but these two, like a setting of 0, goes on to the plain save, whose
        // ImageOnly tells the caller that the block was not stored.
        if (AppProfile().GetInt(kImageSaveSettings, QStringLiteral("RemindSaveNotSft"), 1) != 0) {
            CSftDlg warning(info->ExtraSize, QApplication::activeWindow());
            const int answer = warning.DoModal();
            if (answer == CSftDlg::kReselect)
                return Reselect;
            if (answer == CSftDlg::kCancel)
                return Stopped;
        }
    }

    if (SaveWithImageFileLibrary(path, image, info, true))
        return ImageOnly;
    ShowSaveFailure(path, quiet, info->Error());
    return save_result::Failed;
}

bool LayerSetHasContent(const LayerSet* set)
{
    return set && (LayerSetLayerCount(set) > 0 || set->resolution > DBL_EPSILON);
}

HeapBlock BuildLayerBlob(double resolution)
{
    HeapBlock blob;
    // Written as a negated comparison so that a NaN resolution is turned away as well.
    if (!(resolution > DBL_EPSILON))
        return blob;
    LayerSet temporary;
    LayerSetSetResolution(&temporary, resolution);
    const std::uint32_t size = LayerSetGetMsmSize(&temporary);
    if (size == 0)
        return blob;
    void* data = std::malloc(size);
    if (!data)
        return blob;
    if (!LayerSetWriteMsm(&temporary, data)) {
        std::free(data);
        return blob;
    }
    // Filled only after the write has succeeded, so each earlier return hands back null and 0.
    blob.data = data;
    blob.size = size;
    return blob;
}

void AttachMeasurementBlock(ImageFileInfo& info, const LayerSet& set)
{
    // Cleared first so that every early return leaves an empty block. The old pointer is
    // overwritten, not freed: a block the record already owns must be released before the call.
    info.ExtraData = nullptr;
    info.ExtraSize = 0;
    if (!LayerSetHasContent(&set))
        return;
    const std::uint32_t size = LayerSetGetMsmSize(&set);
    if (size == 0)
        return;
    void* data = std::malloc(size);
    if (!data || !LayerSetWriteMsm(&set, data)) {
        // Freeing null does nothing, so one branch serves both a failed allocation and a failed
        // write.
        std::free(data);
        return;
    }
    info.ExtraData = data;
    info.ExtraSize = size;
}

void AttachCaptureMeasurementBlock(ImageFileInfo& info, const LayerSet& set, bool forCapture)
{
    if (forCapture && AppProfile().GetInt(kImageSaveSettings, QStringLiteral("CaptureWithMeasurement"), 1) != 1) {
        info.ExtraData = nullptr;
        info.ExtraSize = 0;
        return;
    }
    AttachMeasurementBlock(info, set);
}

void AttachCalibrationBlock(ImageFileInfo& info, double resolution)
{
    // HeapBlock has no destructor; copying its pointer passes the ownership to the record.
    const HeapBlock blob = BuildLayerBlob(resolution);
    info.ExtraData = blob.data;
    info.ExtraSize = blob.size;
}

AttachedBlockGuard::~AttachedBlockGuard()
{
    // The guard holds a reference, so the record must outlive it.
    m_info.FreeExtra();
    m_info.ExtraSize = 0;
}

SaveServices& SaveServicesTable()
{
    // Created on the first call and shared by all callers, who can set its entries through the
    // reference.
    static SaveServices services;
    return services;
}
