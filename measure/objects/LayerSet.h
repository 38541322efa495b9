#pragma once
// The measurement layers of one image: the ordered layers of objects, the current
// layer, the image rectangle, the calibration and the selection with the view
// mapping. Every image view embeds one set; all sets stand in LayerSetList() and
// one of them is the active set, the one the measurement panes show.
//
// A set is stored as one measurement block (a 16-byte format id per version, the
// MD5 digest of the rest, the block's size, the layer count, the current layer, a
// stored value and, from version 5 on, the pixel size, then the layer records with
// their objects and groups): in ".msm" files, in the program's own image files and
// beside the images that other formats carry.

#include "imaging/PackedDib.h"
#include "measure/objects/Layer.h"
#include "measure/objects/MeasureChange.h"
#include "measure/objects/ShapeSelection.h"
#include "measure/objects/ShapeTypes.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

class QFont;
class QIODevice;
class QWidget;
struct MeasurementContext;

inline constexpr std::size_t kMsmHeadSize = 36;     // format id, digest, total size
inline constexpr std::size_t kMsmHeaderSize = 56;   // the whole header from version 5 on
inline constexpr int kMsmWrittenVersion = 19;

using LayerSetChangeCallback = void (*)(QWidget* owner);

struct LayerSet
{
    LayerSet() = default;
    // A set that was initialised must be destroyed with LayerSetDestroy first.
    ~LayerSet();
    LayerSet(const LayerSet&) = delete;
    LayerSet& operator=(const LayerSet&) = delete;

    QWidget* ownerWindow = nullptr;
    // The run's measurement settings, which the set's objects read; null for a set
    // made without LayerSetInit, whose objects read the factory values.
    MeasurementContext* context = nullptr;
    const PackedDib* image = nullptr;
    LayerSetChangeCallback changeCallback = nullptr;
    std::vector<CLayer*> layers;
    CLayer* currentLayer = nullptr;
    int currentIndex = -1;
    ShapeRect imageRect;
    // Pixels per unit; at or below DBL_EPSILON the image is uncalibrated.
    double resolution = 0.0;
    std::uint32_t storedValue = 0;
    // The label font of an export render, replacing the module's while it runs.
    const QFont* exportFont = nullptr;
    // Set by every change that needs the measurement layer repainted; the view
    // clears it when it repaints.
    bool redraw = true;
    ShapeSelection* selection = nullptr;
};

// Every set, in creation order.
std::vector<LayerSet*>& LayerSetList();

// Construction: joins LayerSetList after raising MC_CREATED. The set keeps the
// context, which must outlive it; without one its objects read the factory
// settings.
void LayerSetInit(LayerSet* set, QWidget* ownerWindow, LayerSetChangeCallback changeCallback,
                  MeasurementContext* context = nullptr);
// Teardown: clears the set, frees the selection and leaves LayerSetList.
void LayerSetDestroy(LayerSet* set);
// Raises MC_CLEARED, then destroys every layer and empties
// the selection; the active set becomes none when it was this one.
void LayerSetClear(LayerSet* set);
// The set of a window, or null.
LayerSet* FindLayerSet(QWidget* window);

// Asks a scale bar's length (in pixels on an uncalibrated set or without a real
// current unit, else in the current unit) and adds the bar at the image point to
// the current layer, making or choosing one when there is none; selected alone
// when the selection is enabled. Cancel or a length of 0 or less adds nothing.
void LayerSetAddScalebar(LayerSet* set, const QPoint& imagePoint);

// --- Layers -----------------------------------------------------------------
// Appends a layer (MC_LAYER_ADDED) and makes it current.
CLayer* LayerSetAddLayer(LayerSet* set, const QString& name = QString());
// An unnamed layer of the set, not added (the block reader adds it itself).
CLayer* LayerSetNewLayer(LayerSet* set);
bool LayerSetDeleteLayer(LayerSet* set, int index, bool interactive);
// An index outside the layers leaves none current; MC_CURRENT_LAYER either way
// unless the index is the current one.
void LayerSetSetCurrentLayer(LayerSet* set, int index);
CLayer* LayerSetGetLayer(const LayerSet* set, int index);
bool LayerSetIsLayerVisible(const LayerSet* set, int index);
// On the active set; the current layer is refused silently.
void LayerSetToggleLayerVisible(int index);
// True and the index of the first layer named so; else false with -1 for the
// background entry's text and -2 for any other.
bool LayerSetFindLayerByName(const LayerSet* set, const QString& name, int& index);
// The text of "ids_layerbackground", looked up once.
QString GetBackgroundLayerName();
// Layers of the set.
std::uint32_t LayerSetLayerCount(const LayerSet* set);

// --- Objects ----------------------------------------------------------------
// Adds to the current layer (nothing without one).
void LayerSetAddShape(LayerSet* set, Shape* shape);
int LayerSetCountShapes(const LayerSet* set);
// The current layer holds objects.
bool LayerSetCurrentLayerHasObjects(const LayerSet* set);

// --- Geometry ---------------------------------------------------------------
void LayerSetSetImageRect(LayerSet* set, const ShapeRect& rect);
void LayerSetSetResolution(LayerSet* set, double resolution);
void LayerSetSetImage(LayerSet* set, const PackedDib* image);
void LayerSetOffsetShapes(LayerSet* set, int dx, int dy);
void LayerSetSetZoom(LayerSet* set, int num, int den);
// Writes the window position of image pixel (0, 0).
void LayerSetSetOrigin(LayerSet* set, int originX, int originY);
// Repaints the owner window and sets the redraw flag.
void LayerSetInvalidate(LayerSet* set);
// Qt draws only in paint events: a pending redraw brings the label rectangles that
// hit tests read up to date at once, and the paint follows.
void LayerSetFlushRedraw(LayerSet* set);

// --- Selection and hit tests --------------------------------------------------
void LayerSetSelect(LayerSet* set, Shape* shape, bool add, bool wholeGroup);
void LayerSetSelectAll(LayerSet* set);
void LayerSetClearSelection(LayerSet* set);
void LayerSetShowSelection(LayerSet* set);
// The object the drawing-order commands work on: the one selected object; of
// several the first, when it belongs to no group or every selected object is a
// member of its group. Null without a current layer or a selection.
Shape* LayerSetGetSelectedObject(const LayerSet* set);
// The steps of the drawing-order commands.
enum ZOrderStep : int
{
    ZOrderTop = 0,
    ZOrderBottom = 1,
    ZOrderUp = 2,
    ZOrderDown = 3,
};
// Moves the selected object of the current layer by one of the steps.
void LayerSetZOrder(LayerSet* set, int step);
// Combine: two or more objects selected, none of them in a group of the current
// layer. Uncombine: two or more selected that are exactly the members of the
// Combine group (no definition) holding the first one.
bool LayerSetCanCombine(const LayerSet* set);
bool LayerSetCanUncombine(const LayerSet* set);
// The topmost object of the current layer under an image point.
Shape* LayerSetHitTest(const LayerSet* set, const QPoint& imagePoint);
// The topmost object whose shown label holds a window point (visible current
// layer only).
Shape* LayerSetHitTestLabel(const LayerSet* set, const QPoint& windowPoint, int* part);
bool LayerSetMoveSelection(LayerSet* set, const QPoint& offset, unsigned flags);
void LayerSetMoveSelectedLabel(LayerSet* set, const QPoint& offset, int part);
void LayerSetInvalidateSelectedResults(LayerSet* set);
// The geometry of the focused selected object; its index, or -1 with the record
// left empty.
int LayerSetGetFocusedGeometry(const LayerSet* set, ShapeGeometry* geometry);

// --- Mapping ----------------------------------------------------------------
void LayerSetImageToWindowRect(const LayerSet* set, ShapeRect& rect);
QPoint LayerSetImageToWindowPoint(const LayerSet* set, const QPoint& point);
// A window point of a view to its image point; a window without a set leaves it.
void WindowToImagePoint(QPoint& point, QWidget* window);

// --- The measurement block ----------------------------------------------------
// The version 1-19 of a block's format id, or 0 for an id of no version.
int MsmBlockVersion(const std::uint8_t* formatId);

// Replaces the set's layers by those of the block at `block`, of which `available`
// bytes are readable. A format id of no version shows "ids_errorfile", a wrong
// digest or a block that claims more bytes than there are "ids_errordata"; the set
// is then unchanged. Reading starts with the set cleared and the change hub silent
// (LoadingMsm) and ends with MC_LOADED, which makes the set active. An object
// record that cannot be read shows "ids_errorfile", any other damage
// "ids_errordata"; the set is then empty with no current layer. Pixel sizes come
// from version 5 on; older blocks keep the set's. The caller keeps the block.
bool LayerSetParseMsm(LayerSet* set, const void* block, std::size_t available);

// Read one block at the position of an open file and parse it. A head that is
// short or whose size is below 36 or beyond the end of the file, and a short body,
// show "ids_errordata" (stop icon); a read error of the device ends silently.
bool LayerSetReadMsmFile(LayerSet* set, QIODevice* file);
bool LayerSetReadMsmStdio(LayerSet* set, std::FILE* stream);

// The byte size of the set's block, and the block itself (version 19) written
// into a buffer of that size. Each layer's groups are written with the positions of
// their members in the layer; a member outside it is left out, and so is a group
// left empty. The bytes after the last group (3 per group) are zero.
std::uint32_t LayerSetGetMsmSize(const LayerSet* set);
bool LayerSetWriteMsm(const LayerSet* set, void* buffer);
// The same block in a byte array; empty when a record cannot be written.
QByteArray LayerSetMsmBytes(const LayerSet* set);
