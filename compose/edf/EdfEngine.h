#pragma once
// The workspace of one focus-stacking job: equally sized, padded 32-bit planes for
// the input images, the pyramids and the result (method 0 keeps its pyramids in
// 16-bit planes and its images packed, see PrepareLevels), and a small pool of
// workers that run the heavy loops in row slices. The job runners drive it: Setup,
// LoadImages or LoadFiles, (Align), PrepareLevels, one add per image, a finish step,
// StoreResult, and Release in every outcome.
//
// Plane ids: 0 to count - 1 the images, count a copy of the result, 512 the fused
// result, 515 and 517 to 523 the depth-map method, 524 and up working planes, 576
// and up method 0's 16-bit planes.

#include "compose/edf/EdfEvent.h"
#include "compose/edf/EdfJob.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

struct fftwf_plan_s;

// One level of the fusion pyramid: an even-sized plane whose inner area lies inside a
// frame of 2 values on each side.
struct EdfLevel
{
    int width = 0;
    int height = 0;
    int innerWidth = 0;    // computed inner columns; one fewer than width - 4 when odd
    int innerHeight = 0;
    std::size_t offset = 0;   // levels 1 and up: start inside a pyramid region
};

struct EdfLevelTable
{
    static constexpr int kMaxTop = 25;
    int top = 0;                   // L: the coarsest detail level
    std::size_t total = 0;         // T: values of levels 1 to L + 1 together
    std::array<EdfLevel, kMaxTop + 2> level{};   // 0 to L + 1
};

// What the sample planes of a pyramid step hold. Method 0's values fit 16 bits:
// colour levels and details within +-4080, grey levels within 255 and contrast
// energies (squared grey details) within 65025.
enum class EdfSamples : std::uint8_t
{
    Int32,
    Int16,    // colour levels and details
    UInt16,   // grey levels and contrast energies
};

// The argument record of one sliced step. A routine takes the rows k, k + n, ... of
// its range.
struct EdfTaskArgs
{
    int k = 0;
    int n = 1;
    int rows = 0;              // the range sliced
    int width = 0;             // row length of the planes read and written
    int width2 = 0;            // row length of a second level (the coarser one)
    int columns = 0;           // values per row where a step does not take whole rows
    int level = 0;
    int image = 0;
    int shift = 0;             // which byte of a pixel a channel step reads
    int gain1 = 0;
    int gain2 = 0;
    bool lastChannel = false;  // the maximum rule: this channel's step stores the new best energy
    bool takeAll = false;      // the maximum rule: this image's details are taken everywhere
    EdfSamples samples = EdfSamples::Int32;   // of in[0] and out[0] (the selection: of the details)
    const void* in[4] = {};
    void* out[4] = {};
    std::int64_t* wide[2] = {};
    void* context = nullptr;   // a step's own record (alignment, packed images, detail)
};

// How an engine runs where the rule would decide otherwise: tests steer the worker
// count and method 0's sample width with it.
struct EdfEngineOptions
{
    // Workers started for each job; -1 leaves the count to WorkerCount.
    int workers = -1;
    // Method 0 in 32-bit planes like the other methods, the reference its 16-bit
    // planes are compared with.
    bool wideSamples = false;
};

class EdfEngine
{
public:
    // Plane ids.
    static constexpr int kResultPlane = 512;
    static constexpr int kFirstWorkPlane = 524;
    static constexpr int kPlaneIds = 592;

    // Task codes of the sliced steps.
    enum Task : int
    {
        TaskQuit = 1,
        TaskRed = 2, TaskGreen = 3, TaskBlue = 4,
        // The Laplacian pyramid's (its reduction blurs, its detail replicates the coarser
        // level as it reads it); the expansion serves the collapse.
        TaskReduce = 6, TaskExpand = 7, TaskDetail = 8,
        TaskSelectLevel = 9, TaskSelectBase = 10,
        TaskWeighLevel = 11, TaskWeighBase = 12,
        TaskGrey = 13,
        TaskContrastReduce = 14, TaskContrastDetail = 16,
        // Depth map: the hole filling.
        TaskSeedFillGrid = 17, TaskMarkSeeded = 18, TaskSmoothFreeCells = 19, TaskStoreFilledDepth = 20,
        TaskRestrictGrid = 21, TaskProlongGrid = 22, TaskRelaxFreeCells = 23,
        // Alignment.
        TaskGridError = 24, TaskDiscError = 25, TaskAlignReduce = 26,
        TaskResampleShift = 27, TaskResampleRotation = 28, TaskRotate = 29,
        // Collapsing the pyramid in the finish steps.
        TaskSmooth = 30, TaskCollapseMaximum = 31, TaskCollapseWeighted = 32, TaskToPixels = 33,
    };

    EdfEngine() = default;
    explicit EdfEngine(EdfEngineOptions options) : m_options(options) {}
    ~EdfEngine() { Release(); }
    EdfEngine(const EdfEngine&) = delete;
    EdfEngine& operator=(const EdfEngine&) = delete;

    // The padded side for an image side: the smallest multiple of 4 from a + 4 on
    // whose odd part is 1, 3, 5, 7, 9, 15, 21, 25 or 27 (cheap transforms).
    static int PaddedSize(int a);
    // The pyramid levels of a padded plane.
    static EdfLevelTable MakeLevels(int paddedWidth, int paddedHeight);
    // 0, 2 or 4 workers for a job.
    static int WorkerCount(int paddedWidth, int paddedHeight, int count, int width, int height,
                           int processors);
    // How many workers run a step of `task` over `rows` rows when `workers` exist.
    static int SliceCount(int task, int rows, int workers);

    void Setup(bool method3, std::atomic<int>* runFlag, EdfCallback callback, std::uintptr_t user);
    bool LoadImages(const std::uint8_t* const* images, int count, int width, int height);
    bool LoadFiles(const char16_t* const* names, int count);

    // Alignment of the loaded images (kind 1 or 2).
    void Align(int kind, int maxAngle);
    // Its steps: colour gains toward the last image, then the searches and the
    // resampling into the last image's geometry.
    void EqualiseGains();
    void AlignShiftScale();
    void AlignRotation(int maxHundredths);
    // The rotation search's first angle step, in radians, for its limit in
    // hundredths of a degree.
    static double FirstAngleStep(int maxHundredths) { return maxHundredths * 7.284 / 36000.0; }
    // The shift-and-scale resampling's weights of the neighbours -1, 0, 1 and 2 of a
    // source point `fraction` / 2048 past neighbour 0 (cubic, summing to 2048).
    static std::array<int, 4> CubicWeights(int fraction);

    // Builds the level table and clears the accumulators of `method` (0 or 3: the
    // maximum rule, 1 the weighted one). False when a working plane cannot be had.
    // Method 0 packs the images to their 3 bytes a pixel, keeps its pyramids in
    // 16-bit planes and lets each image go once it is added: its workspace stays
    // under twice the stack's pixels.
    bool PrepareLevels(int method);
    void AddImageMaximum(int i);
    void AddImageWeighted(int i);
    // False when a plane of the collapse cannot be had.
    bool FinishMaximum(int brightness, int foreground, int background);
    void FinishWeighted(int brightness, int foreground, int background);
    // The depth-map method; false when it has reported its failure. A cleared run flag
    // ends it after the step in progress (true: the runner reports the cancel).
    bool FinishDepthMap(int depthLevels, int islands, int lowpass, int highpass, int contrast);
    // Whether a depth-map job with these values can run at all (lowpass divides, and
    // a depth names its image in 8 bits).
    static bool DepthMapAccepts(int count, int lowpass) { return lowpass > 0 && count <= 256; }

    // The depth-map steps (planes of the depth-map method). Those returning bool give
    // false when a plane or buffer cannot be had.
    static constexpr int kDepthPlane = 515;
    static constexpr int kTransformPlane = 517;   // 517 to 519
    static constexpr int kGainPlane = 523;
    static constexpr std::int32_t kUndecided = 0x10000;
    static constexpr std::int32_t kDecided = 0x20000;
    bool DecideDepth(int levels, int threshold);
    bool RemoveIslands(int islands);
    bool FillDepth();
    bool BuildLowpassKernel(int lowpass);
    bool BuildHighpassKernel(int highpass);
    bool LowpassDepth();
    bool AssembleFromDepth();
    bool KeepResult();
    bool SharpenResult();
    bool StretchContrast(int contrast);
    // The pair of in-place transforms of the padded size; false when they cannot be made.
    bool MakeDepthPlans();
    bool HasDepthPlans() const { return m_forwardPlan && m_backwardPlan; }
    // Floats per transform row: the plane's height padded for the half spectrum.
    int TransformRow() const { return 2 * (m_paddedHeight / 2 + 1); }

    // Mirrors the image area of a plane into its border again, marker 16 there.
    void MirrorBorder(std::int32_t* plane) const;

    // Writes the fused plane into bottom-up 24-bit rows of the image size.
    void StoreResult(std::uint8_t* rows) const;
    // Stops the workers and frees every plane; safe at any time.
    void Release();

    void Dispatch(int task, const EdfTaskArgs& args);
    bool Cancelled() const;

    // The plane with that id, allocated on first use as `span` planes in one block;
    // null when the store is full or the memory cannot be had.
    std::int32_t* Plane(int id, int span = 1);
    // The same for a block of `bytes`.
    void* Block(int id, std::size_t bytes);
    // Gives a plane or block back to the system once its step is over.
    void FreePlane(int id);
    // The most the store has held at once since Setup, in bytes.
    std::size_t PeakBytes() const { return m_peakBytes; }

    int PaddedWidth() const { return m_paddedWidth; }
    int PaddedHeight() const { return m_paddedHeight; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Border() const { return m_border; }
    int Count() const { return m_count; }
    int Workers() const { return int(m_workers.size()); }
    const EdfLevelTable& Levels() const { return m_levels; }
    // The first file's 40-byte header (file jobs).
    const std::uint8_t* ResultHeader() const { return m_header; }
    std::size_t PlaneValues() const { return m_planeValues; }

    // Status through the job's callback.
    void* Report(void* image, int width, int height, int status) const;

private:
    struct Worker
    {
        std::thread thread;
        EdfEvent start;
        EdfEvent done;
        EdfTaskArgs args;
    };

    // The plane ids of one maximum-rule fusion: 32-bit (methods 0 and 3) or 16-bit.
    struct MaximumPlanes
    {
        int channelBase, channelPyramid, greyBase, contrastPyramid;
        int bestBase, bestPyramid, energyBase, energyPyramid;
    };
    static const MaximumPlanes kWidePlanes;
    static const MaximumPlanes kNarrowPlanes;

    // Where an image being packed is held.
    static constexpr int kPackedCopyPlane = 590;

    bool SetupStore(int count, int width, int height);
    void MoveBlock(int from, int to);
    bool PackImages();
    bool WidenBest();
    template <typename T>
    T* As(int id) const { return static_cast<T*>(static_cast<void*>(m_planes[std::size_t(id)])); }
    bool TakeImage(int plane, const std::uint8_t* rows);
    void StartWorkers();
    void WorkerLoop(Worker* worker);
    void RunTask(int task, const EdfTaskArgs& args);
    static void RunAlignTask(int task, const EdfTaskArgs& args);
    static void RunDepthTask(int task, const EdfTaskArgs& args);

    // Depth-map internals (EdfDepthMap.cpp).
    bool DecideChannel(int channel, int n, int threshold, std::vector<std::int32_t>& copy);
    void VoteDepth();
    void GrowRegions(bool sameImage, std::vector<std::int32_t>& labels, std::vector<std::int32_t>& sizes,
                     std::vector<std::uint8_t>& visited);
    void FillCycle(std::int32_t* grid, std::uint8_t* mask, int w, int h, int depth, std::size_t freeOffset);
    void ApplyGain(int arrays);
    void ChannelsToArrays();
    void DestroyDepthPlans();


    // Pyramid building blocks (the pixel routines live in EdfPyramid.cpp).
    template <typename T>
    T* LevelOf(T* levelZero, T* pyramid, int k) const
    {
        return k == 0 ? levelZero : pyramid + m_levels.level[k].offset;
    }
    template <typename T>
    void BuildPyramid(int image, int levelZeroTask, const MaximumPlanes& ids);
    template <typename Detail, typename Energy>
    void AddImage(int i, const MaximumPlanes& ids);
    void CollapseStep(int a, std::int32_t* coarse, std::int32_t*& up);
    void WritePixels(std::int32_t* const levelZero[3], int brightness);

    bool m_method3 = false;
    fftwf_plan_s* m_forwardPlan = nullptr;
    fftwf_plan_s* m_backwardPlan = nullptr;
    int m_planWidth = 0;
    int m_planHeight = 0;
    const EdfEngineOptions m_options{};
    std::atomic<int>* m_runFlag = nullptr;
    EdfCallback m_callback = nullptr;
    std::uintptr_t m_user = 0;

    std::size_t m_planeValues = 0;   // values of one plane
    int m_blockLimit = 0;            // planes the store may hold
    int m_blocksUsed = 0;
    std::size_t m_bytesHeld = 0;
    std::size_t m_peakBytes = 0;
    bool m_narrow = false;           // method 0's 16-bit planes and packed images
    bool m_firstFillsBest = false;   // method 0: the first image's details are held everywhere
    std::vector<int> m_mirrorRow;    // packed images: per plane row, the image row it shows
    std::vector<int> m_mirrorByte;   // per plane column, the first byte of the pixel it shows

    int m_count = 0;
    int m_border = 0;
    EdfLevelTable m_levels;
    int m_paddedHeight = 0;
    int m_paddedWidth = 0;
    int m_height = 0;
    int m_width = 0;
    int m_foreground = 100;
    int m_brightness = 100;
    int m_background = 100;
    int m_task = 0;
    std::uint8_t m_header[40] = {};

    std::vector<std::unique_ptr<Worker>> m_workers;
    struct MappedBlock
    {
        void* data = nullptr;    // as mapped, 4096 spare bytes in front
        std::size_t bytes = 0;   // mapped
        int units = 0;           // planes counted against the limit
    };
    std::array<MappedBlock, kPlaneIds> m_blocks{};
    std::array<std::int32_t*, kPlaneIds> m_planes{};
};
