#pragma once
// How the measurement layers tell the application what happened without depending
// on it: one notifier whose signals the application connects at start-up, and the
// window that draws a measurement object right now.

#include <QObject>

#include <functional>
#include <vector>

class QWidget;
class Shape;

// The measurement module's own announcements. The parts above connect once at
// start-up; the astronomy edition, which has no measurement objects, connects none.
class MeasurementNotifier : public QObject
{
    Q_OBJECT
public:
    static MeasurementNotifier& Instance();

signals:
    // After every change of layers, objects, selection, pixel size or unit, with
    // the change code, the window the change concerns and its detail (both may be
    // null; the detail is what the code's table in measure/objects/MeasureChange.h
    // says: the set, an index, a MeasureChangeInfo, ...). Connected directly: the
    // detail is valid during the emission only.
    void changed(int code, QWidget* window, const void* detail);
    // The measurement types were replaced: the custom-object tool takes its type
    // again from the new table, or leaves it and its drawing mode when it is gone.
    void typesReplaced();
};

// Hands a change that was raised to the notifier's connections, then to every
// listener. Every place that raises a change calls this, so that what a listener
// hears is exactly what reached the application.
void AnnounceMeasurementChange(int code, QWidget* window, const void* detail);

// A listener of the announced changes, heard after the notifier's connections for
// as long as the object lives. The application reaches its windows through the
// notifier, which start-up connects; a listener observes the measurement module's own output
// (its change codes with their details) without standing in for the application.
class MeasurementChangeListener
{
public:
    using Callback = std::function<void(int code, QWidget* window, const void* detail)>;
    explicit MeasurementChangeListener(Callback callback);
    ~MeasurementChangeListener();
    MeasurementChangeListener(const MeasurementChangeListener&) = delete;
    MeasurementChangeListener& operator=(const MeasurementChangeListener&) = delete;

private:
    friend void AnnounceMeasurementChange(int, QWidget*, const void*);
    Callback m_callback;
};

// The window in which a measurement object is being created over several clicks;
// null otherwise. Set by the drawing tools; input to other windows is discarded
// while it is set.
extern QWidget* DrawingWindow;

// What the drawing tools are doing, as the objects need to know it: the slots of
// the objects each tool is creating, and the select tool's drag. The tools live
// above the layers and register here.
struct ToolEditState
{
    std::vector<Shape**> pendingSlots;
    bool selectButtonDown = false;
    int selectDrag = 0; // 2 moving objects, 3 dragging a handle, 4 moving a part
};
ToolEditState& ToolEdits();
// A destroyed object: every tool that was creating it forgets it, and with it
// DrawingWindow.
void ForgetToolShape(const Shape* shape);
// The object is being created by a tool, or moved or reshaped by the select tool.
bool IsShapeBeingEdited(const Shape* shape);

// True while a measurement file is being read into a layer set: changes made on the
// way raise nothing until the whole file is in.
extern bool LoadingMsm;
