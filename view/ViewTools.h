#pragma once
// What the view's drawing mode hands the mouse to: the measurement tools and the
// layer operations they work on. Tools and layers live above the view; they
// register here at start-up, so the view reaches them without including them. A
// slot nobody filled behaves like the base tool, which does nothing, and a layer
// set without the layer operations has no current layer.

#include <QPoint>
#include <Qt>

#include <array>
#include <cstdint>

class CommandUi;
class QMenu;
class QPainter;
class QWidget;
struct LayerSet;

// The drawing tools, one instance each; the current measurement kind picks one.
class CTool
{
public:
    virtual ~CTool() = default;
    // Points are in the view's client pixels.
    virtual void OnLButtonDown(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point);
    virtual void OnLButtonUp(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point);
    virtual void OnMouseMove(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point);
    // Cancels: the unfinished object goes, else the current action ends.
    virtual void OnRButtonDown(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point);
    virtual void OnRButtonUp(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point);
    // A key pressed `repeat` times in drawing mode; true when the tool used it (the
    // view then repaints).
    virtual bool OnKeyDown(LayerSet* set, QWidget* view, int key, int repeat, Qt::KeyboardModifiers flags);
    // Drawn over the layers during the view's paint, in client pixels.
    virtual void DrawOverlayDC(LayerSet* set, QPainter* dc);
};

// Added to the key flags of a mouse move the view repeats when Ctrl or Shift is
// pressed or released in drawing mode.
constexpr Qt::KeyboardModifiers kToolRepeatedMove = Qt::KeyboardModifiers::fromInt(0x1000);

enum class ToolSlot
{
    Base,      // kinds outside 1..42
    Select,    // 1: object selection
    Point,
    Angle,
    Rect,
    Poly,
    Text,
    Line2,
    Circle,
    Line3p,
    VLine3p,
    HLine3p,
    Meaobj,
    Count
};

// The measurement kinds that matter to the view.
constexpr int kShapeKindSelect = 1;
constexpr int kFirstDrawingKind = 2;
constexpr int kLastShapeKind = 42;

// The process-wide current measurement kind (1 is object selection).
extern int g_currentShapeKind;

ToolSlot ToolSlotForKind(int kind);
// The tool of a slot, or of a kind; the base tool when the slot is empty.
void SetTool(ToolSlot slot, CTool* tool);
CTool* ToolForKind(int kind);

// The layer operations that drawing mode and the edit commands need. The layer,
// count and current-layer entries fall back on the set itself when empty; an
// empty entry among the others is an operation the layers cannot do yet.
struct LayerToolHooks
{
    // The current layer's index, -1 for none.
    int (*currentLayer)(const LayerSet* set) = nullptr;
    int (*layerCount)(const LayerSet* set) = nullptr;
    // Appends a layer with the default name and makes it current.
    void (*addLayer)(LayerSet* set) = nullptr;
    // Makes layer n current, or none for -1 or an index out of range.
    void (*setCurrentLayer)(LayerSet* set, int index) = nullptr;
    // Forwards a mouse move to the current tool of the set.
    void (*toolMouseMove)(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point) = nullptr;
    // Ends the current tool action of the set: unfinished objects go, a rubber band
    // ends.
    void (*endToolInteraction)(LayerSet* set) = nullptr;
    // Ends the tool action of every layer set of the program.
    void (*endAllToolInteractions)() = nullptr;
    // Selects every object of the current layer; clears the object selection.
    void (*selectAll)(LayerSet* set) = nullptr;
    void (*clearObjectSelection)(LayerSet* set) = nullptr;
    // The current layer holds objects.
    bool (*currentLayerHasObjects)(const LayerSet* set) = nullptr;
    // Writes pending layer drawing of the object-selection tool to the screen.
    void (*flushRedraw)(LayerSet* set) = nullptr;
    // A measurement object is being drawn somewhere.
    bool (*isDrawingObject)() = nullptr;

    // The edit commands on the current layer: its selected objects go (to the
    // clipboard first when `cut`); they (all objects when none is selected) go to the
    // clipboard; the clipboard's objects come into it.
    void (*deleteSelection)(LayerSet* set, bool cut) = nullptr;
    void (*copySelection)(LayerSet* set) = nullptr;
    void (*paste)(LayerSet* set) = nullptr;
    // The clipboard holds measurement objects.
    bool (*clipboardHasObjects)() = nullptr;
    // Exactly one object or group of the current layer is selected.
    bool (*hasOneSelectedObject)(const LayerSet* set) = nullptr;
    // The drawing order of the selected object: one of the ZOrder steps.
    void (*zOrder)(LayerSet* set, int step) = nullptr;
    // Asks for a length and adds a scale bar centred on an image point.
    void (*addScalebar)(LayerSet* set, const QPoint& imagePoint) = nullptr;
    // The Layer menu's dialogs (New, Rename, Remove, Show/Hide, Current) on a
    // view's set, over the given frame.
    void (*layerMenuCommand)(LayerSet* set, QWidget* frame, unsigned id) = nullptr;
    // A new measurement kind was chosen: the tools drop their pending object template
    // (unless `keepTemplate`) and their last hit object and handle.
    void (*resetToolState)(bool keepTemplate) = nullptr;
    // The measurement objects: definition `index` becomes the active one (false
    // when there is none such); the state of a Custom command; a Custom menu
    // filled as it opens (a null set greys every item).
    bool (*chooseMeaobj)(int index) = nullptr;
    void (*updateMeaobjCommand)(LayerSet* set, CommandUi& ui, bool markActive) = nullptr;
    void (*buildMeaobjMenu)(QMenu* menu, LayerSet* set, bool markActive) = nullptr;
};

enum ZOrderStep : int
{
    ZOrderTop = 0,
    ZOrderBottom = 1,
    ZOrderUp = 2,
    ZOrderDown = 3,
};

// The tools' live-view switch: 1 while a live view is active, 0 for an image view;
// the locked value leaves it as it is.
extern std::uint32_t g_toolsLiveView;
inline constexpr std::uint32_t kToolsLiveViewLocked = 0xFF000000;
LayerToolHooks& LayerTools();

// Convenience wrappers over the hooks, answering as if there were no layers when a
// hook is missing.
int LayerSetCurrentLayer(const LayerSet* set);
int LayerSetLayerTotal(const LayerSet* set);
void LayerSetAddDefaultLayer(LayerSet* set);
void LayerSetMakeLayerCurrent(LayerSet* set, int index);
// No object of the set is selected.
bool LayerSetSelectionEmpty(const LayerSet* set);
bool IsDrawingMeasurementObject();
