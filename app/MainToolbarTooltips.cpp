/*
 * Pairs toolbar command ids with text keys, not with finished texts, and builds a fresh copy of
 * the pairs on each call. The main frame's toolbar reset passes only the result's data() pointer
 * to LoadWithTooltips, without a length, so the closing entry has to mark the end. The keys are
 * string literals and therefore outlive the vector that carries them.
 */
#include "app/MainToolbarTooltips.h"

#include "res/CommandIds.h"

#include <vector>

namespace {

// Entries that do not depend on the edition. Two commands may share a key: ids_circle serves both
// ID_MEASURE_CIRCLE_MENU and ID_VIEW_CIRCLE.
constexpr ToolTipEntry kConstantPart[] = {
    {ID_MEASURE_OBJECT_SELECT, u"ids_toolbarselect"},
    {ID_MEASURE_PARALLEL_MENU, u"ids_parallel"},
    {ID_MEASURE_CIRCLE_MENU, u"ids_circle"},
    {ID_MEASURE_ARC, u"ids_arc"},
    {ID_MEASURE_ANNULUS_MENU, u"ids_annulus"},
    {ID_VIEW_BROWSE, u"ids_browse"},
    {ID_EDIT_IMAGE_SELECT, u"ids_toolbarrectselect"},
    {ID_VIEW_TRACK, u"ids_toolbartrack"},
    {ID_MEASURE_VERTICAL_MENU, u"ids_vertical"},
    {ID_MEASURE_TWO_CIRCLES_MENU, u"ids_twocircles"},
    {ID_MEASURE_ANGLE_MENU, u"ids_angle"},
    {ID_MEASURE_CURVE_MENU, u"ids_curve"},
    {ID_MEASURE_RECT_MENU, u"ids_rect"},
    {ID_MEASURE_ELLIPSE_MENU, u"ids_ellipse"},
    {ID_MEASURE_POLYGON_MENU, u"ids_polygon"},
    {ID_MEASURE_TEXT, u"ids_text"},
    {ID_OPTIONS_CALIBRATE, u"ids_calibrate"},
    {ID_FILE_QUICK_SAVE, u"ids_quicksave"},
    {ID_TOOLBAR_ZOOM, u"ids_zoom"},
    {ID_TOOLBAR_MAGNIFICATION, u"ids_beilv"},
    {ID_TOOLBAR_UNIT, u"ids_unit"},
    {ID_MEASURE_LINE, u"ids_line"},
    {ID_MEASURE_LINE3P, u"ids_line3p"},
    {ID_PROCESS_EDF, u"ids_edf"},
    {ID_PROCESS_HDR, u"ids_hdr"},
    {ID_VIEW_GRAY_CALIBRATION, u"ids_toolbargray"},
    {ID_PROCESS_STITCH, u"ids_stitch"},
    {ID_VIEW_CROSSHAIRS, u"ids_toolbarcrosshair"},
    {ID_VIEW_CIRCLE, u"ids_circle"},
    {ID_VIEW_CIRCLE_HOLE, u"ids_toolbarcirclehole"},
    {ID_FILE_OPEN, u"ids_open"},
    {ID_FILE_SAVE, u"ids_save"},
    {ID_SETUP_ST4_TEST, u"ids_toolbar_st4"},
    {ID_PLAYBACK_NEXT_FRAME, u"ids_sernext"},
    {ID_PLAYBACK_PREVIOUS_FRAME, u"ids_serprev"},
    {ID_CAPTURE_BATCH_RECORD, u"ids_batchrecord"},
    {ID_OPTIONS_PREFERENCES, u"ids_preferences"},
};

} // namespace

// A pointer taken from the returned vector is valid only while that vector lives; as a temporary
// in a call's argument it lasts until the full expression ends.
std::vector<ToolTipEntry> MainToolbarTooltips(bool astronomy)
{
    std::vector<ToolTipEntry> table(std::begin(kConstantPart), std::end(kConstantPart));
    // Filled at run time because the first key follows the argument: true pairs
    // ID_CAPTURE_TIMELAPSE with ids_autocapture, false with ids_tl.
    const ToolTipEntry filledPart[] = {
        {ID_CAPTURE_TIMELAPSE, astronomy ? u"ids_autocapture" : u"ids_tl"},
        {ID_VIEW_HISTOGRAM_PANE, u"ids_histogram"},
        {ID_TOOLBAR_TARGET, u"ids_target"},
        {ID_TOOLBAR_GOTO, u"ids_toolbargoto"},
        {ID_VIEW_CENTER, u"ids_toolbarcenter"},
        {ID_MEASURE_SCALE_BAR, u"ids_scalebar"},
        {ID_MEASURE_ARROW, u"ids_arrow"},
        {ID_VIEW_THUMBNAIL, u"ids_thumbnail"},
        {ID_TOOLBAR_IMAGE_TYPE, u"ids_imagetype"},
        {ID_FILE_EXTERNAL_APP, u"ids_external"},
        {ID_MEASURE_REPORT, u"ids_report"},
        {ID_VIDEO_PAUSE, u"ids_pause"},
        {ID_MEASURE_CUSTOM_MENU, u"ids_custommo"},
    };
    table.insert(table.end(), std::begin(filledPart), std::end(filledPart));
    // Must stay the last entry, so new pairs belong in one of the two arrays above.
    table.push_back({0, nullptr});
    return table;
}
