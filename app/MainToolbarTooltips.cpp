#include "app/MainToolbarTooltips.h"

#include <vector>

namespace {

constexpr ToolTipEntry kConstantPart[] = {
    {30864, u"ids_toolbarselect"}, {31661, u"ids_parallel"},       {30927, u"ids_circle"},
    {30932, u"ids_arc"},           {30933, u"ids_annulus"},        {30771, u"ids_browse"},
    {30774, u"ids_toolbarrectselect"}, {30775, u"ids_toolbartrack"}, {30944, u"ids_vertical"},
    {30947, u"ids_twocircles"},    {30849, u"ids_angle"},          {1261, u"ids_curve"},
    {30854, u"ids_rect"},          {30856, u"ids_ellipse"},        {30857, u"ids_polygon"},
    {30858, u"ids_text"},          {31002, u"ids_calibrate"},      {30248, u"ids_quicksave"},
    {30980, u"ids_zoom"},          {31075, u"ids_beilv"},          {30232, u"ids_unit"},
    {31017, u"ids_line"},          {31475, u"ids_line3p"},         {31078, u"ids_edf"},
    {30261, u"ids_hdr"},           {31399, u"ids_toolbargray"},    {30244, u"ids_stitch"},
    {31441, u"ids_toolbarcrosshair"}, {31447, u"ids_circle"},      {31450, u"ids_toolbarcirclehole"},
    {57601, u"ids_open"},          {57603, u"ids_save"},           {31402, u"ids_toolbar_st4"},
    {31446, u"ids_sernext"},       {31448, u"ids_serprev"},        {31452, u"ids_batchrecord"},
    {31107, u"ids_preferences"},
};

} // namespace

const ToolTipEntry* MainToolbarTooltips(bool astronomy)
{
    static std::vector<ToolTipEntry> table;
    if (table.empty()) {
        table.assign(std::begin(kConstantPart), std::end(kConstantPart));
        const ToolTipEntry filledPart[] = {
            {30844, astronomy ? u"ids_autocapture" : u"ids_tl"},
            {31453, u"ids_histogram"}, {31456, u"ids_target"},    {31457, u"ids_toolbargoto"},
            {31458, u"ids_toolbarcenter"}, {31439, u"ids_scalebar"}, {31474, u"ids_arrow"},
            {31476, u"ids_thumbnail"}, {31022, u"ids_imagetype"}, {31478, u"ids_external"},
            {31516, u"ids_report"},    {31597, u"ids_pause"},     {31620, u"ids_custommo"},
        };
        table.insert(table.end(), std::begin(filledPart), std::end(filledPart));
        table.push_back({0, nullptr});
    }
    return table.data();
}
