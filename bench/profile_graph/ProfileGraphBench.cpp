// The line profile graph at its largest: 524288 samples of four series drawn into a
// 1200 x 600 packed image (axes, ticks, grid, statistics line and four curves), and
// the statistics of the four series, beside OpenCV on the same data in one run:
// cv::polylines of the same four mapped curves on an image of the same size, and
// cv::minMaxLoc with cv::meanStdDev for the statistics.
//
//   cmake --build build --target profile_graph && build/bin/profile_graph [repeats]
//
// Both get every sample; the graph cuts each pixel column's run of points to the four
// that draw the same pixels. Every figure is the best of the repeats, in
// milliseconds, on one thread. The bench stops with a message when our graph draws
// nothing or the two sides' statistics differ (the extremes exactly, the mean and
// deviation by more than 1e-6 of the value). The curves are not compared pixel by
// pixel: ours draws only the points that reach new pixels, with its own axes.

#include "bench/BenchFigures.h"
#include "imageui/dialogs/Graph.h"
#include "imageui/dialogs/GraphScale.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr int kCount = 524288;
constexpr int kWidth = 1200;
constexpr int kHeight = 600;

double Best(int repeats, const std::function<void()>& action)
{
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        action();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    cv::setNumThreads(1);

    // A 16-bit line through a noisy, slowly varying picture.
    std::vector<int> series[4];
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, 400.0);
    for (auto& s : series)
        s.resize(kCount);
    for (int i = 0; i < kCount; ++i) {
        const double base = 30000 + 20000 * std::sin(i / 9000.0);
        for (int c = 0; c < 3; ++c)
            series[c][i] = std::clamp(int(base * (0.7 + 0.15 * c) + noise(random)), 0, 65535);
        series[3][i] = SampleLuma(series[0][i], series[1][i], series[2][i]);
    }

    auto* graph = new CGraphImpl(true);
    graph->resize(kWidth, kHeight);
    QWidget host;
    QWidget* placeholder = new QWidget(&host);
    placeholder->setGeometry(0, 0, kWidth, kHeight);
    graph->Attach(placeholder);
    graph->SetData(series[0].data(), series[1].data(), series[2].data(), series[3].data(), kCount, 65535);

    bool drawn = true;
    const double oursDraw = Best(repeats, [&] {
        DibHandle image(graph->RenderToDib());
        drawn = drawn && image;
    });
    if (!drawn)
        BenchFail("our graph drew no image");
    const double oursStats = Best(repeats, [&] {
        for (const auto& s : series)
            (void)ComputeSeriesStats(s.data(), kCount);
    });

    // The same curves mapped as the graph maps them, drawn by OpenCV.
    const GraphRect plot = graph->PlotRect();
    std::vector<std::vector<cv::Point>> curves(4);
    for (int c = 0; c < 4; ++c) {
        curves[c].reserve(kCount);
        for (int i = 0; i < kCount; ++i)
            curves[c].emplace_back(plot.left + int(std::int64_t(plot.Width()) * i / kCount),
                                   plot.bottom - int(std::int64_t(plot.Height()) * series[c][i] / 65535));
    }
    const cv::Scalar colors[4] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {0, 0, 0}};
    const double cvDraw = Best(repeats, [&] {
        cv::Mat image(kHeight, kWidth, CV_8UC3, cv::Scalar(255, 255, 255));
        for (int c = 0; c < 4; ++c)
            cv::polylines(image, curves[c], false, colors[c], 1, cv::LINE_8);
    });
    const double cvStats = Best(repeats, [&] {
        for (const auto& s : series) {
            const cv::Mat values(1, kCount, CV_32S, const_cast<int*>(s.data()));
            double low = 0, high = 0;
            cv::minMaxLoc(values, &low, &high);
            cv::Scalar mean, deviation;
            cv::meanStdDev(values, mean, deviation);
        }
    });

    for (const auto& s : series) {
        const SeriesStats ours = ComputeSeriesStats(s.data(), kCount);
        const cv::Mat values(1, kCount, CV_32S, const_cast<int*>(s.data()));
        double low = 0, high = 0;
        cv::minMaxLoc(values, &low, &high);
        cv::Scalar mean, deviation;
        cv::meanStdDev(values, mean, deviation);
        const auto near = [](double a, double b) { return std::abs(a - b) <= 1e-6 * std::max(1.0, std::abs(b)); };
        if (ours.minimum != int(low) || ours.maximum != int(high) || !near(ours.mean, mean[0]) ||
            !near(ours.deviation, deviation[0]))
            BenchFail("the statistics differ: ours %d..%d, mean %.6f, deviation %.6f; OpenCV %.0f..%.0f, mean %.6f, "
                      "deviation %.6f",
                      ours.minimum, ours.maximum, ours.mean, ours.deviation, low, high, mean[0], deviation[0]);
    }
    std::printf("%d samples, four series, %d x %d\n", kCount, kWidth, kHeight);
    std::printf("  draw:       ours %8.2f ms   OpenCV polylines  %8.2f ms\n", oursDraw, cvDraw);
    std::printf("  statistics: ours %8.2f ms   OpenCV meanStdDev %8.2f ms\n", oursStats, cvStats);
    delete graph;
    return 0;
}
