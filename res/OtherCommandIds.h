#pragma once
// Command ids that no menu or toolbar table lists: ranges of commands made at run
// time, the main toolbar's boxes and drop-down buttons, the image windows' zoom
// menu and the playback toolbar. The tables' own ids are in res/CommandIds.h,
// which the build writes from them and which includes this file: include that.
//
// One definition a line, "inline constexpr UINT <name> = <id>;": the build reads
// these lines to make sure that no id is named twice here or in a table.

#include "platform/WinTypes.h"

// File > Close of a child window.
inline constexpr UINT ID_FILE_CLOSE = 57602;

// The recent-file list, one command per entry from ID_FILE_MRU_FILE1 (the item a
// menu table shows while the list is empty) up to this.
inline constexpr UINT ID_FILE_MRU_FILE16 = 57631;

// The extra programs of the Setup drop-down, one command per entry.
inline constexpr UINT ID_EXTRA_PROGRAM_FIRST = 30700;
inline constexpr UINT ID_EXTRA_PROGRAM_LAST = 30709;

// The capture devices, one command per entry of the device list.
inline constexpr UINT ID_DEVICE_FIRST = 31201;
inline constexpr UINT ID_DEVICE_LAST = 31230;

// The unit menu of the rulers and the status bar: the pixel and units 1-11, the
// units' options, the angle unit's options, then units 12-23 (the ids after 31175
// are the zoom menu's, res/menus/345.txt).
inline constexpr UINT ID_UNITX1 = 31162;
inline constexpr UINT ID_UNITX12 = 31173;
inline constexpr UINT ID_UINT_CUSTOMIZE = 31175;
// (The angle unit's options, ID_ANGLE_UNIT, are named by the ruler menu, 221.)
inline constexpr UINT ID_UNITX13 = 31300;
inline constexpr UINT ID_UNITX24 = 31311;

// The playback toolbar of a video or live window; its pause and resume buttons
// are those of the main toolbar (ID_VIDEO_PAUSE, ID_VIDEO_RESUME).
inline constexpr UINT ID_PLAYBACK_SLOWER = 31591;
inline constexpr UINT ID_PLAYBACK_FASTER = 31592;
inline constexpr UINT ID_PLAYBACK_NORMAL = 31593;
inline constexpr UINT ID_PLAYBACK_STEP = 31594;

// The report templates of the File menu's report popup, one command per entry from
// ID_FILE_REPORT_FIRST (the item the menu table shows) up to this.
inline constexpr UINT ID_FILE_REPORT_LAST = 30681;

// The last command of the Custom menus, which list the measurement objects from
// ID_MEASURE_CUSTOM_FIRST on.
inline constexpr UINT ID_MEASURE_CUSTOM_LAST = 32029;

// The camera pane's own items of its pane menu.
inline constexpr UINT ID_CAMERA_EXPAND_ALL = 30240;
inline constexpr UINT ID_CAMERA_COLLAPSE_ALL = 30241;
inline constexpr UINT ID_CAMERA_SETTINGS = 30242;
inline constexpr UINT ID_CAMERA_EXPORT_SETTINGS_FILE = 31673;
inline constexpr UINT ID_CAMERA_EXPORT_SETTINGS_CAMERA = 31674;

// The main toolbar's reset item of the toolbar context menu.
inline constexpr UINT ID_TOOLBAR_RESET = 30203;


// The status bar's length-unit pane: the frames answer its update with the unit
// caption of their rulers.
inline constexpr UINT ID_INDICATOR_UNIT = 31259;

// The status-bar panes that describe the active view's image; the views answer
// their updates with the texts.
inline constexpr UINT ID_INDICATOR_IMAGE_FILE = 149;
inline constexpr UINT ID_INDICATOR_ZOOM = 152;
inline constexpr UINT ID_INDICATOR_IMAGE_SIZE = 154;
inline constexpr UINT ID_INDICATOR_SELECTION = 156;
inline constexpr UINT ID_INDICATOR_RESOLUTION = 158;
inline constexpr UINT ID_INDICATOR_BITS = 283;
// The thumbnail strip's pane: selected and total thumbnails.
inline constexpr UINT ID_INDICATOR_THUMBNAILS = 169;

// The live window's panes that the live view answers: the current magnification
// and the live image size.
inline constexpr UINT ID_INDICATOR_MAGNIFICATION = 31262;
inline constexpr UINT ID_INDICATOR_LIVE_SIZE = 147;
// The live frame's video-marker pane: the playback position, or the marker and
// water-mark placement.
inline constexpr UINT ID_INDICATOR_VIDEO_MARKER = 31261;

// The histogram pane's toolbar; its commands go to the pane alone. Its zoom ids
// are named by the profile dialog's toolbar table (toolbars/323.txt).
inline constexpr UINT ID_HISTOGRAM_OPTIONS = 31469;
inline constexpr UINT ID_HISTOGRAM_FIT = 31472;
inline constexpr UINT ID_HISTOGRAM_PAUSE = 31473;
inline constexpr UINT ID_HISTOGRAM_EXPORT = 31659;

// The saved trigger sequences of the sequence page's "Preset" menu, one command
// per library entry (at most 32).
inline constexpr UINT ID_SEQUENCE_FIRST = 30400;
inline constexpr UINT ID_SEQUENCE_LAST = 30431;


// The presets of the counting dialogs' preset menus (menu resource 349), one
// command per index of the owner's list (at most 32).
inline constexpr UINT ID_COUNTPRESET_LOAD_FIRST = 31529;
inline constexpr UINT ID_COUNTPRESET_LOAD_LAST = 31560;

// The presets of the colour composite's Preset menu (menu resource 474), one
// command per index of the preset list (at most 32). The range is the dialog's own:
// its last id is also the thumbnail strip's Close, so it is not named here.
inline constexpr UINT ID_COMPOSITE_PRESET_FIRST = 31481;
