// The view's command handlers: Cut, Copy, Paste and Delete, the measurement kinds
// and their toolbar groups, the drawing order, the resolution and DPI of the image,
// the 100 % commands, and the predicates that tell what the view allows now.

#include "view/ScopeView.h"

#include "app/BrandInfo.h"
#include "app/LiveFrameAccess.h"
#include "app/Magnifications.h"
#include "app/ProcessState.h"
#include "app/StartupSettings.h"
#include "app/dialogs/DpiDlg.h"
#include "app/dialogs/ResDlg.h"
#include "measure/layers/MeasureRows.h"
#include "measure/settings/LengthUnitTable.h"
#include "measure/settings/MeasureSettings.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/ShellOpen.h"
#include "res/CommandIds.h"
#include "ui/DibMimeData.h"
#include "ui/Texts.h"
#include "view/CameraRoi.h"
#include "view/MouseMode.h"
#include "view/ReportCommands.h"
#include "view/SaveServices.h"
#include "view/ScopeFrame.h"
#include "view/VideoFrame.h"
#include "view/ViewTools.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QSlider>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// Ties a menu command to the kind number that ChooseMeasurementKind stores in g_currentShapeKind.
// The same number decides the command's check mark, so the two uses must agree.
struct MeasurementCommand
{
    UINT id;
    int kind;
};

// One command per measurement kind.
constexpr MeasurementCommand kMeasurementCommands[] = {
    {ID_MEASURE_OBJECT_SELECT, 1},
    {ID_MEASURE_POINT, 2},
    {ID_MEASURE_ANGLE_3POINTS, 3},
    {ID_MEASURE_ANGLE_4POINTS, 4},
    {ID_MEASURE_LINE, 5},
    {ID_MEASURE_RECT_2POINTS, 6},
    {ID_MEASURE_ELLIPSE_2POINTS, 7},
    {ID_MEASURE_POLYGON_MULTIPOINT, 8},
    {ID_MEASURE_TEXT, 9},
    {ID_MEASURE_PARALLEL_4POINTS, 10},
    {ID_MEASURE_VERTICAL_4POINTS, 11},
    {ID_MEASURE_ARC, 12},
    {ID_MEASURE_CIRCLE_CENTER_RADIUS, 13},
    {ID_MEASURE_CIRCLE_2POINTS, 14},
    {ID_MEASURE_CIRCLE_3POINTS, 15},
    {ID_MEASURE_ANNULUS_CENTER_RADIUS, 16},
    {ID_MEASURE_ANNULUS_3POINTS, 17},
    {ID_MEASURE_VERTICAL_3POINTS, 18},
    {ID_MEASURE_LINE_VERTICAL, 19},
    {ID_MEASURE_LINE_HORIZONTAL, 20},
    {ID_MEASURE_TWO_CIRCLES_3POINTS, 21},
    {ID_MEASURE_TWO_CIRCLES_CENTER_RADIUS, 22},
    {ID_MEASURE_PARALLEL_8POINTS, 23},
    {ID_MEASURE_CURVE_RANDOM, 24},
    {ID_MEASURE_CURVE_MULTIPOINT, 25},
    {ID_MEASURE_ARROW, 26},
    {ID_MEASURE_LINE3P, 27},
    {ID_MEASURE_LINE3P_VERTICAL, 28},
    {ID_MEASURE_LINE3P_HORIZONTAL, 29},
    {ID_MEASURE_LINE_MULTIPOINT, 30},
    {ID_MEASURE_ELLIPSE_5POINTS, 31},
    {ID_MEASURE_ELLIPSE_3POINTS, 32},
    {ID_MEASURE_RECT_3POINTS, 33},
    {ID_MEASURE_POLYGON_RANDOM, 34},
    {ID_MEASURE_PROFILE_DEGREE, 35},
    {ID_MEASURE_CIRCLE_HOLLOWNESS, 36},
    {ID_MEASURE_POLYGON_HOLLOWNESS, 37},
    {ID_MEASURE_FLATNESS_RATIO, 38},
    {ID_MEASURE_PARALLEL, 39},
    {ID_MEASURE_PARALLEL_3POINTS, 40},
    {ID_MEASURE_VERTICAL, 41},
};

// A group button gets only an update handler from this table. It shows as checked while the
// current kind is one of its kinds, so a kind added to a group's menu must be listed here too.
struct MeasurementGroup
{
    UINT id;
    std::initializer_list<int> kinds;
};

// The main toolbar's group buttons and the kinds each stands for.
const MeasurementGroup kMeasurementGroups[] = {
    {ID_MEASURE_ANGLE_MENU, {3, 4}},
    {ID_MEASURE_RECT_MENU, {6, 33}},
    {ID_MEASURE_ELLIPSE_MENU, {7, 31, 32}},
    {ID_MEASURE_POLYGON_MENU, {8, 34}},
    {ID_MEASURE_CIRCLE_MENU, {13, 14, 15}},
    {ID_MEASURE_ANNULUS_MENU, {16, 17}},
    {ID_MEASURE_VERTICAL_MENU, {11, 18, 41}},
    {ID_MEASURE_TWO_CIRCLES_MENU, {21, 22}},
    {ID_MEASURE_PARALLEL_MENU, {10, 23, 39, 40}},
    {ID_MEASURE_CURVE_MENU, {24, 25}},
    {ID_MEASURE_CUSTOM_MENU, {42}},
};

// The kind of the user's own measurement objects. It has no entry in kMeasurementCommands, because
// it is reached through the custom command range after an object has been picked.
constexpr int kTemplateKind = 42;
constexpr double kMetresPerInch = 0.0254;
constexpr double kMicrometresPerMetre = 1e6;

// Dots per inch and pixels per metre, each rounded to the nearest whole number and
// held within the 32-bit range the image header and the dialog keep.
std::int32_t RoundToInt32(double value)
{
    // Written as a negated comparison so that NaN gives 0 as well, along with zero and negative
    // values.
    if (!(value > 0))
        return 0;
    // The limit is tested while the value is still a double, because converting a larger value to
    // 32 bits would not give a usable result.
    if (value >= double(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return std::int32_t(std::lround(value));
}
// The two conversions agree for usual values: 96 dots per inch become 3779.53, stored as 3780
// pixels per metre, and 3780 * 0.0254 = 96.01 comes back as 96.
std::int32_t DotsPerInch(std::int32_t pixelsPerMetre) { return RoundToInt32(pixelsPerMetre * kMetresPerInch); }
std::int32_t PixelsPerMetre(std::int32_t dotsPerInch) { return RoundToInt32(dotsPerInch / kMetresPerInch); }

// The part of a bottom-up image under a rectangle of top-down image rows, as a new
// image with the same bit count and colour table; null when the rectangle holds no
// pixel or memory runs out.
PackedDib* CopyDibRect(const PackedDib* dib, const QRect& rect)
{
    // The header's height may be negative, hence the absolute value. Clipping here keeps the row
    // and column arithmetic below within the source pixels.
    const QRect inside = rect & QRect(0, 0, dib->biWidth, std::abs(dib->biHeight));
    if (inside.isEmpty())
        return nullptr;
    PackedDib* part = DibCreate(inside.width(), inside.height(), dib->biBitCount, DibColorTableSize(dib));
    if (!part)
        return nullptr;
    // The colour table must be copied with the pixels, since pixels of an indexed image are only
    // positions in that table. Images without a table skip this.
    if (const std::uint32_t colours = DibColorTableSize(dib))
        std::memcpy(DibColorTable(part), DibColorTable(dib), colours * sizeof(RGBQUAD));
    // The physical resolution is carried over, so the part keeps the same dots per inch as the
    // whole.
    part->biXPelsPerMeter = dib->biXPelsPerMeter;
    part->biYPelsPerMeter = dib->biYPelsPerMeter;
    const int bits = DibStorageBits(dib->biBitCount);
    for (int y = 0; y < inside.height(); ++y) {
        const std::uint8_t* from = DibRow(dib, inside.top() + y);
        std::uint8_t* to = DibRow(part, y);
        // Pixels of whole bytes are copied a row at a time. At 24 bits a left edge of 10 starts
        // the copy at byte 30.
        if (bits % 8 == 0) {
            std::memcpy(to, from + std::size_t(inside.left()) * std::size_t(bits / 8),
                        std::size_t(inside.width()) * std::size_t(bits / 8));
            continue;
        }
        // 1 and 4 bits: pixel by pixel, most significant bits first.
        const int perByte = 8 / bits;
        // The mask keeps one pixel's bits: 15 for 4-bit pixels, 1 for 1-bit pixels.
        const unsigned mask = (1u << bits) - 1;
        for (int x = 0; x < inside.width(); ++x) {
            const int sx = inside.left() + x;
            // The shift brings the wanted pixel down to the lowest bits. At 4 bits, pixel 5 is in
            // byte 2 with shift 0, the low half; at 1 bit, pixel 10 is in byte 1 with shift 5.
            const unsigned value = (from[sx / perByte] >> (8 - bits * (sx % perByte + 1))) & mask;
            // The target has its own bit position, because the left edge need not fall on a byte
            // boundary. The bits are ORed in, so this step depends on the new image's pixels
            // starting at zero.
            to[x / perByte] |= std::uint8_t(value << (8 - bits * (x % perByte + 1)));
        }
    }
    return part;
}

// The resolution dialog's choices: the defined length units after the pixel and the
// calibrated magnifications. The dialog counts in micrometres, the unit table in
// units per metre.
ResolutionChoices CurrentResolutionChoices()
{
    ResolutionChoices choices;
    const int defined = DefinedUnitCount();
    for (int i = 1; i < defined; ++i) {
        const LengthUnit& unit = LengthUnitTable[std::size_t(i)];
        // The factor must be positive because it is divided by. A unit with 1000 to the metre is
        // offered as 1000 micrometres.
        if (unit.used && unit.factor > 0)
            choices.units.append({unit.name, unit.abbreviation, kMicrometresPerMetre / unit.factor});
    }
    // Entries without a name or without a positive resolution hold no calibration and are not
    // offered.
    for (const MagEntry& entry : Magnifications()) {
        if (entry.name[0] && entry.resolution > 0)
            choices.magnifications.append({QString::fromUtf16(entry.name), entry.resolution});
    }
    choices.decimalPlaces = MeasureOptions().decimals;
    return choices;
}

} // namespace

// --- Predicates ----------------------------------------------------------------

bool CScopeView::CanProcessImage() const
{
    // The order matters: Image() is dereferenced without a test of its own, so CanEditImage must
    // be false when there is no image.
    return CanEditImage() && !DibIsHighDepth(Image()->biBitCount);
}

bool CScopeView::CanSegment() const
{
    const ViewServices& services = ViewServicesTable();
    // A segmentation already under way answers true at once, before the manual count dialog or the
    // image's format is looked at.
    if (m_counting.SegmHandle() != 0 || (services.isSegmenting && services.isSegmenting(this)))
        return true;
    // A new segmentation needs an image of 24 bits or of high depth and no open manual count
    // dialog. An 8-bit image is therefore refused.
    return !m_dialogs.manualCount && Image()
           && (Image()->biBitCount == 24 || DibIsHighDepth(Image()->biBitCount));
}

// --- The tab menu's file commands -------------------------------------------------

namespace {

// The folder part of a path; empty when the path names no folder.
QString FolderOf(const QString& path)
{
    // "/home/a.png" gives "/home", and "a.png" gives an empty string. Callers use the empty result
    // to recognise a document that has no file.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {};
    // For "/a.png" the text before the slash is empty, which would read as no folder, so the root
    // is returned by name.
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

QString CScopeView::OwnFolder() const
{
    // Goes by the document's path whatever the view's kind, unlike CommandFilePath, which in a
    // video view gives the path of the file being played.
    return FolderOf(m_document->Path());
}

// An empty result means that there is no file to act on. The copy, open folder and properties
// commands test for it both when they run and when they are enabled, so the two stay in step.
QString CScopeView::CommandFilePath() const
{
    // An untitled image has a bare number for its name and no file yet.
    if (IsImageViewKind(m_kind))
        return FolderOf(m_document->Path()).isEmpty() ? QString() : m_document->Path();
    // A video view has a file only while its source is a video file; with any other source the
    // result is empty.
    if (IsVideoViewKind(m_kind) && m_frame && m_frame->SourceKind() == kSourceVideoFile)
        return m_frame->SourcePath();
    return {};
}

namespace {

// The view's measurement rows appended to a result table.
void AppendLayerResults(CScopeView& view, MeasureRowTable& table)
{
    LayerSetBuildResultRows(&view.Layers(), table);
}

// Fills a report from the template (the default one when null) with the image
// rendered for export and the rows of the view's layers.
void RunViewReport(CScopeView& view, const QString* templateName)
{
    // The report hook may be unset, and then the command does nothing.
    if (!ViewReports().runReport || !view.HasImage())
        return;
    PackedDib* rendered = view.RenderForExport(view.Image(), nullptr);
    if (!rendered)
        return;
    // One image goes with one table, and the table is filled from this view before both are handed
    // to the hook.
    std::vector<PackedDib*> images{rendered};
    std::vector<MeasureRowTable> tables(1);
    AppendLayerResults(view, tables.front());
    ViewReports().runReport(images, tables, templateName);
}

} // namespace

void CScopeView::RegisterFileCommands()
{
    OnCommand(ID_FILE_COPY_FULL_PATH, [this] {
        // The path is asked for on each run and not kept from registration, since the document's
        // path can change while the view is open.
        const QString path = CommandFilePath();
        if (!path.isEmpty())
            QApplication::clipboard()->setText(path);
    });
    OnUpdateCommand(ID_FILE_COPY_FULL_PATH, [this](CommandUi& ui) { ui.Enable(!CommandFilePath().isEmpty()); });
    OnCommand(ID_FILE_OPEN_FOLDER, [this] {
        const QString folder = FolderOf(CommandFilePath());
        if (!folder.isEmpty())
            ShellOpen(folder);
    });
    OnUpdateCommand(ID_FILE_OPEN_FOLDER, [this](CommandUi& ui) { ui.Enable(!FolderOf(CommandFilePath()).isEmpty()); });
    // Browsing goes by the view's own path, also in a live window.
    OnCommand(ID_FILE_BROWSE_FOLDER, [this] {
        const QString folder = OwnFolder();
        if (!folder.isEmpty() && ViewServicesTable().browseFolder)
            ViewServicesTable().browseFolder(folder);
    });
    OnUpdateCommand(ID_FILE_BROWSE_FOLDER, [this](CommandUi& ui) { ui.Enable(!OwnFolder().isEmpty()); });
    // An image's file must be on disk; a live window's is the video file it plays.
    auto propertiesPath = [this]() -> QString {
        // The disk is checked for image views only; for a video view the source path is taken as
        // it is.
        const QString path = CommandFilePath();
        if (IsImageViewKind(m_kind) && !QFileInfo::exists(path))
            return {};
        return path;
    };
    // The path lambda is captured by copy, because the handlers outlive this function and a
    // reference to the local would dangle.
    OnCommand(ID_IMAGE_FILE_PROPERTIES, [this, propertiesPath] {
        const QString path = propertiesPath();
        if (!path.isEmpty() && ViewServicesTable().showFileProperties)
            ViewServicesTable().showFileProperties(path, this);
    });
    OnUpdateCommand(ID_IMAGE_FILE_PROPERTIES, [propertiesPath](CommandUi& ui) { ui.Enable(!propertiesPath().isEmpty()); });

    // The live window's centre markers and Centre; External Application needs a
    // program and, in a live window, a frame Quick Save could store.
    for (const auto& [id, mode] : {std::pair{ID_VIEW_CROSSHAIRS, MouseModeCrossMarker},
                                   std::pair{ID_VIEW_CIRCLE, MouseModeCircleMarker},
                                   std::pair{ID_VIEW_CIRCLE_HOLE, MouseModeHoleMarker}})
        OnUpdateCommand(id, [this, marker = mode](CommandUi& ui) {
            ui.Enable(m_kind == ViewKindLive);
            ui.SetCheck(m_mouseMode == marker);
        });
    OnUpdateCommand(ID_VIEW_CENTER, [this](CommandUi& ui) { ui.Enable(m_kind == ViewKindLive); });
    OnUpdateCommand(ID_FILE_EXTERNAL_APP, [this](CommandUi& ui) {
        // An empty program setting disables the command before the view's kind is considered.
        // Still and stitched images need no further test, while a video view depends on
        // CanQuickSave.
        if (g_startupSettings.externalProgram.isEmpty())
            ui.Enable(false);
        else if (m_kind == ViewKindImage || m_kind == ViewKindLiveStitch || m_kind == ViewKindLiveEdf)
            ui.Enable(true);
        else
            ui.Enable(IsVideoViewKind(m_kind) && CanQuickSave());
    });

    // Reports: the default template, or entry n of the template list as it stands now.
    OnCommand(ID_MEASURE_REPORT, [this] { RunViewReport(*this, nullptr); });
    OnUpdateCommand(ID_MEASURE_REPORT, [this](CommandUi& ui) { ui.Enable(HasImage()); });
    OnCommandRange(ID_FILE_REPORT_FIRST, ID_FILE_REPORT_LAST, [this](UINT id) {
        // The list is fetched when the command runs. An unset hook gives an empty list, so no
        // entry matches and no report is made.
        const QStringList names = ViewReports().listTemplates ? ViewReports().listTemplates() : QStringList();
        const qsizetype index = qsizetype(id - ID_FILE_REPORT_FIRST);
        // The update handler enables the whole range whenever there is an image, so this test is
        // what stops an identifier past the end of the list. The name is passed by pointer into
        // the local list and is valid only during the call.
        if (index < names.size())
            RunViewReport(*this, &names[index]);
    });
    OnUpdateCommandRange(ID_FILE_REPORT_FIRST, ID_FILE_REPORT_LAST, [this](CommandUi& ui) { ui.Enable(HasImage()); });

    OnCommand(ID_DATABASE_INSERT, [this] { OnDatabaseInsert(); });
    OnUpdateCommand(ID_DATABASE_INSERT, [this](CommandUi& ui) { ui.Enable(CanInsertIntoDatabase()); });
}

ViewReportHooks& ViewReports()
{
    // Created on the first call and shared from then on, so hooks set through the returned
    // reference are seen by every view.
    static ViewReportHooks hooks;
    return hooks;
}

// --- Registration --------------------------------------------------------------

void CScopeView::RegisterEditCommands()
{
    OnCommand(ID_EDIT_CUT, [this] { OnEditCut(); });
    OnCommand(ID_EDIT_COPY, [this] { OnEditCopy(); });
    OnCommand(ID_EDIT_PASTE, [this] { OnEditPaste(); });
    OnCommand(ID_EDIT_DELETE, [this] { OnEditDelete(); });
    OnUpdateCommand(ID_EDIT_CUT, [this](CommandUi& ui) { ui.Enable(CanCutOrDelete()); });
    OnUpdateCommand(ID_EDIT_COPY, [this](CommandUi& ui) { ui.Enable(CanCopy()); });
    OnUpdateCommand(ID_EDIT_PASTE, [this](CommandUi& ui) { ui.Enable(CanPaste()); });
    // In a SER view Delete acts on frames, not on measurement objects, so it has its own
    // condition. OnEditDelete tests the same one again before it asks the user.
    OnUpdateCommand(ID_EDIT_DELETE, [this](CommandUi& ui) {
        if (m_kind == ViewKindSer)
            ui.Enable(m_document->Ser().file && m_document->Ser().frameCount >= 2);
        else
            ui.Enable(CanCutOrDelete());
    });

    OnCommand(ID_IMAGE_RESOLUTION, [this] { OnImageResolution(); });
    OnCommand(ID_IMAGE_DPI, [this] { OnImageDpi(); });
    OnUpdateCommand(ID_IMAGE_RESOLUTION, [this](CommandUi& ui) { ui.Enable(CanEditImage()); });
    OnUpdateCommand(ID_IMAGE_DPI, [this](CommandUi& ui) { ui.Enable(CanEditImage()); });

    // Processing commands the image processing carries out, enabled here.
    for (UINT id : {ID_IMAGE_COLOR_QUANTIZE, ID_IMAGE_FILTER_COLOR, ID_IMAGE_INVERT, ID_IMAGE_FLIP_HORIZONTAL,
                    ID_IMAGE_FLIP_VERTICAL})
        OnUpdateCommand(id, [this](CommandUi& ui) { ui.Enable(CanEditImage()); });

    // The other 100 % commands: the zoom menu's and Ctrl+1.
    for (UINT id : {ID_ZOOM_100, ID_ZOOM_KEY_100})
        OnCommand(id, [this] { if (HasContent()) SetZoomPercent(100); });
}

void CScopeView::RegisterMeasurementCommands()
{
    for (const MeasurementCommand& c : kMeasurementCommands) {
        OnCommand(c.id, [this, kind = c.kind] { ChooseMeasurementKind(kind); });
        OnUpdateCommand(c.id, [this, kind = c.kind](CommandUi& ui) {
            ui.Enable(CanChooseMeasurementKind(kind));
            // The check mark needs both this view's drawing mode and the process-wide kind. A view
            // outside drawing mode shows no kind as checked, even though the kind is still
            // remembered.
            ui.SetCheck(m_mouseMode == MouseModeTool && g_currentShapeKind == kind ? 1 : 0);
        });
    }
    for (const MeasurementGroup& g : kMeasurementGroups) {
        // The kinds are copied into a vector, so the handler owns its list and does not depend on
        // the table's initializer list.
        OnUpdateCommand(g.id, [this, kinds = std::vector<int>(g.kinds)](CommandUi& ui) {
            ui.Enable(HasImageOrSource());
            ui.SetCheck(std::find(kinds.begin(), kinds.end(), g_currentShapeKind) != kinds.end() ? 1 : 0);
        });
    }

    // The user's measurement objects of the Custom menus.
    OnCommandRange(ID_MEASURE_CUSTOM_FIRST, ID_MEASURE_CUSTOM_LAST, [this](UINT id) {
        // Without an image or source, or without the hook, the command must not change the mouse
        // mode.
        if (!HasImageOrSource() || !LayerTools().chooseMeaobj)
            return;
        // The hook gets a position counted from 0 at the first identifier of the range. Drawing
        // mode starts only if it accepts the choice, so a refused object leaves the current kind
        // as it was.
        if (LayerTools().chooseMeaobj(int(id - ID_MEASURE_CUSTOM_FIRST)))
            ChooseMeasurementKind(kTemplateKind);
    });
    OnUpdateCommandRange(ID_MEASURE_CUSTOM_FIRST, ID_MEASURE_CUSTOM_LAST, [this](CommandUi& ui) {
        // The hook sets the whole state of the command; without it the entries are disabled.
        if (LayerTools().updateMeaobjCommand)
            LayerTools().updateMeaobjCommand(&m_document->Layers(), ui, m_mouseMode == MouseModeTool);
        else
            ui.Enable(false);
    });

    OnCommand(ID_MEASURE_SCALE_BAR, [this] { OnScaleBar(); });
    OnUpdateCommand(ID_MEASURE_SCALE_BAR, [this](CommandUi& ui) { ui.Enable(!g_bAstronomy && HasImageOrSource()); });

    const std::pair<UINT, int> zOrder[] = {{ID_LAYER_ORDER_TOP, ZOrderTop},
                                           {ID_LAYER_ORDER_BOTTOM, ZOrderBottom},
                                           {ID_LAYER_ORDER_UP, ZOrderUp},
                                           {ID_LAYER_ORDER_DOWN, ZOrderDown}};
    for (const auto& [id, step] : zOrder) {
        // The loop's names are structured bindings, so the value is captured under a name of its
        // own, here and for the grouping commands below.
        OnCommand(id, [this, step = step] {
            if (HasActiveLayer() && LayerTools().zOrder)
                LayerTools().zOrder(&m_document->Layers(), step);
        });
        OnUpdateCommand(id, [this](CommandUi& ui) {
            const LayerToolHooks& layers = LayerTools();
            // The hook is tested before the call because it may be unset. The handler above does
            // not test the selection and leaves that to this condition and the hook.
            ui.Enable(HasActiveLayer() && layers.hasOneSelectedObject && layers.hasOneSelectedObject(&m_document->Layers()));
        });
    }

    // Combine and Uncombine work on the view's own set, which lies below the view.
    const std::pair<UINT, bool> grouping[] = {{ID_LAYER_COMBINE, true}, {ID_LAYER_UNCOMBINE, false}};
    for (const auto& [id, combine] : grouping) {
        OnCommand(id, [this, combine = combine] {
            // Both directions need a current layer and at least two selected entries. The view is
            // repainted even when nothing was grouped.
            if (!g_bAstronomy && m_document->Layers().currentLayer && m_document->Layers().selection
                && m_document->Layers().selection->selected.size() > 1)
                m_document->Layers().currentLayer->GroupSelection(combine);
            viewport()->update();
        });
        OnUpdateCommand(id, [this, combine = combine](CommandUi& ui) {
            ui.Enable(!g_bAstronomy
                      && (combine ? LayerSetCanCombine(&m_document->Layers()) : LayerSetCanUncombine(&m_document->Layers())));
        });
    }

    // The layer dialogs; all but New need a layer, Rename a current one too.
    for (UINT id : {UINT(ID_LAYER_NEW), UINT(ID_LAYER_RENAME), UINT(ID_LAYER_REMOVE), UINT(ID_LAYER_SHOW_HIDE),
                    UINT(ID_LAYER_CURRENT), UINT(ID_LAYER_IMPORT), UINT(ID_LAYER_EXPORT)}) {
        OnCommand(id, [this, id] {
            // The dialogs get the top-level window as their parent and the identifier to tell
            // which one is wanted.
            if (!g_bAstronomy && LayerTools().layerMenuCommand)
                LayerTools().layerMenuCommand(&m_document->Layers(), window(), id);
        });
        OnUpdateCommand(id, [this, id](CommandUi& ui) {
            const bool hasLayer = !m_document->Layers().layers.empty();
            if (id == ID_LAYER_NEW || id == ID_LAYER_IMPORT)
                ui.Enable(true);
            else if (id == ID_LAYER_EXPORT)
                ui.Enable(LayerSetCountShapes(&m_document->Layers()) > 0);
            else if (id == ID_LAYER_RENAME)
                ui.Enable(hasLayer && m_document->Layers().currentIndex >= 0);
            else
                ui.Enable(hasLayer);
        });
    }
}

// --- Measurement kinds ---------------------------------------------------------

bool CScopeView::CanChooseMeasurementKind(int kind) const
{
    // Selecting needs a layer to select from, while drawing needs a layer set whose image
    // rectangle is not empty.
    if (!HasImageOrSource())
        return false;
    if (kind == kShapeKindSelect)
        return LayerSetLayerTotal(&m_document->Layers()) >= 1;
    return !m_document->Layers().imageRect.IsEmpty();
}

void CScopeView::ChooseMeasurementKind(int kind)
{
    // The conditions are tested before anything is changed, so a refused call leaves the mode and
    // the kind untouched. OnEditPaste sets the same state itself instead of calling this.
    if (!HasImageOrSource())
        return;
    if (kind == kShapeKindSelect && LayerSetLayerTotal(&m_document->Layers()) < 1)
        return;
    // Split strokes belong to counting, so that mode ends before the mouse is given to the
    // measurement tools.
    m_counting.SetSplitStrokeMode(false);
    // Only this view changes its mode; the process-wide mode is what new views take.
    g_mouseMode = m_mouseMode = MouseModeTool;
    g_currentShapeKind = kind;
    // The argument tells the tools whether a user-made object is about to be drawn; for every
    // other kind it is false.
    if (LayerTools().resetToolState)
        LayerTools().resetToolState(kind == kTemplateKind);
    // Selecting works on a current layer. An index of -1 means that none is current, and then the
    // first one is taken.
    if (kind == kShapeKindSelect && LayerSetCurrentLayer(&m_document->Layers()) == -1)
        LayerSetMakeLayerCurrent(&m_document->Layers(), 0);
    viewport()->update();
}

void CScopeView::OnScaleBar()
{
    if (g_bAstronomy || !HasImageOrSource())
        return;
    // The image pixel under the centre of the window.
    const QSize client = ClientSize();
    const QPoint scroll = ScrollPosition();
    const QRect display = GetImageDisplayRect();
    const ZoomRatio zoom = DisplayZoom();
    // Multiplying before dividing keeps the fraction of the zoom. With a client width of 800, no
    // scroll and a display left of 100, the offset is 300: at zoom 1/2 it becomes image column
    // 600, at zoom 2/1 column 150.
    const QPoint centre((client.width() / 2 + scroll.x() - display.left()) * zoom.den / zoom.num,
                        (client.height() / 2 + scroll.y() - display.top()) * zoom.den / zoom.num);
    if (LayerTools().addScalebar)
        LayerTools().addScalebar(&m_document->Layers(), centre);
    // The layers are counted after the hook has run. With at least one layer the view goes to
    // object selection, so the bar is not followed by drawing with the previous kind.
    if (LayerSetLayerTotal(&m_document->Layers()) >= 1)
        ChooseMeasurementKind(kShapeKindSelect);
    viewport()->update();
}

// --- Edit commands ---------------------------------------------------------------

bool CScopeView::CanCutOrDelete() const
{
    if (!HasActiveLayer())
        return false;
    const int current = LayerSetCurrentLayer(&m_document->Layers());
    // True if no layer is found at the current index, and otherwise only if something is selected.
    return !LayerSetGetLayer(&m_document->Layers(), current) || !LayerSetSelectionEmpty(&m_document->Layers());
}

bool CScopeView::CanCopy() const
{
    // A live view is judged by its camera alone, before any layer is considered.
    // CopyImageToClipboard calls this again before it grabs a frame.
    if (IsVideoViewKind(m_kind)) {
        // The cast gives null for any other type of frame, so the test of video also covers the
        // uses of m_frame behind it.
        const auto* video = qobject_cast<const CVideoFrame*>(m_frame);
        const LiveFrameAccess& live = LiveFrameHooks();
        return video && video->CaptureHandle() && !m_frame->IsCaptureBusy() && live.canGrab && live.canGrab(m_frame);
    }
    // Without layers to edit, Copy means the image itself, so an image is all that is needed.
    if (g_bAstronomy || !HasActiveLayer())
        return Image() != nullptr;
    const int current = LayerSetCurrentLayer(&m_document->Layers());
    return !LayerSetGetLayer(&m_document->Layers(), current) || !LayerSetSelectionEmpty(&m_document->Layers());
}

bool CScopeView::CanPaste() const
{
    const LayerToolHooks& layers = LayerTools();
    const bool available = layers.clipboardHasObjects && layers.clipboardHasObjects();
    // With no active layer, pasting is offered only while the set has no layers, because
    // OnEditPaste then adds a default layer to receive the objects. Existing layers that are not
    // active block it in both places.
    if (g_bAstronomy || !HasActiveLayer())
        return LayerSetLayerTotal(&m_document->Layers()) == 0 && available;
    return LayerSetGetLayer(&m_document->Layers(), LayerSetCurrentLayer(&m_document->Layers())) && available;
}

void CScopeView::OnEditCut()
{
    if (!HasActiveLayer())
        return;
    // The flag marks a cut; OnEditDelete calls the same hook with false.
    if (LayerTools().deleteSelection)
        LayerTools().deleteSelection(&m_document->Layers(), true);
    // The line profile may have been drawn from an object that is now gone.
    RefreshLineProfile();
}

void CScopeView::OnEditDelete()
{
    if (m_kind == ViewKindSer) {
        // Repeats the condition of the update handler, so fewer than two frames never reach the
        // question.
        if (!m_document->Ser().file || m_document->Ser().frameCount < 2)
            return;
        if (AfxMessageBox(Text(u"ids_pddeletesure"), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        const ViewServices& services = ViewServicesTable();
        // Without the hook, or when it reports failure, the slider and the shown frame stay as
        // they are.
        if (!services.deleteSerFrames || !services.deleteSerFrames(&m_document->Ser()))
            return;
        // The count is read again because the deletion has changed it. The slider must have its
        // new range before OnNextSerFrame loads a frame and sets the slider's position.
        m_frame->ShowSeekSlider(m_document->Ser().frameCount);
        OnNextSerFrame();
        return;
    }
    if (!HasActiveLayer())
        return;
    if (LayerTools().deleteSelection)
        LayerTools().deleteSelection(&m_document->Layers(), false);
    RefreshLineProfile();
}

void CScopeView::OnEditCopy()
{
    // An active layer takes the command completely: the image is not copied in its place, even
    // when the hook is unset.
    if (HasActiveLayer()) {
        if (LayerTools().copySelection)
            LayerTools().copySelection(&m_document->Layers());
        return;
    }
    CopyImageToClipboard();
}

void CScopeView::CopyImageToClipboard()
{
    const PackedDib* source = Image();
    // Owns a grabbed frame until the function ends. The source pointer only borrows, from this
    // handle or from the view's image, so it must not be freed.
    DibHandle grabbed;
    if (IsVideoViewKind(m_kind)) {
        // A frame grabbed for this copy, in the camera pane's capture format.
        const LiveSaveHooks& live = LiveSaveHooksTable();
        // The camera's state may have changed since the command was enabled, so it is tested again
        // right before grabbing.
        if (!CanCopy() || !live.grabLiveFrame)
            return;
        // Without a format hook the grab is asked for with format 0.
        const int format = live.captureFormat ? live.captureFormat(m_frame) : 0;
        grabbed.reset(live.grabLiveFrame(m_frame, format, false, nullptr));
        source = grabbed.get();
    }
    // Catches both a view without an image and a grab that failed.
    if (!source)
        return;
    QRect part(0, 0, source->biWidth, std::abs(source->biHeight));
    // In an image 100 pixels wide, a selection over columns 50 to 149 copies columns 50 to 99. In
    // a live view the same selection reaches outside the frame and is ignored, so the whole frame
    // is copied.
    if (m_selection.IsActive()) {
        const QRect selection = m_selection.PixelRect();
        // A live selection counts only while it lies within the frame.
        if (IsImageViewKind(m_kind) || part.contains(selection))
            part &= selection;
    }
    CopyDibRectToClipboard(source, part);
}

void CScopeView::OnEditPaste()
{
    if (!g_bAstronomy && HasActiveLayer()) {
        if (LayerTools().paste)
            LayerTools().paste(&m_document->Layers());
        RefreshLineProfile();
        return;
    }
    // There are layers but none is active, so no target is clear and nothing is pasted.
    if (LayerSetLayerTotal(&m_document->Layers()) > 0)
        return;
    // The set has no layers here, so one is added before the hook is called.
    LayerSetAddDefaultLayer(&m_document->Layers());
    // Pasting goes ahead only if adding the layer also made one current.
    if (LayerSetCurrentLayer(&m_document->Layers()) != -1 && LayerTools().paste)
        LayerTools().paste(&m_document->Layers());
    RefreshLineProfile();
    // The count is tested again because adding the layer may have failed; the tools are not
    // switched over to an empty set.
    if (HasContent() && LayerSetLayerTotal(&m_document->Layers()) > 0) {
        // The pasted objects are ready to be moved: object selection in drawing mode.
        g_mouseMode = m_mouseMode = MouseModeTool;
        g_currentShapeKind = kShapeKindSelect;
        // False, because selecting is not the drawing of a user-made object.
        if (LayerTools().resetToolState)
            LayerTools().resetToolState(false);
        if (LayerSetCurrentLayer(&m_document->Layers()) == -1)
            LayerSetMakeLayerCurrent(&m_document->Layers(), 0);
        viewport()->update();
    }
}

// Returns false for a null image, a rectangle outside it, lack of memory or data that cannot be
// made. The clipboard is set only as the last step, so in these cases it keeps its old content.
bool CopyDibRectToClipboard(const PackedDib* dib, const QRect& rect)
{
    if (!dib)
        return false;
    DibHandle part(CopyDibRect(dib, rect));
    if (!part)
        return false;
    auto data = std::make_unique<QMimeData>();
    if (!SetDibMimeData(data.get(), part.get()))
        return false;
    // The picture in Qt's own form as well, for programs that do not read BMP; deep
    // images have none.
    const QImage picture = QImage::fromData(data->data(kDibMimeType), "BMP");
    // A format that Qt cannot read gives a null picture, and then the copy carries the BMP data
    // alone.
    if (!picture.isNull())
        data->setImageData(picture);
    // The clipboard takes ownership of the data, so the pointer must be released and not deleted
    // here.
    QApplication::clipboard()->setMimeData(data.release());
    return true;
}

// --- Resolution and DPI ------------------------------------------------------------

void CScopeView::OnImageResolution()
{
    if (!CanEditImage())
        return;
    CResDlg dialog(Resolution(), CurrentResolutionChoices(), this);
    if (dialog.DoModal() != IDOK)
        return;
    // Accepting the dialog without a change must not set the calibration again.
    if (std::fabs(dialog.Value() - Resolution()) >= DBL_EPSILON)
        SetCalibration(dialog.Value());
}

void CScopeView::OnImageDpi()
{
    if (!CanEditImage())
        return;
    // The header keeps pixels per metre; the dialog shows and takes dots per inch.
    const std::int32_t shown = DotsPerInch(Image()->biXPelsPerMeter);
    CDpiDlg dialog(shown, this);
    // The comparison is made in the rounded unit the dialog shows. A header with 3779 pixels per
    // metre shows as 96; without this test, accepting it unchanged would rewrite the header as
    // 3780 and mark the image as modified.
    if (dialog.DoModal() != IDOK || dialog.Value() == shown)
        return;
    const std::int32_t pixelsPerMetre = PixelsPerMetre(dialog.Value());
    // One value is written to both axes, though the dialog showed only the horizontal one.
    Image()->biXPelsPerMeter = pixelsPerMetre;
    Image()->biYPelsPerMeter = pixelsPerMetre;
    SetImageModifiedFlag(true);
}

// --- SER frames ---------------------------------------------------------------------

void CScopeView::RegisterSerCommands()
{
    OnCommand(ID_PLAYBACK_NEXT_FRAME, [this] { OnNextSerFrame(); });
    OnCommand(ID_PLAYBACK_PREVIOUS_FRAME, [this] { OnPreviousSerFrame(); });
    OnUpdateCommand(ID_PLAYBACK_NEXT_FRAME, [this](CommandUi& ui) {
        // The frame index counts from 0. With 10 frames the last index is 9, and 9 + 1 < 10 is
        // false, so the command is disabled there.
        ui.Enable(m_document->Ser().frameCount != 0 && m_document->Ser().currentFrame + 1 < m_document->Ser().frameCount);
    });
    OnUpdateCommand(ID_PLAYBACK_PREVIOUS_FRAME,
                    [this](CommandUi& ui) { ui.Enable(m_document->Ser().frameCount != 0 && m_document->Ser().currentFrame > 0); });
}

// The selector is 1 for the next frame, the lowest int for the previous one, 0 for the first and
// ~index for a given frame. Position 5 becomes ~4 = -5. The highest possible position gives the
// lowest int plus 1, so a seek never collides with the selector of the previous frame.
void CScopeView::StepSerFrame(int which, bool moveSlider)
{
    const ViewServices& services = ViewServicesTable();
    if (m_kind != ViewKindSer || !services.readSerFrame)
        return;
    // A null frame keeps the shown image, but the slider and the message below are still brought
    // up to date from the document's state.
    if (PackedDib* frame = services.readSerFrame(&m_document->Ser(), which)) {
        // The handle takes ownership of the frame, and the document keeps it as its image. The
        // view is updated only after that, so it works with the new pixels.
        m_document->SetImage(DibHandle(frame));
        UpdateAfterImageChange(0);
    }
    // The slider counts from 1 and the frames from 0, hence the added 1. A seek passes false,
    // because its position is already the one the user chose and must not be set again.
    if (QSlider* slider = m_frame->SeekSlider(); slider && moveSlider) {
        slider->setValue(m_document->Ser().currentFrame + 1);
        slider->update();
    }
    // Posted, not sent, so the window handles it after this call has returned. Unlike the slider,
    // the message carries the index counted from 0.
    PostMessage(window(), wm::SerFramePosition, WPARAM(m_document->Ser().currentFrame), LPARAM(m_document->Ser().frameCount));
}

// Also called by OnEditDelete to bring up a frame after a deletion.
void CScopeView::OnNextSerFrame() { StepSerFrame(1, true); }

// The reader's selector of the previous frame: the lowest 32-bit value.
void CScopeView::OnPreviousSerFrame() { StepSerFrame(std::numeric_limits<int>::min(), true); }

// Position p selects ~(p - 1), the reader's form of index p - 1; 0 reads the first.
void CScopeView::OnSerSeek(int position) { StepSerFrame(position > 0 ? ~(position - 1) : 0, false); }
