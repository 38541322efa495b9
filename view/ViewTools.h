#pragma once
// What the view's drawing mode hands the mouse to: the measurement tools and the
// layer operations they work on. The tools live above the view; they register here
// at start-up, so the view reaches them without including them. A slot nobody
// filled behaves like the base tool, which does nothing. The layers lie below the
// view, which works on them directly.

#include "view/Registered.h"

#include <QObject>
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

// What drawing mode and the Layer and Custom commands ask of the measurement tools
// and the layer dialogs, which lie above the view. The measurement module
// implements it and registers it at start-up; the astronomy edition has no
// measurement tools and registers none, so its views do none of this.
class IMeasurementTools
{
public:
    virtual ~IMeasurementTools() = default;
    // Definition `index` of the measurement objects becomes the active one; false
    // when there is none such.
    virtual bool ChooseMeaobj(int index) = 0;
    // The state of a Custom command for a view's set.
    virtual void UpdateMeaobjCommand(LayerSet* set, CommandUi& ui, bool markActive) = 0;
    // A Custom menu listing the definitions by the same rules.
    virtual void BuildMeaobjMenu(QMenu* menu, LayerSet* set, bool markActive) = 0;
    // The Layer menu's dialogs (New, Rename, Remove, Show/Hide, Current, Import,
    // Export) on a view's set, over the given frame.
    virtual void LayerMenuCommand(LayerSet* set, QWidget* frame, unsigned id) = 0;
};

// The registered tools; null before start-up registers them and in the astronomy
// edition.
inline IMeasurementTools* MeasurementTools() { return Registered<IMeasurementTools>::Get(); }
inline void SetMeasurementTools(IMeasurementTools* tools) { Registered<IMeasurementTools>::Set(tools); }

// What drawing mode tells the measurement tools. The tools connect once as they
// are installed; connections are direct, so the tools have acted when the signal
// returns.
class DrawingModeNotifier : public QObject
{
    Q_OBJECT
public:
    static DrawingModeNotifier& Instance();

signals:
    // A measurement kind was chosen (object selection too, after a paste): the tools
    // drop their last hit object and handle, and their pending object template
    // unless the kind is the measurement objects' own.
    void kindChosen(int kind);
    // A view's action was cancelled: the tool action of every layer set of the
    // program ends, unfinished objects go, a rubber band ends.
    void actionCancelled();
};

// The layer operations of drawing mode and the edit commands.
int LayerSetCurrentLayer(const LayerSet* set);
int LayerSetLayerTotal(const LayerSet* set);
void LayerSetAddDefaultLayer(LayerSet* set);
void LayerSetMakeLayerCurrent(LayerSet* set, int index);
// No object of the set is selected.
bool LayerSetSelectionEmpty(const LayerSet* set);
// A measurement object is being drawn somewhere.
bool IsDrawingMeasurementObject();
