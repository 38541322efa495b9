#pragma once
// The measurement tools of one program, one instance of each kind, and their wiring
// into the image views: made, the set fills the slots of the program's tool choice,
// answers what the views ask of the tools and draws the layers in every view; gone,
// it takes all of that back. The application owns the set and the choice; a test
// makes its own and so starts from fresh tools.

#include "measure/panes/MsmFiles.h"
#include "measure/tools/DrawingTools.h"
#include "measure/tools/MeaobjTool.h"

#include <QObject>

#include <memory>
#include <utility>
#include <vector>

class QMenu;
class ToolChoice;

class MeasureToolSet final : public QObject
{
public:
    // The tool choice, the cursors and the measurement types are the application's
    // and the measurement module's, which outlive the set.
    MeasureToolSet(ToolChoice& choice, const MeasurementCursors& cursors, const MeasureTableSet& tables);
    ~MeasureToolSet() override;
    MeasureToolSet(const MeasureToolSet&) = delete;
    MeasureToolSet& operator=(const MeasureToolSet&) = delete;

    // Every tool, for the end of an interaction.
    const std::vector<CMeasureTool*>& All() const { return m_all; }
    const MeasurementCursors& Cursors() const { return m_cursors; }
    // The choice whose slots the tools fill: the kind they draw.
    ToolChoice& Choice() const { return m_choice; }

    // Ends whatever the tools are doing on a set: the band selects, unfinished
    // objects go. The second does it for every set of the program.
    void EndInteraction(LayerSet* set);
    void EndAllInteractions();

    // What the Layer menu's Import and Export ask for their file through (tests
    // answer the dialogs); empty, the default: the file dialogs.
    void SetMsmFileChooser(MsmFileChooser chooser) { m_msmFiles = std::move(chooser); }

    // The kinds without a tool of their own still cancel and take the keys here.
    CMeasureTool base;
    CSelectTool select;
    CPointTool point;
    CRectTool rect;
    CPolyTool poly;
    CCircleTool circle;
    CAngleTool angle;
    CLine2Tool line2;
    CTextTool text;
    CLine3pTool line3p;
    CHLine3pTool hline3p;
    CVLine3pTool vline3p;
    CMeaobjTool meaobj;

private:
    ToolChoice& m_choice;
    const MeasurementCursors& m_cursors;
    const MeasureTableSet& m_tables;
    std::vector<CMeasureTool*> m_all;
    MsmFileChooser m_msmFiles;
    std::unique_ptr<IMeasurementTools> m_ofViews;
};
