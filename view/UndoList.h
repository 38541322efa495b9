#pragma once
// What the undo history tells the list that shows it. The history is a plain store
// with no widgets; the undo pane's list implements this, and tests record the calls.

#include <QString>

#include <vector>

class IUndoList
{
public:
    virtual ~IUndoList() = default;

    // Inserts a row before `row`: an empty mark column, the 1-based number and the label.
    virtual void InsertRow(int row, int number, const QString& label) = 0;
    virtual void DeleteRow(int row) = 0;
    virtual void DeleteAllRows() = 0;
    virtual int RowCount() const = 0;
    // Every row unchecked, then `row` checked (a row outside the list checks none).
    virtual void SetMarks(int row) = 0;
    // Single selection while the history holds segmentation entries, else multiple.
    virtual void SetSingleSelection(bool single) = 0;
    // Rewrites the number column 1, 2, 3 ... from the first row on.
    virtual void Renumber() = 0;
    // The selected rows in ascending order.
    virtual std::vector<int> SelectedRows() const = 0;
};
