#pragma once
// A main window of the tests' own for frames and views: an MDI area inside a
// window that records the messages the frames send it, an open-view list, the
// settings its frames are made with (each window's own defaults), and images made
// in memory.

#include "core/ProgramSettings.h"
#include "imaging/PackedDib.h"
#include "platform/PostedMessage.h"
#include "tests/support/EventLoop.h"
#include "view/OpenViews.h"
#include "view/ScopeFrame.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

#include <cstdint>
#include <vector>

class TestMainWindow : public MessageReceiver<QWidget>
{
public:
    TestMainWindow();
    ~TestMainWindow() override;

    struct Received
    {
        UINT id;
        WPARAM wParam;
    };
    LRESULT OnMessage(Message& m) override;
    std::vector<Received> messages;
    int CountOf(UINT id) const;

    QMdiArea* area;
    ScopeViewList openViews;
    // Hand these to the frames made for the window: they outlive them.
    ProgramSettings settings;

    // Adds the frame as an MDI child sized so that the frame's client area is
    // `client`, shows and activates it.
    QMdiSubWindow* Add(CScopeFrame* frame, const QSize& client = QSize(420, 320));
};

// The colour of pixel (x, y) of the test pattern: distinct for every pixel of a
// 256 x 256 tile.
std::uint32_t PatternColour(int x, int y);
// A 24-bit image holding the pattern.
DibHandle PatternImage(int width, int height);
// A 48-bit image of one colour (16-bit samples).
DibHandle DeepImage(int width, int height, std::uint16_t b, std::uint16_t g, std::uint16_t r);
