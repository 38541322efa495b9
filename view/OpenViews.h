#pragma once
// The application's list of open image views (kinds 0, 3, 4 and 5), in the order
// they were made. The application object owns the list and hands it to the views
// once at start-up; each image view enters it when it is made and leaves it when
// it is destroyed.

#include <vector>

class CScopeView;

using ScopeViewList = std::vector<CScopeView*>;

// Null detaches (views made afterwards are in no list).
void AttachOpenViewList(ScopeViewList* list);
ScopeViewList* AttachedOpenViewList();

// Appends the view unless it is already listed.
void RegisterOpenView(CScopeView* view);
// Removes every occurrence of the view, keeping the order of the others.
void UnregisterOpenView(CScopeView* view);
