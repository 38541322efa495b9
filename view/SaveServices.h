#pragma once
// What saving from the views needs of the parts above them: the FITS writers, the
// metadata switches, the quick-save folder and automatic names, opening a rendered
// image in a new window and, for live windows, grabbing frames and stills. The
// application fills these tables at start-up; an empty entry is a part that is not
// there yet, and the view behaves as documented beside each entry.

#include "imaging/PackedDib.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class CScopeFrame;
class CScopeView;
struct AutoSaveState;
struct ImageMetadata;

// The arguments both FITS writers take, in their order; WriteFitsImage has
// onePlaneIfGrey in addition. Texts are narrow and may be null.
using WriteFitsImageFn = int (*)(const QString& path, const PackedDib* image, bool writeMetadata, std::uint32_t gain,
                                 const char* cameraModel, float pixelWidth, float pixelHeight, std::int32_t binning,
                                 const char* observationDate, const char* fileDate, const char* objectName,
                                 const char* sensorTemperature, const char* sensorSetPoint, const char* imageType,
                                 int compression, int scaleTo16, std::int64_t timestamp, std::uint32_t sequence,
                                 bool onePlaneIfGrey, double exposure);
using WriteFitsMonoFn = int (*)(const QString& path, const PackedDib* image, bool writeMetadata, std::uint32_t gain,
                                const char* cameraModel, float pixelWidth, float pixelHeight, std::int32_t binning,
                                const char* observationDate, const char* fileDate, const char* objectName,
                                const char* sensorTemperature, const char* sensorSetPoint, const char* imageType,
                                int compression, int scaleTo16, std::int64_t timestamp, std::uint32_t sequence,
                                double exposure);

struct SaveServices
{
    // The FITS writers: 0 on success. Without them a FITS save fails.
    WriteFitsImageFn writeFitsImage = nullptr;
    WriteFitsMonoFn writeFitsMono = nullptr;
    // Whether a metadata field is switched on for saving; without it every field is.
    bool (*isMetadataFieldEnabled)(const QString& key) = nullptr;
    // The folder of (section, "Path"), made when missing with create; false when
    // none can be had. Without it no quick save has a folder.
    bool (*profileSaveFolder)(QString& folder, const QString& section, bool create) = nullptr;
    // The application's naming state for automatic names. Required for quick saves.
    AutoSaveState (*autoSaveState)() = nullptr;
    // Opens an image in a new image window, which takes it.
    bool (*openDibInImageWindow)(DibHandle image, double resolution, const ImageMetadata* metadata,
                                 bool captured) = nullptr;
    // The thumbnail strip refreshes the entry of a still-image view.
    void (*refreshThumbnail)(CScopeView* view) = nullptr;
    // Opens a capture in a new unsaved window with its measurement block and
    // metadata, at the magnification's resolution scaled by b / a and the zoom
    // given; it takes the image.
    void (*showCapturedImage)(DibHandle image, const QByteArray& measurements, const ImageMetadata* metadata, int a,
                              int b, int zoomDen, int zoomNum) = nullptr;
    // The text of a metadata field's definition; empty without one.
    QString (*metadataText)(const QString& key) = nullptr;
    // A metadata field's text as a number (latitude: the hemisphere letters N/S);
    // false when it holds none.
    bool (*metadataNumber)(const QString& key, bool latitude, double& value) = nullptr;
    // The astronomy edition's current target and the image type chosen in the main
    // toolbar.
    QString (*captureObjectName)() = nullptr;
    QString (*captureImageType)() = nullptr;
};
SaveServices& SaveServicesTable();

// The live window's part in saving (its frame grabbing and stills). Without an
// entry, a live view cannot snap and grabs nothing.
struct LiveSaveHooks
{
    // The live window can take a picture now.
    bool (*canSnap)(const CScopeFrame* frame) = nullptr;
    // The camera pane's capture format of the frame's camera: 0 RGB24, 1 RAW, 2 RGB48.
    int (*captureFormat)(const CScopeFrame* frame) = nullptr;
    // Snapshots go through the still road (the still path, or a network camera that
    // takes stills itself).
    bool (*usesStillRoad)(const CScopeFrame* frame) = nullptr;
    // Asks for a still; it is handled by purpose (1 Save As, 2 Quick Save, 3 external
    // program) when it arrives.
    void (*grabStill)(CScopeFrame* frame, int purpose) = nullptr;
    // Takes the current live frame as a new image window (purpose as grabStill's).
    void (*snapLiveFrame)(CScopeFrame* frame, int purpose) = nullptr;
    // The live frame (or the last still) in the capture format, with its capture
    // metadata; null when none can be had. The caller owns the image.
    PackedDib* (*grabLiveFrame)(CScopeFrame* frame, int format, bool still, ImageMetadata* metadata) = nullptr;
    // The live calibration (pixels per unit) of the live or still frame size.
    double (*liveResolution)(const CScopeFrame* frame, bool still) = nullptr;
    // The frame's transient status text after a quick save.
    void (*setQuickSaveStatus)(CScopeFrame* frame, const QString& path) = nullptr;
    // A raw frame saved as FITS through the FITS save dialog, proposing `path`.
    bool (*saveFitsWithDialog)(CScopeFrame* frame, const PackedDib* image, const ImageMetadata* metadata,
                               const QString& path) = nullptr;
};
LiveSaveHooks& LiveSaveHooksTable();
