#pragma once
// What reading an image for an image window gives back: the image with its file
// record, the measurement block stored with it, the open SER file of a SER movie,
// or why there is no image. Plain data: the window decides what to show and say.

#include "imaging/PackedDib.h"
#include "libs/tessaro/ImageFileInfo.h"
#include "view/ViewServices.h"

#include <QByteArray>
#include <QString>

// The reader that produced the image; the window treats each one a little
// differently (the SER seek slider, the ".tft" variant and calibration rules).
enum class ImageSource
{
    Library,   // the image-file library, from a file or downloaded bytes
    Ser,       // the first frame of a SER movie (astronomy edition)
    Fits,      // the FITS reader (astronomy edition)
    Tft,       // the program's own ".tft" file (ordinary edition)
};

// Why a load gave no image.
enum class LoadFailure
{
    None,
    LibraryRefused,        // the image-file library could not open it; reason: the library's text
    NoData,                // there were no bytes to read (an empty download)
    DownloadFailed,        // the transfer failed; reason: the transfer's own text
    DownloadCancelled,     // the user cancelled the transfer
    SerUnopenable,         // the SER file cannot be opened (or there is no SER reader)
    SerDamaged,            // the SER header is not one
    SerUnsupportedFormat,  // the SER file's colour format is not read
    SerFrameUnreadable,    // the header reads, its first frame does not
    TftRefused,            // the ".tft" reader's refusal; reason: its text, empty for a silent one
};

struct ImageLoadError
{
    LoadFailure failure = LoadFailure::None;
    QString reason;

    explicit operator bool() const { return failure != LoadFailure::None; }
};

// The measurement block behind the image of a ".tft" file, or the block the
// library found embedded in a file.
enum class MeasurementBlockState
{
    Absent,    // none, or one that ended unreadably where silence is the rule
    Read,      // the block is in `measurements`, unchecked beyond its framing
    Damaged,   // one should be there but is missing, cut short or misframed
};

struct LoadedImage
{
    DibHandle image;              // null exactly when `error` says why
    ImageSource source = ImageSource::Library;
    ImageLoadError error;
    // Cleared, or as the library filled it; never with a block attached (the
    // block is in `measurements`).
    ImageFileInfo fileInfo{};
    QByteArray measurements;
    MeasurementBlockState measurementState = MeasurementBlockState::Absent;
    int tftVariant = -1;          // 0 plain bitmap, 1 bzip2, 2 JPEG; -1 for other sources
    SerState ser;                 // the open movie of a SER load
};
