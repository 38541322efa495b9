// The automatic count as the counting dialog runs it, on a 20-megapixel 24-bit
// picture of about 10,000 objects of one colour on a textured background: one RGB
// category with the default settings (filled objects, ids inverted into the
// image), timed from the posted recount to the filled result list in an offscreen
// image view of the real main window. The labels and the list fill are also timed
// on their own. Beside it, in the same run and on the same pixels, the plain
// OpenCV chain: inRange on the same levels, connectedComponentsWithStats with
// 8-connectivity, and each component's number drawn at its centroid with putText.
//
//   cmake --build build --target bench_counting && build/bin/bench_counting [repeats]
//
// Each figure is the best of the repeats (default 3). The first recount of a
// view also starts its segmentation (the library's set-up and the undo copy of
// the image); it is reported apart as "first". Goal: the recount at most 1.5 times
// the OpenCV chain.

#include "app/MainFrame.h"
#include "app/ProcessState.h"
#include "app/ScopeApp.h"
#include "app/StartupSettings.h"
#include "counting/auto/CountAutoDlg.h"
#include "counting/view/CountResultList.h"
#include "libs/parlo/parlo.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/UndoHistory.h"
#include "view/UndoList.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr int kWidth = 5472;
constexpr int kHeight = 3648;
// Discs placed; overlapping ones merge, leaving about 10,000 objects.
constexpr int kDiscs = 12500;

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

double Best(int repeats, const std::function<double()>& run)
{
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < repeats; ++i)
        best = std::min(best, run());
    return best;
}

// The plain chain; returns the number of components (background excluded).
int OpenCvCount(const cv::Mat& picture, cv::Mat& canvas)
{
    cv::Mat mask, labels, stats, centroids;
    cv::inRange(picture, cv::Scalar(kBlueMin, kGreenMin, kRedMin), cv::Scalar(kBlueMax, kGreenMax, kRedMax), mask);
    const int n = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
    for (int i = 1; i < n; ++i)
        cv::putText(canvas, std::to_string(i), {int(centroids.at<double>(i, 0)), int(centroids.at<double>(i, 1))},
                    cv::FONT_HERSHEY_SIMPLEX, 0.4, cv::Scalar(0, 255, 0), 1, cv::LINE_8);
    return n - 1;
}

} // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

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
        return 3;

    // The plain chain on the pixels of the file.
    const cv::Mat pixels = cv::imread(path.toStdString(), cv::IMREAD_COLOR);
    int components = 0;
    const double opencv = Best(repeats, [&] {
        cv::Mat canvas = pixels.clone();
        return Milliseconds([&] { components = OpenCvCount(pixels, canvas); });
    });

    // The program: its main window, the picture opened as the user opens it, the
    // counting dialog on its view with one RGB category.
    g_countGlobals = new CountGlobals();
    InitUndoHistories();
    InstallUndoCallbacks();
    auto mainFrame = std::make_unique<CMainFrame>();
    g_pMainFrame = mainFrame.get();
    if (!mainFrame->LoadFrame(128))
        return 4;
    mainFrame->resize(1600, 1000);
    mainFrame->show();
    SetCountDialogs({&CCountAutoDlg::OpenForView, nullptr});
    CScopeFrame* frame = theApp.OpenDocumentFile(path);
    QCoreApplication::processEvents();
    CScopeView* view = frame ? frame->View() : nullptr;
    if (!view)
        return 5;
    view->RunCommand(ID_PROCESS_COUNT_AUTO);
    QCoreApplication::processEvents();
    auto* dialog = dynamic_cast<CCountAutoDlg*>(view->Dialogs().autoCount);
    if (!dialog)
        return 6;
    CountCategory category = NewCountCategory(AppProfile());
    category.name = QStringLiteral("Discs");
    category.param.enable = 1;
    category.param.method = 0;
    category.param.range = {kRedMin, kRedMax, kGreenMin, kGreenMax, kBlueMin, kBlueMax};
    view->CountCategories() = {category};

    // From the posted recount to the filled list.
    const auto recount = [&] {
        return Milliseconds([&] {
            QMetaObject::invokeMethod(dialog, &CCountAutoDlg::OnRecount, Qt::QueuedConnection);
            QCoreApplication::sendPostedEvents(dialog);
        });
    };
    const double first = recount();
    const double ours = Best(repeats, recount);
    const double labels = Best(repeats, [&] { return Milliseconds([&] { view->DrawCountLabels(); }); });
    const double list = Best(repeats, [&] {
        return Milliseconds([&] {
            if (ICountResultList* results = CountResultList())
                results->LoadResults();
        });
    });
    CountObject* objects = nullptr;
    const int counted = olvo_segm_result(view->SegmHandle(), nullptr, &objects);
    std::free(objects);

    std::printf("\n%-44s %10s\n", "", "ms");
    std::printf("%-44s %10.1f  (%d objects)\n", "program: posted recount to filled list", ours, counted);
    std::printf("%-44s %10.1f\n", "  first recount (starts the segmentation)", first);
    std::printf("%-44s %10.1f\n", "  labels into the image alone", labels);
    std::printf("%-44s %10.1f\n", "  result list fill alone", list);
    std::printf("%-44s %10.1f  (%d components)\n", "OpenCV: inRange, components, putText", opencv, components);
    std::printf("\nratio program / OpenCV: %.2f (goal at most 1.5)\n", ours / opencv);

    dialog->close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
