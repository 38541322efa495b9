// Where a frame puts its rulers, its view and its seek row (R = S = 20).

#include "view/FrameLayout.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameLayout, PartsOfEachKindOfFrame)
{
    struct Row
    {
        const char* what;
        QSize client;
        FrameParts parts;
        // Filled by position: horizontal ruler, vertical ruler, view, slider, backdrop, toolbar,
        // row height. Rectangles are x, y, width, height, so reordering the members of FrameLayout
        // would silently mix them up.
        FrameLayout expected;
    };
    const FrameParts image{};
    // With no toolbar size the row is as high as the slider, 20, which leaves the view 300 - 20 -
    // 20 = 260.
    const FrameParts ser{true, false, false, {}};
    // The higher toolbar sets the row: 26, starting at 300 - 26 = 274. The slider begins right of
    // it at 20 + 100 = 120 and is centred at 274 + (26 - 20) / 2 = 277.
    const FrameParts playback{true, true, true, {100, 26}};
    const FrameParts lowToolBar{true, true, true, {100, 18}};
    const Row rows[] = {
        {"image: the view fills what the rulers leave", {400, 300}, image,
         {{0, 0, 400, 20}, {0, 20, 20, 280}, {20, 20, 380, 280}, {}, {}, {}, 0}},
        {"SER: the slider row at the bottom, the ruler down into its corner", {400, 300}, ser,
         {{0, 0, 400, 20}, {0, 20, 20, 300}, {20, 20, 380, 260}, {20, 280, 380, 20}, {}, {}, 20}},
        {"SER no taller than the slider: no row", {400, 20}, ser,
         {{0, 0, 400, 20}, {0, 20, 20, 20}, {20, 20, 380, 0}, {}, {}, {}, 0}},
        {"playback: toolbar, backdrop and the slider centred on it", {400, 300}, playback,
         {{0, 0, 400, 20}, {0, 20, 20, 300}, {20, 20, 380, 254}, {120, 277, 280, 20}, {120, 274, 280, 26},
          {20, 274, 100, 26}, 26}},
        {"playback with a toolbar lower than the slider: the slider takes its height", {400, 300}, lowToolBar,
         {{0, 0, 400, 20}, {0, 20, 20, 300}, {20, 20, 380, 262}, {120, 282, 280, 18}, {}, {20, 282, 100, 18}, 18}},
        {"playback no taller than its toolbar: no row", {400, 26}, playback,
         {{0, 0, 400, 20}, {0, 20, 20, 26}, {20, 20, 380, 6}, {}, {}, {}, 0}},
    };
    for (const Row& r : rows) {
        // EXPECT rather than ASSERT below, so one wrong part hides neither the others nor the
        // later rows.
        const FrameLayout l = ComputeFrameLayout(r.client, 20, 20, r.parts);
        EXPECT_EQ(l.horizontalRuler, r.expected.horizontalRuler) << r.what;
        EXPECT_EQ(l.verticalRuler, r.expected.verticalRuler) << r.what;
        EXPECT_EQ(l.view, r.expected.view) << r.what;
        EXPECT_EQ(l.slider, r.expected.slider) << r.what;
        EXPECT_EQ(l.backdrop, r.expected.backdrop) << r.what;
        EXPECT_EQ(l.toolBar, r.expected.toolBar) << r.what;
        EXPECT_EQ(l.seekRowHeight, r.expected.seekRowHeight) << r.what;
    }
}

} // namespace
