#pragma once
// The status bar's nine layouts: which panes each kind of child window shows,
// with their styles, widths, icons and start texts.

#include "platform/WinTypes.h"
#include "res/CommandIds.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

// Layout numbers.
enum StatusLayout : int {
    kStatusLayoutDefault = 0,
    kStatusLayoutImage = 1,
    kStatusLayoutLive = 2,
    kStatusLayoutBrowse = 3,
    kStatusLayoutThumbnails = 4,
    kStatusLayoutStitch = 5,
    kStatusLayoutEdf = 6,
    kStatusLayoutCompare = 7,
    kStatusLayoutDatabase = 8,
};

// The layout a status-layout message asks for; -1 for any other message.
int StatusLayoutOfMessage(UINT message);

struct StatusPaneSpec
{
    UINT id = 0;
    UINT style = 0;
    int width = 0;
    UINT icon = 0;                   // a picture under res/svg; 0 for none
    std::optional<QString> startText; // set on the new pane when given
};

// What the widths depend on.
struct StatusLayoutMeasures
{
    bool astronomy = false;
    // The width of a maximised window, in pixels.
    int maximizedWidth = 1024;
    // The width of a text in the status bar's font.
    std::function<int(const QString&)> textWidth;
    // True when the live window's camera reports its temperature.
    bool cameraReportsTemperature = false;
    // The temperature shows in degrees Celsius.
    bool centigrade = true;
};

// The panes of layouts 1 to 8; the default layout (0) is the frame's own.
std::vector<StatusPaneSpec> StatusLayoutPanes(int layout, const StatusLayoutMeasures& measures);

// The pane ids of the layouts.
constexpr UINT kDefaultPaneId = 122;
constexpr UINT kImageFilePaneId = 149;
constexpr UINT kZoomPaneId = 152;
constexpr UINT kImageSizePaneId = 154;
constexpr UINT kStitchQualityPaneId = 151;
constexpr UINT kUnitPaneId = ID_INDICATOR_UNIT;
constexpr UINT kTemperaturePaneId = 31260;
constexpr UINT kBrowseFocusPaneId = 141;
constexpr UINT kBrowseCountPaneId = 142;
constexpr UINT kBrowseSizePaneId = 144;
constexpr UINT kBrowseOtherPaneId = 110;

// The command a double click on a pane posts to the frame; 0 for none.
UINT PaneDoubleClickCommand(UINT paneId);
// The popup menu a right click on a pane opens; 0 for none.
UINT PaneContextMenu(UINT paneId);
