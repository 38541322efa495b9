#pragma once
// The user's measurement objects (kind 42): a definition lists object kinds that
// are drawn one after the other with their ordinary tools; together they become
// one group of the current layer, listed and evaluated as one row. The Custom
// menus list the definitions.

#include "measure/tools/DrawingTools.h"

#include <string>

class CommandUi;
class QMenu;
struct MeasureTableSet;
struct Meatype;

class CMeaobjTool : public CMeasureTool
{
public:
    void OnLButtonDown(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point) override;
    void OnLButtonUp(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point) override;
    void OnMouseMove(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point) override;
    void OnRButtonDown(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point) override;
    void OnRButtonUp(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point) override;
    bool OnKeyDown(LayerSet* set, QWidget* view, int key, int repeat, Qt::KeyboardModifiers flags) override;

    // Makes definition `index` of the list the active one at its first step; false
    // (nothing changed) when the list has no such definition.
    bool Choose(int index);
    // Forgets the active definition.
    void Forget();
    // The active definition, found again by its id (the list may have been
    // replaced since it was chosen); null when there is none.
    const Meatype* Definition();
    // The kind of the current step and its tool; null without a definition. The
    // current measurement kind becomes the step's kind.
    CMeasureTool* EnterStep();

    // The measurement types the definitions are chosen from (the tool set's).
    const MeasureTableSet* tables = nullptr;
    const Meatype* definition = nullptr;
    int step = 0;
    std::string definitionId;
};

// One event of the step tool is done: a step whose object the event finished is
// added to the open group of the current layer (a new one when there is none),
// and the last step completes the group, selects it and starts over.
void MeaobjStep(CMeaobjTool& tool, Shape* objectBefore, CMeasureTool* stepTool, QWidget* window);
// Drops what the current drawing made: at a later step the drawing starts over, at
// the first step the measurement-object mode ends.
void MeaobjAbort(CMeaobjTool& tool);
void MeaobjRememberId(CMeaobjTool& tool);
// The measurement types were replaced: the tool's type is taken again by its id;
// when it is gone the tool forgets it and, drawing custom objects, goes back to
// object selection.
void MeaobjTypesReplaced(CMeaobjTool& tool);
// What the end of an interaction does for an active definition: the step tool gets
// a synthetic release and the step is evaluated.
void MeaobjEndInteraction(CMeaobjTool& tool, LayerSet* set);

// Fills a Custom menu with the definitions (commands from the first custom
// command on), each name's "&" doubled; greyed without a current layer in `set`
// (none: the main frame's menu); the `active` definition (null: none) checked.
// Without definitions one disabled item reads "ids_none".
void BuildMeaobjMenu(const MeasureTableSet& tables, QMenu* menu, LayerSet* set, const Meatype* active);
// The state of one custom command by the same rules.
void UpdateMeaobjCommand(const MeasureTableSet& tables, LayerSet* set, CommandUi& ui, const Meatype* active);
