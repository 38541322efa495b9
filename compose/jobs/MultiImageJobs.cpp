/*
 * Runs the stitch and HDR jobs on worker threads and sends each outcome to the main frame.
 * RunMultiImageJob makes a suspended worker that holds its own context reference, then blocks in
 * the progress dialog. A file worker first loads its images, while the worker for open images
 * starts with copies made earlier; each calls the olvo library only with two or more images and
 * ends in Finish. With too few images no library call is made, yet the message still goes out, so
 * its handler must expect a context without a result.
 */
#include "compose/jobs/MultiImageJobs.h"

#include "dialogs/ProgressDlg.h"
#include "imaging/DibGeometry.h"
#include "libs/parlo/parlo.h"
#include "libs/tessaro/Tessaro.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ViewSources.h"

#include <atomic>
#include <optional>
#include <type_traits>

namespace {

// Atomic because a worker loads it on its own thread while SetStitchCallForTest may swap it from
// another.
std::atomic<StitchCall> g_stitchCall{&olvo_stitch};

// Opens one file with a cleared information record; null when it does not open.
LibraryImage OpenLibraryImage(const QString& path)
{
    ImageFileInfo info;
    ClearImageFileInfo(info);
    return LibraryImage(Tessaro_Open(path, &info));
}

// A negative height, which marks top-down rows in a DIB header, fails this test as well. The
// pointer must not be null.
bool IsColourImage(const PackedDib* dib)
{
    return dib->biBitCount == 24 && dib->biWidth > 0 && dib->biHeight > 0;
}

// The library reads the flag without a lock while the dialog writes it.
const volatile std::int32_t* CancelFlag(ProcessContextBase& context)
{
    // Stops the build where the atomic differs in size from the 32-bit word the library polls, or
    // would need a lock.
    static_assert(sizeof(std::atomic<int>) == sizeof(std::int32_t) && std::atomic<int>::is_always_lock_free);
    return reinterpret_cast<const volatile std::int32_t*>(&context.cancel);
}

DibHandle Stitch(StitchContextBase& context, std::vector<BITMAPINFOHEADER*>& images)
{
    const StitchOptions& o = context.options;
    StitchCall call = g_stitchCall.load();
    // The arguments follow the library's order, not that of StitchOptions: direction comes last of
    // the options, after the image count. All the fields are std::int32_t, so a swapped pair would
    // compile unnoticed.
    return DibHandle(call(o.projection, o.mode, o.seamFinder, o.exposureCompensation, o.bundleAdjustment,
                          o.matchConfidence, o.confidenceThreshold, o.blendStrength, o.matchStrength,
                          images.data(), std::int32_t(images.size()), o.direction, &StitchProgressCallback,
                          &context, CancelFlag(context)));
}

// The pointers are borrowed: the image vector must stay alive and unchanged until the library call
// returns.
template <class Images>
std::vector<BITMAPINFOHEADER*> Pointers(const Images& images)
{
    std::vector<BITMAPINFOHEADER*> pointers;
    for (const auto& image : images)
        pointers.push_back(image.get());
    return pointers;
}

// The end of every worker: 101 to the dialog while it exists, then the context to
// the main frame. When the main frame is gone the message's reference is dropped
// with it, so the context never outlives its job unreleased.
void Finish(JobContextRef context, UINT message, QObject* mainFrame)
{
    context->PostProgress(101);
    // Taken before the move, since the arguments of PostMessage are evaluated in no fixed order
    // and context could already be empty there.
    ProcessContextBase* raw = context.get();
    PostMessage(mainFrame, message, WPARAM(raw), 0, MakeBlock(std::move(context)));
}

} // namespace

void LibraryImageDeleter::operator()(PackedDib* dib) const { Tessaro_Free(dib); }

StitchCall SetStitchCallForTest(StitchCall call)
{
    // Returns the previous call, so that a test can put it back.
    return g_stitchCall.exchange(call ? call : &olvo_stitch);
}

bool StitchFileContext::LoadImages()
{
    for (int i = 0; i < paths.size(); ++i) {
        if (beforeOpen)
            beforeOpen(*this, i);
        LibraryImage image = OpenLibraryImage(paths[i]);
        if (image && IsColourImage(image.get()))
            images.push_back(std::move(image));
    }
    // True whatever was loaded; the worker goes by the number of images kept.
    return true;
}

bool HdrFileContext::LoadImages()
{
    const int n = int(paths.size());
    for (int i = 0; i < n; ++i) {
        // Cancelling leaves error at NoError, which sets it apart from the two failures below.
        if (cancel.load() != 0)
            return false;
        if (beforeOpen)
            beforeOpen(*this, i);
        LibraryImage image = OpenLibraryImage(paths[i]);
        // A file that does not open is passed over without an error, so two readable files out of
        // three still merge.
        if (!image)
            continue;
        if (!IsColourImage(image.get())) {
            error = NotColour;
            return false;
        }
        // The first image kept sets the size, which need not come from the first path.
        if (!images.empty()
            && (image->biWidth != images.front()->biWidth || image->biHeight != images.front()->biHeight)) {
            error = SizeDiffers;
            return false;
        }
        // With four paths this posts 0, 25, 50 and 75; the closing 101 comes from Finish.
        PostProgress(100 * i / n);
        images.push_back(std::move(image));
    }
    return true;
}

StitchImageSources CopyStitchImageSources(const OpenImageRefs& refs)
{
    StitchImageSources sources;
    bool captured = true;
    std::optional<double> resolution;
    bool sameResolution = true;
    for (const OpenImageRef& ref : refs) {
        const PackedDib* image = ref.imageSlot ? *ref.imageSlot : nullptr;
        if (!image)
            continue;
        DibHandle copy(DibDuplicate(image));
        if (!copy) {
            // The copies made so far go back too, with captured false and resolution 0, so the
            // caller must look at complete first.
            sources.complete = false;
            return sources;
        }
        sources.images.push_back(std::move(copy));
        captured = captured && ref.view && ref.view->Document()->IsCaptured();
        // Only refs with an image count. Resolutions are compared exactly: 0.5 and 0.5 give 0.5,
        // while 0.5 and 0.25 give 0.
        if (!resolution)
            resolution = ref.resolution;
        else if (*resolution != ref.resolution)
            sameResolution = false;
    }
    // captured starts out true, so without the second test an empty list would pass as captured.
    sources.captured = captured && !sources.images.empty();
    sources.resolution = sameResolution && resolution ? *resolution : 0.0;
    return sources;
}

bool TwoViewsOfOneDepth(const std::vector<CScopeView*>& views)
{
    // Shared by all the calls, so the first offer binds the later ones: depths 8, 24, 24 give
    // false, because 8 is fixed first.
    int bits = 0;
    int offered = 0;
    for (CScopeView* view : views) {
        OpenImageRef ref;
        if (view && GetImageSource(view, ref, bits) && ++offered >= 2)
            return true;
    }
    return false;
}

void ReleaseContextRef(JobContextRef& holder) { holder.reset(); }

std::int32_t StitchProgressCallback(void* user, std::int32_t percent)
{
    if (auto* context = static_cast<ProcessContextBase*>(user))
        context->PostProgress(percent);
    return 0;
}

void StitchFilesThread(JobContextRef context, QObject* mainFrame)
{
    // job refers into the context, so it must not be used once Finish has taken the reference.
    auto& job = dynamic_cast<StitchFileContext&>(*context);
    job.LoadImages();
    if (job.images.size() >= 2) {
        std::vector<BITMAPINFOHEADER*> images = Pointers(job.images);
        job.result = Stitch(job, images);
    }
    Finish(std::move(context), wm::StitchFilesResult, mainFrame);
}

void HdrFilesThread(JobContextRef context, QObject* mainFrame)
{
    auto& job = dynamic_cast<HdrFileContext&>(*context);
    // A failed load prevents the merge even when two images are already kept, as when the third
    // file differs in size.
    if (job.LoadImages() && job.images.size() >= 2) {
        std::vector<BITMAPINFOHEADER*> images = Pointers(job.images);
        job.result.reset(olvo_hdr(images.data(), std::int32_t(images.size())));
    }
    Finish(std::move(context), wm::HdrResult, mainFrame);
}

void StitchImagesThread(JobContextRef context, QObject* mainFrame)
{
    auto& job = dynamic_cast<StitchImageContext&>(*context);
    if (job.images.size() >= 2) {
        std::vector<BITMAPINFOHEADER*> images = Pointers(job.images);
        job.result = Stitch(job, images);
    }
    Finish(std::move(context), wm::StitchResult, mainFrame);
}

bool RunMultiImageJob(ProcessContextBase* context, JobWorker worker, QObject* mainFrame, QWidget* parent,
                      LaunchFailureBox failure)
{
    JobContextRef own(context);
    JobContextRef forWorker(context);
    // The closure owns a copy of the reference and moves it into the worker, so it can run only
    // once.
    const bool made = context->CreateWorkerSuspended([forWorker, worker, mainFrame]() mutable {
        worker(std::move(forWorker), mainFrame);
    });
    if (!made) {
        ReleaseContextRef(forWorker);
        if (failure == LaunchFailureBox::StitchFailed)
            AfxMessageBox(parlo_string(QStringLiteral("ids_stitchfail")), MB_OK | MB_ICONSTOP);
        return false;
    }
    // The thread holds its reference now; this copy goes.
    ReleaseContextRef(forWorker);
    {
        // The dialog gets a bare pointer; own keeps the context alive until the dialog is
        // destroyed, even if the worker has finished and its message was handled.
        CProgressDlg dialog(context, parent);
        dialog.DoModal();
    }
    return true;
}
