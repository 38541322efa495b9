#pragma once
// The background jobs over several images: stitching image files, merging image
// files into one high-dynamic-range image, and stitching copies of open images.
// Each job is one reference-counted context, one worker thread that does the work
// through the image-processing library, and the progress dialog. The worker never
// touches a window: it posts its progress to the dialog and hands the finished
// context (one reference, carried by the message) to the main frame, whose
// handler shows the result and lets the reference go.

#include "core/ProcessContextBase.h"
#include "imaging/PackedDib.h"
#include "libs/ostimar/olvo.h"
#include "view/OpenImageRef.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CScopeView;
class QWidget;

// The ten stitch options in the order the context keeps them. Mode is always 0.
struct StitchOptions
{
    std::int32_t direction = 0;
    std::int32_t matchConfidence = 65;
    std::int32_t confidenceThreshold = 100;
    std::int32_t matchStrength = 25;
    std::int32_t blendStrength = 5;
    std::int32_t projection = 1;
    std::int32_t mode = 0;
    std::int32_t seamFinder = 2;
    std::int32_t exposureCompensation = 2;
    std::int32_t bundleAdjustment = 0;
};

class StitchContextBase : public ProcessContextBase
{
public:
    explicit StitchContextBase(const StitchOptions& options) : options(options) {}

    const StitchOptions options;

protected:
    ~StitchContextBase() override = default;
};

// Called on the worker thread before a loader opens file `index`; tests set one
// before the job starts, to see or steer the load.
using FileOpenHook = std::function<void(ProcessContextBase& context, int index)>;

// Images the image-file library opened, freed by it.
struct LibraryImageDeleter
{
    void operator()(PackedDib* dib) const;
};
using LibraryImage = std::unique_ptr<PackedDib, LibraryImageDeleter>;

class StitchFileContext : public StitchContextBase
{
public:
    StitchFileContext(const StitchOptions& options, QStringList paths)
        : StitchContextBase(options), paths(std::move(paths))
    {
    }

    // Opens every path that gives a 24-bit image of positive size, in order;
    // others are skipped silently.
    bool LoadImages();

    const QStringList paths;
    std::vector<LibraryImage> images;
    FileOpenHook beforeOpen;

protected:
    ~StitchFileContext() override = default;
};

class StitchImageContext : public StitchContextBase
{
public:
    // `images` are private copies the job owns, so that the views may change.
    StitchImageContext(const StitchOptions& options, std::vector<DibHandle> images, bool captured,
                       double resolution)
        : StitchContextBase(options), images(std::move(images)), captured(captured), resolution(resolution)
    {
    }

    const std::vector<DibHandle> images;
    const bool captured;      // every source view showed a captured image
    const double resolution;  // the sources' common resolution, 0 when they differ

protected:
    ~StitchImageContext() override = default;
};

class HdrFileContext : public ProcessContextBase
{
public:
    enum Error : std::int32_t { NoError = 0, NotColour = 1, SizeDiffers = 2 };

    explicit HdrFileContext(QStringList paths) : paths(std::move(paths)) {}

    // Opens the paths in order until one is not a 24-bit image of positive size
    // (error 1) or differs in size from the first (error 2), or the job is
    // cancelled; posts the progress before keeping each image. True after the
    // last path.
    bool LoadImages();

    const QStringList paths;
    std::vector<LibraryImage> images;
    std::int32_t error = NoError;
    FileOpenHook beforeOpen;

protected:
    ~HdrFileContext() override = default;
};

// The reference a result message carries to the main frame.
using JobContextRef = kelt_ref<ProcessContextBase>;

// Drops the reference a holder keeps (the context goes with the last one).
void ReleaseContextRef(JobContextRef& holder);

// The worker bodies. Each posts 101 to the progress window when it still exists,
// then the result message with the context to `mainFrame` in any case.
void StitchFilesThread(JobContextRef context, QObject* mainFrame);
void HdrFilesThread(JobContextRef context, QObject* mainFrame);
void StitchImagesThread(JobContextRef context, QObject* mainFrame);

// The image-processing library's stitching progress: `user` is the job context,
// which posts the percent to its progress window while that exists.
std::int32_t StitchProgressCallback(void* user, std::int32_t percent);

// What a stitch of open images works on: private copies of the refs' current
// images (refs without one are skipped), captured when every source view shows a
// captured image, and the sources' resolution when they all share it (else 0).
struct StitchImageSources
{
    std::vector<DibHandle> images;
    bool captured = false;
    double resolution = 0.0;
    bool complete = true; // false when a copy could not be made
};
StitchImageSources CopyStitchImageSources(const OpenImageRefs& refs);

// True when at least two of the views offer their image for a job: the first
// that offers one fixes the depth (8, 24 bits or deep RGB), the others must have
// it too.
bool TwoViewsOfOneDepth(const std::vector<CScopeView*>& views);

// What a command shows when the worker thread cannot be made.
enum class LaunchFailureBox { StitchFailed, None };

// The launch sequence of every multi-image job: the command's and the worker's
// references, the suspended worker, the progress dialog run modally (it resumes
// the worker and ends at 101 or on Cancel), then the dialog's and the command's
// references dropped; the worker's travels in the result message. False when the
// thread could not be made (the box `failure` names is shown).
using JobWorker = void (*)(JobContextRef context, QObject* mainFrame);
bool RunMultiImageJob(ProcessContextBase* context, JobWorker worker, QObject* mainFrame, QWidget* parent,
                      LaunchFailureBox failure);

// Test hook: the stitching call the workers make (the library's by default; null
// restores it).
using StitchCall = decltype(&olvo_stitch);
StitchCall SetStitchCallForTest(StitchCall call);
