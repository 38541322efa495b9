// The automatic count as the counting dialog runs it, on a 20-megapixel 24-bit
// picture of about 10,000 objects of one colour on a textured background: one RGB
// category with the default settings (filled objects, ids inverted into the
// image), timed from the posted recount to the filled result list in an offscreen
// image view of the real main window. The labels and the list fill are also timed
// on their own. Beside it, in the same run and on the same pixels, the OpenCV
// chain that delivers the same: inRange on the same levels, the outer outlines
// (findContours), holes filled (fillPoly), connectedComponentsWithStats with
// 8-connectivity for pixel counts and centres, the mean grey level of each object,
// its area and perimeter with the program's default smallest area, the kept
// objects painted and their numbers drawn with putText. The objects of both sides
// are compared pair by pair.
//
//   cmake --build build --target bench_counting
//   taskset -c 0-3 build/bin/bench_counting [rounds [scale]]
//
// It times the counts a user waits for: the first count of a newly opened picture
// (which also starts the view's segmentation: the library's set-up and the undo
// copy of the image) and a recount after the category changed. A recount of an
// unchanged category is answered from what the engine kept; it is printed apart,
// named so. The rounds (default 3) alternate between OpenCV and the program, both
// with the cores of the affinity mask; figures are medians, best rounds beside
// them. Both sides allocate large blocks anew in every count, so the bench runs
// with huge pages for both (see UseHugePages). Goal: at most 1.0 times the OpenCV
// chain.
//
// The bench stops with a message, and prints no ratio, when the program counted
// nothing (as when its processing module is missing), when the two sides count
// different numbers of objects, or when a pair differs beyond kTolerance.

#include "bench/BenchFigures.h"
#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "counting/auto/CountAutoDlg.h"
#include "view/counting/CountResultList.h"
#include "imaging/FilterSupport.h"
#include "libs/ostimar/olvo.h"
#include "libs/parlo/parlo.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/UndoHistory.h"
#include "view/UndoList.h"
#include "view/ViewCounting.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <sched.h>

namespace {

// The full size; a scale below 1 (the second argument) shrinks the picture and
// the number of discs with its area, for a quick check that the bench works.
int kWidth = 5472;
int kHeight = 3648;
// Discs placed; overlapping ones merge, leaving about 10,000 objects.
int kDiscs = 12500;

// The category's levels: the objects' red, never the background's.
constexpr int kRedMin = 150, kRedMax = 255, kGreenMin = 0, kGreenMax = 90, kBlueMin = 0, kBlueMax = 90;

// Discs of radii 3 to 12 in one colour on a grey background with a gradient and
// noise (BGR, as OpenCV keeps it).
cv::Mat MakePicture()
{
    cv::Mat picture(kHeight, kWidth, CV_8UC3);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = picture.ptr<cv::Vec3b>(y);
        for (int x = 0; x < kWidth; ++x) {
            const auto v = std::uint8_t(30 + (x + y) * 40 / (kWidth + kHeight));
            row[x] = {v, v, v};
        }
    }
    cv::Mat noise(picture.size(), CV_8UC3);
    cv::randu(noise, 0, 24);
    picture += noise;
    std::mt19937 random(7);
    for (int i = 0; i < kDiscs; ++i)
        cv::circle(picture, {int(random() % kWidth), int(random() % kHeight)}, 3 + int(random() % 10),
                   cv::Scalar(40, 40, 200), cv::FILLED, cv::LINE_8);
    return picture;
}

double Milliseconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

using imaging_detail::AllowedCores;

double Best(int repeats, const std::function<double()>& run)
{
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < repeats; ++i)
        best = std::min(best, run());
    return best;
}

// One object as either side measures it: the centre of its pixels (picture rows),
// the area and perimeter of its outer outline, and the mean of (30 R + 59 G +
// 11 B) / 100 over its pixels.
struct Measured
{
    double x = 0, y = 0, area = 0, perimeter = 0, mean = 0;
};

// The OpenCV chain that delivers what the program's count delivers: the category's
// pixels (inRange), each object's outer outline (findContours), its holes filled
// (fillPoly), the objects labelled with their pixel counts and centres
// (connectedComponentsWithStats), the mean grey level of each from the labels in
// one pass over the picture, the area and perimeter of each outline with the same
// smallest area as the program's default, the kept objects painted filled and
// their numbers drawn at their centres. Returns the kept objects.
std::vector<Measured> OpenCvCount(const cv::Mat& picture, cv::Mat& canvas, double smallestArea)
{
    cv::Mat mask, labels, stats, centroids;
    cv::inRange(picture, cv::Scalar(kBlueMin, kGreenMin, kRedMin), cv::Scalar(kBlueMax, kGreenMax, kRedMax), mask);
    std::vector<std::vector<cv::Point>> outlines;
    cv::findContours(mask, outlines, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    // fillPoly: drawContours given thousands of outlines at once takes seconds.
    cv::fillPoly(mask, outlines, cv::Scalar(255), cv::LINE_8);
    const int n = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);

    // Grey sums per label, a band of rows per thread.
    std::mutex merge;
    std::vector<std::int64_t> grey(std::size_t(n), 0);
    cv::parallel_for_(cv::Range(0, picture.rows), [&](const cv::Range& rows) {
        std::vector<std::int64_t> sums(std::size_t(n), 0);
        for (int y = rows.start; y < rows.end; ++y) {
            const int* l = labels.ptr<int>(y);
            const std::uint8_t* p = picture.ptr<std::uint8_t>(y);
            for (int x = 0; x < picture.cols; ++x, p += 3)
                if (l[x])
                    sums[std::size_t(l[x])] += 30 * p[2] + 59 * p[1] + 11 * p[0];
        }
        std::lock_guard lock(merge);
        for (int i = 1; i < n; ++i)
            grey[std::size_t(i)] += sums[std::size_t(i)];
    });

    std::vector<Measured> kept;
    std::vector<std::vector<cv::Point>> keptOutlines;
    for (std::vector<cv::Point>& outline : outlines) {
        const double area = cv::contourArea(outline);
        if (area < smallestArea)
            continue;
        const int label = labels.at<int>(outline.front());
        Measured m;
        m.x = centroids.at<double>(label, 0);
        m.y = centroids.at<double>(label, 1);
        m.area = area;
        m.perimeter = cv::arcLength(outline, true);
        m.mean = double(grey[std::size_t(label)]) / (100.0 * stats.at<int>(label, cv::CC_STAT_AREA));
        kept.push_back(m);
        keptOutlines.push_back(std::move(outline));
    }
    cv::fillPoly(canvas, keptOutlines, cv::Scalar(0, 0, 255), cv::LINE_8);
    for (std::size_t i = 0; i < kept.size(); ++i)
        cv::putText(canvas, std::to_string(i + 1), {int(kept[i].x), int(kept[i].y)}, cv::FONT_HERSHEY_SIMPLEX, 0.4,
                    cv::Scalar(0, 255, 0), 1, cv::LINE_8);
    return kept;
}

// The two sides' objects paired in the order of their centres (top to bottom,
// then left to right): the largest differences of the pairs.
struct Difference
{
    std::size_t pairs = 0;
    double centre = 0, area = 0, perimeter = 0, mean = 0;
};

// The largest differences of a pair that still make the same object: the
// program's centre is a float (a few thousandths of a pixel at 5,000), the rest
// are the same sums in another order.
constexpr Difference kTolerance{0, 0.01, 0.01, 0.01, 0.01};

Difference Compare(std::vector<Measured> a, std::vector<Measured> b)
{
    const auto byCentre = [](const Measured& p, const Measured& q) { return p.y != q.y ? p.y < q.y : p.x < q.x; };
    std::sort(a.begin(), a.end(), byCentre);
    std::sort(b.begin(), b.end(), byCentre);
    Difference d;
    d.pairs = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < d.pairs; ++i) {
        d.centre = std::max(d.centre, std::hypot(a[i].x - b[i].x, a[i].y - b[i].y));
        d.area = std::max(d.area, std::abs(a[i].area - b[i].area));
        d.perimeter = std::max(d.perimeter, std::abs(a[i].perimeter - b[i].perimeter));
        d.mean = std::max(d.mean, std::abs(a[i].mean - b[i].mean));
    }
    return d;
}

} // namespace

int main(int argc, char** argv)
{
    UseHugePages(argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    if (const double scale = argc > 2 ? std::atof(argv[2]) : 1.0; scale > 0 && scale < 1) {
        kWidth = std::max(64, int(kWidth * scale) / 4 * 4);
        kHeight = std::max(64, int(kHeight * scale));
        kDiscs = std::max(1, int(kDiscs * scale * scale));
    }

    // A private home, so the run neither reads nor changes the user's settings.
    QTemporaryDir home(QDir::tempPath() + "/norvane-bench-XXXXXX");
    if (!home.isValid())
        return 2;
    for (const char* sub : {"config", "data", "cache", "runtime"})
        QDir().mkpath(home.path() + '/' + sub);
    QFile::setPermissions(home.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home.path() + "/runtime").toUtf8());
    qputenv("NORVANE_SYSTEM_STORE", (home.path() + "/config/system.reg").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    CScopeApp app(argc, argv);
    parlo_init(QStringLiteral(NORVANE_BENCH_PARLO_DIR), "en");

    std::printf("Making a %d x %d picture of %d discs...\n", kWidth, kHeight, kDiscs);
    const cv::Mat picture = MakePicture();
    const QString path = home.path() + "/objects.png";
    if (!cv::imwrite(path.toStdString(), picture))
        BenchFail("could not write %s", qPrintable(path));

    // The plain chain on the pixels of the file, with the cores the program may use.
    const int cores = AllowedCores();
    cv::setNumThreads(cores);
    const cv::Mat pixels = cv::imread(path.toStdString(), cv::IMREAD_COLOR);
    const double smallestArea = CountExtra().minArea;
    std::vector<Measured> plain;
    const auto openCvRound = [&] {
        cv::Mat canvas = pixels.clone();
        return Milliseconds([&] { plain = OpenCvCount(pixels, canvas, smallestArea); });
    };

    // The program: its main window, the picture opened as the user opens it, the
    // counting dialog on its view with one RGB category.
    InstallUndoCallbacks();
    app.LendCountDialogs({&CCountAutoDlg::OpenForView, nullptr});
    const CameraSdks noSdks; // the counting needs no camera
    auto mainFrame = std::make_unique<CMainFrame>(noSdks, Edition::Ordinary, app.Settings());
    app.SetMainWindow(mainFrame.get());
    if (!mainFrame->LoadFrame(128))
        BenchFail("the main window did not load");
    mainFrame->resize(1600, 1000);
    mainFrame->show();

    // A view of a copy of the picture (a new file each time, so that the program
    // opens a new document) with its counting dialog and the category.
    int copies = 0;
    const auto openView = [&](CScopeView*& view, CCountAutoDlg*& dialog) {
        const QString copy = home.path() + QStringLiteral("/objects-%1.png").arg(++copies);
        if (!QFile::copy(path, copy))
            return false;
        CScopeFrame* frame = theApp.OpenDocumentFile(copy);
        QCoreApplication::processEvents();
        view = frame ? frame->View() : nullptr;
        if (!view)
            return false;
        view->RunCommand(ID_PROCESS_COUNT_AUTO);
        QCoreApplication::processEvents();
        dialog = dynamic_cast<CCountAutoDlg*>(view->Dialogs().autoCount);
        if (!dialog)
            return false;
        CountCategory category = NewCountCategory(AppProfile());
        category.name = QStringLiteral("Discs");
        category.param.enable = 1;
        category.param.method = 0;
        category.param.range = {kRedMin, kRedMax, kGreenMin, kGreenMax, kBlueMin, kBlueMax};
        view->Counting().Categories() = {category};
        return true;
    };
    // From the posted recount to the filled list.
    const auto recount = [](CCountAutoDlg* dialog) {
        return Milliseconds([&] {
            QMetaObject::invokeMethod(dialog, &CCountAutoDlg::OnRecount, Qt::QueuedConnection);
            QCoreApplication::sendPostedEvents(dialog);
        });
    };

    // Rounds alternate: OpenCV; the first count on a newly opened picture; a recount
    // of that view after its category's lower red level changed (every recount then
    // has new levels, so nothing is taken from the last count).
    std::vector<double> openCvTimes, firstTimes, changedTimes;
    CScopeView* view = nullptr;
    CCountAutoDlg* dialog = nullptr;
    for (int round = 0; round < repeats; ++round) {
        openCvTimes.push_back(openCvRound());
        if (!openView(view, dialog))
            BenchFail("the picture's view or its counting dialog did not open");
        firstTimes.push_back(recount(dialog));
        view->Counting().Categories()[0].param.range.rmin = kRedMin + 1 + round % 2;
        changedTimes.push_back(recount(dialog));
        view->Counting().Categories()[0].param.range.rmin = kRedMin;
        recount(dialog);
    }
    // The same category again: the engine answers from what it kept.
    const double cached = Best(repeats, [&] { return recount(dialog); });
    const double labels = Best(repeats, [&] { return Milliseconds([&] { view->Counting().DrawLabels(); }); });
    const double list = Best(repeats, [&] {
        return Milliseconds([&] {
            if (ICountResultList* results = CountResultList())
                results->LoadResults();
        });
    });
    // The program's objects of the same category as OpenCV's, as it delivers them.
    CountObject* objects = nullptr;
    const int counted = std::max(0, olvo_segm_result(view->Counting().SegmHandle(), nullptr, &objects));
    std::vector<Measured> program;
    for (int i = 0; i < counted; ++i) {
        const CountObject& o = objects[i];
        program.push_back({o.labelX, double(kHeight - 1) - o.labelY, o.area, o.perimeter, o.meanIntensity});
    }
    std::free(objects);
    const Difference difference = Compare(program, plain);
    if (counted == 0)
        BenchFail("the program counted no objects (is its image-processing module beside the bench?)");
    if (std::size_t(counted) != plain.size())
        BenchFail("the program counted %d objects, OpenCV %zu", counted, plain.size());
    if (difference.centre > kTolerance.centre || difference.area > kTolerance.area ||
        difference.perimeter > kTolerance.perimeter || difference.mean > kTolerance.mean)
        BenchFail("the objects differ: centre %.3g px, area %.3g px, perimeter %.3g px, mean grey %.3g levels "
                  "(tolerance %.3g each)",
                  difference.centre, difference.area, difference.perimeter, difference.mean, kTolerance.centre);

    const double opencv = Median(openCvTimes);
    std::printf("\n%d cores (affinity mask), median of %d alternating rounds (best in brackets), load average %.1f,\n"
                "allocation: %s\n",
                cores, repeats, LoadAverage(), AllocationNote());
    std::printf("%-52s %10s %9s\n", "", "ms", "/ OpenCV");
    const auto row = [&](const char* name, const std::vector<double>& times) {
        const double median = Median(times), best = *std::min_element(times.begin(), times.end());
        std::printf("%-52s %10.1f %9.2f  (%.1f, %.2f)\n", name, median, median / opencv, best,
                    best / *std::min_element(openCvTimes.begin(), openCvTimes.end()));
    };
    row("program: first count of a new picture", firstTimes);
    row("program: recount after a changed category", changedTimes);
    std::printf("%-52s %10.1f %9s\n", "  cached: recount of an unchanged category", cached, "");
    std::printf("%-52s %10.1f\n", "  labels into the image alone", labels);
    std::printf("%-52s %10.1f\n", "  result list fill alone", list);
    row("OpenCV: threshold, outlines, holes, labels, means", openCvTimes);
    std::printf("\nobjects: program %d, OpenCV %zu; over the %zu pairs in the order of their centres the largest\n"
                "differences are: centre %.3g px, area %.3g px, perimeter %.3g px, mean grey %.3g levels (the same objects,\n"
                "within the tolerance checked). The program also fills the result list.\n"
                "Goal: the first count and the recount at most 1.0 x OpenCV.\n",
                counted, plain.size(), difference.pairs, difference.centre, difference.area, difference.perimeter,
                difference.mean);

    dialog->close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
