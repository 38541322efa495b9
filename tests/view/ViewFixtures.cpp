/*
 * Provides the window that the view tests put their frames in, and the pictures they load. The
 * window attaches its own open-view list before any frame exists and detaches it after the last
 * one is gone. Add gives a frame an exact size, and the patterns let a test tell from a colour
 * which pixel it sees.
 */
#include "ViewFixtures.h"

#include <QApplication>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

TestMainWindow::TestMainWindow()
{
    area = new QMdiArea(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    resize(1200, 900);
    // Below the program, whose application holds the list: the window's own.
    AttachOpenViewList(&openViews);
    show();
}

TestMainWindow::~TestMainWindow()
{
    // Deleted by hand, while the list and the settings still exist. Left to QWidget's destructor,
    // the frames would go after these members.
    delete area;
    AttachOpenViewList(nullptr);
}

LRESULT TestMainWindow::OnMessage(Message& m)
{
    messages.push_back({m.id, m.wParam});
    return 0;
}

int TestMainWindow::CountOf(UINT id) const
{
    return int(std::count_if(messages.begin(), messages.end(), [id](const Received& r) { return r.id == id; }));
}

QMdiSubWindow* TestMainWindow::Add(CScopeFrame* frame, const QSize& client)
{
    QMdiSubWindow* sub = area->addSubWindow(frame);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    frame->resize(client);
    // Grows the window by what the frame lacks: a frame 500 wide that should be 520 adds 20.
    sub->resize(sub->size() + (client - frame->size()));
    frame->resize(client);
    area->setActiveSubWindow(sub);
    ProcessEvents();
    return sub;
}

std::uint32_t PatternColour(int x, int y)
{
    // Blue tells the tiles apart: x = 300, y = 0 gives red 44 and blue 1.
    return 0xFF000000u | (std::uint32_t(x % 256) << 16) | (std::uint32_t(y % 256) << 8) | std::uint32_t((x / 256 + y / 256 * 7) % 256);
}

DibHandle PatternImage(int width, int height)
{
    DibHandle dib(DibCreate(width, height, 24));
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = DibRow(dib.get(), y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = PatternColour(x, y);
            row[3 * x] = c & 0xFF;
            row[3 * x + 1] = (c >> 8) & 0xFF;
            row[3 * x + 2] = (c >> 16) & 0xFF;
        }
    }
    return dib;
}

DibHandle DeepImage(int width, int height, std::uint16_t b, std::uint16_t g, std::uint16_t r)
{
    DibHandle dib(DibCreate(width, height, 48));
    const std::uint16_t samples[3] = {b, g, r};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(DibRow(dib.get(), y) + 6 * x, samples, sizeof samples);
    return dib;
}

