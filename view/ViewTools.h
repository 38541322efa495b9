#pragma once
// What the view's drawing mode hands the mouse to: the measurement tools and the
// layer operations they work on. The tools live above the view; they register here
// at start-up, so the view reaches them without including them. A slot nobody
// filled behaves like the base tool, which does nothing. The layers lie below the
// view, which works on them directly.

#include "view/MouseMode.h"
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

ToolSlot ToolSlotForKind(int kind);

// The drawing tool chosen and the mouse mode a new view starts in: one choice for
// every window of the program, so a tool chosen in one window draws in the next.
// The application makes it, the measurement tools fill its slots and the main
// window hands it to the windows it makes; a window made on its own keeps one of
// its own. Connections to its signals are direct, so the tools have acted when a
// signal returns.
class ToolChoice : public QObject
{
    Q_OBJECT
public:
    // The mode of the next view (view/MouseMode.h); a view's mode commands change
    // it with their own.
    int MouseMode() const { return m_mouseMode; }
    void SetMouseMode(int mode) { m_mouseMode = mode; }

    // The current measurement kind (1 is object selection; 0 before any).
    int Kind() const { return m_kind; }
    // The tools change the kind as they go, without telling anyone.
    void SetKind(int kind) { m_kind = kind; }
    // A drawing command chose a kind: the tools hear of it.
    void ChooseKind(int kind);
    // A view's or window's action was cancelled: the tools hear of it.
    void CancelAction();

    // The tool of a slot, or of a kind; the base tool, which does nothing, when the
    // slot is empty.
    void SetTool(ToolSlot slot, CTool* tool);
    CTool* ToolForKind(int kind);
    CTool* CurrentTool() { return ToolForKind(m_kind); }

signals:
    // A measurement kind was chosen (object selection too, after a paste): the tools
    // drop their last hit object and handle, and their pending object template
    // unless the kind is the measurement objects' own.
    void kindChosen(int kind);
    // The tool action of every layer set of the program ends, unfinished objects go,
    // a rubber band ends.
    void actionCancelled();

private:
    int m_mouseMode = MouseModeTrack;
    int m_kind = 0;
    std::array<CTool*, std::size_t(ToolSlot::Count)> m_tools{};
    CTool m_base;
};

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

// The layer operations of drawing mode and the edit commands.
int LayerSetCurrentLayer(const LayerSet* set);
int LayerSetLayerTotal(const LayerSet* set);
void LayerSetAddDefaultLayer(LayerSet* set);
void LayerSetMakeLayerCurrent(LayerSet* set, int index);
// No object of the set is selected.
bool LayerSetSelectionEmpty(const LayerSet* set);
// A measurement object is being drawn somewhere.
bool IsDrawingMeasurementObject();
