#pragma once
// The one road by which an image window writes an image: the FITS writer or the
// image-file library, the image's measurement block put into the file when the
// format can carry it, and a result that tells what was stored. Also the blocks
// that saves attach to a file record, and their release.

#include "core/SaveTypes.h"
#include "imaging/PackedDib.h"

#include <QString>

#include <cstdint>

struct ImageFileInfo;
struct LayerSet;

// Bits and values of SaveImageFile's result.
namespace save_result {
constexpr int Failed = 0;          // nothing written; a message box was shown
constexpr int LayersBit = 0x1;     // the measurement block was stored
constexpr int ImageBit = 0x2;      // the image was stored
constexpr int ImageOnly = 2;
constexpr int ImageAndLayers = 3;
constexpr int Reselect = 4;        // the user asked for another format
constexpr int Stopped = 8;         // the user stopped; nothing was written
} // namespace save_result

// The pixel count above which a save may show the wait cursor.
inline constexpr std::int64_t kWaitCursorPixels = 5242880;

// Writes the image with the image-file library. With `waitCursor`, an image of more
// than kWaitCursorPixels pixels shows the wait cursor meanwhile. The record's time
// stamp is dropped when the "timestamp" metadata field is off, and its grey-as-mono
// option when ("Settings", "CaptureMono") is 0. The library's result: non-zero on
// success; 0 for a null image.
int SaveWithImageFileLibrary(const QString& path, const PackedDib* image, ImageFileInfo* info, bool waitCursor);

// Whether SaveWithImageFileLibrary shows the wait cursor for an image of that size.
bool SaveShowsWaitCursor(int width, int height);

// Sets the colour count of a palette image whose header leaves it 0: 2, 16 or 256
// for 1, 4 or 8 bits.
void FillPaletteColourCount(PackedDib* image);

// Whether a name goes to the FITS writer: "*.fits" always, "*.fit" too where FITS
// is one of the program's own files.
bool IsFitsSaveName(const QString& path, bool telescopeFiles);

// Saves an image under `path` (which may get an extension) with its record. The
// record's block (ExtraData, ExtraSize) is stored when the format can carry it;
// otherwise the user is warned unless ("Settings", "RemindSaveNotSft") is 0.
// `captured` hands the capture origin to the FITS writer, `keepName` forbids an
// added extension, `fitsOnePlane` asks the FITS writer for one plane and `quiet`
// chooses the short failure message; `types` decide the FITS names and the added
// extension. Returns a save_result value. The caller keeps the record and its
// block.
int SaveImageFile(const SaveTypes& types, QString& path, PackedDib* image, ImageFileInfo* info, bool captured,
                  bool keepName, bool fitsOnePlane, bool quiet);

// The measurement block of a set that has no layers, only the resolution, in a
// block of the program's heap (std::malloc; the record frees it with FreeExtra).
// Nothing (null, 0) for a resolution not above DBL_EPSILON.
struct HeapBlock
{
    void* data = nullptr;
    std::uint32_t size = 0;
};
HeapBlock BuildLayerBlob(double resolution);

// True when the set has a layer or a calibration (a pixel size above DBL_EPSILON).
bool LayerSetHasContent(const LayerSet* set);

// The set's measurement block into the record (ExtraData and ExtraSize) when the
// set has a layer or a calibration; ExtraSize 0 otherwise. For the images of a
// window that measures.
void AttachMeasurementBlock(ImageFileInfo& info, const LayerSet& set);
// The same; for a capture only while ("Settings", "CaptureWithMeasurement") is 1.
void AttachCaptureMeasurementBlock(ImageFileInfo& info, const LayerSet& set, bool forCapture);
// A calibration-only block into the record (nothing for an uncalibrated one).
void AttachCalibrationBlock(ImageFileInfo& info, double resolution);

// Frees the block attached to a record for a save when it goes out of scope, on
// every road out of the save.
class AttachedBlockGuard
{
public:
    explicit AttachedBlockGuard(ImageFileInfo& info) : m_info(info) {}
    ~AttachedBlockGuard();
    AttachedBlockGuard(const AttachedBlockGuard&) = delete;
    AttachedBlockGuard& operator=(const AttachedBlockGuard&) = delete;

private:
    ImageFileInfo& m_info;
};
