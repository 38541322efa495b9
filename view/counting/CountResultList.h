#pragma once
// How an image view reaches the one count result list of the main window, which
// lives above the views: the list implements this and registers itself.

#include <functional>
#include <vector>

class CScopeView;

class ICountResultList
{
public:
    virtual ~ICountResultList() = default;
    // The view whose count the list shows; null for none.
    virtual CScopeView* AttachedView() const = 0;
    virtual void SetView(CScopeView* view, bool attach) = 0;
    // Reads the attached view's objects again and rebuilds the rows.
    virtual void LoadResults() = 0;
    // Rebuilds the rows from what was read.
    virtual void FillList() = 0;
    // The tags of the selected rows in row order: object ids, -1 for the total row
    // and -2 for the average row.
    virtual std::vector<int> SelectedRowTags() const = 0;
};

// The registered list; null while the main window has none. A list whose pane still
// waits to be first shown is made by the maker the main window installs.
ICountResultList* CountResultList();
void SetCountResultList(ICountResultList* list);
void SetCountResultListMaker(std::function<void()> make);
const std::function<void()>& CountResultListMaker();
// Forgets the list when it is the registered one (its destruction).
void UnregisterCountResultList(const ICountResultList* list);

// The two counting dialogs are opened through these, which the program lends its
// windows (view/WindowServices.h). An empty entry keeps its command hidden: views
// handle a counting command only while its entry is set.
struct CountDialogEntries
{
    void (*openAuto)(CScopeView* view) = nullptr;
    void (*openManual)(CScopeView* view) = nullptr;
};
// Declares the commands of the filled entries so that their items show; start-up
// does it before the main window builds its menus.
void DeclareCountDialogCommands(const CountDialogEntries& entries);
