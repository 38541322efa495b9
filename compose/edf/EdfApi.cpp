/*
 * Runs focus-stacking jobs one at a time on a dedicated thread and answers through the caller's
 * callback with progress, failures and results. A submit packs its arguments into an EdfJob, waits
 * for the previous job's done event, fills the shared slot and wakes the thread. The thread works
 * from its own copy of the slot: method 2 goes to the Fourier routine, other methods go through an
 * EdfEngine that loads, fuses and stores. Both sides share the run flag, where 0 asks a job to
 * stop at its next check. Start has to come before a submit, or the submit is refused.
 */
#include "compose/edf/EdfApi.h"

#include "compose/edf/EdfAlign.h"
#include "compose/edf/EdfEngine.h"
#include "compose/edf/EdfEvent.h"
#include "compose/edf/EdfFiles.h"
#include "libs/ostimar/olvo.h"

#include <fftw3.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// How much nicer than its usual self the job thread runs a job.
constexpr int kJobNiceness = 5;

void* Call(const EdfJob& job, void* image, int width, int height, int status)
{
    // The callback's return value matters for EDF_NEED_BLOCK, where it is the memory for the
    // result. Without a callback that request yields null, so a file job that gets so far ends as
    // out of memory.
    return job.callback ? job.callback(image, width, height, job.user, status) : nullptr;
}

void Fail(const EdfJob& job, int status, std::uintptr_t index = 0)
{
    // The image argument carries a plain number here, not an address: for open and size failures
    // it is the zero-based position of the file.
    Call(job, reinterpret_cast<void*>(index), 0, 0, status);
}

// The runner's steps after loading, common to images and files: optional alignment,
// one add per image, the finish step. False when the job has ended with a status.
bool Fuse(const EdfJob& job, EdfEngine& engine, int method)
{
    const int count = engine.Count();
    if (engine.Cancelled()) {
        Fail(job, EDF_ERR_CANCELLED);
        return false;
    }
    Call(job, nullptr, 0, 0, 20);
    int base = 20;
    // Kind 0 means no alignment; progress for the adding loop then starts from 20 instead of 30.
    const int kind = EdfAlignKindOf(job.mode);
    if (kind != 0) {
        engine.Align(kind, job.params.maxAngle());
        if (engine.Cancelled()) {
            Fail(job, EDF_ERR_CANCELLED);
            return false;
        }
        Call(job, nullptr, 0, 0, 30);
        base = 30;
    }
    if (!engine.PrepareLevels(method)) {
        Fail(job, EDF_ERR_MEMORY);
        return false;
    }
    for (int i = 0; i < count; ++i) {
        if (method == 1)
            engine.AddImageWeighted(i);
        else
            engine.AddImageMaximum(i);
        if (engine.Cancelled()) {
            Fail(job, EDF_ERR_CANCELLED);
            return false;
        }
        // i is the image just added, so the first report repeats the base and 95 is not reached.
        // With four images after alignment the reports are 30, 46, 62 and 78.
        Call(job, nullptr, 0, 0, base + (95 - base) * i / count);
    }
    const EdfParams& p = job.params;
    if (method == 1) {
        engine.FinishWeighted(p.brightness(), p.foreground(), p.background());
    } else if (method == 3) {
        // A false result sends no status from here, unlike the other finish steps; the engine has
        // held the callback itself since Setup.
        if (!engine.FinishDepthMap(p.depthLevels(), p.islands(), p.lowpass(), p.highpass(), p.contrast()))
            return false;
    } else if (!engine.FinishMaximum(p.brightness(), p.foreground(), p.background())) {
        Fail(job, EDF_ERR_MEMORY);
        return false;
    }
    if (engine.Cancelled()) {
        Fail(job, EDF_ERR_CANCELLED);
        return false;
    }
    return true;
}

// Method 2 lets the stack's most detailed image lead when asked to.
void ChooseReference(const EdfJob& job, const std::uint8_t** images, int count, int width, int height)
{
    if (job.params.autoReference() == 0)
        return;
    // An answer of 0, or one outside the stack, leaves the order alone. With five images and best
    // 3 the order becomes 3, 1, 2, 0, 4, and image 3 is the one the others are aligned to.
    const int best = olvo_entropy(images, count, width, height);
    if (best > 0 && best < count)
        std::swap(images[0], images[best]);
}

} // namespace

void EdfJobRunner::StackImages(const EdfJob& job)
{
    const int count = int(job.count);
    // A local array of pointers, so swapping the reference to the front leaves the job's own order
    // untouched. Its fixed size relies on the count limit checked in Admit.
    const std::uint8_t* images[EDF_MAX_IMAGES];
    for (int i = 0; i < count; ++i)
        images[i] = static_cast<const std::uint8_t*>(job.images[i]);
    const int method = EdfMethodOf(job.mode);
    if (method == 2) {
        ChooseReference(job, images, count, job.width, job.height);
        if (EdfAlignAndFilter(images, count, job.width, job.height, job.output, job.params, job.callback,
                              job.user, 100, m_runFlag))
            Call(job, job.output, job.width, job.height, EDF_DONE);
        return;
    }
    // Checked before the engine is set up, so a refused depth map costs no loading.
    if (method == 3 && !EdfEngine::DepthMapAccepts(count, job.params.lowpass()))
        return Fail(job, EDF_ERR_ALIGN);
    EdfEngine engine;
    engine.Setup(method == 3, &m_runFlag, job.callback, job.user);
    if (engine.LoadImages(images, count, job.width, job.height) && Fuse(job, engine, method)) {
        Call(job, nullptr, 0, 0, EDF_PROGRESS_END);
        engine.StoreResult(job.output);
        Call(job, job.output, job.width, job.height, EDF_DONE);
    }
    // Reached on success and on failure alike, after any EDF_DONE; the engine still holds its
    // memory while that callback runs.
    engine.Release();
}

// Method 2 on files: every file opened and checked, then fused into the block.
void EdfJobRunner::StackFilesFourier(const EdfJob& job)
{
    const int count = int(job.count);
    // Owns the opened files until the function returns, on early failures too; the pixels array
    // merely points into them.
    std::unique_ptr<EdfOpenedFile[]> files(new EdfOpenedFile[std::size_t(count)]);
    const std::uint8_t* pixels[EDF_MAX_IMAGES];
    int width = 0;
    int height = 0;
    for (int i = 0; i < count; ++i) {
        files[i].reset(EdfOpenFile(static_cast<const char16_t*>(job.images[i])));
        if (!files[i])
            return Fail(job, EDF_ERR_OPEN, std::uintptr_t(i));
        const PackedDib* dib = files[i].get();
        if (dib->biBitCount != 24)
            return Fail(job, EDF_ERR_DEPTH);
        // The first file sets the size that each later one must match.
        if (i == 0) {
            width = dib->biWidth;
            height = EdfHeightOf(dib);
        } else if (dib->biWidth != width || EdfHeightOf(dib) != height) {
            return Fail(job, EDF_ERR_SIZE, std::uintptr_t(i));
        }
        if (m_runFlag.load() == 0)
            return Fail(job, EDF_ERR_CANCELLED);
        // Loading takes the first 10 percent, which is why the fusion below gets a share of 90.
        // Three files report 3, 6 and 10.
        Call(job, nullptr, 0, 0, 10 * (i + 1) / count);
        pixels[i] = EdfPixelsOf(dib);
    }
    // The callback has to return room for a BITMAPINFOHEADER followed directly by the pixels of a
    // width by height image.
    auto* block = static_cast<std::uint8_t*>(Call(job, nullptr, width, height, EDF_NEED_BLOCK));
    if (!block)
        return Fail(job, EDF_ERR_MEMORY);
    std::memcpy(block, files[0].get(), sizeof(BITMAPINFOHEADER));
    // Done after every file has been checked, so the indices in failure reports follow the
    // caller's order. The header copied above comes from the first file whichever image leads.
    ChooseReference(job, pixels, count, width, height);
    if (EdfAlignAndFilter(pixels, count, width, height, block + sizeof(BITMAPINFOHEADER), job.params,
                          job.callback, job.user, 90, m_runFlag))
        Call(job, block, width, height, EDF_DONE);
}

void EdfJobRunner::StackFiles(const EdfJob& job)
{
    const int method = EdfMethodOf(job.mode);
    if (method == 2)
        return StackFilesFourier(job);
    if (method == 3 && !EdfEngine::DepthMapAccepts(int(job.count), job.params.lowpass()))
        return Fail(job, EDF_ERR_ALIGN);
    const char16_t* names[EDF_MAX_IMAGES];
    for (std::uint32_t i = 0; i < job.count; ++i)
        names[i] = static_cast<const char16_t*>(job.images[i]);
    EdfEngine engine;
    engine.Setup(method == 3, &m_runFlag, job.callback, job.user);
    if (engine.LoadFiles(names, int(job.count)) && Fuse(job, engine, method)) {
        Call(job, nullptr, 0, 0, EDF_PROGRESS_END);
        const int width = engine.Width();
        const int height = engine.Height();
        // The block is requested once fusing has succeeded, so a failed or cancelled job does not
        // ask the caller for memory.
        auto* block = static_cast<std::uint8_t*>(Call(job, nullptr, width, height, EDF_NEED_BLOCK));
        if (!block) {
            Fail(job, EDF_ERR_MEMORY);
        } else {
            std::memcpy(block, engine.ResultHeader(), sizeof(BITMAPINFOHEADER));
            engine.StoreResult(block + sizeof(BITMAPINFOHEADER));
            Call(job, block, width, height, EDF_DONE);
        }
    }
    engine.Release();
}

namespace {

// Runs a job a little below the usual priority. Raising it back may be refused to an
// unprivileged process; the thread then simply stays lower.
class LowerPriority
{
public:
    // Has to be constructed on the thread it slows down, since it takes the current thread's id.
    // On Linux the niceness set this way belongs to that one thread, not to the whole process.
    explicit LowerPriority(int usual) : m_tid(id_t(::gettid())), m_usual(usual)
    {
        ::setpriority(PRIO_PROCESS, m_tid, m_usual + kJobNiceness);
    }
    ~LowerPriority() { ::setpriority(PRIO_PROCESS, m_tid, m_usual); }
    // A copy's destructor would restore the usual niceness while the job is still running.
    LowerPriority(const LowerPriority&) = delete;
    LowerPriority& operator=(const LowerPriority&) = delete;

private:
    id_t m_tid;
    int m_usual;
};

} // namespace

// FFTW's threads are set up by the thread that makes every plan, before its first
// stack: FFTW is then opened by the first focus stack, not at start-up.
void EdfJobRunner::SetUpFftwThreads()
{
    if (std::exchange(m_fftwSetUp, true))
        return;
    // The count may be 0 when the system can't tell; FFTW then stays single-threaded, as with one
    // processor.
    const unsigned processors = std::thread::hardware_concurrency();
    if (processors >= 2 && fftwf_init_threads() != 0) {
        // Affects plans made from now on, so it has to precede the first plan.
        fftwf_plan_with_nthreads(int(processors));
        m_fftwThreads = true;
    }
}

void EdfJobRunner::JobThread()
{
    // Read once, before any job lowers it, so the reduction does not add up from job to job.
    const int usual = ::getpriority(PRIO_PROCESS, id_t(::gettid()));
    for (;;) {
        m_jobEvent.Wait();
        EdfJob job;
        {
            std::lock_guard lock(m_slotLock);
            job = m_slot;
        }
        // The done event is set on quitting too, as after any other job. An empty job skips the
        // work below and just signals done again.
        if (job.code == EDF_JOB_QUIT) {
            m_doneEvent.Set();
            return;
        }
        if (job.code == EDF_JOB_IMAGES || job.code == EDF_JOB_FILES) {
            SetUpFftwThreads();
            LowerPriority lower(usual);
            if (job.code == EDF_JOB_IMAGES)
                StackImages(job);
            else
                StackFiles(job);
        }
        // Cleared before done is signalled. In the other order a waiting submit could set the flag
        // to 1 for its job and have it cleared here, which would cancel that job at once.
        m_runFlag = 0;
        m_doneEvent.Set();
    }
}

// Stops the running job (if any) and posts a job of `code` once the engine is idle.
void EdfJobRunner::StopAndPost(int code)
{
    m_runFlag = 0;
    m_doneEvent.Wait();
    {
        std::lock_guard lock(m_slotLock);
        // Just the code changes; the other fields keep the last job's values, which the thread
        // doesn't read for empty and quit jobs.
        m_slot.code = code;
    }
    m_runFlag = 1;
    m_jobEvent.Set();
}

bool EdfJobRunner::Admit(std::uint32_t count, EdfCallback callback, std::uintptr_t user) const
{
    // The upper limit protects the fixed arrays of EDF_MAX_IMAGES entries in the job and the
    // stacking methods. Refusals are reported on the submitting thread, whereas a running job
    // calls back from the job thread.
    if (count < 1 || count > EDF_MAX_IMAGES) {
        if (callback)
            callback(nullptr, 0, 0, user, EDF_ERR_COUNT);
        return false;
    }
    if (!m_thread.joinable()) {
        if (callback)
            callback(nullptr, 0, 0, user, EDF_ERR_MEMORY);
        return false;
    }
    return true;
}

EdfJobRunner::EdfJobRunner()
{
    std::memset(static_cast<void*>(&m_slot), 0, sizeof m_slot);
    m_slot.code = EDF_JOB_EMPTY;
}

// A job thread still running is stopped as its owner goes, rather than ending the
// program with std::terminate.
EdfJobRunner::~EdfJobRunner()
{
    Shutdown();
}

void EdfJobRunner::Start()
{
    if (m_thread.joinable())
        return;
    std::memset(static_cast<void*>(&m_slot), 0, sizeof m_slot);
    m_slot.code = EDF_JOB_EMPTY;
    m_jobEvent.Reset(false);
    // Done starts out set because no job is running, so the first submit does not block.
    m_doneEvent.Reset(true);
    m_runFlag = 0;
    try {
        m_thread = std::thread([this] { JobThread(); });
    } catch (const std::system_error&) {
        // Without a job thread every submit is answered at once.
    }
}

void EdfJobRunner::Shutdown()
{
    if (m_thread.joinable()) {
        StopAndPost(EDF_JOB_QUIT);
        m_thread.join();
    }
    // The job thread is gone by now, so these flags have no other user and no plan is executing
    // when FFTW is cleaned up. Clearing the flag lets a later Start set the threads up again.
    m_fftwSetUp = false;
    if (m_fftwThreads) {
        fftwf_cleanup_threads();
        m_fftwThreads = false;
    }
}

void EdfJobRunner::Cancel()
{
    if (!m_thread.joinable())
        return;
    // Blocks until the running job has noticed the cleared flag and ended. The empty job then sets
    // the done event again, which the second round waits on before posting its own.
    StopAndPost(EDF_JOB_EMPTY);
    StopAndPost(EDF_JOB_EMPTY);
}

void EdfJobRunner::PostJob(const EdfJob& job)
{
    if (!m_thread.joinable()) {
        if (job.callback)
            job.callback(nullptr, 0, 0, job.user, EDF_ERR_MEMORY);
        return;
    }
    // Blocks the submitter while an earlier job runs; the slot is not overwritten before that job
    // is done.
    m_doneEvent.Wait();
    {
        std::lock_guard lock(m_slotLock);
        m_slot = job;
    }
    // Set before the thread is woken, or the job could read 0 at its first check and take itself
    // for cancelled.
    m_runFlag = 1;
    m_jobEvent.Set();
}

void EdfJobRunner::SubmitImages(const std::uint8_t* const* images, std::uint32_t count, std::int32_t width,
                     std::int32_t height, std::uint32_t mode, const EdfParams* params,
                     std::uint8_t* output, EdfCallback callback, std::uintptr_t user)
{
    if (!Admit(count, callback, user))
        return;
    if (!images || !output) {
        if (callback)
            callback(nullptr, 0, 0, user, EDF_ERR_MEMORY);
        return;
    }
    EdfJob job{};
    job.code = EDF_JOB_IMAGES;
    job.user = user;
    job.width = width;
    job.height = height;
    job.mode = mode;
    if (params)
        job.params = *params;
    job.callback = callback;
    // Copies the pointers, not the pixels: the caller may drop the array after this call, but the
    // images and the output must stay valid until the job ends.
    for (std::uint32_t i = 0; i < count; ++i)
        job.images[i] = images[i];
    job.output = output;
    job.count = count;
    PostJob(job);
}

void EdfJobRunner::SubmitFiles(const char16_t* const* files, std::uint32_t count, std::uint32_t mode,
                    const EdfParams* params, EdfCallback callback, std::uintptr_t user)
{
    if (!Admit(count, callback, user))
        return;
    if (!files) {
        if (callback)
            callback(nullptr, 0, 0, user, EDF_ERR_OPEN);
        return;
    }
    EdfJob job{};
    job.code = EDF_JOB_FILES;
    job.user = user;
    job.mode = mode;
    if (params)
        job.params = *params;
    job.callback = callback;
    // The names are kept as pointers as well and read later on the job thread, so the strings must
    // outlive the job.
    for (std::uint32_t i = 0; i < count; ++i)
        job.images[i] = files[i];
    job.count = count;
    PostJob(job);
}
