#pragma once
// The folder browser's state for a run: its sorting and thumbnail mode and the cell
// metrics of the browse view. The application owns the one of the run and lends it
// to the browse windows through their host (browse/BrowseHost.h).

// Sorting and icon mode, read at start and written back at exit (section "browse").
struct BrowseSettings
{
    int SortBy = 0;    // "sortby"
    int SortMode = 0;  // "sortmode"
    int LargeMode = 1; // "bLargemode"
};

// Thumbnail and cell sizes in pixels, at the screen's DPI once scaled.
struct BrowseMetrics
{
    int LargeThumbSize = 96;
    int SmallThumbSize = 32;
    int LargeMargin = 8;
    int LargeTextHeight = 24;
    int SmallMargin = 6;
    int SmallTextWidth = 144;
    int SmallTextGap = 8;
    int LargeCellWidth = 112;
    int LargeCellHeight = 136;
    int SmallCellWidth = 164;
    int SmallCellHeight = 44;
};
// The base sizes scaled with the function given (the screen's DPI), with the cell
// sizes derived from them.
BrowseMetrics ScaledBrowseMetrics(int (*scale)(int));

struct BrowseState
{
    BrowseSettings settings;
    BrowseMetrics metrics;
};

// Reads the sorting and icon mode from the profile (start-up).
BrowseSettings ReadBrowseSettings();
// Writes the sorting and icon mode back to the profile.
void WriteBrowseSettings(const BrowseSettings& settings);
