#pragma once
// One layer of measurement objects. A layer owns its objects (removing one from
// the layer destroys it) and its groups; groups only point to objects of the layer.

#include "measure/objects/ShapeTypes.h"

#include <QString>

#include <list>
#include <string>
#include <vector>

class BinaryReader;
class BinaryWriter;
class QPainter;
class Shape;
struct LayerSet;
struct MeasureRowItem;
struct MeasureRowTable;
struct Luaobj;
struct MeasureTableSet;

// Objects of one layer tied together: selected, ordered, copied and listed as one.
struct ShapeGroup
{
    // The id of the measurement-object definition that built the group, pointing
    // into that definition; null for groups made with Combine.
    const char* meaobjId = nullptr;
    // False only while the measurement-object tool is still adding members.
    bool complete = true;
    std::vector<Shape*> members;
    // User-given name; empty = automatic name.
    QString name;
    // Cached values of the group's result rows; emptied whenever a member's
    // results are dropped. Filled while the rows are read, hence mutable.
    mutable ResultCache cache;
};

// The group record of the measurement block and the clipboard: the member count,
// each member's position in `objects`, the definition id in narrow characters and
// the name in UTF-16, each behind a length byte. Members missing from `objects`
// are left out. GetSize counts 3 bytes more than the record, as the block does.
std::uint32_t ShapeGroupGetSize(const ShapeGroup& group, const std::vector<Shape*>& objects);
void ShapeGroupWrite(BinaryWriter& out, const ShapeGroup& group, const std::vector<Shape*>& objects);
// Reads one group record for a format version (names from version 10), resolving
// positions against `objects` and the id against the measurement-object
// definitions of `tables` (an unknown id leaves an ordinary group). The whole record is read
// even when a position names no object; the result is then false and the group
// empty.
bool ShapeGroupRead(BinaryReader& in, ShapeGroup& group, const std::vector<Shape*>& objects, int version,
                    const MeasureTableSet& tables);

class CLayer
{
public:
    // `name` keeps at most its first 63 characters.
    CLayer(LayerSet* set, const QString& name = QString());
    virtual ~CLayer();
    CLayer(const CLayer&) = delete;
    CLayer& operator=(const CLayer&) = delete;

    // Takes the object: sets its layer, masks its label items to its type and puts
    // it on top; raises MC_OBJECT_ADDED.
    void AddShape(Shape* shape);
    // Drops the object from the selection, deletes it, repaints and raises
    // MC_OBJECT_REMOVED.
    void RemoveShape(Shape* shape);
    // Deletes the object and dissolves the first group holding it; raises nothing.
    void DeleteShape(Shape* shape);
    // The measurement list's Delete key: deletes the objects at the list positions
    // after asking "ids_removeitem" (not with the CSV log on or Shift held). False
    // when no position names an object; a No answer deletes nothing and is true.
    bool DeleteShapesAt(const std::vector<int>& indices);
    // The same with the state of the Shift key given.
    bool DeleteShapesAt(const std::vector<int>& indices, bool shiftHeld);
    // Deletes the set's selection from this layer after asking "ids_removeitem"
    // (not with the CSV log on or Shift held); a No answer keeps everything. A cut
    // asks nothing, puts the objects on the clipboard first and logs nothing.
    void DeleteSelection(bool shiftHeld, bool cut = false);
    // Appends the clipboard's objects on top, with their groups, as the new
    // selection; raises MC_OBJECT_ADDED and MC_SELECTION. Nothing when the
    // clipboard holds no readable objects.
    void Paste();
    // Draws the labels of the layer's objects, and measures them without drawing
    // so that label hit tests work before the next paint.
    void DrawLabels(QPainter* dc);
    void UpdateLabelRects();
    // Destroys every object and group.
    void Clear();
    // Replaces the layer's content by a layer record of the block of `version`.
    // An object record that cannot be read clears the layer, shows
    // "ids_errorfile" and sets `reported`; a group that cannot be resolved shows
    // it too, and the layer's later groups are dropped. False when the record is
    // damaged or cut short.
    bool ReadRecord(BinaryReader& in, int version, bool* reported = nullptr);
    int IndexOfShape(const Shape* shape) const;
    // Repaints when the layer is visible and an object is given, then tells the
    // set's owner through the change callback.
    void OnShapeChanged(Shape* shape);
    // The first group whose members hold the object, or null.
    ShapeGroup* FindGroupOf(const Shape* shape);
    bool IsShapeSelected(const Shape* shape) const;

    // --- Drawing order and groups -----------------------------------------------
    // The set's selected object (LayerSetGetSelectedObject) moves; a grouped one
    // moves with its group as the run of its members in group order, gathered
    // where they were apart. Each raises MC_ZORDER and repaints, even when nothing
    // moved; without a selected object nothing happens at all.
    void BringToTop();
    void SendToBottom();
    // One step: past the neighbouring object, or past the whole of a group the
    // neighbour belongs to.
    void MoveUp();
    void MoveDown();
    // Combine appends a complete, unnamed group of the selected objects in
    // selection order; Uncombine removes every group whose first member is
    // selected. The objects stay where they are; no change code is raised.
    void GroupSelection(bool combine);
    // The rubber band: selects the objects inside a window rectangle (with their
    // groups); without `keep` a non-empty selection is cleared first.
    void SelectInRect(const ShapeRect& windowRect, bool keep);
    // Drops the last group when the measurement-object tool has not completed it:
    // its members are deleted, and MC_OBJECT_REMOVED names their positions.
    void DropOpenMeaobjGroup();

    // --- Rows of the measurement table ------------------------------------------
    // The objects that have rows (all but texts, scale bars and arrows) and the
    // typed groups (those of a measurement type) in row order: with "ShowSubobj"
    // every object, each complete group after its last member; without it the
    // objects of no typed group and a row per complete group at its last member.
    int GetMeasureRowCount() const;
    // The object of a row; a group row copies the group and gives null; null and
    // `group` untouched past the rows.
    Shape* GetMeasureRow(int row, ShapeGroup& group) const;
    void CollectRowItems(std::vector<MeasureRowItem>& items) const;
    // In a typed group, complete or not; the last member of a complete one.
    bool IsInGroup(const Shape* shape) const;
    bool EndsGroup(const Shape* shape) const;
    // The row of the complete typed group holding the object at `index`, or -1.
    int GroupRowOfShape(int index) const;
    // Appends the rows, then the statistic and user rows (none without rows).
    void BuildResultRows(MeasureRowTable& table);

    // Column statistics over the row sequence (kind 6 in the angle unit); the
    // in/out arguments add to what they hold.
    void CountColumnValues(int kind, bool useCache, int& count);
    void SumColumnValues(int kind, bool useCache, int& count, double& sum);
    void CollectColumnValues(int kind, bool useCache, std::vector<double>& values);
    void MaxColumnValue(int kind, bool useCache, bool& found, double& value);
    void MinColumnValue(int kind, bool useCache, bool& found, double& value);
    // The statistic cells; each leaves the cell untouched with nothing to show.
    void FormatCountCell(QString& cell, int kind, bool useCache);
    void FormatMeanCell(QString& cell, int kind, bool useCache);
    void FormatMaxCell(QString& cell, int kind, bool useCache);
    void FormatMinCell(QString& cell, int kind, bool useCache);
    void FormatDeviationCell(QString& cell, int kind, bool useCache, bool population);
    // The cell of a statistic or user row by its GUID; false when it gives nothing.
    bool FormatRowTypeCell(QString& cell, const std::string& guid, int kind, bool useCache);
    // A script over the layer's measurable objects into the cell; false without one.
    bool RunLayerScript(QString& cell, const Luaobj& definition);

    // The name shown for a layer without one: the text of "ids_noname".
    QString displayName;
    std::vector<Shape*> shapes;
    std::list<ShapeGroup> groups;
    QString name;
    bool visible = true;
    LayerSet* set = nullptr;
};
